// Which language support a file gets, by its extension; each support is loaded from its
// own script the first time a file needs it and kept for the rest of the page's life.
import { StreamLanguage, type StreamParser } from "@codemirror/language";
import type { Extension } from "@codemirror/state";
import { baseName } from "./treePaths";

export type LanguageId =
  | "javascript" | "typescript" | "tsx" | "jsx" | "python" | "rust" | "go" | "java" | "c" | "cpp" | "html" | "css"
  | "json" | "yaml" | "markdown" | "sql" | "shell" | "powershell";

const BY_EXTENSION: Record<string, LanguageId> = {
  js: "javascript", ts: "typescript", tsx: "tsx", jsx: "jsx", py: "python", rs: "rust", go: "go", java: "java",
  c: "c", cpp: "cpp", html: "html", css: "css", json: "json", yml: "yaml", md: "markdown", sql: "sql", sh: "shell",
  ps1: "powershell",
};

const ALIASES: Record<string, string> = {
  mjs: "js", cjs: "js", h: "c", cc: "cpp", cxx: "cpp", hpp: "cpp", htm: "html", scss: "css", less: "css",
  jsonc: "json", yaml: "yml", markdown: "md", bash: "sh", zsh: "sh", psm1: "ps1",
};

/** The language of a file, or null for plain text (no dot, or only a leading one, or an unknown extension). */
export function languageOf(path: string): LanguageId | null {
  const name = baseName(path);
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return null;
  const ext = name.slice(dot + 1).toLowerCase();
  return BY_EXTENSION[ALIASES[ext] ?? ext] ?? null;
}

const LOADERS: Record<LanguageId, () => Promise<Extension>> = {
  javascript: async () => (await import("@codemirror/lang-javascript")).javascript(),
  typescript: async () => (await import("@codemirror/lang-javascript")).javascript({ typescript: true }),
  tsx: async () => (await import("@codemirror/lang-javascript")).javascript({ typescript: true, jsx: true }),
  jsx: async () => (await import("@codemirror/lang-javascript")).javascript({ jsx: true }),
  python: async () => (await import("@codemirror/lang-python")).python(),
  rust: async () => (await import("@codemirror/lang-rust")).rust(),
  go: async () => (await import("@codemirror/lang-go")).go(),
  java: async () => (await import("@codemirror/lang-java")).java(),
  c: async () => (await import("@codemirror/lang-cpp")).cpp(),
  cpp: async () => (await import("@codemirror/lang-cpp")).cpp(),
  html: async () => (await import("@codemirror/lang-html")).html(),
  css: async () => (await import("@codemirror/lang-css")).css(),
  json: async () => (await import("@codemirror/lang-json")).json(),
  yaml: async () => (await import("@codemirror/lang-yaml")).yaml(),
  markdown: async () => (await import("@codemirror/lang-markdown")).markdown(),
  sql: async () => (await import("@codemirror/lang-sql")).sql(),
  shell: async () => legacy((await import("@codemirror/legacy-modes/mode/shell")).shell),
  powershell: async () => legacy((await import("@codemirror/legacy-modes/mode/powershell")).powerShell),
};

const legacy = (mode: StreamParser<unknown>): Extension => StreamLanguage.define(mode);

const loaded = new Map<LanguageId, Promise<Extension>>();

/** The language support of `id`, loaded once; a failed load is tried again next time. */
export function loadLanguage(id: LanguageId): Promise<Extension> {
  let support = loaded.get(id);
  if (!support) {
    support = LOADERS[id]();
    support.catch(() => loaded.delete(id));
    loaded.set(id, support);
  }
  return support;
}
