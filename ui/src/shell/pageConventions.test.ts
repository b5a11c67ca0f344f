// The page's conventions, checked over its own sources: backend commands are called only
// from the areas' API modules (files named "…Api.ts"), and areas talk over the typed
// bus, never through DOM events of their own.
import { describe, expect, it } from "vitest";

const sources = import.meta.glob(["/src/**/*.{ts,tsx}", "!/src/**/*.test.{ts,tsx}"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

const files = Object.keys(sources).map((path) => path.replace(/^\/src\//, ""));
const textOf = (file: string) => sources[`/src/${file}`]!;

// The bridge itself, and the door through which the end-to-end tests call commands.
const BRIDGE_FILES = ["contracts/bridge.ts", "shell/testHooks.ts"];
const importsInvoke = (text: string) => /import\s*\{[^}]*\binvoke\b[^}]*\}\s*from\s*"[./]*contracts\/bridge"/.test(text);

describe("the page's conventions", () => {
  it("finds the page's sources", () => {
    expect(files).toContain("shell/appBus.ts");
    expect(files.length).toBeGreaterThan(100);
  });

  it("calls backend commands only from the areas' API modules", () => {
    const callers = files.filter((file) => !BRIDGE_FILES.includes(file) && importsInvoke(textOf(file)));
    expect(callers.length).toBeGreaterThan(0);
    expect(callers.filter((file) => !/Api\.ts$/.test(file))).toEqual([]);
  });

  it("sends no DOM events between areas", () => {
    const senders = files.filter((file) => /\bnew CustomEvent\b|\bdispatchEvent\s*\(/.test(textOf(file)));
    expect(senders).toEqual([]);
  });
});
