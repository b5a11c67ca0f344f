// The checklist a description holds as Markdown task lines ("- [ ] item").
const ITEM = /^([\t ]*)- \[([ xX])\] (.*)$/;

export interface ChecklistItem {
  line: number;
  indent: string;
  text: string;
  done: boolean;
}

export function parseChecklist(description: string): ChecklistItem[] {
  const items: ChecklistItem[] = [];
  description.split("\n").forEach((raw, line) => {
    const match = ITEM.exec(raw.endsWith("\r") ? raw.slice(0, -1) : raw);
    if (match) items.push({ line, indent: match[1]!, text: match[3]!, done: match[2] !== " " });
  });
  return items;
}

/** The description with one item flipped; every other byte, line endings included, stays as it was. */
export function toggleChecklistItem(description: string, item: ChecklistItem): string {
  const lines = description.split("\n");
  const old = lines[item.line];
  if (old === undefined) return description;
  const cr = old.endsWith("\r") ? "\r" : "";
  lines[item.line] = `${item.indent}- [${item.done ? " " : "x"}] ${item.text}${cr}`;
  return lines.join("\n");
}
