// Follows the memory folder, so a note that an agent or a person writes, renames or
// deletes on disk is indexed (or forgotten) without a restart. Changes to one file
// are gathered for a short while before the file is read again. When the watch
// fails (the folder was removed, for instance) it is set up again and the whole
// folder read afresh.
import fs from "node:fs";
import { isNoteFile } from "./memory-store.js";

const SETTLE_MS = 60;
const RETRY_MS = 1000;

export class FolderWatcher {
  constructor(store, { log = () => {} } = {}) {
    this.store = store;
    this.log = log;
    this.watcher = null;
    this.pending = new Map(); // file name -> timer
    this.retry = null;
    this.closed = false;
  }

  get alive() {
    return this.watcher !== null;
  }

  start() {
    if (this.closed) return;
    try {
      fs.mkdirSync(this.store.folder, { recursive: true });
      this.watcher = fs.watch(this.store.folder, { persistent: false }, (kind, fileName) => this.changed(fileName));
      this.watcher.on("error", (err) => this.lost(err));
    } catch (err) {
      this.lost(err);
    }
  }

  changed(fileName) {
    if (fileName === null) {
      this.resync();
      return;
    }
    const name = fileName.toString();
    if (!isNoteFile(name)) {
      if (!fs.existsSync(this.store.folder)) this.lost(new Error("the memory folder was removed"));
      return;
    }
    clearTimeout(this.pending.get(name));
    this.pending.set(
      name,
      setTimeout(() => {
        this.pending.delete(name);
        try {
          this.store.refresh(name);
        } catch (err) {
          this.log(`cannot read ${name}: ${err.message}`);
        }
      }, SETTLE_MS),
    );
  }

  resync() {
    try {
      this.store.rescan({ events: true });
    } catch (err) {
      this.log(`cannot read the memory folder: ${err.message}`);
    }
  }

  lost(err) {
    this.log(`watching the memory folder failed: ${err.message}`);
    this.watcher?.close();
    this.watcher = null;
    if (this.closed || this.retry) return;
    this.retry = setTimeout(() => {
      this.retry = null;
      this.start();
      if (this.watcher) this.resync();
    }, RETRY_MS);
    this.retry.unref?.();
  }

  close() {
    this.closed = true;
    this.watcher?.close();
    this.watcher = null;
    clearTimeout(this.retry);
    for (const timer of this.pending.values()) clearTimeout(timer);
    this.pending.clear();
  }
}
