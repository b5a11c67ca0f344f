import { describe, expect, it } from "vitest";
import { parseChecklist, toggleChecklistItem } from "./checklist";

describe("checklist", () => {
  it("reads task lines with their indentation and state, and ignores other lines", () => {
    const items = parseChecklist("Intro\r\n- [ ] build\r\n  - [X] nested item\n-[ ] not one\n- [x] done ");
    expect(items).toEqual([
      { line: 1, indent: "", text: "build", done: false },
      { line: 2, indent: "  ", text: "nested item", done: true },
      { line: 4, indent: "", text: "done ", done: true },
    ]);
  });

  it("flips one item and keeps the other lines and their line endings", () => {
    const text = "Intro\r\n- [ ] build\r\n  - [X] ship\n";
    const [build, ship] = parseChecklist(text);
    expect(toggleChecklistItem(text, build!)).toBe("Intro\r\n- [x] build\r\n  - [X] ship\n");
    expect(toggleChecklistItem(text, ship!)).toBe("Intro\r\n- [ ] build\r\n  - [ ] ship\n");
  });
});
