// The planner socket of one hive: signs in with the session token as its subprotocol,
// subscribes to the hive's events on every open, checks each frame against the event
// union, and reconnects with growing delays (never after a refused session, and not
// after ten attempts in a row).
import { PlannerEventSchema, type PlannerEvent } from "../contracts/plannerEvents";
import type { WorkerMessage } from "../contracts/planner";
import type { SocketStatus } from "./stores/connectionStatus";

export const UNAUTHORIZED_CLOSE_CODE = 4401;
export const MAX_RECONNECT_ATTEMPTS = 10;
const MAX_DELAY_MS = 30_000;

export type WebSocketFactory = (url: string, protocols: string[]) => WebSocket;

export interface QueenSocketConfig {
  url: string;
  token: () => string;
  onEvent: (event: PlannerEvent) => void;
  onStatus: (status: SocketStatus) => void;
  createSocket?: WebSocketFactory;
  random?: () => number;
  /** Where "online" and "offline" come from. */
  network?: Pick<Window, "addEventListener" | "removeEventListener">;
}

/** The delay before reconnection attempt `attempt` (0-based), without its jitter. */
export function reconnectDelay(attempt: number): number {
  return Math.min(MAX_DELAY_MS, 500 * 2 ** attempt);
}

export class QueenSocket {
  readonly #config: QueenSocketConfig;
  #socket: WebSocket | null = null;
  #attempt = 0;
  #explicitlyClosed = false;
  #timer: ReturnType<typeof setTimeout> | null = null;
  #hiveId: string | null = null;
  readonly #onOnline = () => this.#online();
  readonly #onOffline = () => this.#offline();

  constructor(config: QueenSocketConfig) {
    this.#config = config;
    const network = config.network ?? (typeof window !== "undefined" ? window : undefined);
    network?.addEventListener("online", this.#onOnline);
    network?.addEventListener("offline", this.#onOffline);
  }

  get attempt(): number {
    return this.#attempt;
  }

  connect(hiveId: string): void {
    this.#explicitlyClosed = false;
    this.#hiveId = hiveId;
    this.#cancelReconnect();
    this.#config.onStatus("connecting");
    let socket: WebSocket;
    try {
      const create = this.#config.createSocket ?? ((url, protocols) => new WebSocket(url, protocols));
      socket = create(this.#config.url, [`session.${this.#config.token()}`]);
    } catch (error) {
      console.warn("[queen-ws] construction failed", error);
      this.#config.onStatus("disconnected");
      this.#scheduleReconnect();
      return;
    }
    this.#socket = socket;
    socket.onopen = () => {
      if (this.#socket !== socket) return;
      this.#attempt = 0;
      this.#config.onStatus("connected");
      try {
        socket.send(JSON.stringify({ type: "subscribe", hive_id: hiveId }));
      } catch (error) {
        console.warn("[queen-ws] subscribe send failed", error);
      }
    };
    socket.onmessage = (message: MessageEvent) => {
      if (this.#socket !== socket) return;
      if (typeof message.data !== "string") {
        console.warn("[queen-ws] non-string message dropped");
        return;
      }
      let value: unknown;
      try {
        value = JSON.parse(message.data);
      } catch {
        console.warn("[queen-ws] non-json message dropped");
        return;
      }
      const parsed = PlannerEventSchema.safeParse(value);
      if (!parsed.success) {
        console.warn("[queen-ws] bad event shape", parsed.error.issues);
        return;
      }
      this.#config.onEvent(parsed.data);
    };
    socket.onerror = () => {
      // The close that follows does the work.
    };
    socket.onclose = (event: CloseEvent) => {
      if (this.#socket !== socket) return;
      this.#socket = null;
      if (this.#explicitlyClosed) {
        this.#config.onStatus("idle");
        return;
      }
      this.#config.onStatus("disconnected");
      if (event.code === UNAUTHORIZED_CLOSE_CODE) {
        this.#config.onStatus("unauthorized");
        return;
      }
      this.#scheduleReconnect();
    };
  }

  /** Sends a worker's report; true when it was handed to an open socket. */
  send(message: WorkerMessage): boolean {
    const socket = this.#socket;
    if (!socket || socket.readyState !== 1) return false;
    try {
      socket.send(JSON.stringify({ event: message.type, data: message }));
      return true;
    } catch (error) {
      console.warn("[queen-ws] send failed", error);
      return false;
    }
  }

  close(): void {
    this.#explicitlyClosed = true;
    this.#cancelReconnect();
    const socket = this.#socket;
    this.#socket = null;
    try {
      socket?.close();
    } catch {
      // Already closing.
    }
    this.#config.onStatus("idle");
  }

  destroy(): void {
    this.close();
    const network = this.#config.network ?? (typeof window !== "undefined" ? window : undefined);
    network?.removeEventListener("online", this.#onOnline);
    network?.removeEventListener("offline", this.#onOffline);
  }

  #scheduleReconnect(): void {
    if (this.#hiveId === null) return;
    if (this.#attempt >= MAX_RECONNECT_ATTEMPTS) {
      this.#config.onStatus("blocked");
      return;
    }
    const random = this.#config.random ?? Math.random;
    const delay = reconnectDelay(this.#attempt) + Math.floor(random() * 500);
    this.#attempt += 1;
    this.#config.onStatus("reconnecting");
    this.#timer = setTimeout(() => {
      this.#timer = null;
      if (!this.#explicitlyClosed && this.#hiveId !== null) this.connect(this.#hiveId);
    }, delay);
  }

  #cancelReconnect(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }

  #online(): void {
    if (this.#explicitlyClosed || this.#socket !== null || this.#hiveId === null) return;
    this.#attempt = 0;
    this.#cancelReconnect();
    this.connect(this.#hiveId);
  }

  #offline(): void {
    try {
      this.#socket?.close();
    } catch {
      // Already closing.
    }
  }
}
