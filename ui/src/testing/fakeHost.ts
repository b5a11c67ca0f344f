// A stand-in for the desktop host's bridge in unit tests: commands answered by a table
// of handlers (a handler that throws makes the command fail with that value), events
// sent to the page's listeners, and every call recorded.
import type { HostBridge, HostEvent } from "../contracts/bridge";

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface FakeHost {
  calls: { name: string; args: Record<string, unknown> }[];
  handlers: Record<string, CommandHandler>;
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  callsOf(name: string): Record<string, unknown>[];
  /** Asks the page's close handler, as the host does when the window is to close: true keeps it open. */
  closeRequested(): boolean;
}

export function installFakeHost(handlers: Record<string, CommandHandler> = {}): FakeHost {
  const listeners = new Map<number, { event: string; handler: (e: HostEvent) => void }>();
  let nextId = 1;
  let closeHandler: (() => boolean) | null = null;
  const host: FakeHost = {
    calls: [],
    handlers,
    emit(event, payload) {
      for (const [id, l] of listeners) if (l.event === event) l.handler({ event, id, payload });
    },
    listenerCount: (event) => [...listeners.values()].filter((l) => l.event === event).length,
    callsOf: (name) => host.calls.filter((c) => c.name === name).map((c) => c.args),
    closeRequested: () => closeHandler?.() === true,
  };
  const bridge: HostBridge = {
    invoke(name, args = {}) {
      host.calls.push({ name, args });
      const handler = host.handlers[name];
      if (!handler) return Promise.reject(`Command ${name} not found`);
      try {
        return Promise.resolve(handler(args));
      } catch (failure) {
        return Promise.reject(failure);
      }
    },
    listen(event, handler) {
      const id = nextId++;
      listeners.set(id, { event, handler });
      return Promise.resolve(() => {
        listeners.delete(id);
        return Promise.resolve();
      });
    },
    onCloseRequested(handler) {
      closeHandler = handler;
      return () => {
        if (closeHandler === handler) closeHandler = null;
      };
    },
    os: { platform: "linux", version: "12" },
    metadata: { currentWindow: { label: "main" } },
  };
  window.__QUELLORN__ = bridge;
  return host;
}

/** A token store like the backend's: get/set/clear over one value. */
export function tokenCommands(initial: string | null = null): Record<string, CommandHandler> & { stored(): string | null } {
  let token = initial;
  return {
    auth_token_get: () => token,
    auth_token_set: (args) => {
      token = String(args.token);
      return null;
    },
    auth_token_clear: () => {
      token = null;
      return null;
    },
    stored: () => token,
  };
}

export interface FakeResponse {
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
}

/** Replaces fetch with a table of routes "METHOD /path" below the API base; records requests. */
export function installFakeFetch(routes: Record<string, FakeResponse | ((init: RequestInit) => FakeResponse | Promise<FakeResponse>)>) {
  const requests: { method: string; path: string; init: RequestInit }[] = [];
  const fake = async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(String(input));
    const method = init.method ?? "GET";
    const path = url.pathname.replace(/^\/v1/, "");
    requests.push({ method, path, init });
    const route = routes[`${method} ${path}`];
    if (route === undefined) throw new TypeError("Failed to fetch");
    const answer = typeof route === "function" ? await route(init) : route;
    const text = answer.body === undefined ? "" : typeof answer.body === "string" ? answer.body : JSON.stringify(answer.body);
    return new Response(text === "" ? null : text, {
      status: answer.status ?? 200,
      headers: { "content-type": typeof answer.body === "string" ? "text/plain" : "application/json", ...answer.headers },
    });
  };
  globalThis.fetch = fake as typeof fetch;
  return { requests };
}
