// The note editor against an in-memory memory server, through the real memory clients:
// automatic saves, what a save sends, wikilink marks, following and closing links,
// completion, and the suggestions rail.
import { CompletionContext } from "@codemirror/autocomplete";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../../testing/fakeHost";
import { fakeMemoryServer, type FakeMemoryServer } from "../../testing/fakeMemoryServer";
import { createConnectionsClient, createMemoryClient } from "../memoryApi";
import { useMemoryStore } from "../memoryStore";
import { AUTOSAVE_DELAY_MS, NoteEditor } from "./NoteEditor";
import { setSlugMap, slugMapField, wikilinkCompletions, wikilinkExtensions } from "./wikilinkExtensions";

configure({ asyncUtilTimeout: 5000 });
const noRects = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getClientRects ??= noRects;
Range.prototype.getBoundingClientRect ??= () => new DOMRect();

let host: FakeHost;
let server: FakeMemoryServer;

beforeEach(() => {
  host = installFakeHost();
  useMemoryStore.getState().reset();
  server = fakeMemoryServer([
    { id: "m-1", name: "auth-flow", type: "project", description: "How sign-in works", body: "See [[Token Store]] and [[missing]].\n`[[token-store]]`\n", tags: ["auth"] },
    { id: "m-2", name: "token-store", type: "reference", description: "Where tokens live", body: "Links back to [[auth-flow]].\n", updated_at: "2026-02-01T00:00:00Z" },
  ]);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function renderEditor(memoryId = "m-1", extra: { embeddingsUnavailable?: boolean } = {}) {
  const client = createMemoryClient({ hiveRoot: "/h", invoker: server.invoker });
  const connections = createConnectionsClient({ hiveRoot: "/h", invoker: server.invoker });
  const onClose = vi.fn();
  render(<NoteEditor client={client} connections={connections} memoryId={memoryId} onClose={onClose} {...extra} />);
  return { onClose };
}

async function editorView(): Promise<EditorView> {
  const content = await screen.findByRole("textbox", { name: "Editor body for auth-flow" });
  const view = EditorView.findFromDOM(content);
  if (!view) throw new Error("no editor view");
  return view;
}

const type = (view: EditorView, text: string) =>
  act(() => view.dispatch({ changes: { from: view.state.doc.length, insert: text }, userEvent: "input.type" }));

describe("saving", () => {
  it("saves once, 500 ms after the last of a run of keystrokes, with the whole body", async () => {
    renderEditor();
    const view = await editorView();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    for (const ch of "abcdef") {
      await type(view, ch);
      await act(() => vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS - 200));
    }
    expect(server.callsOf("update_memory")).toEqual([]);
    expect(screen.getByLabelText("Unsaved changes")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(server.callsOf("update_memory")).toEqual([{ name_or_id: "m-1", body: `${server.notes.get("m-1")?.body}` }]);
    expect(server.notes.get("m-1")?.body.endsWith("abcdef")).toBe(true);
    expect(screen.queryByLabelText("Unsaved changes")).toBeNull();
    expect(screen.getByRole("status").textContent).toBe("Saved");
  });

  it("sends the body unchanged and only the type when only the type changed, keeping the cursor", async () => {
    renderEditor();
    const view = await editorView();
    act(() => view.dispatch({ selection: { anchor: 5 } }));
    const body = view.state.doc.toString();
    fireEvent.change(screen.getByLabelText("Type"), { target: { value: "user" } });
    await waitFor(() => expect(server.callsOf("update_memory")).toEqual([{ name_or_id: "m-1", body, frontmatter: { type: "user" } }]));
    await waitFor(() => expect(screen.queryByLabelText("Unsaved changes")).toBeNull());
    expect((screen.getByLabelText("Type") as HTMLSelectElement).value).toBe("user");
    expect(view.state.selection.main.head).toBe(5);
    expect(EditorView.findFromDOM(screen.getByRole("textbox", { name: "Editor body for auth-flow" }))).toBe(view);
  });

  it("keeps the changes marked unsaved and says why when a save fails", async () => {
    server.failing.set("update_memory", "disk full");
    renderEditor();
    const view = await editorView();
    await type(view, "!");
    fireEvent.keyDown(view.contentDOM, { key: "s", ctrlKey: true });
    expect((await screen.findByRole("alert")).textContent).toBe("Save failed: disk full");
    expect(screen.getByLabelText("Unsaved changes")).toBeTruthy();
  });

  it("saves what was typed when another memory is opened before the delay ran out", async () => {
    renderEditor();
    const view = await editorView();
    await type(view, " more");
    cleanup();
    await waitFor(() => expect(server.notes.get("m-1")?.body.endsWith(" more")).toBe(true));
  });
});

describe("wikilinks", () => {
  it("marks resolved and broken links, leaving code alone, and follows a resolved one with Ctrl+click", async () => {
    renderEditor();
    const view = await editorView();
    await waitFor(() => expect(view.dom.querySelectorAll(".cm-wikilink-resolved")).toHaveLength(1));
    const resolved = view.dom.querySelector(".cm-wikilink-resolved") as HTMLElement;
    expect([resolved.textContent, resolved.dataset.targetId, resolved.dataset.targetSlug]).toEqual(["[[Token Store]]", "m-2", "token-store"]);
    expect([...view.dom.querySelectorAll(".cm-wikilink-broken")].map((e) => e.textContent)).toEqual(["[[missing]]"]);
    fireEvent.mouseDown(resolved, { button: 0 });
    expect(useMemoryStore.getState().selectedId).toBeNull();
    fireEvent.mouseDown(resolved, { button: 0, ctrlKey: true });
    expect(useMemoryStore.getState().selectedId).toBe("m-2");
  });

  it("closes a link when a second [ is typed, with or without an auto-closed bracket", () => {
    for (const [doc, cursor] of [["[", 1], ["[]", 1]] as const) {
      const view = new EditorView({ state: EditorState.create({ doc, selection: { anchor: cursor }, extensions: wikilinkExtensions(() => {}) }) });
      const handled = view.state.facet(EditorView.inputHandler).some((h) => h(view, cursor, cursor, "[", () => view.state.update({})));
      expect(handled).toBe(true);
      expect([view.state.doc.toString(), view.state.selection.main.head]).toEqual(["[[]]", 2]);
      view.destroy();
    }
  });

  it("completes names after [[ (an empty prefix only when asked) and replaces the closing brackets", () => {
    const memories = [...server.notes.values()].map((n) => ({ ...n, tags: n.tags ?? [], updated_at: n.updated_at ?? "" }));
    const withMap = (doc: string, pos: number) =>
      EditorState.create({ doc, selection: { anchor: pos }, extensions: [slugMapField] }).update({
        effects: setSlugMap.of(new Map(memories.map((m) => [m.name, m]))),
      }).state;
    const empty = withMap("x [[]]", 4);
    expect(wikilinkCompletions(new CompletionContext(empty, 4, false))).toBeNull();
    expect(wikilinkCompletions(new CompletionContext(empty, 4, true))?.options.map((o) => o.label)).toEqual(["token-store", "auth-flow"]);
    const typed = withMap("x [[tok]]", 7);
    const result = wikilinkCompletions(new CompletionContext(typed, 7, false));
    expect(result?.options.map((o) => o.label)).toEqual(["token-store"]);
    expect(result?.from).toBe(4);
    expect(wikilinkCompletions(new CompletionContext(withMap("x [tok", 6), 6, true))).toBeNull();
    const view = new EditorView({ state: typed });
    const option = result?.options[0];
    if (typeof option?.apply !== "function") throw new Error("no apply");
    option.apply(view, option, 4, 7);
    expect([view.state.doc.toString(), view.state.selection.main.head]).toEqual(["x [[token-store]]", 17]);
    view.destroy();
  });
});

describe("the rail", () => {
  it("lists backlinks, and a dismissed suggestion stays hidden after the list reloads", async () => {
    server.suggestions = [
      { id: "m-2", name: "token-store", score: 0.8, reason: "shared tag #auth" },
      { id: "m-3", name: "sessions", score: 0.2, reason: "similar words" },
    ];
    renderEditor("m-1", { embeddingsUnavailable: false });
    const rail = await screen.findByRole("region", { name: "Backlinks" });
    await waitFor(() => expect(rail.textContent).toContain("token-store"));
    const suggestions = await screen.findByRole("region", { name: "Suggested Connections" });
    await waitFor(() => expect(suggestions.textContent).toContain("sessions"));
    expect(screen.getByRole("img", { name: "score 80 out of 100" })).toBeTruthy();
    expect(suggestions.textContent).not.toContain("Enable cloud sync");
    fireEvent.click(screen.getAllByRole("button", { name: "Dismiss" })[1] as HTMLElement);
    const before = server.callsOf("suggest_connections").length;
    act(() => host.emit("memory:indexed", { id: "m-2", name: "token-store", path: "/p" }));
    await waitFor(() => expect(server.callsOf("suggest_connections").length).toBe(before + 1));
    await waitFor(() => expect(suggestions.textContent).toContain("token-store"));
    expect(suggestions.textContent).not.toContain("sessions");
  });

  it("inserts a suggested link at the cursor", async () => {
    server.suggestions = [{ id: "m-2", name: "token-store", score: 0.9, reason: "r" }];
    renderEditor();
    const view = await editorView();
    act(() => view.dispatch({ selection: { anchor: 0 } }));
    fireEvent.click(await screen.findByRole("button", { name: "Insert at cursor" }));
    expect(view.state.doc.toString().startsWith("[[token-store]]See")).toBe(true);
    expect(view.state.selection.main.head).toBe(13);
  });
});

describe("opening", () => {
  it("shows the failure with a way back when the memory cannot be read", async () => {
    const { onClose } = renderEditor("m-9");
    expect((await screen.findByRole("alert")).textContent).toMatch(/no memory m-9/);
    fireEvent.click(screen.getByRole("button", { name: "Back to memory list" }));
    expect(onClose).toHaveBeenCalled();
  });
});
