// The key under which a hive's graph layout is cached: the SHA-256 of its folder path,
// or, where the page has no digest function, an FNV-1a hash marked "fnv-".

/** 32-bit FNV-1a over the UTF-16 code units of `text`, in lower-case hexadecimal. */
export function fnv1a(text: string): string {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(16);
}

export async function computeHubHash(hiveRoot: string, subtle: SubtleCrypto | null = globalThis.crypto?.subtle ?? null): Promise<string> {
  if (subtle) {
    try {
      const digest = await subtle.digest("SHA-256", new TextEncoder().encode(hiveRoot));
      return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
    } catch {
      // fall through to the hash that needs no digest function
    }
  }
  return `fnv-${fnv1a(hiveRoot)}`;
}
