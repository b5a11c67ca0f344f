// Ranked full-text search over the memories' titles (name and description), tags
// and bodies: an inverted index scored with BM25F, titles weighing most. The last
// word of a query also matches as a prefix, so results follow the user's typing.

const FIELDS = ["title", "tags", "body"];
const WEIGHT = { title: 3, tags: 2.5, body: 1 };
const B = { title: 0.5, tags: 0.3, body: 0.75 };
const K1 = 1.2;
const PREFIX_FACTOR = 0.7;
const MAX_PREFIX_TERMS = 64;

const WORD = /[\p{L}\p{N}]+/gu;

/** Lower-cased words of a text, without accents. */
export function tokenize(text) {
  if (!text) return [];
  const ascii = /^[\x00-\x7f]*$/.test(text);
  const folded = ascii ? text.toLowerCase() : text.normalize("NFKD").replace(/\p{M}+/gu, "").toLowerCase();
  return folded.match(WORD) ?? [];
}

function counts(tokens) {
  const m = new Map();
  for (const t of tokens) m.set(t, (m.get(t) ?? 0) + 1);
  return m;
}

export class SearchIndex {
  constructor() {
    this.postings = new Map(); // term -> Map(key -> [tfTitle, tfTags, tfBody])
    this.docs = new Map(); // key -> { lengths: [..], terms: Set }
    this.totalLength = [0, 0, 0];
  }

  get size() {
    return this.docs.size;
  }

  /** Indexes (or re-indexes) one document: { title, tags: [text], body }. */
  put(key, doc) {
    this.remove(key);
    const fieldTokens = [tokenize(doc.title), tokenize((doc.tags ?? []).join(" ")), tokenize(doc.body)];
    const terms = new Set();
    fieldTokens.forEach((tokens, f) => {
      for (const [term, n] of counts(tokens)) {
        let posting = this.postings.get(term);
        if (!posting) this.postings.set(term, (posting = new Map()));
        let tf = posting.get(key);
        if (!tf) posting.set(key, (tf = [0, 0, 0]));
        tf[f] = n;
        terms.add(term);
      }
      this.totalLength[f] += tokens.length;
    });
    this.docs.set(key, { lengths: fieldTokens.map((t) => t.length), terms });
  }

  remove(key) {
    const doc = this.docs.get(key);
    if (!doc) return;
    for (const term of doc.terms) {
      const posting = this.postings.get(term);
      posting.delete(key);
      if (posting.size === 0) this.postings.delete(term);
    }
    doc.lengths.forEach((n, f) => (this.totalLength[f] -= n));
    this.docs.delete(key);
  }

  /** Terms of the index that `query` stands for, each with its weight. */
  expand(query) {
    const words = tokenize(query);
    const weighted = new Map();
    words.forEach((word, i) => {
      if (this.postings.has(word)) weighted.set(word, Math.max(weighted.get(word) ?? 0, 1));
      if (i !== words.length - 1) return;
      let found = 0;
      for (const term of this.postings.keys()) {
        if (term.length > word.length && term.startsWith(word)) {
          weighted.set(term, Math.max(weighted.get(term) ?? 0, PREFIX_FACTOR));
          if (++found >= MAX_PREFIX_TERMS) break;
        }
      }
    });
    return { words, terms: weighted };
  }

  /** The best `limit` documents for `query`, as [{ key, score }], best first. */
  search(query, limit) {
    const { terms } = this.expand(query);
    const n = this.docs.size;
    if (n === 0 || terms.size === 0) return [];
    const avg = this.totalLength.map((total) => total / n || 1);
    const scores = new Map();
    for (const [term, weight] of terms) {
      const posting = this.postings.get(term);
      const idf = Math.log(1 + (n - posting.size + 0.5) / (posting.size + 0.5));
      for (const [key, tf] of posting) {
        const lengths = this.docs.get(key).lengths;
        let combined = 0;
        FIELDS.forEach((field, f) => {
          if (tf[f] === 0) return;
          combined += (WEIGHT[field] * tf[f]) / (1 - B[field] + (B[field] * lengths[f]) / avg[f]);
        });
        const score = weight * idf * (combined / (K1 + combined));
        scores.set(key, (scores.get(key) ?? 0) + score);
      }
    }
    return [...scores]
      .map(([key, score]) => ({ key, score }))
      .sort((a, b) => b.score - a.score || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0))
      .slice(0, limit);
  }

  /** Inverse document frequency of a term (0 when unknown). */
  idf(term) {
    const posting = this.postings.get(term);
    if (!posting) return 0;
    return Math.log(1 + this.docs.size / posting.size);
  }

  /** Term weights (tf-idf over all fields) of a document, for similarity. */
  vector(key) {
    const doc = this.docs.get(key);
    if (!doc) return new Map();
    const v = new Map();
    for (const term of doc.terms) {
      const tf = this.postings.get(term).get(key);
      const count = WEIGHT.title * tf[0] + WEIGHT.tags * tf[1] + WEIGHT.body * tf[2];
      v.set(term, (1 + Math.log(count)) * this.idf(term));
    }
    return v;
  }

  /** Documents sharing terms with `key`, with their cosine similarity to it. */
  similar(key) {
    const mine = this.vector(key);
    const norm = Math.sqrt([...mine.values()].reduce((s, w) => s + w * w, 0));
    if (norm === 0) return [];
    const dots = new Map();
    for (const [term, w] of mine) {
      for (const other of this.postings.get(term).keys()) {
        if (other === key) continue;
        let entry = dots.get(other);
        if (!entry) dots.set(other, (entry = { dot: 0, shared: [] }));
        entry.shared.push(term);
      }
    }
    const out = [];
    for (const [other, entry] of dots) {
      const theirs = this.vector(other);
      const theirNorm = Math.sqrt([...theirs.values()].reduce((s, w) => s + w * w, 0));
      let dot = 0;
      const contributions = [];
      for (const term of entry.shared) {
        const c = mine.get(term) * theirs.get(term);
        dot += c;
        contributions.push([term, c]);
      }
      contributions.sort((a, b) => b[1] - a[1]);
      out.push({ key: other, similarity: theirNorm === 0 ? 0 : dot / (norm * theirNorm), terms: contributions.map(([t]) => t) });
    }
    return out;
  }
}

const SNIPPET_CHARS = 160;

/**
 * A short excerpt of `text` around the first word that matches one of `terms`
 * (or the text's start), with every matching word wrapped in <mark>.
 */
export function snippet(text, terms) {
  const flat = text.replace(/\s+/g, " ").trim();
  if (flat === "") return "";
  const matches = [];
  for (const m of flat.matchAll(WORD)) {
    const [word] = tokenize(m[0]);
    if (word !== undefined && terms.has(word)) matches.push([m.index, m.index + m[0].length]);
  }
  let start = 0;
  if (matches.length > 0) start = Math.max(0, matches[0][0] - Math.floor(SNIPPET_CHARS / 3));
  if (start > 0) {
    const space = flat.indexOf(" ", start);
    start = space >= 0 && space < matches[0][0] ? space + 1 : start;
  }
  let end = Math.min(flat.length, start + SNIPPET_CHARS);
  if (end < flat.length) {
    const space = flat.lastIndexOf(" ", end);
    if (space > start) end = space;
  }
  let out = start > 0 ? "…" : "";
  let at = start;
  for (const [s, e] of matches) {
    if (s < start || e > end) continue;
    out += flat.slice(at, s) + "<mark>" + flat.slice(s, e) + "</mark>";
    at = e;
  }
  out += flat.slice(at, end);
  if (end < flat.length) out += "…";
  return out;
}
