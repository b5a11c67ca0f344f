// The planner's tool policies as the permissions dialog shows them: the built-in defaults
// overlaid with what the service has saved, sorted by tool id.
import type { PermissionPolicy, PolicyMode } from "../../contracts/planner";

export const DEFAULT_POLICIES: Readonly<Record<string, PolicyMode>> = {
  create_hive: "ask",
  archive_hive: "ask",
  add_cli_worker: "auto",
  remove_cli_worker: "ask",
  link_hives: "auto",
  move_task: "auto",
  spawn_subworker: "auto",
  mailbox_send: "auto",
  mailbox_read: "auto",
  mailbox_broadcast: "auto",
};

export const POLICY_CHOICES: readonly { mode: PolicyMode; label: string }[] = [
  { mode: "auto", label: "Auto — run without asking" },
  { mode: "ask", label: "Ask — prompt me each time" },
  { mode: "deny", label: "Deny — always refuse" },
];

export function mergedPolicies(saved: readonly PermissionPolicy[]): PermissionPolicy[] {
  const modes: Record<string, PolicyMode> = { ...DEFAULT_POLICIES };
  for (const policy of saved) modes[policy.tool_id] = policy.mode;
  return Object.keys(modes)
    .sort()
    .map((tool_id) => ({ tool_id, mode: modes[tool_id]! }));
}
