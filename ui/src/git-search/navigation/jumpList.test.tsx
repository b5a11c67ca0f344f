// The jump dialogs' frame: what a key draws again, and what it keeps.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { Search } from "lucide-react";
import { forwardRef, useState, type ComponentProps } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { JumpDialog } from "./jumpList";

const frameRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock("@radix-ui/react-dialog", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@radix-ui/react-dialog")>();
  const Content = forwardRef<HTMLDivElement, ComponentProps<typeof actual.Content>>(function CountedContent(props, ref) {
    frameRenders.count++;
    return <actual.Content ref={ref} {...props} />;
  });
  return { ...actual, Content };
});

afterEach(cleanup);

function Harness({ onClose }: { onClose: (typed: string) => void }) {
  const [value, setValue] = useState("");
  const [open, setOpen] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>reopen</button>
      <JumpDialog
        open={open}
        // A new function each render: the one of the last render is called.
        onClose={() => {
          onClose(value);
          setOpen(false);
        }}
        title="Jump"
        description="Type to filter."
        testId="jump"
        icon={Search}
        listId="jump-list"
        selectedId={value === "" ? undefined : `row-${value}`}
        inputLabel="Filter"
        placeholder="Filter…"
        value={value}
        onInput={setValue}
        onKeyDown={() => {}}
        hint={<span>typed {value.length}</span>}
      >
        <ul id="jump-list" role="listbox">
          <li id={`row-${value}`} role="option" aria-selected>{value}</li>
        </ul>
      </JumpDialog>
    </>
  );
}

describe("JumpDialog", () => {
  it("draws the body again for each key without drawing its frame again, and closes with the handler of its last render", () => {
    const closed: string[] = [];
    render(<Harness onClose={(typed) => closed.push(typed)} />);
    const input = screen.getByRole("combobox");
    expect(document.activeElement).toBe(input);
    const framed = frameRenders.count;
    for (const value of ["a", "ab", "abc"]) {
      fireEvent.change(input, { target: { value } });
      expect(screen.getByRole("option").textContent).toBe(value);
      expect(input.getAttribute("aria-activedescendant")).toBe(`row-${value}`);
      expect(screen.getByText(`typed ${value.length}`)).toBeTruthy();
    }
    expect(frameRenders.count).toBe(framed);
    fireEvent.keyDown(input, { key: "Escape" });
    expect(closed).toEqual(["abc"]);
    expect(screen.queryByRole("combobox")).toBeNull();
    act(() => screen.getByText("reopen").click());
    expect(document.activeElement).toBe(screen.getByRole("combobox"));
  });
});
