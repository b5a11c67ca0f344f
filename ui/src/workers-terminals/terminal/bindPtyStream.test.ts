import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../../testing/fakeHost";
import { ACK_BATCH, bindPtyStream, EXITED_LINE, MAX_IN_FLIGHT } from "./bindPtyStream";
import { makeFakeEmulator } from "./fakeEmulator";

const settle = () => new Promise((r) => setTimeout(r, 0));
const ID = "3f2a";

describe("bindPtyStream", () => {
  let host: FakeHost;
  beforeEach(() => {
    host = installFakeHost({ pty_write: () => null, pty_resize: () => null, pty_ack: () => null });
  });

  it("sends typed text as UTF-8 bytes, the current size at once and every resize", async () => {
    const emulator = makeFakeEmulator();
    const binding = bindPtyStream(emulator, ID);
    await settle();
    expect(host.callsOf("pty_resize")).toEqual([{ id: ID, cols: 100, rows: 30 }]);
    emulator.type("é\r");
    emulator.resize(120, 40);
    expect(host.callsOf("pty_write")).toEqual([{ id: ID, data: [0xc3, 0xa9, 13] }]);
    expect(host.callsOf("pty_resize")[1]).toEqual({ id: ID, cols: 120, rows: 40 });
    binding.dispose();
  });

  it("logs a failing write and carries on", async () => {
    host.handlers.pty_write = () => {
      throw { kind: "not_found", message: "pty not found: 3f2a" };
    };
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const emulator = makeFakeEmulator();
    bindPtyStream(emulator, ID);
    emulator.type("x");
    await settle();
    expect(warn).toHaveBeenCalledWith("[terminal] pty_write failed", { kind: "not_found", message: "pty not found: 3f2a" });
  });

  it("drops output beyond MAX_IN_FLIGHT characters in flight, writes the next piece that fits and warns once drained", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const emulator = makeFakeEmulator();
    const binding = bindPtyStream(emulator, ID);
    await settle();
    const first = MAX_IN_FLIGHT - 12_144;
    host.emit(`pty:data:${ID}`, "a".repeat(first));
    expect(binding.counters()).toMatchObject({ inFlight: first, dropped: 0 });

    host.emit(`pty:data:${ID}`, "b".repeat(20_000));
    expect(binding.counters()).toMatchObject({ inFlight: first, dropped: 20_000 });
    expect(emulator.written).toHaveLength(1);

    host.emit(`pty:data:${ID}`, "c".repeat(12_144));
    expect(binding.counters()).toMatchObject({ inFlight: MAX_IN_FLIGHT, dropped: 20_000 });
    expect(emulator.written.map((w) => w[0])).toEqual(["a", "c"]);

    emulator.parseAll();
    expect(binding.counters()).toEqual({ inFlight: 0, dropped: 0, totalWritten: MAX_IN_FLIGHT, totalDropped: 20_000 });
    expect(warn.mock.calls.filter((c) => String(c[0]).includes("backpressure"))).toEqual([
      [`[terminal:${ID}] backpressure drained, 20000 bytes dropped`],
    ]);
  });

  it("does not warn while in flight stays at or above DRAINED_BELOW", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const emulator = makeFakeEmulator();
    const binding = bindPtyStream(emulator, ID);
    await settle();
    host.emit(`pty:data:${ID}`, "a".repeat(100_000));
    emulator.parseAll();
    host.emit(`pty:data:${ID}`, "b".repeat(MAX_IN_FLIGHT));
    host.emit(`pty:data:${ID}`, "c");
    expect(binding.counters().dropped).toBe(1);
    expect(warn).not.toHaveBeenCalled();
    emulator.parseAll();
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it("writes byte payloads, the exit line and error lines, and output after the exit", async () => {
    const emulator = makeFakeEmulator();
    bindPtyStream(emulator, ID);
    await settle();
    host.emit(`pty:data:${ID}`, [104, 105]);
    host.emit(`pty:exit:${ID}`, { code: 0, signal: null });
    host.emit(`pty:data:${ID}`, "late");
    host.emit(`pty:error:${ID}`, "io error: broken pipe");
    expect(emulator.written).toEqual([
      "hi",
      EXITED_LINE,
      "late",
      "\r\n\x1b[31m[pty error] io error: broken pipe\x1b[0m",
    ]);
    expect(EXITED_LINE).toBe("\r\n\x1b[2m[process exited]\x1b[0m");
  });

  it("after dispose listens to nothing and ignores input handlers, even when disposed while subscribing", async () => {
    const emulator = makeFakeEmulator();
    const early = bindPtyStream(emulator, ID);
    early.dispose();
    await settle();
    expect(host.listenerCount(`pty:data:${ID}`)).toBe(0);
    expect(emulator.dataListeners()).toBe(0);

    const later = bindPtyStream(emulator, ID);
    await settle();
    expect(host.listenerCount(`pty:exit:${ID}`)).toBe(1);
    later.dispose();
    await settle();
    host.emit(`pty:data:${ID}`, "ignored");
    expect(emulator.written).toEqual([]);
    expect(host.listenerCount(`pty:exit:${ID}`)).toBe(0);
  });

  it("logs when the session's events cannot be subscribed", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    window.__QUELLORN__!.listen = () => Promise.reject(new Error("no events"));
    bindPtyStream(makeFakeEmulator(), ID);
    await settle();
    expect(error).toHaveBeenCalledWith("[terminal] failed to attach pty listeners", expect.any(Error));
  });
});

describe("bindPtyStream acknowledgements", () => {
  let host: FakeHost;
  beforeEach(() => {
    host = installFakeHost({ pty_write: () => null, pty_resize: () => null, pty_ack: () => null });
  });
  const acked = () => host.callsOf("pty_ack").map((c) => c.units as number);
  const sum = (values: number[]) => values.reduce((a, b) => a + b, 0);

  async function bound() {
    const emulator = makeFakeEmulator();
    const binding = bindPtyStream(emulator, ID);
    await settle();
    return { emulator, binding, data: (text: string) => host.emit(`pty:data:${ID}`, text) };
  }

  it("acknowledges in UTF-16 units everything written or dropped, dropped output at once", async () => {
    const { emulator, binding, data } = await bound();
    const first = MAX_IN_FLIGHT - 12_144;
    data("a".repeat(first));
    data("🍎".repeat(10_000)); // 20,000 units: beyond the emulator's room, dropped
    data("é🍎x");
    data([104, 105] as unknown as string);
    await settle();
    expect(host.callsOf("pty_ack")).toEqual([{ id: ID, units: 20_000 }]);

    emulator.parseNext(1);
    await settle();
    expect(sum(acked())).toBe(first + 20_000);
    emulator.parseAll();
    await settle();
    for (let i = 0; i < 5; i++) data("😀 ok\r\n"); // 7 units each
    emulator.parseAll();
    await settle();

    const arrived = first + 20_000 + 4 + 2 + 5 * 7;
    expect(binding.counters()).toMatchObject({ inFlight: 0, totalWritten: arrived - 20_000, totalDropped: 20_000 });
    expect(sum(acked())).toBe(arrived);
    expect(host.callsOf("pty_ack").every((c) => c.id === ID && Number.isInteger(c.units) && (c.units as number) > 0)).toBe(true);
  });

  it("gathers a stream into batches while output is still being parsed", async () => {
    const { emulator, data } = await bound();
    for (let i = 0; i < 40; i++) data("x".repeat(1_000));
    emulator.parseNext(16);
    await settle();
    expect(acked()).toEqual([]);
    for (let i = 0; i < 24; i++) {
      emulator.parseNext(1);
      await settle();
    }
    const units = acked();
    expect(sum(units)).toBe(40_000);
    expect(units.length).toBeLessThanOrEqual(3);
    expect(units.slice(0, -1).every((u) => u >= ACK_BATCH)).toBe(true);
  });

  it("acknowledges what one parsing pass finished in one message, once the pass is over", async () => {
    const { emulator, data } = await bound();
    for (let i = 0; i < 10; i++) data("x".repeat(20_000));
    emulator.parseNext(6);
    expect(acked()).toEqual([]);
    await settle();
    expect(acked()).toEqual([120_000]);
    emulator.parseAll();
    await settle();
    expect(acked()).toEqual([120_000, 80_000]);
  });

  it("acknowledges a short echo as soon as the emulator has processed it", async () => {
    const { emulator, data } = await bound();
    data("hello orchard 🍎🍎\r\n");
    await settle();
    expect(acked()).toEqual([]);
    emulator.parseAll();
    await settle();
    expect(host.callsOf("pty_ack")).toEqual([{ id: ID, units: 20 }]);
  });

  it("sends nothing more once unbound, also when an acknowledgement was under way", async () => {
    let answer: (value: null) => void = () => {};
    host.handlers.pty_ack = () => new Promise((resolve) => (answer = resolve));
    const { emulator, binding, data } = await bound();
    data("a".repeat(20_000));
    emulator.parseAll();
    await settle();
    expect(acked()).toEqual([20_000]);

    data("c".repeat(300));
    binding.dispose();
    answer(null);
    emulator.parseAll();
    data("d".repeat(300_000));
    await settle();
    expect(acked()).toEqual([20_000]);

    const unbound = await bound();
    unbound.data("e".repeat(10));
    unbound.binding.dispose();
    unbound.emulator.parseAll();
    await settle();
    expect(acked()).toEqual([20_000]);
  });

  it("sends the units of a failed acknowledgement again with the next one, so the session's window never shrinks", async () => {
    let failures = 1;
    host.handlers.pty_ack = () => {
      if (failures-- > 0) throw { kind: "io", message: "io error: busy" };
      return null;
    };
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { emulator, data } = await bound();
    for (const piece of ["x".repeat(20_000), "y".repeat(20_000), "z".repeat(20_000)]) {
      data(piece);
      emulator.parseAll();
      await settle();
    }
    expect(acked()).toEqual([20_000, 40_000, 20_000]);
  });

  it("logs a failing acknowledgement once and keeps writing output", async () => {
    host.handlers.pty_ack = () => {
      throw { kind: "not_found", message: "pty not found: 3f2a" };
    };
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { emulator, binding, data } = await bound();
    for (const piece of ["one\r\n", "x".repeat(20_000), "two\r\n", "three\r\n"]) {
      data(piece);
      emulator.parseAll();
      await settle();
    }
    expect(acked().length).toBeGreaterThan(1);
    expect(warn.mock.calls).toEqual([["[terminal] pty_ack failed", { kind: "not_found", message: "pty not found: 3f2a" }]]);
    expect(emulator.written.at(-1)).toBe("three\r\n");
    expect(binding.counters()).toMatchObject({ inFlight: 0, totalWritten: 20_017, totalDropped: 0 });
  });
});
