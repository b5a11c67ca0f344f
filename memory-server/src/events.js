// Change notices for the program that started us: one line on standard error per
// event, "@@QUELLORN_EVENT@@" followed by {"event", "payload"}. Only when asked
// for, since a person running the server by hand wants plain diagnostics.
export const EVENT_PREFIX = "@@QUELLORN_EVENT@@";

export function eventEmitter(stream = process.stderr, enabled = process.env.QUELLORN_MEMORY_EMIT_EVENTS === "1") {
  if (!enabled) return () => {};
  return (event, payload) => {
    stream.write(`${EVENT_PREFIX}${JSON.stringify({ event, payload: payload ?? null })}\n`);
  };
}
