// One plan's events read as server-sent events. Each valid event moves the remembered
// last event id on; the stream ends by itself after the plan completes or fails.
import { bearerHeaders } from "../account-billing/authApi";
import { PlannerEventSchema, type PlannerEvent } from "../contracts/plannerEvents";
import { queenBases } from "./queenApi";
import { SseParser } from "./sse";

const ENDING_EVENTS = new Set(["queen.plan.complete", "queen.plan.failed"]);

export class PlanStream {
  #controller: AbortController | null = null;
  lastEventId: string | null = null;

  /**
   * Reads the plan's stream until it ends (resolves), is closed (resolves) or fails
   * (rejects). Opening closes a stream this object already reads.
   */
  async open(planId: string, lastEventId: string | null, onEvent: (event: PlannerEvent) => void): Promise<void> {
    this.close();
    const controller = new AbortController();
    this.#controller = controller;
    this.lastEventId = lastEventId;
    const headers: Record<string, string> = { Accept: "text/event-stream", ...bearerHeaders() };
    if (lastEventId !== null) headers["Last-Event-ID"] = lastEventId;
    try {
      const response = await fetch(`${queenBases.planner()}/plans/${encodeURIComponent(planId)}/stream`, {
        headers,
        credentials: "include",
        signal: controller.signal,
      });
      if (!response.ok) throw new Error(`plan stream failed: ${response.status}`);
      const type = response.headers.get("content-type") ?? "";
      if (!type.startsWith("text/event-stream")) throw new Error(`Expected content-type to be text/event-stream, Actual: ${type}`);
      if (!response.body) throw new Error("plan stream has no body");

      let ended = false;
      const parser = new SseParser((message) => {
        if (ended || message.data === "") return;
        let value: unknown;
        try {
          value = JSON.parse(message.data);
        } catch {
          return;
        }
        const parsed = PlannerEventSchema.safeParse(value);
        if (!parsed.success) return;
        if (message.id !== null) this.lastEventId = message.id;
        onEvent(parsed.data);
        if (ENDING_EVENTS.has(parsed.data.type)) {
          ended = true;
          controller.abort();
        }
      });
      const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
      for (;;) {
        const { value, done } = await reader.read();
        if (done || ended) break;
        parser.push(value);
      }
    } catch (error) {
      if (controller.signal.aborted) return;
      throw error;
    } finally {
      if (this.#controller === controller) this.#controller = null;
    }
  }

  close(): void {
    this.#controller?.abort();
    this.#controller = null;
  }
}
