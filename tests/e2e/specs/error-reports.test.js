// The real program reports a failure that stops it to the error-report server
// named by QUELLORN_SENTRY_DSN, and sends nothing when the variable is unset.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { makeHome, runProgram } from '../lib/app.js';

// A loopback stand-in for the error-report server that keeps what it receives.
async function reportServer() {
  const received = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => (body += d));
    req.on('end', () => {
      received.push({ url: req.url, headers: req.headers, body });
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end('{"id":"0"}');
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { received, port: server.address().port, close: () => new Promise((r) => server.close(r)) };
}

// Without any display the window runtime cannot start: a stop with a message.
function headlessEnv(home, extra = {}) {
  const env = { ...process.env, ...home.env, ...extra };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return env;
}

test('a stop at start-up is reported in the envelope form', async () => {
  const server = await reportServer();
  const home = makeHome();
  try {
    const dsn = `http://publickey@127.0.0.1:${server.port}/42`;
    const run = await runProgram([], headlessEnv(home, { QUELLORN_SENTRY_DSN: dsn }));
    assert.equal(run.code, 1);
    assert.match(run.stderr, /error while building Quellorn/);
    assert.equal(server.received.length, 1);
    const [request] = server.received;
    assert.equal(request.url, '/api/42/envelope/');
    assert.equal(request.headers['content-type'], 'application/x-sentry-envelope');
    assert.match(request.headers['x-sentry-auth'], /sentry_key=publickey/);
    const [envelopeHeader, itemHeader, event] = request.body.split('\n').filter(Boolean).map((line) => JSON.parse(line));
    assert.equal(envelopeHeader.dsn, dsn);
    assert.equal(itemHeader.type, 'event');
    assert.equal(event.release, 'quellorn-desktop@0.7.10');
    assert.match(JSON.stringify(event.exception), /error while building Quellorn/);
  } finally {
    home.remove();
    await server.close();
  }
});

test('nothing is sent when the address is not set', async () => {
  const server = await reportServer();
  const home = makeHome();
  try {
    const run = await runProgram([], headlessEnv(home, { QUELLORN_SENTRY_DSN: '' }));
    assert.equal(run.code, 1);
    assert.equal(server.received.length, 0);
  } finally {
    home.remove();
    await server.close();
  }
});
