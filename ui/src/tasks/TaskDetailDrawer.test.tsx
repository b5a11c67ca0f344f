import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { registerToastSink } from "../shell/toast/toastSink";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { ATTACHMENT_LIMIT_BYTES, formatSize } from "./attachmentsApi";
import { useTaskAttachmentsStore } from "./attachmentsStore";
import { DESCRIPTION_COMMIT_MS, TaskDetailDrawer } from "./TaskDetailDrawer";
import type { Task } from "./schemas";
import { useTaskDetailStore } from "./taskDetailStore";
import { makeHive, makeTask, resetTaskStores } from "./testTasks";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { useTasksStore } from "./tasksStore";

let host: FakeHost;
let toasts: { title: string; description?: string; variant?: string }[];
let unsink: () => void;

const echoUpdate = (a: Record<string, unknown>) => {
  const input = a.input as Partial<Task> & { id: string };
  const current = useTasksStore.getState().tasks.find((t) => t.id === input.id)!;
  return { ...current, ...input };
};
const attachment = (id: string, filename: string, size_bytes: number) => ({ id, task_id: "t1", filename, mime_type: "text/plain", size_bytes, local_path: `/a/${id}`, minio_key: null, uploaded_at: 1 });
const file = (name: string, size: number) => ({ name, type: "", size, arrayBuffer: async () => new Uint8Array(Math.min(size, 4)).buffer });

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  host = installFakeHost({ tasks_update: echoUpdate, task_attachments_list: () => [] });
  toasts = [];
  unsink = registerToastSink((t) => toasts.push(t));
  resetTaskStores([makeTask("t1", { title: "Plant pears", description: "- [ ] dig\n  - [x] water\n-[ ] not an item" }), makeTask("t2")]);
});
afterEach(() => {
  cleanup();
  unsink();
  vi.useRealTimers();
  delete window.__QUELLORN__;
  vi.restoreAllMocks();
});

function openDrawer(id = "t1") {
  render(<TaskDetailDrawer />);
  act(() => useTaskDetailStore.getState().open(id));
  return screen.getByRole("dialog", { name: "Task detail" });
}

describe("the drawer", () => {
  it("shows only for a task in the store and hands the focus back when it closes", () => {
    const card = document.createElement("button");
    document.body.append(card);
    card.focus();
    render(<TaskDetailDrawer />);
    act(() => useTaskDetailStore.getState().open("missing"));
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => useTaskDetailStore.getState().open("t1"));
    const drawer = screen.getByRole("dialog", { name: "Task detail" });
    expect(drawer.getAttribute("aria-modal")).toBe("false");
    expect(within(drawer).getByRole("button", { name: "Start working" })).toBeTruthy();
    within(drawer).getByTestId("task-detail-title-button").focus();
    fireEvent.click(within(drawer).getByRole("button", { name: "Close task detail" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(card);
    card.remove();
  });

  it("names the listed hive that Start working would open", () => {
    resetTaskStores([makeTask("t1", { hive_id: "h1" })], [makeHive("h1", { name: "orchard" })], "h1");
    const drawer = openDrawer();
    expect(within(drawer).getByTestId("task-start-working").textContent).toBe("Open Hive: «orchard»");
    act(() => useOpenHivesStore.getState().setCurrentTaskId("h1", "t1"));
    expect(within(drawer).getByTestId("task-start-working").textContent).toBe("Open Hive: «orchard»");
  });

  it("resizes with Mod+Arrow keys within 360..720 (not while typing) and closes with Mod+Escape", () => {
    const drawer = openDrawer();
    const press = (key: string, target: Element = document.body) => fireEvent.keyDown(target, { key, ctrlKey: true });
    press("ArrowLeft");
    expect(drawer.style.width).toBe("440px");
    for (let i = 0; i < 5; i++) press("ArrowLeft");
    expect(useTaskDetailStore.getState().width).toBe(360);
    for (let i = 0; i < 12; i++) press("ArrowRight");
    expect(useTaskDetailStore.getState().width).toBe(720);
    press("ArrowLeft", screen.getByTestId("task-detail-description"));
    expect(useTaskDetailStore.getState().width).toBe(720);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByRole("dialog")).not.toBeNull();
    press("Escape");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(useTaskDetailStore.getState().lastOpenedTaskId).toBe("t1");
  });

  it.each([
    ["description", () => screen.getByTestId("task-detail-description"), { description: "dig deeper" }],
    [
      "title",
      () => {
        fireEvent.click(screen.getByTestId("task-detail-title-button"));
        return screen.getByTestId("task-detail-title");
      },
      { title: "dig deeper" },
    ],
  ])("closes with Mod+Escape while typing in the %s, keeping what was typed", async (_, field, saved) => {
    openDrawer();
    const typing = field();
    typing.focus();
    fireEvent.change(typing, { target: { value: "dig deeper" } });
    fireEvent.keyDown(typing, { key: "Escape", ctrlKey: true });
    expect(screen.queryByRole("dialog")).toBeNull();
    await vi.waitFor(() => expect(host.callsOf("tasks_update")).toEqual([{ input: { id: "t1", ...saved } }]));
  });

  it("edits the title: spaces or Escape change nothing, Enter saves the trimmed text", async () => {
    openDrawer();
    const edit = () => {
      fireEvent.click(screen.getByTestId("task-detail-title-button"));
      return screen.getByTestId("task-detail-title") as HTMLInputElement;
    };
    let field = edit();
    expect(field.value).toBe("Plant pears");
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 11]);
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.keyDown(field, { key: "Enter" });
    field = edit();
    fireEvent.change(field, { target: { value: "Other" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(screen.getByTestId("task-detail-title-button").textContent).toBe("Plant pears");
    expect(host.callsOf("tasks_update")).toEqual([]);
    field = edit();
    fireEvent.change(field, { target: { value: "  Plant plums " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(screen.getByTestId("task-save-state").textContent).toBe("Saved"));
    expect(host.callsOf("tasks_update")).toEqual([{ input: { id: "t1", title: "Plant plums" } }]);
    expect(screen.getByTestId("task-detail-title-button").textContent).toBe("Plant plums");
  });

  it("refuses a title its schema refuses: footer and toast say why, nothing is sent, the title stays", async () => {
    openDrawer();
    fireEvent.click(screen.getByTestId("task-detail-title-button"));
    fireEvent.change(screen.getByTestId("task-detail-title"), { target: { value: "x".repeat(201) } });
    fireEvent.keyDown(screen.getByTestId("task-detail-title"), { key: "Enter" });
    const why = "Task change not sent — title: Too long: expected at most 200 characters";
    await waitFor(() => expect(screen.getByTestId("task-save-state").textContent).toBe(why));
    expect(toasts).toEqual([{ title: "Save failed", description: why, variant: "error" }]);
    expect(host.callsOf("tasks_update")).toEqual([]);
    expect(useTasksStore.getState().tasks[0]!.title).toBe("Plant pears");
  });

  it("saves the description 500 ms after the last keystroke, at once on leaving it, and never unchanged", async () => {
    vi.useFakeTimers();
    openDrawer();
    const editor = screen.getByTestId("task-detail-description");
    fireEvent.change(editor, { target: { value: "a" } });
    act(() => vi.advanceTimersByTime(DESCRIPTION_COMMIT_MS - 100));
    fireEvent.change(editor, { target: { value: "ab" } });
    act(() => vi.advanceTimersByTime(DESCRIPTION_COMMIT_MS - 1));
    expect(host.callsOf("tasks_update")).toEqual([]);
    await act(async () => vi.advanceTimersByTime(1));
    expect(host.callsOf("tasks_update")).toEqual([{ input: { id: "t1", description: "ab" } }]);
    fireEvent.blur(editor);
    fireEvent.change(editor, { target: { value: "abc" } });
    fireEvent.blur(editor);
    await act(async () => vi.advanceTimersByTime(DESCRIPTION_COMMIT_MS * 2));
    expect(host.callsOf("tasks_update").map((c) => (c.input as { description: string }).description)).toEqual(["ab", "abc"]);
  });

  it("shows a failed save in the footer and a toast, and puts the stored task back", async () => {
    host.handlers.tasks_update = () => {
      throw { kind: "sqlite", message: "disk I/O error" };
    };
    openDrawer();
    fireEvent.change(screen.getByTestId("task-detail-description"), { target: { value: "new" } });
    fireEvent.blur(screen.getByTestId("task-detail-description"));
    await waitFor(() => expect(screen.getByTestId("task-save-state").textContent).toBe("disk I/O error"));
    expect(toasts).toEqual([{ title: "Save failed", description: "disk I/O error", variant: "error" }]);
    expect(useTasksStore.getState().tasks[0]!.description).toBe("- [ ] dig\n  - [x] water\n-[ ] not an item");
  });

  it("reads the checklist from the description and saves a ticked item at once", async () => {
    openDrawer();
    const list = screen.getByTestId("task-checklist");
    expect(within(list).getByText("1/2 complete").getAttribute("aria-label")).toBe("1 of 2 complete");
    expect(within(list).getAllByRole("checkbox").map((c) => c.getAttribute("aria-label"))).toEqual(["Check: dig", "Uncheck: water"]);
    fireEvent.click(within(list).getByRole("checkbox", { name: "Check: dig" }));
    expect(host.callsOf("tasks_update")).toEqual([{ input: { id: "t1", description: "- [x] dig\n  - [x] water\n-[ ] not an item" } }]);
    expect(within(list).getByText("2/2 complete")).toBeTruthy();
    act(() => useTaskDetailStore.getState().open("t2"));
    expect(screen.getByText("Add `- [ ] item` lines in the description to track subtasks here.")).toBeTruthy();
  });

  it("takes its Markdown keys before the page's key bindings", () => {
    openDrawer();
    const resolver = vi.fn();
    document.addEventListener("keydown", resolver, true);
    const editor = screen.getByTestId("task-detail-description") as HTMLTextAreaElement;
    fireEvent.change(editor, { target: { value: "see docs" } });
    editor.setSelectionRange(4, 8);
    fireEvent.keyDown(editor, { key: "k", ctrlKey: true });
    document.removeEventListener("keydown", resolver, true);
    expect(resolver).not.toHaveBeenCalled();
    expect(editor.value).toBe("see [docs](url)");
    expect(editor.value.slice(editor.selectionStart, editor.selectionEnd)).toBe("url");
  });

  it("shows the comments placeholder with a disabled composer", () => {
    const drawer = openDrawer();
    expect(within(drawer).getByText("Drone reports and comments will appear here in sprint 9.")).toBeTruthy();
    expect(within(drawer).getByText("Sprint 9")).toBeTruthy();
    expect((within(drawer).getByPlaceholderText("Comments arrive in sprint 9 — this composer is disabled.") as HTMLTextAreaElement).disabled).toBe(true);
    expect((within(drawer).getByRole("button", { name: "Send" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("attachments in the drawer", () => {
  const drop = (files: ReturnType<typeof file>[]) =>
    fireEvent.drop(screen.getByTestId("task-attachment-dropzone"), { dataTransfer: { files, types: ["Files"] } });

  it("lists once, uploads dropped files in turn, skips one over 25 MiB and goes on after a failure", async () => {
    host.handlers.task_attachments_list = () => [attachment("a0", "old.txt", 1536)];
    let n = 0;
    host.handlers.task_attachments_upload = (a) => {
      const input = a.input as { filename: string; mime_type: string };
      if (input.filename === "bad.bin") throw { kind: "io", message: "disk full" };
      expect(input.mime_type).toBe("application/octet-stream");
      return attachment(`a${++n}`, input.filename, 4);
    };
    openDrawer();
    expect(await screen.findByTitle("old.txt")).toBeTruthy();
    expect(screen.getByText("1.5 KB")).toBeTruthy();
    drop([file("limit.bin", ATTACHMENT_LIMIT_BYTES), file("huge.bin", ATTACHMENT_LIMIT_BYTES + 1), file("bad.bin", 4), file("last.bin", 4)]);
    await waitFor(() => expect(useTaskAttachmentsStore.getState().byTask.t1?.map((a) => a.filename)).toEqual(["old.txt", "limit.bin", "last.bin"]));
    expect(host.callsOf("task_attachments_upload").map((c) => (c.input as { filename: string }).filename)).toEqual(["limit.bin", "bad.bin", "last.bin"]);
    expect(toasts).toEqual([
      { title: "Attachment too large", description: "huge.bin exceeds 25 MB and was skipped.", variant: "error" },
      { title: "Upload failed", description: "disk full", variant: "error" },
    ]);
    act(() => useTaskDetailStore.getState().open("t2"));
    act(() => useTaskDetailStore.getState().open("t1"));
    expect(host.callsOf("task_attachments_list")).toEqual([{ taskId: "t1" }, { taskId: "t2" }]);
  });

  it("lists attachments whose local path or storage key is null or left out", async () => {
    const { local_path: _, minio_key: __, ...bare } = attachment("a2", "bare.txt", 2);
    host.handlers.task_attachments_list = () => [{ ...attachment("a1", "stored.txt", 1), local_path: null, minio_key: "tasks/t1/a1" }, bare];
    openDrawer();
    expect(await screen.findByTitle("bare.txt")).toBeTruthy();
    expect(useTaskAttachmentsStore.getState().byTask.t1?.map((a) => [a.local_path, a.minio_key])).toEqual([[null, "tasks/t1/a1"], [null, null]]);
  });

  it("refuses to send an empty file or an over-long name, with a toast that says why", async () => {
    host.handlers.task_attachments_upload = (a) => attachment("n", (a.input as { filename: string }).filename, 4);
    openDrawer();
    drop([file("empty.txt", 0), file(`${"n".repeat(252)}.txt`, 4), file("ok.txt", 4)]);
    await waitFor(() => expect(useTaskAttachmentsStore.getState().byTask.t1?.map((a) => a.filename)).toEqual(["ok.txt"]));
    expect(host.callsOf("task_attachments_upload").map((c) => (c.input as { filename: string }).filename)).toEqual(["ok.txt"]);
    expect(toasts).toEqual([
      { title: "Upload failed", description: "Attachment not sent — data_base64: the file is empty", variant: "error" },
      { title: "Upload failed", description: "Attachment not sent — filename: Too big: expected string to have <=255 characters", variant: "error" },
    ]);
  });

  it("removes a row at once and puts it back with a toast when the delete fails", async () => {
    host.handlers.task_attachments_list = () => [attachment("a1", "one.txt", 10), attachment("a2", "two.txt", 20)];
    let release: () => void = () => {};
    host.handlers.task_attachments_delete = () =>
      new Promise((_, reject) => {
        release = () => reject({ kind: "not_found", message: "task_attachment a1" });
      });
    openDrawer();
    fireEvent.click(await screen.findByRole("button", { name: "Delete one.txt" }));
    expect(screen.queryByTitle("one.txt")).toBeNull();
    await act(async () => release());
    await waitFor(() => expect(screen.getAllByRole("button", { name: /^Delete / }).map((b) => b.getAttribute("aria-label"))).toEqual(["Delete one.txt", "Delete two.txt"]));
    expect(toasts).toEqual([{ title: "Delete failed", description: "task_attachment a1", variant: "error" }]);
  });

  it("shows the empty drop zone and marks it while files are dragged over", async () => {
    openDrawer();
    const zone = screen.getByTestId("task-attachment-dropzone");
    expect(within(zone).getByText("Drop a file here to attach it to the task.")).toBeTruthy();
    fireEvent.dragEnter(zone, { dataTransfer: { types: ["Files"] } });
    expect(zone.dataset.dragOver).toBe("true");
    fireEvent.dragLeave(zone);
    expect(zone.dataset.dragOver).toBeUndefined();
  });

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [3_145_728, "3.0 MB"],
  ])("a size of %i bytes reads %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it("encodes in chunks exactly as one Base64 of the whole file", async () => {
    const { bytesToBase64 } = await import("./attachmentsApi");
    const bytes = new Uint8Array(100 * 1024).map((_, i) => (i * 7919) % 256);
    let whole = "";
    for (const b of bytes) whole += String.fromCharCode(b);
    expect(bytesToBase64(bytes)).toBe(btoa(whole));
  });

  it("fails a list that is not an array with its own message", async () => {
    host.handlers.task_attachments_list = () => ({ rows: [] });
    await useTaskAttachmentsStore.getState().loadFor("t1");
    expect(useTaskAttachmentsStore.getState().loadingError).toBe("task_attachments_list: expected an array");
    expect(console.error).toHaveBeenCalledWith("[task-attachments] task_attachments_list failed", expect.anything());
  });
});
