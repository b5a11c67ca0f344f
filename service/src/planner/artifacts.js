// Presigned upload links for a finished task's diff and manifest. A link is its own
// permission (the desktop sends no token with the upload): it carries a random token, is
// good for one task, and what is uploaded is kept on disk under the data folder
// ("artifacts/<token digest>/"), readable by the owner only, and served back on GET.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { digest, isTokenShaped, newToken } from '../auth/secrets.js';

export const MAX_ARTIFACT_BYTES = 20 * 1024 * 1024;
export const ARTIFACT_KINDS = { diff: 'text/x-diff', snapshot: 'application/json' };

export class Artifacts {
  #dir;
  #links = new Map();
  #base = '';

  constructor(dataDir) {
    this.#dir = path.join(dataDir, 'artifacts');
  }

  /** Where the links point: this service's own address, once it is known. */
  setBase(base) {
    this.#base = base;
  }

  presign(user, body) {
    for (const name of ['hive_id', 'task_id']) {
      if (typeof body[name] !== 'string' || body[name].length < 1 || body[name].length > 200) return null;
    }
    const token = newToken();
    this.#links.set(digest(token), { userId: user.id, hiveId: body.hive_id, taskId: body.task_id, stored: {} });
    const link = (kind) => `${this.#base}/v1/drones/artifacts/${token}/${kind}`;
    return { diff_put_url: link('diff'), diff_get_url: link('diff'), snapshot_put_url: link('snapshot'), snapshot_get_url: link('snapshot') };
  }

  #entry(token, kind) {
    if (!isTokenShaped(token) || !(kind in ARTIFACT_KINDS)) return null;
    const entry = this.#links.get(digest(token));
    return entry ? { entry, file: path.join(this.#dir, digest(token), kind) } : null;
  }

  /** Keeps an upload; false when the link is unknown. */
  store(token, kind, bytes, contentType) {
    const found = this.#entry(token, kind);
    if (!found) return false;
    mkdirSync(path.dirname(found.file), { recursive: true, mode: 0o700 });
    writeFileSync(found.file, bytes, { mode: 0o600 });
    found.entry.stored[kind] = contentType;
    return true;
  }

  /** {bytes, contentType} of an upload, or null. */
  read(token, kind) {
    const found = this.#entry(token, kind);
    if (!found || found.entry.stored[kind] === undefined) return null;
    return { bytes: readFileSync(found.file), contentType: found.entry.stored[kind] };
  }

  /** The text of the diff uploaded through the link `url` (one of this service's), or null. */
  diffOf(url) {
    const match = /\/v1\/drones\/artifacts\/([A-Za-z0-9_-]+)\/diff$/.exec(String(url));
    if (!match || !String(url).startsWith(this.#base)) return null;
    return this.read(match[1], 'diff')?.bytes.toString('utf8') ?? null;
  }
}
