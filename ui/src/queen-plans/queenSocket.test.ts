import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hiveSockets, sendToHive } from "./hiveSockets";
import { QueenSocket } from "./queenSocket";
import type { SocketStatus } from "./stores/connectionStatus";
import { PLAN_ID, plannerEvent, WORKER_ID } from "./testing/plannerFixtures";

class FakeSocket {
  static made: FakeSocket[] = [];
  readyState = 0;
  sent: string[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((m: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  onclose: ((e: { code: number }) => void) | null = null;
  constructor(
    readonly url: string,
    readonly protocols: string[],
  ) {
    FakeSocket.made.push(this);
  }
  send(text: string) {
    this.sent.push(text);
  }
  close() {
    this.readyState = 3;
    this.onclose?.({ code: 1000 });
  }
  open() {
    this.readyState = 1;
    this.onopen?.();
  }
  drop(code = 1006) {
    this.readyState = 3;
    this.onclose?.({ code });
  }
}

const last = () => FakeSocket.made[FakeSocket.made.length - 1]!;
const network = new EventTarget();

function makeSocket(onEvent = vi.fn()) {
  const statuses: SocketStatus[] = [];
  const socket = new QueenSocket({
    url: "ws://127.0.0.1:1/queen-ws",
    token: () => "tok_en-1",
    onEvent,
    onStatus: (s) => statuses.push(s),
    createSocket: (url, protocols) => new FakeSocket(url, protocols) as unknown as WebSocket,
    random: () => 0,
    network: network as unknown as Window,
  });
  return { socket, statuses, onEvent };
}

beforeEach(() => {
  FakeSocket.made = [];
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe("the planner socket", () => {
  it("signs in with the subprotocol, subscribes on every open and passes valid events on", () => {
    const { socket, statuses, onEvent } = makeSocket();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    socket.connect("hive-1");
    expect(last().protocols).toEqual(["session.tok_en-1"]);
    last().open();
    expect(JSON.parse(last().sent[0]!)).toEqual({ type: "subscribe", hive_id: "hive-1" });
    const good = plannerEvent("queen.plan.started", { plan_id: PLAN_ID });
    last().onmessage!({ data: JSON.stringify(good) });
    last().onmessage!({ data: new ArrayBuffer(2) });
    last().onmessage!({ data: "{nope" });
    last().onmessage!({ data: JSON.stringify({ ...good, type: "queen.plan.unknown" }) });
    expect(onEvent.mock.calls).toEqual([[good]]);
    expect(warn.mock.calls.map((c) => c[0])).toEqual([
      "[queen-ws] non-string message dropped",
      "[queen-ws] non-json message dropped",
      "[queen-ws] bad event shape",
    ]);
    expect(statuses).toEqual(["connecting", "connected"]);
    socket.destroy();
  });

  it("stops for good on 4401 until the window is back online", () => {
    const { socket, statuses } = makeSocket();
    socket.connect("hive-1");
    last().open();
    last().drop(4401);
    expect(statuses.slice(2)).toEqual(["disconnected", "unauthorized"]);
    expect(vi.getTimerCount()).toBe(0);
    network.dispatchEvent(new Event("online"));
    expect(FakeSocket.made).toHaveLength(2);
    expect(statuses.at(-1)).toBe("connecting");
    socket.destroy();
  });

  it("backs off 500 ms doubling to 30 s and is blocked after ten attempts, an open resetting the count", () => {
    const { socket, statuses } = makeSocket();
    socket.connect("hive-1");
    last().open();
    last().drop();
    expect(socket.attempt).toBe(1);
    vi.advanceTimersByTime(499);
    expect(FakeSocket.made).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(FakeSocket.made).toHaveLength(2);
    last().open();
    expect(socket.attempt).toBe(0);

    const waits: number[] = [];
    for (let i = 0; i < 10; i++) {
      last().drop();
      const before = FakeSocket.made.length;
      let waited = 0;
      while (FakeSocket.made.length === before) {
        vi.advanceTimersByTime(500);
        waited += 500;
      }
      waits.push(waited);
    }
    expect(waits).toEqual([500, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000]);
    last().drop();
    expect(statuses.at(-1)).toBe("blocked");
    expect(vi.getTimerCount()).toBe(0);
    socket.destroy();
  });

  it("reconnects at once when the window comes back online, and never after a requested close", () => {
    const { socket, statuses } = makeSocket();
    socket.connect("hive-1");
    last().open();
    network.dispatchEvent(new Event("offline"));
    expect(statuses.slice(-2)).toEqual(["disconnected", "reconnecting"]);
    network.dispatchEvent(new Event("online"));
    expect(FakeSocket.made).toHaveLength(2);
    expect(vi.getTimerCount()).toBe(0);
    expect(socket.attempt).toBe(0);
    last().open();
    socket.close();
    expect(statuses.at(-1)).toBe("idle");
    network.dispatchEvent(new Event("online"));
    vi.advanceTimersByTime(60_000);
    expect(FakeSocket.made).toHaveLength(2);
    socket.destroy();
  });

  it("sends a worker's report only through an open socket of the hive", () => {
    const { socket } = makeSocket();
    const report = { type: "worker.task_failed" as const, plan_id: PLAN_ID, task_id: "T1", worker_id: WORKER_ID, reason: "timeout" as const };
    hiveSockets.register("hive-1", socket);
    socket.connect("hive-1");
    expect(sendToHive("hive-1", report)).toBe(false);
    last().open();
    expect(sendToHive("hive-1", report)).toBe(true);
    expect(JSON.parse(last().sent.at(-1)!)).toEqual({ event: "worker.task_failed", data: report });
    last().drop();
    expect(sendToHive("hive-1", report)).toBe(false);
    expect(sendToHive("hive-2", report)).toBe(false);
    hiveSockets.unregister("hive-1", socket);
    socket.destroy();
  });
});
