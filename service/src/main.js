#!/usr/bin/env node
// Starts the stand-in service on 127.0.0.1.
//
//   node src/main.js --data-dir DIR [--port N] [--app-origin ORIGIN]... [--ready-file FILE]
//                    [--no-custom-topup] [--reset-token-minutes N]
//
// The data folder may also come from QUELLORN_SERVICE_DATA_DIR and the port from
// QUELLORN_SERVICE_PORT. Port 0 picks a free port; --ready-file receives the base URL
// once the service listens, for scripts that start it in the background.
import { writeFileSync, renameSync } from 'node:fs';
import { parseArgs } from 'node:util';
import { DEFAULT_APP_ORIGIN, createService } from './server.js';

function fail(message) {
  process.stderr.write(`quellorn-service: ${message}\n`);
  process.exit(2);
}

let parsed;
try {
  parsed = parseArgs({
    options: {
      'data-dir': { type: 'string' },
      port: { type: 'string' },
      'app-origin': { type: 'string', multiple: true },
      'ready-file': { type: 'string' },
      'no-custom-topup': { type: 'boolean' },
      'reset-token-minutes': { type: 'string' },
    },
  }).values;
} catch (error) {
  fail(error.message);
}

const dataDir = parsed['data-dir'] ?? process.env.QUELLORN_SERVICE_DATA_DIR;
if (!dataDir) fail('--data-dir (or QUELLORN_SERVICE_DATA_DIR) is required');
const portText = parsed.port ?? process.env.QUELLORN_SERVICE_PORT ?? '0';
if (!/^\d{1,5}$/.test(portText) || Number(portText) > 65535) fail(`not a port: ${portText}`);
const resetMinutes = Number(parsed['reset-token-minutes'] ?? '60');
if (!Number.isInteger(resetMinutes) || resetMinutes < 1) fail('--reset-token-minutes must be a whole number of minutes');

const service = createService({
  dataDir,
  appOrigins: parsed['app-origin'] ?? [DEFAULT_APP_ORIGIN],
  resetTokenTtlMs: resetMinutes * 60 * 1000,
  customTopup: !parsed['no-custom-topup'],
});

let base;
try {
  base = await service.listen(Number(portText));
} catch (error) {
  fail(`cannot listen on 127.0.0.1:${portText}: ${error.message}`);
}
process.stdout.write(`Quellorn service stand-in listening on ${base} (data in ${service.store.file}, mail in ${service.mail.dir})\n`);
if (parsed['ready-file']) {
  // Written whole and then renamed, so a script polling for it never reads half a URL.
  const temporary = `${parsed['ready-file']}.tmp`;
  writeFileSync(temporary, `${base}\n`);
  renameSync(temporary, parsed['ready-file']);
}

const stop = async () => {
  await service.close();
  process.exit(0);
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
