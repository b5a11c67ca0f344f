// The page's only road to the backend: the object the desktop host injects into the
// top frame before any of our scripts run. Everything else in the page goes through
// these functions, so the host object is read in exactly one place.

export type ListenTarget = { kind: "Any" } | { kind: "Window"; label: string };

export interface HostEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type HostEventHandler<T = unknown> = (event: HostEvent<T>) => void;

export interface ListenOptions {
  target?: ListenTarget;
  /**
   * The handler's stream is paced by the handler itself (its sender waits for its
   * acknowledgements, as a terminal's output does): its events never wait for the page
   * to draw a frame first.
   */
  ownPace?: boolean;
}

/** Ends one subscription; resolves once the host has dropped the listener. */
export type Unlisten = () => Promise<void>;

export interface HostBridge {
  /** Resolves with the parsed JSON result; rejects with the command's failure value as is. */
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: HostEvent) => void, options?: ListenOptions): Promise<Unlisten>;
  /**
   * Installs the one handler the host asks when the window is to close: answering true
   * keeps it open (the page then closes it itself, or not); anything else lets it close.
   * Resolves nothing; returns the function that removes the handler.
   */
  onCloseRequested(handler: () => boolean): () => void;
  os: { platform: string; version: string };
  metadata: { currentWindow: { label: string } };
}

declare global {
  interface Window {
    __QUELLORN__?: HostBridge;
  }
}

/** Raised when the page runs outside the desktop program (plain browser, unit tests). */
export class BackendUnavailableError extends Error {
  constructor(what: string) {
    super(`Quellorn backend unavailable: ${what} needs the desktop program`);
    this.name = "BackendUnavailableError";
  }
}

function host(): HostBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__QUELLORN__;
}

/** True when the page runs inside the desktop program, which is where its areas call the backend. */
export function isDesktop(): boolean {
  return host() !== undefined;
}

/**
 * Calls a backend command (or a host command such as "plugin:window|minimize").
 * A failure rejects with the value the command failed with — a string or an object
 * such as {code: "not_found"} — so callers can inspect it.
 */
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = host();
  if (!bridge) {
    return Promise.reject(new BackendUnavailableError(`command "${name}"`));
  }
  return bridge.invoke(name, args) as Promise<T>;
}

/** Subscribes to a backend or window event; resolves with the function that ends the subscription. */
export function listen<T = unknown>(event: string, handler: HostEventHandler<T>, options: ListenOptions = {}): Promise<Unlisten> {
  const bridge = host();
  if (!bridge) {
    return Promise.reject(new BackendUnavailableError(`event "${event}"`));
  }
  // The program's own events are sent to every target; the window's events need
  // {kind: "Window", label: "main"} from the caller.
  const target: ListenTarget = options.target ?? { kind: "Any" };
  return bridge.listen(event, handler as HostEventHandler, options.ownPace ? { target, ownPace: true } : { target });
}

/**
 * Decides, when the window is asked to close, whether it stays open for now (true) or
 * closes (anything else). Outside the desktop program nothing asks; the returned
 * function removes the handler.
 */
export function onWindowCloseRequested(handler: () => boolean): () => void {
  const bridge = host();
  return bridge ? bridge.onCloseRequested(handler) : () => {};
}

/** The operating system's platform name ("linux"), or undefined outside the desktop program. */
export function osPlatform(): string | undefined {
  return host()?.os.platform;
}

/** The label of the window the page runs in ("main"), or undefined outside the desktop program. */
export function currentWindowLabel(): string | undefined {
  return host()?.metadata.currentWindow.label;
}
