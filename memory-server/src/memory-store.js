// A hive's memories: every "<name>.md" file of the memory folder, read into memory
// with its links and tags, indexed for search, and kept in step with the disk.
// Writes go through a temporary file and a rename, so a note is never seen
// half-written, and never replace a note that an agent changed meanwhile: each
// update starts from the file as it is on disk.
import fs from "node:fs";
import path from "node:path";
import crypto from "node:crypto";
import { parseNote, noteDocument, patchDocument, formatNote, newDocument } from "./note-file.js";
import { parseWikilinks, targetSlug } from "./wikilinks.js";
import { SearchIndex, snippet, tokenize } from "./search-index.js";
import { MemoryError } from "./errors.js";

export const MEMORY_TYPES = ["user", "feedback", "project", "reference"];
export const DEFAULT_TYPE = "project";
export const INDEX_FILE = "MEMORY.md";
export const INDEX_SEED = "# Memory index\n\nNew memories will be linked here as you create them.\n";
const SLUG = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;
const MAX_NAME = 80;
const MIN_SUGGESTION_SCORE = 0.05;

/** The memory folder of a hive folder. */
export function memoryFolder(hiveRoot) {
  return path.join(hiveRoot, ".quellorn", "memories");
}

/** Whether a file name in the memory folder is a memory. */
export function isNoteFile(fileName) {
  return fileName.endsWith(".md") && !fileName.startsWith(".") && fileName !== INDEX_FILE;
}

/** A file stem as a memory name: lower case, words joined by "-". */
export function nameFromStem(stem) {
  const slug = stem
    .normalize("NFKD")
    .replace(/\p{M}+/gu, "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, MAX_NAME)
    .replace(/-+$/, "");
  return slug === "" ? "note" : slug;
}

function derivedId(fileName) {
  return "f-" + crypto.createHash("sha256").update(fileName).digest("hex").slice(0, 16);
}

function newId() {
  return "m-" + crypto.randomBytes(8).toString("hex");
}

function normalizeTag(tag) {
  return String(tag).trim().replace(/^#/, "").toLowerCase();
}

function frontTags(value) {
  if (value === undefined || value === null) return [];
  const list = Array.isArray(value) ? value : String(value).split(",");
  return list.map(normalizeTag).filter((t) => t !== "");
}

function unique(list) {
  return [...new Set(list)];
}

/** Writes `text` to `target` through a temporary file; `exclusive` refuses an existing target. */
function writeFileAtomic(target, text, { exclusive = false } = {}) {
  const temp = path.join(path.dirname(target), `.${path.basename(target)}.${process.pid}.${crypto.randomBytes(4).toString("hex")}.tmp`);
  const fd = fs.openSync(temp, "wx", 0o644);
  try {
    fs.writeSync(fd, text);
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
  try {
    if (exclusive) fs.linkSync(temp, target);
    else fs.renameSync(temp, target);
  } finally {
    fs.rmSync(temp, { force: true });
  }
}

export class MemoryStore {
  /** @param {string} hiveRoot @param {(event: string, payload: unknown) => void} emit */
  constructor(hiveRoot, emit = () => {}) {
    this.root = path.resolve(hiveRoot);
    this.folder = memoryFolder(this.root);
    this.emit = emit;
    this.byFile = new Map(); // file name -> memory
    this.byId = new Map();
    this.byName = new Map();
    this.index = new SearchIndex();
  }

  /** Creates the memory folder when missing and reads every note in it. */
  load() {
    fs.mkdirSync(this.folder, { recursive: true });
    const count = this.rescan();
    this.emit("memory.bulk_indexed", { count });
    return count;
  }

  /**
   * Brings the store in step with the folder; returns the number of notes. With
   * `events`, each note found changed or gone is announced once names are settled.
   */
  rescan({ events = false } = {}) {
    let names;
    try {
      names = fs.readdirSync(this.folder).filter(isNoteFile).sort();
    } catch (err) {
      if (err.code === "ENOENT") names = [];
      else throw err;
    }
    const present = new Set(names);
    const deleted = [];
    const indexed = [];
    for (const fileName of [...this.byFile.keys()]) {
      if (present.has(fileName)) continue;
      deleted.push(this.byFile.get(fileName));
      this.forget(fileName, { quiet: true });
    }
    for (const fileName of names) {
      if (this.refresh(fileName, { quiet: true }) === "indexed") indexed.push(fileName);
    }
    this.relink();
    if (events) {
      for (const m of deleted) this.emit("memory.deleted", { id: m.id, name: m.name, path: m.path });
      for (const fileName of indexed) {
        const m = this.byFile.get(fileName);
        if (m) this.emit("memory.indexed", { id: m.id, name: m.name, path: m.path });
      }
    }
    return this.byFile.size;
  }

  /**
   * Re-reads one file after a change on disk. Emits "memory.indexed" when its
   * content changed, "memory.deleted" when it is gone. Returns what happened.
   */
  refresh(fileName, { quiet = false } = {}) {
    if (!isNoteFile(fileName)) return "ignored";
    const file = path.join(this.folder, fileName);
    let stat;
    let text;
    try {
      stat = fs.statSync(file);
      if (!stat.isFile()) return this.forget(fileName, { quiet });
      text = fs.readFileSync(file, "utf8");
    } catch (err) {
      if (err.code === "ENOENT") return this.forget(fileName, { quiet });
      throw err;
    }
    const known = this.byFile.get(fileName);
    if (known && known.text === text) {
      known.mtime = stat.mtime;
      return "unchanged";
    }
    const memory = this.build(fileName, text, stat.mtime);
    this.put(memory);
    if (!quiet) {
      this.relink();
      this.emit("memory.indexed", { id: memory.id, name: memory.name, path: memory.path });
    }
    return "indexed";
  }

  build(fileName, text, mtime) {
    const parsed = parseNote(text);
    const front = parsed.frontmatter;
    const id = typeof front.id === "string" && front.id.trim() !== "" ? front.id.trim().slice(0, MAX_NAME) : derivedId(fileName);
    return {
      fileName,
      text,
      id,
      stemName: nameFromStem(fileName.slice(0, -3)),
      name: null, // settled by relink(), which resolves clashes
      type: MEMORY_TYPES.includes(front.type) ? front.type : DEFAULT_TYPE,
      description: typeof front.description === "string" ? front.description : "",
      frontmatter: front,
      frontError: parsed.frontError,
      body: parsed.body,
      frontTags: frontTags(front.tags),
      parsed: parseWikilinks(parsed.body),
      mtime,
      path: path.join(this.folder, fileName),
      links: [],
      tags: [],
    };
  }

  put(memory) {
    const old = this.byFile.get(memory.fileName);
    if (old) this.index.remove(old.fileName);
    this.byFile.set(memory.fileName, memory);
  }

  forget(fileName, { quiet = false } = {}) {
    const memory = this.byFile.get(fileName);
    if (!memory) return "unknown";
    this.byFile.delete(fileName);
    this.index.remove(fileName);
    if (!quiet) {
      this.relink();
      this.emit("memory.deleted", { id: memory.id, name: memory.name, path: memory.path });
    }
    return "deleted";
  }

  /**
   * Settles names and ids (first file in name order wins a clash), then resolves
   * every note's links and re-indexes what changed.
   */
  relink() {
    this.byId = new Map();
    this.byName = new Map();
    const files = [...this.byFile.keys()].sort();
    for (const fileName of files) {
      const memory = this.byFile.get(fileName);
      let name = memory.stemName;
      for (let n = 2; this.byName.has(name); n++) name = `${memory.stemName.slice(0, MAX_NAME - 1 - String(n).length)}-${n}`;
      memory.name = name;
      this.byName.set(name, memory);
      if (this.byId.has(memory.id)) memory.id = derivedId(fileName);
      this.byId.set(memory.id, memory);
    }
    for (const memory of this.byFile.values()) {
      memory.links = memory.parsed.links.map((link) => {
        const id = this.byName.get(link.target_slug)?.id ?? null;
        return { ...link, resolved_id: id, broken: id === null };
      });
      memory.tags = unique([...memory.frontTags, ...memory.parsed.tags.map((t) => t.tag)]);
      const title = `${memory.name.replace(/-/g, " ")} ${memory.description}`;
      const signature = `${title}\u0000${memory.tags.join(" ")}`;
      if (memory.indexed !== memory.text || memory.indexSignature !== signature) {
        this.index.put(memory.fileName, { title, tags: memory.tags, body: memory.body });
        memory.indexed = memory.text;
        memory.indexSignature = signature;
      }
    }
  }

  /** The memory named or identified by `nameOrId`; a clear error when none is. */
  find(nameOrId) {
    const memory = this.byId.get(nameOrId) ?? this.byName.get(nameOrId) ?? this.byName.get(targetSlug(nameOrId));
    if (!memory) throw new MemoryError("not_found", `no memory named or identified by "${nameOrId}"`);
    // The watcher may not have told us yet about an edit made a moment ago.
    this.refresh(memory.fileName);
    const current = this.byFile.get(memory.fileName);
    if (!current) throw new MemoryError("not_found", `no memory named or identified by "${nameOrId}"`);
    return current;
  }

  all() {
    return [...this.byFile.values()];
  }

  backlinksOf(memory) {
    return this.all().filter((other) => other !== memory && other.links.some((l) => l.resolved_id === memory.id));
  }

  summary(memory) {
    return {
      id: memory.id,
      name: memory.name,
      type: memory.type,
      description: memory.description,
      updated_at: memory.mtime.toISOString(),
      tags: memory.tags,
    };
  }

  list({ type, tag, limit = 100, offset = 0, order_by = "updated_at" } = {}) {
    const wanted = tag === undefined ? null : normalizeTag(tag);
    let items = this.all().filter((m) => (type === undefined || m.type === type) && (wanted === null || m.tags.includes(wanted)));
    if (order_by === "name") items.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    else items.sort((a, b) => b.mtime - a.mtime || (a.name < b.name ? -1 : 1));
    return { items: items.slice(offset, offset + limit).map((m) => this.summary(m)), total: items.length };
  }

  search({ query, limit = 20 }) {
    const { terms } = this.index.expand(query);
    const hits = this.index.search(query, limit).map(({ key, score }) => {
      const memory = this.byFile.get(key);
      const fromBody = snippet(memory.body, terms);
      return {
        id: memory.id,
        name: memory.name,
        type: memory.type,
        description: memory.description,
        snippet: fromBody.includes("<mark>") ? fromBody : snippet(memory.description, terms) || fromBody,
        score: Math.round(score * 1e6) / 1e6,
      };
    });
    return { hits };
  }

  read({ name_or_id }) {
    const memory = this.find(name_or_id);
    return {
      id: memory.id,
      name: memory.name,
      type: memory.type,
      description: memory.description,
      body: memory.body,
      frontmatter: memory.frontmatter,
      links_out: memory.links.map((l) => ({
        target_id: l.resolved_id,
        target_slug: l.target_slug,
        position_start: l.position_start,
        position_end: l.position_end,
      })),
      tags: memory.tags,
      backlinks_count: this.backlinksOf(memory).length,
      path: memory.path,
      updated_at: memory.mtime.toISOString(),
    };
  }

  create({ name, description, type, body }) {
    if (this.byName.has(name)) throw new MemoryError("exists", `a memory named "${name}" exists already`);
    const fileName = `${name}.md`;
    const target = path.join(this.folder, fileName);
    fs.mkdirSync(this.folder, { recursive: true });
    const document = newDocument({ id: newId(), type, description, created_at: new Date().toISOString() });
    try {
      writeFileAtomic(target, formatNote(document, body), { exclusive: true });
    } catch (err) {
      if (err.code === "EEXIST") throw new MemoryError("exists", `a memory named "${name}" exists already`);
      throw err;
    }
    this.refresh(fileName);
    this.addToIndexFile(name, description);
    const memory = this.byFile.get(fileName);
    return { id: memory.id, name: memory.name, path: memory.path };
  }

  update({ name_or_id, body, frontmatter }) {
    const memory = this.find(name_or_id);
    if (memory.frontError !== null) {
      throw new MemoryError(
        "invalid_file",
        `the front matter of ${memory.fileName} cannot be read (${memory.frontError}); fix the file before updating it`,
      );
    }
    const document = noteDocument(memory.text);
    if (frontmatter) patchDocument(document, frontmatter);
    writeFileAtomic(memory.path, formatNote(document, body ?? memory.body));
    this.refresh(memory.fileName);
    const updated = this.byFile.get(memory.fileName);
    return { id: updated.id, name: updated.name, path: updated.path };
  }

  /** Adds a line for a new memory to MEMORY.md, creating it with its seed when missing. */
  addToIndexFile(name, description) {
    const file = path.join(this.folder, INDEX_FILE);
    let text;
    try {
      text = fs.readFileSync(file, "utf8");
    } catch (err) {
      if (err.code !== "ENOENT") throw err;
      text = INDEX_SEED;
    }
    if (text !== "" && !text.endsWith("\n")) text += "\n";
    // The first entry after the seed's sentence starts a list of its own.
    const lastLine = text.trimEnd().split("\n").pop() ?? "";
    if (lastLine !== "" && !lastLine.startsWith("- ")) text += "\n";
    writeFileAtomic(file, `${text}- [[${name}]]: ${description.replace(/\s+/g, " ").trim()}\n`);
  }

  findBacklinks({ name_or_id }) {
    const memory = this.find(name_or_id);
    const backlinks = this.backlinksOf(memory)
      .sort((a, b) => (a.name < b.name ? -1 : 1))
      .map((other) => {
        const link = other.links.find((l) => l.resolved_id === memory.id);
        return { id: other.id, name: other.name, type: other.type, snippet_around_link: around(other.body, link) };
      });
    return { id: memory.id, name: memory.name, backlinks };
  }

  listOrphans({ type } = {}) {
    const linkedTo = new Set();
    for (const m of this.all()) for (const l of m.links) if (l.resolved_id !== null && l.resolved_id !== m.id) linkedTo.add(l.resolved_id);
    const orphans = this.all()
      .filter((m) => (type === undefined || m.type === type) && !linkedTo.has(m.id))
      .filter((m) => !m.links.some((l) => l.resolved_id !== null && l.resolved_id !== m.id))
      .sort((a, b) => (a.name < b.name ? -1 : 1))
      .map((m) => this.summary(m));
    return { orphans };
  }

  /**
   * Memories worth linking to this one: not linked either way yet, and close to
   * it in words (tf-idf cosine) or in shared tags. Scores lie between 0 and 1.
   */
  suggestConnections({ name_or_id, top_n = 5 }) {
    const memory = this.find(name_or_id);
    const linked = new Set(memory.links.map((l) => l.resolved_id).filter((id) => id !== null));
    for (const other of this.backlinksOf(memory)) linked.add(other.id);
    const candidates = new Map();
    for (const { key, similarity, terms } of this.index.similar(memory.fileName)) {
      candidates.set(key, { similarity, terms, shared: [] });
    }
    if (memory.tags.length > 0) {
      for (const other of this.all()) {
        const shared = other === memory ? [] : other.tags.filter((t) => memory.tags.includes(t));
        if (shared.length === 0) continue;
        const entry = candidates.get(other.fileName) ?? { similarity: 0, terms: [] };
        entry.shared = shared;
        candidates.set(other.fileName, entry);
      }
    }
    const suggestions = [];
    for (const [fileName, c] of candidates) {
      const other = this.byFile.get(fileName);
      if (!other || other === memory || linked.has(other.id)) continue;
      const tagUnion = new Set([...memory.tags, ...other.tags]).size;
      const tagScore = tagUnion === 0 ? 0 : (c.shared?.length ?? 0) / tagUnion;
      const score = Math.min(1, 0.7 * c.similarity + 0.3 * tagScore);
      // Below this a shared common word is all there is: noise, not a connection.
      if (score < MIN_SUGGESTION_SCORE) continue;
      const reasons = [];
      if (c.shared?.length) reasons.push(`shares tags ${c.shared.map((t) => "#" + t).join(", ")}`);
      if (c.terms.length) reasons.push(`similar words: ${c.terms.slice(0, 3).join(", ")}`);
      suggestions.push({ id: other.id, name: other.name, score: Math.round(score * 1e4) / 1e4, reason: reasons.join("; ") });
    }
    suggestions.sort((a, b) => b.score - a.score || (a.name < b.name ? -1 : 1));
    return { id: memory.id, name: memory.name, suggestions: suggestions.slice(0, top_n) };
  }

  status() {
    let links = 0;
    let broken = 0;
    const tags = new Set();
    for (const m of this.all()) {
      links += m.links.length;
      broken += m.links.filter((l) => l.resolved_id === null).length;
      for (const t of m.tags) tags.add(t);
    }
    return { file_count: this.byFile.size, tag_count: tags.size, link_count: links, broken_links: broken, fts_count: this.index.size };
  }
}

function around(body, link) {
  if (!link) return "";
  const start = Math.max(0, link.position_start - 60);
  const end = Math.min(body.length, link.position_end + 60);
  return (start > 0 ? "…" : "") + body.slice(start, end).replace(/\s+/g, " ").trim() + (end < body.length ? "…" : "");
}

export { tokenize };
