// The description's Markdown editor: a wrapping, spell-checked text area with the
// bold, italic, link and comment keys. Mod-k belongs to the palette everywhere else, so
// the editor takes its keys before the page's key bindings see them.
import { useEffect, useLayoutEffect, useRef } from "react";
import { inputClass } from "../shell/Dialog";
import { insertLink, toggleLineComment, wrapSelection, type Edit } from "./markdownKeys";

export function editorKeyEdit(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">, isMac: boolean, edit: Edit): Edit | null {
  const mod = isMac ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
  if (!mod || e.altKey || e.shiftKey) return null;
  switch (e.key.toLowerCase()) {
    case "b":
      return wrapSelection(edit, "**");
    case "i":
      return wrapSelection(edit, "*");
    case "k":
      return insertLink(edit);
    case "/":
      return toggleLineComment(edit);
    default:
      return null;
  }
}

export function DescriptionEditor({ value, isMac, onChange, onBlur }: { value: string; isMac: boolean; onChange(text: string): void; onBlur(): void }) {
  const area = useRef<HTMLTextAreaElement>(null);
  const pendingSelection = useRef<{ start: number; end: number } | null>(null);

  useLayoutEffect(() => {
    const sel = pendingSelection.current;
    if (sel && area.current) {
      area.current.setSelectionRange(sel.start, sel.end);
      pendingSelection.current = null;
    }
  });

  const latest = useRef({ onChange, isMac });
  latest.current = { onChange, isMac };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const el = area.current;
      if (!el || e.target !== el) return;
      const next = editorKeyEdit(e, latest.current.isMac, { text: el.value, start: el.selectionStart, end: el.selectionEnd });
      if (!next) return;
      e.preventDefault();
      e.stopPropagation();
      pendingSelection.current = { start: next.start, end: next.end };
      latest.current.onChange(next.text);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  return (
    <textarea
      ref={area}
      aria-label="Description"
      data-testid="task-detail-description"
      data-task-editor=""
      spellCheck
      wrap="soft"
      placeholder="Describe the task in Markdown…"
      className={`${inputClass} min-h-40 resize-y whitespace-pre-wrap font-mono text-[13px] leading-relaxed`}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      onBlur={onBlur}
    />
  );
}
