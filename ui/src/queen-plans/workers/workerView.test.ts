import { describe, expect, it } from "vitest";
import type { WorkerMessageEntry, WorkerRecord } from "../stores/workerStore";
import { ageText, cutAction, recentMessages, treeOrder } from "./workerView";
import { applyMessage, edgesAnimate, buildTopology, emptyModel, expireMessages, layoutCacheSize, layoutTopology, MESSAGE_LIT_MS, QUEEN_ID } from "./topology";

function worker(id: string, parent: string | null = null, extra: Partial<WorkerRecord> = {}): WorkerRecord {
  return {
    workerId: id,
    taskId: `T${id}`,
    cli: "claude-code",
    model: "opus",
    status: "running",
    lastAction: "",
    lastActionAtMs: 0,
    honey: 0,
    parentWorkerId: parent,
    depth: parent ? 2 : 0,
    transcript: [],
    messages: [],
    ...extra,
  };
}

const message = (id: string, from: string, to: string | null, createdAtMs: number): WorkerMessageEntry => ({ id, fromWorkerId: from, toWorkerId: to, text: id, createdAtMs });

describe("the vrask pane's order and texts", () => {
  it("puts each worker's descendants right after it, depth first", () => {
    const workers = [worker("a"), worker("b"), worker("a1", "a"), worker("b1", "b"), worker("a1x", "a1"), worker("a2", "a")];
    expect(treeOrder(workers).map((w) => w.workerId)).toEqual(["a", "a1", "a1x", "a2", "b", "b1"]);
  });

  it("keeps a worker whose parent is unknown, and survives a loop of parents", () => {
    expect(treeOrder([worker("x", "gone")]).map((w) => w.workerId)).toEqual(["x"]);
    expect(treeOrder([worker("p", "q"), worker("q", "p")])).toEqual([]);
  });

  it.each([
    [59_999, "59s"],
    [60_000, "1m"],
    [3_599_999, "59m"],
    [3_600_000, "1h"],
    [86_400_000, "1d"],
  ])("an age of %i ms reads %s", (ms, text) => {
    expect(ageText(ms)).toBe(text);
  });

  it("cuts the last action to 27 characters and an ellipsis", () => {
    expect(cutAction("x".repeat(28))).toBe("x".repeat(28));
    expect(cutAction("x".repeat(29))).toBe(`${"x".repeat(27)}…`);
  });

  it("shows the last three messages of the last hour", () => {
    const now = 10_000_000;
    const messages = [message("old", "a", null, now - 3_600_000), message("m1", "a", null, now - 5), message("m2", "a", null, now - 4), message("m3", "a", null, now - 3), message("m4", "a", null, now - 2)];
    expect(recentMessages(messages, now).map((m) => m.id)).toEqual(["m2", "m3", "m4"]);
  });
});

describe("the topology model", () => {
  it("hangs workers under the Vidov and sub-workers under their parent", () => {
    const model = buildTopology([worker("a", null, { honey: 1.5 }), worker("s", "a")], 0);
    expect(model.nodes.get(QUEEN_ID)).toMatchObject({ kind: "queen", role: "coordinator", status: "running", depth: 0 });
    expect(model.nodes.get("a")).toMatchObject({ kind: "worker", depth: 1, parentId: QUEEN_ID, honey: 1.5, role: "builder" });
    expect(model.nodes.get("s")).toMatchObject({ kind: "subworker", depth: 2, parentId: "a" });
    expect([...model.edges.keys()].sort()).toEqual([`spawn:${QUEEN_ID}->a`, "spawn:a->s"]);
  });

  it("lights a message edge younger than 800 ms, and not one exactly 800 ms old", () => {
    const now = 50_000;
    const fresh = buildTopology([worker("a", null, { messages: [message("m", "a", null, now - MESSAGE_LIT_MS + 1)] })], now);
    expect(fresh.edges.get(`msg:a->${QUEEN_ID}`)).toMatchObject({ active: true, messageId: "m" });
    const old = buildTopology([worker("a", null, { messages: [message("m", "a", null, now - MESSAGE_LIT_MS)] })], now);
    expect(old.edges.has(`msg:a->${QUEEN_ID}`)).toBe(false);
  });

  it("ignores messages to unknown or same ends and expires lit edges", () => {
    const model = buildTopology([worker("a"), worker("b")], 0);
    applyMessage(model, { from: "a", to: "nobody", id: "1", atMs: 0 });
    applyMessage(model, { from: "a", to: "a", id: "2", atMs: 0 });
    applyMessage(model, { from: "a", to: "b", id: "3", atMs: 100 });
    expect([...model.edges.values()].filter((e) => e.kind === "message").map((e) => e.id)).toEqual(["msg:a->b"]);
    expireMessages(model, 100 + MESSAGE_LIT_MS);
    expect(model.edges.has("msg:a->b")).toBe(false);
  });


  it("stops animating edges at 21 workers", () => {
    expect([edgesAnimate(20), edgesAnimate(21)]).toEqual([true, false]);
  });

  it("keeps at most 8 layouts", () => {
    for (let n = 1; n <= 10; n++) layoutTopology(buildTopology(Array.from({ length: n }, (_, i) => worker(`w${i}`)), 0));
    expect(layoutCacheSize()).toBe(8);
    const model = emptyModel();
    expect(layoutTopology(model).get(QUEEN_ID)).toBeDefined();
  });
});
