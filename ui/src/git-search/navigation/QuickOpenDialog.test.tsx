// The quick-open dialog driven from the keyboard: what it lists, and what it asks the
// editor to open.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appBus, type AppBusEvents } from "../../shell/appBus";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { useEditorTabsStore } from "../../editor-files/editorTabsStore";
import { installFakeHost } from "../../testing/fakeHost";
import { FileRanker } from "./fileRanker";
import { rankFileMatches } from "./fuzzyRanking";
import { QuickOpenDialog, rowsAtOnce } from "./QuickOpenDialog";
import { useQuickOpenIndexStore, useQuickOpenStore, useRecentFilesStore } from "./quickOpenStores";
import { serveRanking, type RankerEnd, type RankerRequest } from "./rankerProtocol";

const PATHS = ["src/main.ts", "src/domain.ts", "README.md", "docs/guide/intro.md"];
let opened: AppBusEvents["editor.openFile"][];
let offBus: () => void;

beforeEach(() => {
  installFakeHost({ editor_tabs_replace_pane: () => null, tree_sitter_outline: () => ({ file: "/h/src/main.ts", language: "typescript", items: [], parsed_ms: 0 }) });
  useOpenHivesStore.setState({ currentHiveId: "h" });
  useQuickOpenIndexStore.setState({
    byHive: { h: { paths: PATHS, bases: PATHS.map((p) => p.slice(p.lastIndexOf("/") + 1)), ready: true, progress: { done: 4, total: 4 }, root: "/h" } },
  });
  useRecentFilesStore.setState({ byHive: { h: ["docs/guide/intro.md"] }, hydrated: new Set(["h"]) });
  opened = [];
  offBus = appBus.on("editor.openFile", (e) => opened.push(e));
  document.body.innerHTML = "";
});
afterEach(() => {
  cleanup();
  offBus();
  act(() => useQuickOpenStore.getState().close());
  delete window.__QUELLORN__;
});

function openDialog(initialQuery?: string) {
  render(<QuickOpenDialog />);
  act(() => useQuickOpenStore.getState().open(initialQuery === undefined ? {} : { initialQuery }));
  return screen.getByRole("combobox");
}

const optionTexts = () => screen.queryAllByRole("option").map((o) => o.querySelector(".quick-open__primary")?.textContent);

describe("QuickOpenDialog", () => {
  it("shows the recent files first, and opens the file chosen with the arrows", () => {
    const input = openDialog();
    expect(document.activeElement).toBe(input);
    expect(optionTexts()).toEqual(["intro.md"]);
    expect(screen.getByRole("option").textContent).toContain("recent");
    fireEvent.change(input, { target: { value: "main" } });
    expect(optionTexts()).toEqual(["main.ts", "domain.ts"]);
    fireEvent.keyDown(input, { key: "ArrowDown" });
    fireEvent.keyDown(input, { key: "ArrowDown" });
    expect(input.getAttribute("aria-activedescendant")).toBe("qo-match::src/domain.ts");
    fireEvent.keyDown(input, { key: "Home" });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(opened).toEqual([{ filePath: "/h/src/main.ts", openInSplit: false, focus: true }]);
    expect(useQuickOpenStore.getState().isOpen).toBe(false);
  });

  it("opens in a new split with Ctrl held, and closes on Escape without opening", () => {
    let input = openDialog();
    fireEvent.change(input, { target: { value: "readme" } });
    fireEvent.keyDown(input, { key: "Enter", ctrlKey: true });
    expect(opened).toEqual([{ filePath: "/h/README.md", openInSplit: true, focus: true }]);
    cleanup();
    input = openDialog();
    fireEvent.keyDown(input, { key: "Escape" });
    expect(useQuickOpenStore.getState().isOpen).toBe(false);
    expect(opened).toHaveLength(1);
  });

  it("echoes a key at once and ranks after, unless its rows are known; Enter before the rows caught up opens the first row of what was typed", async () => {
    const input = openDialog() as HTMLInputElement;
    const type = (value: string) => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    };
    const busy = () => screen.getByRole("listbox").getAttribute("aria-busy");
    const reactEnvironment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const wasAct = reactEnvironment.IS_REACT_ACT_ENVIRONMENT;
    // Plain events, as the page gets them: the key's own update is drawn at once, the
    // ranking in a later task (the testing library's events would run both together).
    reactEnvironment.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      type("main");
      expect(busy()).toBe("true");
      await vi.waitFor(() => expect(optionTexts()).toEqual(["main.ts", "domain.ts"]));
      expect(busy()).toBeNull();
      type("mai");
      type("main");  // ranked before: its rows come with the key
      expect(optionTexts()).toEqual(["main.ts", "domain.ts"]);
      expect(busy()).toBeNull();
      type("readme");
      expect(input.value).toBe("readme");
      expect(optionTexts()).toEqual(["main.ts", "domain.ts"]);
      expect(busy()).toBe("true");
      input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    } finally {
      reactEnvironment.IS_REACT_ACT_ENVIRONMENT = wasAct;
    }
    expect(opened).toEqual([{ filePath: "/h/README.md", openInSplit: false, focus: true }]);
    await act(async () => {});
  });

  it("gives a query typed again its rows, and follows the index and the recents all the same", () => {
    const input = openDialog();
    for (const value of ["main", "mai", "main"]) fireEvent.change(input, { target: { value } });
    expect(optionTexts()).toEqual(["main.ts", "domain.ts"]);
    act(() => useQuickOpenIndexStore.getState().addPath("h", "lib/mainline.ts"));
    expect(optionTexts()).toContain("mainline.ts");
    act(() => useRecentFilesStore.getState().bump("h", "src/domain.ts"));
    expect(optionTexts()[0]).toBe("domain.ts");
    fireEvent.change(input, { target: { value: "mai" } });
    expect(optionTexts()[0]).toBe("domain.ts");
  });

  it("gives new rows the elements of the rows they replace, each looking as in a dialog opened on its query", () => {
    const inputs = ["", "ma", "main", "i", "d", "dom", "", "zzz", "r"];
    const listHtml = () => document.querySelector("#quick-open-list:not([hidden])")?.outerHTML ?? null;
    const fresh = inputs.map((value) => {
      openDialog(value);
      const html = listHtml();
      cleanup();
      act(() => useQuickOpenStore.getState().close());
      return html;
    });
    const input = openDialog();
    let before = screen.queryAllByRole("option");
    inputs.forEach((value, k) => {
      fireEvent.change(input, { target: { value } });
      const rows = screen.queryAllByRole("option");
      for (let i = 0; i < Math.min(rows.length, before.length); i++) expect(rows[i], `${JSON.stringify(value)} row ${i}`).toBe(before[i]);
      expect(listHtml(), JSON.stringify(value)).toBe(fresh[k]);
      // Rows with highlights and the recent file's mark, so that reused elements change both ways.
      if (value === "main") expect(rows[0]!.querySelector("mark")?.textContent).toBe("main");
      if (value === "") expect(rows[0]!.textContent).toContain("recent");
      // No rows: those before stay, hidden and no options, for the next rows to take over.
      const list = document.getElementById("quick-open-list")!;
      if (rows.length === 0) {
        expect(list.hidden).toBe(true);
        expect([...list.children]).toEqual(before);
        expect(list.querySelectorAll(".quick-open__item, [role=option], [id]")).toHaveLength(0);
        return;
      }
      before = rows;
    });
  });

  it("goes to a line of the focused editor's file", () => {
    document.body.innerHTML = `<div data-keymap-context="editor.focused" data-pane-id="h:editor:0"><button id="in-editor">x</button></div>`;
    useEditorTabsStore.setState({ byPane: { "h:editor:0": { tabs: ["/h/src/main.ts"], active: "/h/src/main.ts", recentlyClosed: [] } } });
    (document.getElementById("in-editor") as HTMLElement).focus();
    const input = openDialog(":");
    expect(screen.getByText("Type a line number, e.g. 42 or 42:10.")).toBeTruthy();
    fireEvent.change(input, { target: { value: ": 12:3" } });
    expect(optionTexts()).toEqual(["Go to line 12:3 in /h/src/main.ts"]);
    fireEvent.keyDown(input, { key: "Enter" });
    expect(opened).toEqual([{ filePath: "/h/src/main.ts", cursor: { line: 12, column: 3 } }]);
  });

  it.each([
    ["zzz", 'No files match "zzz".'],
    ["@", "Focus an editor pane to search symbols"],
  ])("says why %j lists nothing to open", (query, text) => {
    const input = openDialog();
    fireEvent.change(input, { target: { value: query } });
    expect(screen.getByText(text)).toBeTruthy();
    fireEvent.keyDown(input, { key: "Enter" });
    expect(opened).toEqual([]);
  });

  it("says the hive is being indexed until its index is ready", () => {
    useQuickOpenIndexStore.setState({ byHive: { h: { paths: [], bases: [], ready: false, progress: { done: 1500, total: 52000 }, root: "/h" } } });
    openDialog();
    expect(screen.getByText("Indexing the current Hive…")).toBeTruthy();
    expect(screen.getByText("Indexing… 1,500 / 52,000")).toBeTruthy();
  });
});

/** The ranking worker's own code on the far end of a message channel, in place of a worker thread. */
class ChannelWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  static started = 0;
  private readonly channel = new MessageChannel();
  constructor() {
    ChannelWorker.started++;
    serveRanking(this.channel.port2 as unknown as RankerEnd);
    this.channel.port1.onmessage = (event) => this.onmessage?.(event);
  }
  postMessage(request: RankerRequest) {
    this.channel.port1.postMessage(request);
  }
  terminate() {
    this.channel.port1.close();
    this.channel.port2.close();
  }
}

describe("QuickOpenDialog with the ranking worker", () => {
  beforeEach(() => {
    vi.stubGlobal("Worker", ChannelWorker);
    ChannelWorker.started = 0;
  });
  afterEach(() => vi.unstubAllGlobals());

  it("shows the rows the worker ranked, a query typed again at once, and follows the index", async () => {
    const input = openDialog();
    expect(ChannelWorker.started).toBe(1);
    expect(optionTexts()).toEqual(["intro.md"]);
    fireEvent.change(input, { target: { value: "main" } });
    // The recents stay, marked busy, until the ranked rows come.
    expect(screen.getByRole("listbox").getAttribute("aria-busy")).toBe("true");
    await vi.waitFor(() => expect(optionTexts()).toEqual(["main.ts", "domain.ts"]));
    expect(screen.getByRole("listbox").getAttribute("aria-busy")).toBeNull();
    fireEvent.change(input, { target: { value: "mai" } });
    await vi.waitFor(() => expect(screen.getByRole("listbox").getAttribute("aria-busy")).toBeNull());
    fireEvent.change(input, { target: { value: "main" } });
    expect(optionTexts()).toEqual(["main.ts", "domain.ts"]);
    act(() => useQuickOpenIndexStore.getState().addPath("h", "lib/mainline.ts"));
    await vi.waitFor(() => expect(optionTexts()).toContain("mainline.ts"));
    act(() => useRecentFilesStore.getState().bump("h", "src/domain.ts"));
    await vi.waitFor(() => expect(optionTexts()[0]).toBe("domain.ts"));
    await act(async () => {});
  });

  it("draws new rows in view at once and those below right after, for an answer and for rows known already", async () => {
    const many = Array.from({ length: 80 }, (_, i) => `lib/file${i}.ts`);
    act(() => useQuickOpenIndexStore.setState({
      byHive: { h: { paths: many, bases: many.map((p) => p.slice(4)), ready: true, progress: { done: 80, total: 80 }, root: "/h" } },
    }));
    const input = openDialog();
    const atOnce = rowsAtOnce(window.innerHeight, 28);
    expect(atOnce).toBeLessThan(50);
    // How many rows the list held after each change, leaving out repeats and the empty list.
    const countsWhile = async (typed: string, done: () => void) => {
      const counts: number[] = [];
      const observer = new MutationObserver(() => counts.push(screen.queryAllByRole("option").length));
      observer.observe(document.body, { childList: true, subtree: true, characterData: true });
      fireEvent.change(input, { target: { value: typed } });
      await vi.waitFor(done);
      await act(async () => {});
      observer.disconnect();
      return counts.filter((n, i) => n !== counts[i - 1] && n > 0);
    };
    const highlighted = () => screen.getAllByRole("option")[0]!.querySelector("mark")?.textContent;
    // The recent file is not in this index, so the list starts empty.
    expect(await countsWhile("file", () => expect(optionTexts()).toHaveLength(50))).toEqual([atOnce, 50]);
    expect(await countsWhile("fil", () => expect(highlighted()).toBe("fil"))).toEqual([atOnce, 50]);
    expect(screen.getAllByRole("option")).toHaveLength(50);
    expect(await countsWhile("file", () => expect(highlighted()).toBe("file"))).toEqual([atOnce, 50]);
    expect(screen.getAllByRole("option")).toHaveLength(50);
  });

  it.each([
    [768, 28, 21],
    [1440, 30, 35],
    [900, 0, 631],
  ])("draws at once the rows a window %i pixels high shows, rows %i pixels high: %i", (height, row, rows) => {
    expect(rowsAtOnce(height, row)).toBe(rows);
  });

  it("shows a first key's rows with the key once the worker has ranked the first keys ahead over the index shown", async () => {
    const adopted = vi.spyOn(FileRanker.prototype, "adoptAhead");
    const input = openDialog() as HTMLInputElement;
    await vi.waitFor(() => expect(adopted).toHaveReturnedWith(true));
    const type = (value: string) => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    };
    const busy = () => screen.queryByRole("listbox")?.getAttribute("aria-busy") ?? null;
    const ranked = (query: string) => {
      const { paths, bases } = useQuickOpenIndexStore.getState().byHive.h!;
      return rankFileMatches(query, { paths, bases }, new Map([["docs/guide/intro.md", 0]]), 50).map((m) => m.path.slice(m.path.lastIndexOf("/") + 1));
    };
    const reactEnvironment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const wasAct = reactEnvironment.IS_REACT_ACT_ENVIRONMENT;
    // Plain events, as the page gets them: what the key's own update draws is all there is at once.
    reactEnvironment.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      for (const key of ["d", "m", "r"]) {
        type(key);
        expect(busy(), key).toBeNull();
        expect(optionTexts(), key).toEqual(ranked(key));
        expect(optionTexts().length, key).toBeGreaterThan(1);
      }
      // The index changes: its first keys go to the worker until it has ranked them ahead over it.
      useQuickOpenIndexStore.getState().addPath("h", "lib/amain.ts");
      adopted.mockClear();
      type("a");
      expect(busy()).toBe("true");
      await vi.waitFor(() => expect(optionTexts()).toEqual(ranked("a")));
      await vi.waitFor(() => expect(adopted).toHaveReturnedWith(true));
      type("i");
      expect(busy()).toBeNull();
      expect(optionTexts()).toEqual(ranked("i"));
      expect(optionTexts()).toContain("amain.ts");
    } finally {
      reactEnvironment.IS_REACT_ACT_ENVIRONMENT = wasAct;
    }
    await act(async () => {});
  });

  it("opens the first row of what was typed on Enter before the worker answered", async () => {
    const input = openDialog();
    fireEvent.change(input, { target: { value: "readme" } });
    expect(screen.getByRole("listbox").getAttribute("aria-busy")).toBe("true");
    fireEvent.keyDown(input, { key: "Enter" });
    expect(opened).toEqual([{ filePath: "/h/README.md", openInSplit: false, focus: true }]);
    await act(async () => {});
  });

  it("ranks in the page once the worker failed", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.stubGlobal("Worker", class extends ChannelWorker {
      override postMessage() {
        queueMicrotask(() => this.onerror?.(new ErrorEvent("error")));
      }
    });
    const input = openDialog();
    fireEvent.change(input, { target: { value: "main" } });
    await vi.waitFor(() => expect(optionTexts()).toEqual(["main.ts", "domain.ts"]));
    expect(log).toHaveBeenCalledWith("[quick-open] ranking worker failed; ranking in the page", expect.any(Error));
  });
});
