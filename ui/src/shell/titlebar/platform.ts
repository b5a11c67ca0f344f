// Which platform the title bar draws for: a guess from the browser first, then the
// host's answer when it names one of the three.
import { osPlatform } from "../../contracts/bridge";

export type TitlebarPlatform = "macos" | "windows" | "linux";

export function guessPlatform(nav: { userAgentData?: { platform?: string }; platform?: string; userAgent?: string }): TitlebarPlatform {
  const text = (nav.userAgentData?.platform || nav.platform || nav.userAgent || "").toLowerCase();
  if (text.includes("mac")) return "macos";
  if (text.includes("win")) return "windows";
  return "linux";
}

export function platformFromHost(reported: string | undefined, guess: TitlebarPlatform): TitlebarPlatform {
  if (reported === "macos" || reported === "windows" || reported === "linux") return reported;
  return guess;
}

let known: TitlebarPlatform | null = null;

/** Asked once per page and kept. */
export function titlebarPlatform(): TitlebarPlatform {
  known ??= platformFromHost(osPlatform(), guessPlatform(navigator as Navigator & { userAgentData?: { platform?: string } }));
  return known;
}

/** "…" and the last 39 characters of a text longer than 40. */
export function shortenPath(path: string): string {
  const chars = Array.from(path);
  return chars.length > 40 ? `…${chars.slice(-39).join("")}` : path;
}
