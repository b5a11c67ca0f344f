// Which language support a file name gets, and that each support loads and is kept.
import { describe, expect, it } from "vitest";
import { languageOf, loadLanguage, type LanguageId } from "./languages";

describe("languages", () => {
  it.each([
    ["/h/Makefile", null],
    ["/h/.gitignore", null],
    ["/h/notes.TXT", null],
    ["/h/App.TSX", "tsx"],
    ["/h/a.PS1", "powershell"],
    ["/h/b.psm1", "powershell"],
    ["/h/x.mjs", "javascript"],
    ["/h/x.cjs", "javascript"],
    ["/h/x.h", "c"],
    ["/h/x.hpp", "cpp"],
    ["/h/x.cc", "cpp"],
    ["/h/x.jsonc", "json"],
    ["/h/x.yaml", "yaml"],
    ["/h/x.markdown", "markdown"],
    ["/h/x.zsh", "shell"],
    ["/h/x.less", "css"],
    ["/h/x.htm", "html"],
    ["/h/v1.2\\Dockerfile", null],
    ["C:\\h\\main.rs", "rust"],
    ["/h/q.sql", "sql"],
  ])("%s: %s", (path, id) => expect(languageOf(path)).toBe(id));

  it("loads every language support and hands the same one out again", async () => {
    const ids: LanguageId[] = [
      "javascript", "typescript", "tsx", "jsx", "python", "rust", "go", "java", "c", "cpp", "html", "css", "json",
      "yaml", "markdown", "sql", "shell", "powershell",
    ];
    for (const id of ids) {
      const support = await loadLanguage(id);
      expect(support, id).toBeTruthy();
      expect(await loadLanguage(id)).toBe(support);
    }
  });
});
