import { afterEach, describe, expect, it, vi } from "vitest";
import { serviceConfig } from "../config/service";
import { uploadTaskArtifacts } from "./artifacts";
import { PlanStream } from "./planStream";
import { QueenApiError, queenApi } from "./queenApi";
import { classifySubmitError } from "./submitRequest";
import { PLAN_ID, plannerEvent } from "./testing/plannerFixtures";

function streamOf(chunks: string[]): ReadableStream<Uint8Array> {
  const bytes = new TextEncoder();
  return new ReadableStream({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(bytes.encode(chunk));
      controller.close();
    },
  });
}

const sse = (id: string, value: unknown) => `id: ${id}\ndata: ${typeof value === "string" ? value : JSON.stringify(value)}\n\n`;

afterEach(() => vi.unstubAllGlobals());

describe("a plan's event stream", () => {
  it("skips what is not a planner event, remembers ids and ends after the plan fails", async () => {
    const started = plannerEvent("queen.plan.started", { plan_id: PLAN_ID });
    const failed = plannerEvent("queen.plan.failed", { plan_id: PLAN_ID, code: "x", message: "no" });
    const body = sse("1", started) + sse("2", "not json") + sse("3", { type: "nope" }) + sse("4", failed) + sse("5", started);
    const fetch = vi.fn(async () => new Response(streamOf([body.slice(0, 50), body.slice(50, 51), body.slice(51)]), { headers: { "Content-Type": "text/event-stream; charset=utf-8" } }));
    vi.stubGlobal("fetch", fetch);
    const stream = new PlanStream();
    const seen: string[] = [];
    await stream.open(PLAN_ID, "0", (e) => seen.push(e.type));
    expect(seen).toEqual(["queen.plan.started", "queen.plan.failed"]);
    expect(stream.lastEventId).toBe("4");
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe(`${serviceConfig.queenApiBase}/plans/${PLAN_ID}/stream`);
    expect(init.headers).toMatchObject({ Accept: "text/event-stream", "Last-Event-ID": "0" });
  });

  it("fails on an answer that is not an event stream", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => new Response("{}", { headers: { "Content-Type": "application/json" } })));
    await expect(new PlanStream().open(PLAN_ID, null, () => {})).rejects.toThrow(
      "Expected content-type to be text/event-stream, Actual: application/json",
    );
  });
});

describe("planner calls", () => {
  it.each([
    [401, "unauthorized"],
    [403, "unauthorized"],
    [429, "rate-limited"],
    [404, "unavailable"],
    [503, "unavailable"],
    [500, "server"],
  ])("a %i from the planner is classified %s", (status, kind) => {
    expect(classifySubmitError(new QueenApiError(status, { code: "x", message: "boom" })).kind).toBe(kind);
  });

  it("reads an error's message from its body and classifies a network failure", () => {
    expect(new QueenApiError(500, { code: "c", message: "boom" })).toMatchObject({ message: "boom", code: "c" });
    expect(new QueenApiError(500, "plain").message).toBe("plain");
    expect(new QueenApiError(502, null).message).toBe("queen-api error 502");
    expect(classifySubmitError(new TypeError("Failed to fetch"))).toEqual({ kind: "network", message: "Failed to fetch" });
  });

  it("sends a budget rounded to two decimals, and null to clear it", async () => {
    const fetch = vi.fn(async () => new Response(null, { status: 204 }));
    vi.stubGlobal("fetch", fetch);
    await queenApi.setBudget("h/1", 1.234);
    await queenApi.setBudget("h/1", null);
    const calls = fetch.mock.calls as unknown as [string, RequestInit][];
    expect(calls[0]![0]).toBe(`${serviceConfig.apiBase}/hives/h%2F1/budget`);
    expect(calls.map(([, init]) => init.body)).toEqual(['{"budget_honey":1.23}', '{"budget_honey":null}']);
    expect(calls[0]![1].headers).toMatchObject({ "content-type": "application/json" });
  });
});

describe("uploading a task's artifacts", () => {
  const links = (base: string) => ({
    diff_put_url: `${base}/put/diff`,
    diff_get_url: `${base}/get/diff`,
    snapshot_put_url: `${base}/put/snap`,
    snapshot_get_url: `${base}/get/snap`,
  });

  function service(base: string, putStatus: number) {
    return vi.fn(async (url: string, init: RequestInit) => {
      if (url.endsWith("/drones/artifacts/presign")) return Response.json(links(base));
      expect(init).toMatchObject({ method: "PUT", credentials: "omit" });
      expect(init.headers).not.toHaveProperty("Authorization");
      return new Response(null, { status: putStatus });
    });
  }

  it.each([
    ["a loopback service", "http://127.0.0.1:9", 200, { diff_url: "http://127.0.0.1:9/get/diff", snapshot_url: "http://127.0.0.1:9/get/snap" }],
    ["an https service", "https://files.example", 200, { diff_url: "https://files.example/get/diff", snapshot_url: "https://files.example/get/snap" }],
    ["a refused upload", "https://files.example", 403, null],
    ["plain http to another machine", "http://files.example", 200, null],
  ])("to %s", async (_name, base, putStatus, expected) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const fetch = service(base, putStatus);
    vi.stubGlobal("fetch", fetch);
    expect(await uploadTaskArtifacts("h", "T1", "diff", "{}")).toEqual(expected);
    if (base.startsWith("http://files")) expect(fetch).toHaveBeenCalledTimes(1);
  });
});
