// Which shell a new terminal starts: the hive's own shell, else the machine's default
// shell as the backend detected it, else a shell every system has.
import { osPlatform } from "../../contracts/bridge";
import type { DetectedShell } from "../../contracts/hives";
import { workersApi } from "../workersApi";

export type ShellKind = "zsh" | "bash" | "fish" | "sh" | "power_shell7" | "power_shell5" | "cmd";

const POWERSHELL_ARGS = ["-NoLogo", "-NoExit", "-Command", "try { Set-PSReadLineOption -PredictionSource None } catch {}"];

export function shellKindOf(path: string): ShellKind {
  const name = path.split(/[/\\]/).pop() ?? "";
  const dot = name.lastIndexOf(".");
  const stem = (dot >= 0 ? name.slice(0, dot) : name).toLowerCase();
  switch (stem) {
    case "zsh":
    case "bash":
    case "fish":
    case "cmd":
      return stem;
    case "pwsh":
      return "power_shell7";
    case "powershell":
      return "power_shell5";
    default:
      return path.includes("\\") ? "cmd" : "sh";
  }
}

export function loginArgsOf(kind: ShellKind): string[] {
  switch (kind) {
    case "zsh":
    case "bash":
    case "sh":
      return ["-l"];
    case "fish":
      return ["--login"];
    case "power_shell5":
    case "power_shell7":
      return [...POWERSHELL_ARGS];
    case "cmd":
      return [];
  }
}

let detected: Promise<DetectedShell[]> | null = null;

/** The backend's shell list, fetched once per page; calls made while it runs share it, a failure is not kept. */
export function detectShells(force = false): Promise<DetectedShell[]> {
  if (!detected || force) {
    const loading = workersApi.detectShells();
    detected = loading;
    loading.catch(() => {
      if (detected === loading) detected = null;
    });
  }
  return detected;
}

export function forgetDetectedShells(): void {
  detected = null;
}

export interface ShellCommand {
  cmd: string;
  args: string[];
}

export async function resolveShellCommand(hiveShell: string | null | undefined): Promise<ShellCommand> {
  if (hiveShell) return { cmd: hiveShell, args: loginArgsOf(shellKindOf(hiveShell)) };
  try {
    const shells = await detectShells();
    const chosen = shells.find((s) => s.is_default) ?? shells[0];
    if (chosen && chosen.path !== "") return { cmd: chosen.path, args: [...chosen.login_args] };
  } catch (error) {
    console.warn("[terminal] detect_shells failed", error);
  }
  return osPlatform() === "windows" ? { cmd: "powershell.exe", args: [...POWERSHELL_ARGS] } : { cmd: "/bin/sh", args: [] };
}
