// The planner socket "/queen-ws": the desktop authenticates with the subprotocol
// "session.<token>". A refused token is closed with 4401 so the client stops
// reconnecting. Subscribe frames are remembered per connection; the planner's events
// come with the planner itself.
import { acceptUpgrade, offeredProtocols, rejectUpgrade } from '../ws/websocket.js';

export const UNAUTHORIZED_CLOSE = 4401;

export class QueenSocket {
  #accounts;
  #allowedOrigins;
  #connections = new Set();

  constructor({ accounts, allowedOrigins }) {
    this.#accounts = accounts;
    this.#allowedOrigins = allowedOrigins;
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
    });
    connection.on('close', () => this.#connections.delete(entry));
    return entry;
  }

  closeAll() {
    for (const entry of this.#connections) entry.connection.close(1001, 'going away');
  }
}
