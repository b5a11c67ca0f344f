// The planner socket "/queen-ws": the desktop authenticates with the subprotocol
// "session.<token>" (tokens are Base64url, so they are valid subprotocol characters).
// A refused token is closed with 4401 so the client stops reconnecting. Subscribe frames
// say which hives' events a connection gets; other frames are the workers' reports,
// handed to `onFrame`.
import { acceptUpgrade, offeredProtocols, rejectUpgrade } from '../ws/websocket.js';

export const UNAUTHORIZED_CLOSE = 4401;

export class QueenSocket {
  #accounts;
  #allowedOrigins;
  #connections = new Set();
  #onFrame;

  constructor({ accounts, allowedOrigins, onFrame = () => {} }) {
    this.#accounts = accounts;
    this.#allowedOrigins = allowedOrigins;
    this.#onFrame = onFrame;
  }

  /** Sends the event to the user's connections subscribed to the hive; answers how many. */
  broadcast(userId, hiveId, event) {
    const text = JSON.stringify(event);
    let sent = 0;
    for (const entry of this.#connections) {
      if (entry.user.id !== userId || !entry.hiveIds.has(hiveId)) continue;
      entry.connection.send(text);
      sent += 1;
    }
    return sent;
  }

  /** The open connections: {user, hiveIds, connection}. */
  get connections() {
    return [...this.#connections];
  }

  handleUpgrade(req, socket) {
    if (new URL(req.url, 'http://x').pathname !== '/queen-ws') return rejectUpgrade(socket, 404, 'Not Found');
    if (String(req.headers.upgrade).toLowerCase() !== 'websocket' || !req.headers['sec-websocket-key']) {
      return rejectUpgrade(socket, 400, 'Bad Request');
    }
    // A browser always sends its origin; only the desktop page may open this socket.
    if (req.headers.origin && !this.#allowedOrigins.includes(req.headers.origin)) return rejectUpgrade(socket, 403, 'Forbidden');
    const protocol = offeredProtocols(req).find((p) => p.startsWith('session.'));
    if (!protocol) return rejectUpgrade(socket, 401, 'Unauthorized');

    // The browser fails a handshake that does not echo the protocol, so accept first
    // and then close with the application's own code.
    const connection = acceptUpgrade(req, socket, protocol);
    const found = this.#accounts.findSession(protocol.slice('session.'.length));
    if (!found) {
      connection.close(UNAUTHORIZED_CLOSE, 'unauthorized');
      return undefined;
    }
    const entry = { user: found.user, hiveIds: new Set(), connection };
    this.#connections.add(entry);
    connection.on('message', (text) => {
      let frame;
      try {
        frame = JSON.parse(text);
      } catch {
        return;
      }
      if (frame?.type === 'subscribe' && typeof frame.hive_id === 'string') entry.hiveIds.add(frame.hive_id);
      else if (frame && typeof frame.event === 'string') this.#onFrame(entry.user, frame);
    });
    connection.on('close', () => this.#connections.delete(entry));
    return entry;
  }

  closeAll() {
    for (const entry of this.#connections) entry.connection.close(1001, 'going away');
  }
}
