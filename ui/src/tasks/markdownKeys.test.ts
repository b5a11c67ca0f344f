import { describe, expect, it } from "vitest";
import { editorKeyEdit } from "./DescriptionEditor";
import { insertLink, toggleLineComment, wrapSelection, type Edit } from "./markdownKeys";

/** "|" marks the cursor, "[" and "]" a selection. */
function parse(marked: string): Edit {
  const start = marked.search(/[|[]/);
  const text = marked.replace(/[|[\]]/g, "");
  const close = marked.indexOf("]");
  return { text, start, end: close < 0 ? start : close - 1 };
}
const show = ({ text, start, end }: Edit) => (start === end ? text.slice(0, start) + "|" + text.slice(start) : `${text.slice(0, start)}[${text.slice(start, end)}]${text.slice(end)}`);

describe("Markdown keys of the description editor", () => {
  it.each([
    ["bold", (e: Edit) => wrapSelection(e, "**"), "say [hi] now", "say **[hi]** now"],
    ["bold at a cursor", (e: Edit) => wrapSelection(e, "**"), "say |now", "say **|**now"],
    ["italic", (e: Edit) => wrapSelection(e, "*"), "[x]", "*[x]*"],
    ["link of a selection", insertLink, "see [docs] here", "see [docs]([url]) here"],
    ["link at a cursor", insertLink, "see |", "see [link text]([url])"],
    ["comment a line", toggleLineComment, "a\nb|c\nd", "a\n<!-- b|c -->\nd"],
    ["comment keeps CR LF", toggleLineComment, "a|\r\nb", "<!-- a| -->\r\nb"],
    ["uncomment a line", toggleLineComment, "a\n  <!-- b|c -->  \nd", "a\n  b|c\nd"],
    ["uncomment without spaces", toggleLineComment, "<!--x|-->", "x|"],
    ["uncomment keeps a second space", toggleLineComment, "<!--  x  -->|", " x |"],
  ])("%s", (_what, edit, before, after) => {
    expect(show(edit(parse(before)))).toBe(after);
  });

  it.each([
    [{ key: "b", ctrlKey: true }, false, "**[x]**"],
    [{ key: "B", ctrlKey: true }, false, "**[x]**"],
    [{ key: "i", metaKey: true }, true, "*[x]*"],
    [{ key: "k", ctrlKey: true }, false, "[x]([url])"],
    [{ key: "/", ctrlKey: true }, false, "<!-- [x] -->"],
    [{ key: "b", metaKey: true }, false, null],
    [{ key: "b", ctrlKey: true, shiftKey: true }, false, null],
    [{ key: "q", ctrlKey: true }, false, null],
  ])("%j on a Mac: %s", (key, isMac, after) => {
    const e = { ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...key };
    const edit = editorKeyEdit(e, isMac, parse("[x]"));
    expect(edit && show(edit)).toBe(after);
  });
});
