// All of the service's data in one JSON file under its data folder. The whole document
// is kept in memory and written back after every change: a new file beside the old one,
// flushed, then renamed over it, so a crash leaves either the old or the new data and
// never half a file. The folder and the file are readable by their owner only, since
// they hold password hashes and two-factor secrets.
import { closeSync, fsyncSync, mkdirSync, openSync, readFileSync, renameSync, writeSync, chmodSync } from 'node:fs';
import path from 'node:path';

export const DATA_FILE_NAME = 'service.json';
const FORMAT_VERSION = 1;

// Every collection the service keeps, each an object keyed by id. A later area adds
// its own name here; a data file written before that simply gets an empty one.
const COLLECTIONS = [
  'users',
  'sessions',
  'resetTokens',
  'handoffCodes',
  'subscriptions',
  'wallets',
  'checkouts',
  'portalSessions',
  'hives',
  'usedTotpSteps',
];

function emptyDocument() {
  const doc = { version: FORMAT_VERSION };
  for (const name of COLLECTIONS) doc[name] = {};
  return doc;
}

export class JsonStore {
  #file;
  #doc;

  constructor(dataDir) {
    mkdirSync(dataDir, { recursive: true, mode: 0o700 });
    chmodSync(dataDir, 0o700);
    this.#file = path.join(dataDir, DATA_FILE_NAME);
    this.#doc = this.#load();
  }

  get file() {
    return this.#file;
  }

  #load() {
    let text;
    try {
      text = readFileSync(this.#file, 'utf8');
    } catch (error) {
      if (error.code === 'ENOENT') return emptyDocument();
      throw error;
    }
    const doc = JSON.parse(text);
    if (doc?.version !== FORMAT_VERSION) {
      // Refusing is safer than guessing: the file may come from a newer stand-in.
      throw new Error(`${this.#file}: unknown data format version ${JSON.stringify(doc?.version)}`);
    }
    for (const name of COLLECTIONS) doc[name] ??= {};
    return doc;
  }

  /** The collection `name` (an object keyed by id); changes reach the disk on `save`. */
  collection(name) {
    const found = this.#doc[name];
    if (!found) throw new Error(`unknown collection ${name}`);
    return found;
  }

  save() {
    const temporary = `${this.#file}.${process.pid}.tmp`;
    const fd = openSync(temporary, 'w', 0o600);
    try {
      writeSync(fd, JSON.stringify(this.#doc));
      fsyncSync(fd);
    } finally {
      closeSync(fd);
    }
    renameSync(temporary, this.#file);
  }
}
