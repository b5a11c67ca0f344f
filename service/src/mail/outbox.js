// Mail the service would send (password-reset links) is written as one text file per
// message into the outbox folder under the data folder: nothing leaves the machine, and
// a person or a test reads the link from there.
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

export class Outbox {
  #dir;
  #count = 0;
  #now;

  constructor(dataDir, now) {
    this.#dir = path.join(dataDir, 'outbox');
    this.#now = now;
    mkdirSync(this.#dir, { recursive: true, mode: 0o700 });
  }

  get dir() {
    return this.#dir;
  }

  send({ to, subject, text }) {
    this.#count += 1;
    const name = `${new Date().toISOString().replace(/[:.]/g, '-')}-${process.pid}-${String(this.#count).padStart(6, "0")}.txt`;
    const message = `To: ${to}\nSubject: ${subject}\nDate: ${new Date(this.#now()).toUTCString()}\n\n${text}`;
    writeFileSync(path.join(this.#dir, name), message, { mode: 0o600 });
  }

  /** The messages sent so far, oldest first, as texts. */
  messages() {
    return readdirSync(this.#dir)
      .filter((name) => name.endsWith('.txt'))
      .sort()
      .map((name) => readFileSync(path.join(this.#dir, name), 'utf8'));
  }
}
