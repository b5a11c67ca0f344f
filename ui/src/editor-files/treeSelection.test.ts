// Clicks with and without Shift and Ctrl on the rows shown: ranges either way from the
// focused row, toggling one row in or out, and a plain click that selects one row alone.
import { describe, expect, it } from "vitest";
import { clickOutcome, type ClickKeys } from "./treeSelection";

const rows = ["/h/docs", "/h/docs/a.md", "/h/docs/b.md", "/h/src", "/h/README.md"].map((path) => ({ path, isDir: !path.includes(".") }));
const at = (path: string) => rows.find((r) => r.path === path)!;
const plain: ClickKeys = { shift: false, toggle: false };
const shift: ClickKeys = { shift: true, toggle: false };
const toggle: ClickKeys = { shift: false, toggle: true };

describe("a click on a tree row", () => {
  it.each([
    ["a plain click selects the file alone", [], "/h/docs/a.md", "/h/docs/b.md", plain, ["/h/docs/b.md"], false],
    ["a plain click on a folder selects it alone and opens or closes it", ["/h/docs/a.md", "/h/README.md"], "/h/README.md", "/h/src", plain, ["/h/src"], true],
    ["Shift selects down from the focused row", ["/h/docs/a.md"], "/h/docs/a.md", "/h/src", shift, ["/h/docs/a.md", "/h/docs/b.md", "/h/src"], false],
    ["Shift selects up from the focused row, replacing what was selected", ["/h/README.md", "/h/docs"], "/h/README.md", "/h/docs/b.md", shift, ["/h/docs/b.md", "/h/src", "/h/README.md"], false],
    ["Shift on the focused row itself selects it alone, a folder left as it is", ["/h/docs", "/h/src"], "/h/src", "/h/src", shift, ["/h/src"], false],
    ["Shift without a focused row is a plain click", ["/h/docs"], null, "/h/docs/a.md", shift, ["/h/docs/a.md"], false],
    ["Shift from a row no longer shown is a plain click", ["/h/lib/x.ts"], "/h/lib/x.ts", "/h/README.md", shift, ["/h/README.md"], false],
    ["Ctrl adds a row to the selection", ["/h/docs/a.md"], "/h/docs/a.md", "/h/README.md", toggle, ["/h/docs/a.md", "/h/README.md"], false],
    ["Ctrl takes a selected row away", ["/h/docs/a.md", "/h/README.md"], "/h/docs/a.md", "/h/docs/a.md", toggle, ["/h/README.md"], false],
    ["Ctrl on a folder selects it without opening it", [], null, "/h/docs", toggle, ["/h/docs"], false],
  ] as const)("%s", (_, selection, focused, clicked, keys, expected, toggleFolder) => {
    expect(clickOutcome(rows, selection, focused, at(clicked), keys)).toEqual({ selection: expected, focused: clicked, toggleFolder });
  });
});
