import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SearchHit } from "../../contracts/search";
import { useDirtyStore } from "../../editor-files/dirtyStore";
import { installFakeHost, type FakeHost } from "../../testing/fakeHost";
import { DEFAULT_SEARCH_PANEL_OPTS, SEARCH_DEBOUNCE_MS, useSearchStore } from "./searchStore";

const ROOT = "/hive";
const hit = (file: string, line: number, text: string, start: number, end: number): SearchHit => ({
  file, line, column: start + 1, text, matches: [{ start, end }], contextBefore: [], contextAfter: [],
});

let host: FakeHost;
let files: Record<string, string>;

function install(extra: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  host = installFakeHost({
    fs_register_hive_root: (args) => args.root,
    search_state_get: () => null,
    search_state_set: () => null,
    rg_search: (args) => ({ searchId: (args.opts as { searchId: string }).searchId }),
    rg_cancel: () => true,
    fs_read_file: (args) => {
      const text = files[String(args.path)];
      if (text === undefined) throw { code: "io", message: "missing" };
      return text;
    },
    fs_write_file: (args) => {
      files[String(args.path)] = String(args.content);
      return null;
    },
    ...extra,
  });
}

const store = () => useSearchStore.getState();
const searchIds = () => host.callsOf("rg_search").map((a) => (a.opts as { searchId: string }).searchId);
const lastSearchId = () => searchIds().at(-1)!;

/** Sends a search's hits and its done event as the backend would. */
function answer(id: string, hits: SearchHit[], done: Partial<{ truncated: boolean; fallbackUsed: boolean }> = {}) {
  for (const h of hits) host.emit(`rg:hit:${id}`, h);
  host.emit(`rg:done:${id}`, { searchId: id, totalHits: hits.length, durationMs: 1, truncated: false, fallbackUsed: false, ...done });
}

beforeEach(async () => {
  files = {};
  install();
  useDirtyStore.setState({ dirty: {} });
  await store().bindHive("h-1", ROOT);
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__QUELLORN__;
});

describe("starting searches", () => {
  it("starts one search 250 ms after the last keystroke, and Enter starts it at once", async () => {
    vi.useFakeTimers();
    store().setQuery("n");
    store().setQuery("ne");
    store().setQuery("nee");
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS - 10);
    expect(host.callsOf("rg_search")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(20);
    await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(1));
    expect(host.callsOf("rg_search")[0]!.opts).toMatchObject({
      pattern: "nee", root: ROOT, caseInsensitive: true, regex: false, wholeWord: false, glob: [], excludeGlob: [], contextBefore: 0, contextAfter: 0,
    });
    expect(host.callsOf("rg_search")[0]!.opts).not.toHaveProperty("maxResults");

    store().setQuery("needle");
    const running = store().run();
    await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(2));
    answer(lastSearchId(), []);
    await running;
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS * 2);
    expect(host.callsOf("rg_search")).toHaveLength(2);  // the pending start went with Enter
  });

  it("groups hits by file in order of arrival, opens the first files and ends with the totals", async () => {
    store().setQuery("bee");
    const running = store().run();
    await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(1));
    const hits = [hit("a.ts", 1, "bee", 0, 3), hit("b.ts", 4, "a bee", 2, 5), hit("a.ts", 9, "bees", 0, 3)];
    answer(lastSearchId(), hits, { truncated: true });
    await running;
    const s = store();
    expect(s.status).toBe("done");
    expect(s.fileOrder).toEqual(["a.ts", "b.ts"]);
    expect(s.groups["a.ts"]!.map((h) => h.line)).toEqual([1, 9]);
    expect(s.totals).toEqual({ hits: 3, files: 2 });
    expect(s.expanded).toEqual({ "a.ts": true, "b.ts": true });
    expect(s.truncated).toBe(true);
    expect(s.activeSearchId).toBeNull();
  });

  it("while hits stream in, redraws the panel at most every quarter second and shows every hit at the end", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame", "performance"] });
    store().setQuery("bee");
    const running = store().run();
    await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(1));
    const id = lastSearchId();
    const drawn: number[] = [];
    const stop = useSearchStore.subscribe((s, prev) => {
      if (s.groups !== prev.groups) drawn.push(s.totals.hits);
    });
    let line = 0;
    /** `count` hits at once, then `passMs` of the page's time (its frames and timers run). */
    const send = async (count: number, passMs: number) => {
      for (let i = 0; i < count; i++) host.emit(`rg:hit:${id}`, hit("a.ts", ++line, "bee", 0, 3));
      await vi.advanceTimersByTimeAsync(passMs);
    };
    await send(60, 20);
    await send(1, 20);  // a slice ends: the first hits are drawn at once
    expect(drawn).toEqual([61]);
    await send(60, 20);
    await send(1, 20);  // another slice ends with 61 more hits, but only 40 ms after the last redraw
    expect(drawn).toEqual([61]);
    await send(0, 300);
    await send(1, 20);
    expect(drawn).toEqual([61, 123]);
    host.emit(`rg:done:${id}`, { searchId: id, totalHits: 123, durationMs: 1, truncated: false, fallbackUsed: false });
    await vi.advanceTimersByTimeAsync(50);
    await running;
    stop();
    expect(drawn).toEqual([61, 123, 123]);
    expect(store().groups["a.ts"]).toHaveLength(123);
    expect(store().status).toBe("done");
  });

  it("takes a burst of hits too big for one slice over several frames, showing some on the way, and loses none", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
    // Taking hits costs time: the clock moves a little each time the store reads it.
    let clock = 0;
    const now = vi.spyOn(performance, "now").mockImplementation(() => (clock += 0.1));
    const frames = vi.spyOn(window, "requestAnimationFrame");
    try {
      store().setQuery("bee");
      const running = store().run();
      await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(1));
      const id = lastSearchId();
      const shown: number[] = [];
      const stop = useSearchStore.subscribe((s, prev) => {
        if (s.groups !== prev.groups) shown.push(s.totals.hits);
      });
      const count = 20000;
      const files = ["a.ts", "b.ts", "c.ts"];
      for (let i = 0; i < count; i++) host.emit(`rg:hit:${id}`, hit(files[i % files.length]!, i + 1, "bee", 0, 3));
      host.emit(`rg:done:${id}`, { searchId: id, totalHits: count, durationMs: 1, truncated: false, fallbackUsed: false });
      await vi.advanceTimersByTimeAsync(2000);
      await running;
      stop();
      expect(frames.mock.calls.length).toBeGreaterThanOrEqual(2);
      expect(shown[0]).toBeGreaterThan(0);
      expect(shown[0]).toBeLessThan(count);
      expect(store().totals).toEqual({ hits: count, files: 3 });
      expect(store().fileOrder).toEqual(files);
      files.forEach((file, f) => {
        const lines = store().groups[file]!.map((h) => h.line);
        expect(lines).toEqual(Array.from({ length: lines.length }, (_, k) => f + 1 + k * files.length));
      });
      expect(store().status).toBe("done");
    } finally {
      now.mockRestore();
      frames.mockRestore();
    }
  });

  // Redrawn in the frame's own callback, the rows are laid out and painted straight away,
  // in a frame that no event script shares; a page that draws no frames (hidden) still
  // shows them once the wait for a frame gives up.
  it.each([
    { page: "drawing", frames: true, inFrame: [true] },
    { page: "hidden", frames: false, inFrame: [false] },
  ])("redraws a running search's rows at the start of a frame ($page page)", async ({ frames, inFrame }) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    let inFrameCallback = false;
    const frameSpy = vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => {
      if (frames)
        setTimeout(() => {
          inFrameCallback = true;
          try {
            callback(performance.now());
          } finally {
            inFrameCallback = false;
          }
        }, 16);
      return 1;
    });
    try {
      store().setQuery("bee");
      const running = store().run();
      await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(1));
      const id = lastSearchId();
      const drawnInFrame: boolean[] = [];
      const stop = useSearchStore.subscribe((s, prev) => {
        if (s.groups !== prev.groups && s.status === "running") drawnInFrame.push(inFrameCallback);
      });
      let line = 0;
      for (let i = 0; i < 60; i++) host.emit(`rg:hit:${id}`, hit("a.ts", ++line, "bee", 0, 3));
      await vi.advanceTimersByTimeAsync(20);
      host.emit(`rg:hit:${id}`, hit("a.ts", ++line, "bee", 0, 3));  // a slice ends: a redraw is due
      await vi.advanceTimersByTimeAsync(frames ? 40 : 400);
      expect(drawnInFrame).toEqual(inFrame);
      expect(store().totals.hits).toBe(61);
      host.emit(`rg:done:${id}`, { searchId: id, totalHits: 61, durationMs: 1, truncated: false, fallbackUsed: false });
      await vi.advanceTimersByTimeAsync(400);
      await running;
      stop();
      expect(store().status).toBe("done");
      expect(store().groups["a.ts"]).toHaveLength(61);
    } finally {
      frameSpy.mockRestore();
    }
  });

  it("reports the fallback announced before the answer even when the done event does not", async () => {
    store().setQuery("bee");
    const running = store().run();
    await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(1));
    host.emit(`rg:fallback:${lastSearchId()}`, null);
    answer(lastSearchId(), []);
    await running;
    expect(store().fallbackUsed).toBe(true);
  });

  it("a new search cancels the old one, whose late hits and end change nothing", async () => {
    store().setQuery("old");
    const first = store().run();
    await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(1));
    const oldId = lastSearchId();
    host.emit(`rg:hit:${oldId}`, hit("old.ts", 1, "old", 0, 3));
    store().setQuery("new");
    const second = store().run();
    await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(2));
    expect(host.callsOf("rg_cancel")).toEqual([{ searchId: oldId }]);
    answer(oldId, [hit("old.ts", 2, "old", 0, 3)]);
    answer(lastSearchId(), [hit("new.ts", 1, "new", 0, 3)]);
    await Promise.all([first, second]);
    expect(store().fileOrder).toEqual(["new.ts"]);
    expect(store().status).toBe("done");
    expect(host.listenerCount(`rg:hit:${oldId}`)).toBe(0);
  });

  it("clearing the query while a search runs cancels it and empties the results", async () => {
    store().setQuery("bee");
    const running = store().run();
    await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(1));
    const id = lastSearchId();
    store().setQuery("");
    await vi.waitFor(() => expect(host.callsOf("rg_cancel")).toEqual([{ searchId: id }]));
    answer(id, [hit("a.ts", 1, "bee", 0, 3)]);
    await running;
    expect(store().status).toBe("idle");
    expect(store().fileOrder).toEqual([]);
  });

  it("a refused search ends in the error state", async () => {
    install({ rg_search: () => { throw { code: "invalid_regex", message: "(" }; } });
    store().setQuery("(");
    await store().run();
    expect(store().status).toBe("error");
    expect(store().activeSearchId).toBeNull();
  });
});

describe("stored state", () => {
  it("binding a hive restores its query, options and open files without searching; bad stored text keeps the defaults", async () => {
    const stored: Record<string, { query: string; replace: string; opts_json: string; expanded_json: string }> = {
      "h-2": { query: "bee", replace: "wasp", opts_json: JSON.stringify({ regex: true, context: 2, include: ["src/**"] }), expanded_json: '["a.ts", 3]' },
      "h-3": { query: "q", replace: "", opts_json: "not json", expanded_json: "{}" },
    };
    install({ search_state_get: (args) => { const s = stored[String(args.hiveId)]; return s ? { hive_id: args.hiveId, ...s } : null; } });
    await store().bindHive("h-2", "/two");
    expect(store()).toMatchObject({ hiveId: "h-2", query: "bee", replaceText: "wasp", expanded: { "a.ts": true }, status: "idle" });
    expect(store().opts).toEqual({ ...DEFAULT_SEARCH_PANEL_OPTS, regex: true, context: 2, include: ["src/**"] });
    await store().bindHive("h-3", "/three");
    expect(store().opts).toEqual(DEFAULT_SEARCH_PANEL_OPTS);
    expect(store().expanded).toEqual({});
    expect(host.callsOf("rg_search")).toHaveLength(0);
  });

  it("saves the panel 400 ms after the last change", async () => {
    vi.useFakeTimers();
    store().setReplace("x");
    store().setOpts({ wholeWord: true });
    store().toggleExpanded("a.ts");
    await vi.advanceTimersByTimeAsync(450);
    expect(host.callsOf("search_state_set")).toEqual([
      { hiveId: "h-1", query: "", replace: "x", optsJson: JSON.stringify({ ...DEFAULT_SEARCH_PANEL_OPTS, wholeWord: true }), expandedJson: '["a.ts"]' },
    ]);
  });
});

describe("Replace All", () => {
  async function searchFor(query: string, hits: SearchHit[]) {
    store().setQuery(query);
    const running = store().run();
    await vi.waitFor(() => expect(host.callsOf("rg_search").length).toBeGreaterThan(0));
    answer(lastSearchId(), hits);
    await running;
  }

  it("rewrites each file through the file commands, skips what cannot be read and searches again", async () => {
    files = { "/hive/a.ts": "bee\nno\nbee bee\n", "/hive/b.ts": "a bee\n" };
    await searchFor("bee", [hit("a.ts", 1, "bee", 0, 3), { ...hit("a.ts", 3, "bee bee", 0, 3), matches: [{ start: 0, end: 3 }, { start: 4, end: 7 }] }, hit("gone.ts", 1, "bee", 0, 3), hit("b.ts", 1, "a bee", 2, 5)]);
    store().setReplace("wasp");
    const replacing = store().replaceAll();
    await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(2));
    answer(lastSearchId(), []);
    expect(await replacing).toEqual({ filesChanged: 2, replaced: 4, skippedUnsaved: [] });
    expect(files).toEqual({ "/hive/a.ts": "wasp\nno\nwasp wasp\n", "/hive/b.ts": "a wasp\n" });
  });

  it("leaves a file with unsaved edits in its editor alone unless asked", async () => {
    files = { "/hive/a.ts": "bee\n", "/hive/b.ts": "bee\n" };
    useDirtyStore.getState().setDirty("/hive/a.ts", true);
    const hits = [hit("a.ts", 1, "bee", 0, 3), hit("b.ts", 1, "bee", 0, 3)];
    await searchFor("bee", hits);
    expect(store().unsavedFilesWithHits()).toEqual(["/hive/a.ts"]);
    store().setReplace("wasp");
    let replacing = store().replaceAll();
    await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(2));
    answer(lastSearchId(), hits.slice(0, 1));
    expect(await replacing).toEqual({ filesChanged: 1, replaced: 1, skippedUnsaved: ["/hive/a.ts"] });
    expect(files["/hive/a.ts"]).toBe("bee\n");

    replacing = store().replaceAll({ includeUnsaved: true });
    await vi.waitFor(() => expect(host.callsOf("rg_search")).toHaveLength(3));
    answer(lastSearchId(), []);
    expect(await replacing).toMatchObject({ filesChanged: 1, skippedUnsaved: [] });
    expect(files["/hive/a.ts"]).toBe("wasp\n");
  });

  it("does nothing for a regular expression the page would read differently", async () => {
    files = { "/hive/a.ts": "ab\n" };
    store().setOpts({ regex: true });
    await searchFor("(?<=a)b", [hit("a.ts", 1, "ab", 1, 2)]);
    expect(await store().replaceAll()).toBeUndefined();
    expect(host.callsOf("fs_write_file")).toHaveLength(0);
  });
});
