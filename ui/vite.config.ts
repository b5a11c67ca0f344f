import { defineConfig } from "vitest/config";

// JSX goes through esbuild's automatic runtime; no React plugin is needed because
// the page is always served as a built bundle from the executable.
export default defineConfig({
  base: "/",
  esbuild: { jsx: "automatic", jsxImportSource: "react" },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Every asset becomes a file: the security policy admits scripts and fonts only
    // from our own origin, and a data: URL font would fall under default-src.
    assetsInlineLimit: 0,
    sourcemap: false,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
  },
});
