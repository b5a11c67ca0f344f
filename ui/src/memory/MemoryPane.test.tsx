// The memory pane with a fake host: the server is started (after the hive folder is
// registered) before the list is asked for, a failed start or a given-up server shows the
// banner whose button recovers, and search, filters, the create dialog and the cards.
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { fakeMemoryServer, type FakeMemoryServer, type FakeNote } from "../testing/fakeMemoryServer";
import { MemoryPane, SUBPROCESS_FAILED_TEXT } from "./MemoryPane";
import { useMemoryStore } from "./memoryStore";

configure({ asyncUtilTimeout: 5000 });

let host: FakeHost;
let server: FakeMemoryServer;
let releaseStart: (() => void) | null;

const note = (name: string, tags: string[] = [], extra: Partial<FakeNote> = {}): FakeNote => ({
  id: `id-${name}`, name, type: "project", description: `About ${name}`, body: `Body of ${name}`, tags, ...extra,
});

function install(startAnswer: "held" | "ok" | { fail: string }) {
  releaseStart = null;
  host = installFakeHost({
    fs_register_hive_root: () => "/h",
    memory_supervisor_start: () => {
      if (startAnswer === "held") return new Promise<null>((resolve) => (releaseStart = () => resolve(null)));
      if (startAnswer !== "ok") throw startAnswer.fail;
      return null;
    },
    memory_supervisor_restart: () => null,
    memory_mcp_call: (args) => server.invoker("memory_mcp_call", args),
  });
}

beforeEach(() => {
  useMemoryStore.getState().reset();
  server = fakeMemoryServer([note("alpha", ["auth"]), note("beta", ["auth", "db"]), note("gamma", ["db"])]);
});
afterEach(cleanup);

const pane = () => render(<MemoryPane hiveId="hive-1" hiveRoot="/h" />);
const cardNames = () => screen.queryAllByRole("button", { name: /^memory / }).map((b) => b.getAttribute("aria-label"));

describe("starting the server", () => {
  it("registers the folder and starts the server before the first list load", async () => {
    install("held");
    pane();
    await waitFor(() => expect(host.callsOf("memory_supervisor_start")).toEqual([{ args: { hiveRoot: "/h" } }]));
    expect(host.callsOf("fs_register_hive_root")).toEqual([{ hiveId: "hive-1", root: "/h" }]);
    expect(host.calls.findIndex((c) => c.name === "fs_register_hive_root")).toBeLessThan(host.calls.findIndex((c) => c.name === "memory_supervisor_start"));
    expect(server.calls).toEqual([]);
    act(() => releaseStart?.());
    await waitFor(() => expect(cardNames()).toEqual(["memory alpha", "memory beta", "memory gamma"]));
    expect(server.callsOf("list_memories")[0]).toEqual({ order_by: "updated_at", limit: 200 });
    expect(screen.getByRole("toolbar", { name: "Memory toolbar" }).textContent).toContain("3 memories");
  });

  it("shows a failed start in the banner, keeps the editor closed, and recovers with Restart subprocess", async () => {
    install({ fail: "node executable not found on PATH" });
    pane();
    const banner = await screen.findByRole("alert");
    expect(banner.textContent).toContain("node executable not found on PATH");
    act(() => useMemoryStore.getState().setSelected("id-alpha"));
    expect(screen.queryByRole("textbox", { name: /Editor body/ })).toBeNull();
    host.handlers.memory_supervisor_start = () => null;
    act(() => useMemoryStore.getState().setSelected(null));
    fireEvent.click(within(banner).getByRole("button", { name: "Restart subprocess" }));
    await waitFor(() => expect(cardNames()).toHaveLength(3));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(host.calls.map((c) => c.name).filter((n) => n.startsWith("memory_supervisor"))).toEqual([
      "memory_supervisor_start",
      "memory_supervisor_restart",
      "memory_supervisor_start",
    ]);
  });

  it("shows the give-up notice of the supervisor as the banner", async () => {
    install("ok");
    pane();
    await waitFor(() => expect(cardNames()).toHaveLength(3));
    act(() => host.emit("memory.subprocess.failed", { hive_root: "/h", consecutive_failures: 5, last_error: "x" }));
    expect((await screen.findByRole("alert")).textContent).toContain(SUBPROCESS_FAILED_TEXT);
  });
});

describe("the list view", () => {
  beforeEach(() => install("ok"));

  it("searches from two characters on, showing the snippet's marks and never its markup", async () => {
    server.notes.set("id-x", note("xss", [], { body: 'token <img src=x onerror="alert(1)"> here' }));
    pane();
    await waitFor(() => expect(cardNames()).toHaveLength(4));
    const box = screen.getByRole("searchbox", { name: "Search memories" });
    fireEvent.change(box, { target: { value: " t " } });
    expect(cardNames()).toHaveLength(4);
    expect(server.callsOf("search_memories")).toEqual([]);
    fireEvent.change(box, { target: { value: "token" } });
    await waitFor(() => expect(cardNames()).toEqual(["memory xss"]));
    expect(server.callsOf("search_memories")).toEqual([{ query: "token", limit: 30 }]);
    const card = screen.getByRole("button", { name: "memory xss" });
    expect(card.querySelector("mark")?.textContent).toBe("token");
    expect(card.querySelector("img")).toBeNull();
    fireEvent.change(box, { target: { value: "nothing-like-it" } });
    expect(await screen.findByText("No matches yet — keep typing or clear the search.")).toBeTruthy();
  });

  it("filters by two tags, all or any, and virtualises a merged list above 200 cards", async () => {
    pane();
    await waitFor(() => expect(cardNames()).toHaveLength(3));
    fireEvent.click(screen.getByRole("button", { name: "#auth" }));
    fireEvent.click(screen.getByRole("button", { name: "#db" }));
    await waitFor(() => expect(cardNames()).toEqual(["memory alpha", "memory beta", "memory gamma"]));
    fireEvent.change(screen.getByRole("combobox", { name: "Tag match mode" }), { target: { value: "all" } });
    await waitFor(() => expect(cardNames()).toEqual(["memory beta"]));
    expect(screen.getByRole("toolbar", { name: "Memory toolbar" }).textContent).toContain("1 memories");

    for (let i = 0; i < 199; i++) server.notes.set(`id-n${i}`, note(`n${String(i).padStart(3, "0")}`, [i % 2 ? "auth" : "db"]));
    fireEvent.change(screen.getByRole("combobox", { name: "Tag match mode" }), { target: { value: "any" } });
    await waitFor(() => expect(screen.getByRole("toolbar", { name: "Memory toolbar" }).textContent).toContain("202 memories"));
    expect(screen.getByTestId("memory-virtual-list")).toBeTruthy();
    server.notes.delete("id-n0");
    server.notes.delete("id-n1");
    act(() => host.emit("memory:deleted", { id: "id-n0", name: "n000", path: "/p" }));
    await waitFor(() => expect(screen.getByRole("toolbar", { name: "Memory toolbar" }).textContent).toContain("200 memories"));
    expect(screen.getByTestId("memory-plain-list")).toBeTruthy();
  });

  it("creates a memory under the slug of its name and opens it", async () => {
    pane();
    await waitFor(() => expect(cardNames()).toHaveLength(3));
    fireEvent.click(screen.getByRole("button", { name: "Create memory" }));
    const dialog = await screen.findByRole("dialog", { name: "Create memory" });
    expect(dialog.textContent).toContain("Memories live in .quellorn/memories/.");
    const create = within(dialog).getByRole("button", { name: "Create" }) as HTMLButtonElement;
    fireEvent.change(within(dialog).getByPlaceholderText("Vidov Architecture"), { target: { value: " Alpha " } });
    fireEvent.change(within(dialog).getByPlaceholderText(/What this memory captures/), { target: { value: "d" } });
    expect(within(dialog).getByRole("alert").textContent).toBe("a memory with this slug already exists");
    expect(create.disabled).toBe(true);
    fireEvent.change(within(dialog).getByPlaceholderText("Vidov Architecture"), { target: { value: "  Vidov Architecture!  " } });
    expect(within(dialog).getByTestId("memory-slug-preview").textContent).toBe("slug → vidov-architecture");
    fireEvent.change(within(dialog).getByPlaceholderText("Vidov Architecture"), { target: { value: "x".repeat(81) } });
    expect(within(dialog).getByRole("alert").textContent).toBe("slug must be kebab-case");
    fireEvent.change(within(dialog).getByPlaceholderText("Vidov Architecture"), { target: { value: "Vidov Architecture" } });
    fireEvent.change(within(dialog).getByLabelText("Type"), { target: { value: "feedback" } });
    fireEvent.click(create);
    expect(await screen.findByRole("textbox", { name: "Editor body for vidov-architecture" })).toBeTruthy();
    expect(server.callsOf("create_memory")).toEqual([{ name: "vidov-architecture", type: "feedback", description: "d", body: "" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows the empty state with its button when the hive has no memories", async () => {
    server.notes.clear();
    pane();
    expect(await screen.findByText("No memories yet")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Create your first memory" }));
    expect(useMemoryStore.getState().createDialogOpen).toBe(true);
  });
});
