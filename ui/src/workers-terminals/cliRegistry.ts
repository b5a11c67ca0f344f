// The agent CLI registry, read once per page and kept, the detections of this machine,
// and which operating system the page runs on (for the install hints).
import { useEffect, useState } from "react";
import { osPlatform } from "../contracts/bridge";
import { KNOWN_CLI_IDS, type CliDetection, type CliRegistryEntry, type CliRegistryFile } from "../contracts/cliRegistry";
import { workersApi } from "./workersApi";

export {
  CAPABILITIES,
  CliDetectionSchema,
  CliInstallHintSchema,
  CliRegistryEntrySchema,
  CliRegistryFileSchema,
  type CliDetection,
  type CliId,
  type CliInstallHint,
  type CliRegistryEntry,
  type CliRegistryFile,
} from "../contracts/cliRegistry";

export const CLI_IDS = KNOWN_CLI_IDS;

/** CLIs that can be chosen and spawned already but whose integration is not finished. */
export const POST_MVP_CLI_IDS: readonly string[] = ["cline", "goose", "cursor"];
export const isPostMvpCli = (id: string): boolean => POST_MVP_CLI_IDS.includes(id);

// Only a registry that was read and checked is kept; a failed read leaves the last good one.
let cachedFile: CliRegistryFile | null = null;

/** The whole registry file; read from the backend when nothing is kept yet or when `force` asks. */
export async function getCliRegistryFile(force = false): Promise<CliRegistryFile> {
  if (cachedFile && !force) return cachedFile;
  const file = await workersApi.registryFile();
  cachedFile = file;
  return file;
}

/** The registry's entries in file order, from the same cache as `getCliRegistryFile`. */
export async function getCliRegistry(force = false): Promise<CliRegistryEntry[]> {
  return (await getCliRegistryFile(force)).entries;
}

/** One entry read fresh from the backend; nothing is kept. */
export async function getCliRegistryEntry(cliId: string): Promise<CliRegistryEntry> {
  return workersApi.registryEntry(cliId);
}

export function forgetCliRegistry(): void {
  cachedFile = null;
}

export async function detectAllClis(force = false): Promise<CliDetection[]> {
  return workersApi.detectAll(force);
}

/** Registry ids, in registry order, that this machine has installed. */
export function installedIds(registry: CliRegistryEntry[], detections: CliDetection[]): string[] {
  const installed = new Set(detections.filter((d) => d.status === "installed").map((d) => d.cli_id));
  return registry.map((e) => e.id).filter((id) => installed.has(id));
}

export type HostOs = "windows" | "macos" | "linux";

interface NavigatorLike {
  userAgentData?: { platform?: string };
  platform?: string;
  userAgent?: string;
}

/** The system as the browser describes it, for when the host does not say. */
export function hostOsFromBrowser(nav: NavigatorLike | undefined = typeof navigator === "undefined" ? undefined : (navigator as NavigatorLike)): HostOs {
  const text = (nav?.userAgentData?.platform || nav?.platform || nav?.userAgent || "").toLowerCase();
  if (text.includes("mac")) return "macos";
  if (text.includes("win")) return "windows";
  return "linux";
}

function hostOsFromPlatform(readPlatform: () => string | undefined): HostOs {
  try {
    const name = readPlatform();
    if (name === "macos" || name === "windows" || name === "linux") return name;
  } catch {
    // an unreadable platform name is no different from an unknown one
  }
  return hostOsFromBrowser();
}

let hostOs: HostOs | null = null;
let hostOsLoading: Promise<HostOs> | null = null;
const hostOsWatchers = new Set<(os: HostOs) => void>();

/** The host system, found once per page and kept. */
export function resolveHostOs(readPlatform: () => string | undefined = osPlatform): Promise<HostOs> {
  if (hostOs) return Promise.resolve(hostOs);
  hostOsLoading ??= Promise.resolve().then(() => {
    const os = hostOsFromPlatform(readPlatform);
    hostOs = os;
    for (const watcher of hostOsWatchers) watcher(os);
    return os;
  });
  return hostOsLoading;
}

export function forgetHostOs(): void {
  hostOs = null;
  hostOsLoading = null;
}

/** The host system found so far (the browser's guess until it is known), updated when it is. */
export function useHostOs(): HostOs {
  const [os, setOs] = useState<HostOs>(() => hostOs ?? hostOsFromBrowser());
  useEffect(() => {
    hostOsWatchers.add(setOs);
    void resolveHostOs().then(setOs);
    return () => {
      hostOsWatchers.delete(setOs);
    };
  }, []);
  return os;
}
