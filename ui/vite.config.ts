import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import { serviceBases } from "./service-bases.config";

// JSX goes through esbuild's automatic runtime; no React plugin is needed because
// the page is always served as a built bundle from the executable.
export default defineConfig({
  base: "/",
  esbuild: { jsx: "automatic", jsxImportSource: "react" },
  // The remote service's bases are fixed when the page is built, from the same origins
  // that the program's security policy admits (see service-bases.config.ts).
  define: Object.fromEntries(
    Object.entries(serviceBases(process.env)).map(([key, value]) => [`import.meta.env.${key}`, JSON.stringify(value)]),
  ),
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Every asset becomes a file: the security policy admits scripts and fonts only
    // from our own origin, and a data: URL font would fall under default-src.
    assetsInlineLimit: 0,
    sourcemap: false,
    // The page runs in the WebKitGTK the program links, never in an older browser, so
    // nothing is rewritten down to ES2020 (Vite's default). That rewriting turned the
    // emulator's mode-query answer into an assignment to an undeclared name, which threw
    // inside the parser and froze a terminal at a program's first DECRQM.
    target: "es2022",
    // The whole page is one bundle embedded in the executable; there is no network to split for.
    chunkSizeWarningLimit: 2048,
  },
  // Tests may read files of the whole repository: one checks the README's key-binding
  // example against the real resolver. (The page itself is never served by Vite.)
  server: { fs: { allow: [fileURLToPath(new URL("..", import.meta.url))] } },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    // The suite runs beside compilers on shared build machines, where rendering a
    // screen in jsdom can take seconds; a test is judged by what it checks, not by
    // the five seconds Vitest allows by default.
    testTimeout: 30_000,
  },
});
