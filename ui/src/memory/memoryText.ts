// Small texts of the memory screens: slugs from names, relative times, search snippets.
import { MemorySlugSchema } from "../contracts/memory";

/** "  Auth Flow! " -> "auth-flow": trimmed, lower case, each run of other characters one "-". */
export function slugFromName(name: string): string {
  return name
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-|-$/g, "");
}

export const isValidSlug = (slug: string): boolean => MemorySlugSchema.safeParse(slug).success;

/** "just now", "<n>m ago", "<n>h ago", "<n>d ago", else the UTC date. */
export function relativeTime(updatedAt: string, now: number = Date.now()): string {
  const at = Date.parse(updatedAt);
  if (Number.isNaN(at)) return updatedAt;
  const seconds = Math.round((now - at) / 1000);
  if (seconds < 60) return "just now";
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  const days = Math.round(hours / 24);
  if (days < 30) return `${days}d ago`;
  return new Date(at).toISOString().slice(0, 10);
}

export interface SnippetPart {
  text: string;
  marked: boolean;
}

/**
 * A search snippet as plain texts, each marked or not: <mark> tags (any case, any
 * attributes) say what matched, every other tag is dropped. The page renders the parts
 * as text, so nothing in a note's text can become markup.
 */
export function snippetParts(snippet: string): SnippetPart[] {
  const parts: SnippetPart[] = [];
  let marked = false;
  let from = 0;
  const push = (text: string) => {
    if (text === "") return;
    const last = parts[parts.length - 1];
    if (last && last.marked === marked) last.text += text;
    else parts.push({ text, marked });
  };
  for (const tag of snippet.matchAll(/<\s*(\/?)\s*([a-zA-Z][\w-]*)[^>]*>/g)) {
    push(snippet.slice(from, tag.index));
    from = tag.index + tag[0].length;
    if ((tag[2] ?? "").toLowerCase() === "mark") marked = tag[1] !== "/";
  }
  push(snippet.slice(from));
  return parts;
}
