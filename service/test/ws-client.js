// A small WebSocket client for the tests (Node 20 has none built in): the opening
// handshake with a subprotocol, masked text frames out, text and close frames in.
import { randomBytes } from 'node:crypto';
import http from 'node:http';

function maskedFrame(text) {
  const payload = Buffer.from(text, 'utf8');
  const mask = randomBytes(4);
  let header;
  if (payload.length < 126) header = Buffer.from([0x81, 0x80 | payload.length]);
  else if (payload.length < 65536) {
    header = Buffer.alloc(4);
    header[0] = 0x81;
    header[1] = 0x80 | 126;
    header.writeUInt16BE(payload.length, 2);
  } else {
    header = Buffer.alloc(10);
    header[0] = 0x81;
    header[1] = 0x80 | 127;
    header.writeBigUInt64BE(BigInt(payload.length), 2);
  }
  const body = Buffer.from(payload);
  for (let i = 0; i < body.length; i++) body[i] ^= mask[i % 4];
  return Buffer.concat([header, mask, body]);
}

/** Opens `${base}/queen-ws`; resolves a client with send(value), next(predicate), closed. */
export function connectSocket(base, protocols, origin) {
  return new Promise((resolve, reject) => {
    const req = http.request(`${base}/queen-ws`, {
      headers: {
        Connection: 'Upgrade',
        Upgrade: 'websocket',
        'Sec-WebSocket-Version': '13',
        'Sec-WebSocket-Key': randomBytes(16).toString('base64'),
        'Sec-WebSocket-Protocol': protocols.join(', '),
        ...(origin ? { Origin: origin } : {}),
      },
    });
    req.on('response', (res) => reject(new Error(`no upgrade: ${res.statusCode}`)));
    req.on('error', reject);
    req.on('upgrade', (res, socket, head) => {
      const received = [];
      const waiting = [];
      let buffer = Buffer.alloc(0);
      let closeCode = null;
      const settle = () => {
        for (let i = waiting.length - 1; i >= 0; i--) {
          const index = received.findIndex(waiting[i].predicate);
          if (index >= 0) {
            const [found] = received.splice(index, 1);
            waiting.splice(i, 1)[0].resolve(found);
          }
        }
      };
      const receive = (chunk) => {
        buffer = Buffer.concat([buffer, chunk]);
        for (;;) {
          if (buffer.length < 2) return;
          let length = buffer[1] & 0x7f;
          let offset = 2;
          if (length === 126) {
            if (buffer.length < 4) return;
            length = buffer.readUInt16BE(2);
            offset = 4;
          } else if (length === 127) {
            if (buffer.length < 10) return;
            length = Number(buffer.readBigUInt64BE(2));
            offset = 10;
          }
          if (buffer.length < offset + length) return;
          const opcode = buffer[0] & 0x0f;
          const payload = buffer.subarray(offset, offset + length);
          buffer = buffer.subarray(offset + length);
          if (opcode === 0x1) received.push(JSON.parse(payload.toString('utf8')));
          if (opcode === 0x8) closeCode = payload.length >= 2 ? payload.readUInt16BE(0) : 1005;
        }
      };
      socket.on('data', (chunk) => {
        receive(chunk);
        settle();
      });
      if (head.length > 0) receive(head);
      resolve({
        protocol: res.headers['sec-websocket-protocol'],
        get closeCode() {
          return closeCode;
        },
        send(value) {
          socket.write(maskedFrame(JSON.stringify(value)));
        },
        /** The first received message (taken off the list) that matches, waiting for it if need be. */
        next(predicate = () => true, timeoutMs = 10_000) {
          return new Promise((resolveNext, rejectNext) => {
            const timer = setTimeout(() => rejectNext(new Error('no matching message arrived')), timeoutMs);
            waiting.push({ predicate, resolve: (m) => (clearTimeout(timer), resolveNext(m)) });
            settle();
          });
        },
        /** Every message received and not yet taken. */
        pending: () => [...received],
        close() {
          socket.destroy();
        },
      });
    });
    req.end();
  });
}
