// "Settings · Permissions": what the planner may do without asking, one policy per tool.
// Opened from the palette through the app bus.
import { useEffect, useState } from "react";
import type { PermissionPolicy, PolicyMode } from "../../contracts/planner";
import { appBus } from "../../shell/appBus";
import { Dialog } from "../../shell/Dialog";
import { useToast } from "../../shell/toast/Toaster";
import { queenApi } from "../queenApi";
import { errorMessage, fieldClass } from "../planUi";
import { mergedPolicies, POLICY_CHOICES } from "./policies";

type Loaded = { policies: PermissionPolicy[]; error: string | null };

export function PermissionsDialog() {
  const [open, setOpen] = useState(false);
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const { toast } = useToast();

  useEffect(() => appBus.on("permissions.open", () => setOpen(true)), []);
  useEffect(() => {
    if (!open) return;
    let current = true;
    setLoaded(null);
    queenApi
      .listPolicies()
      .then((saved) => current && setLoaded({ policies: mergedPolicies(saved), error: null }))
      .catch((error) => current && setLoaded({ policies: mergedPolicies([]), error: errorMessage(error) }));
    return () => {
      current = false;
    };
  }, [open]);

  const change = async (toolId: string, mode: PolicyMode, before: PolicyMode) => {
    const setMode = (m: PolicyMode) =>
      setLoaded((l) => l && { ...l, policies: l.policies.map((p) => (p.tool_id === toolId ? { ...p, mode: m } : p)) });
    setMode(mode);
    try {
      await queenApi.setPolicy(toolId, mode);
    } catch (error) {
      setMode(before);
      toast({ variant: "error", title: `Couldn't update ${toolId}`, description: errorMessage(error) });
    }
  };

  return (
    <Dialog open={open} onOpenChange={setOpen} title="Settings · Permissions" description="Review and change what the Vidov may do without asking." className="w-[32rem]">
      {loaded === null ? (
        <p className="text-neutral-400">Loading permissions…</p>
      ) : (
        <div className="flex flex-col gap-3">
          <p className="text-xs text-neutral-400">Choose what the Vidov may do without asking. Changes apply to the next tool call.</p>
          {loaded.error !== null && (
            <p role="alert" className="text-xs text-amber-300">
              Showing defaults — couldn't load your saved policies: {loaded.error}
            </p>
          )}
          <ul className="flex max-h-[60vh] flex-col gap-2 overflow-auto">
            {loaded.policies.map((policy) => (
              <li key={policy.tool_id} className="flex items-center justify-between gap-3">
                <span className="font-mono text-xs text-neutral-200">{policy.tool_id}</span>
                <select
                  aria-label={`Policy for ${policy.tool_id}`}
                  className={`${fieldClass} w-56`}
                  value={policy.mode}
                  onChange={(e) => void change(policy.tool_id, e.target.value as PolicyMode, policy.mode)}
                >
                  {POLICY_CHOICES.map((choice) => (
                    <option key={choice.mode} value={choice.mode}>
                      {choice.label}
                    </option>
                  ))}
                </select>
              </li>
            ))}
          </ul>
        </div>
      )}
    </Dialog>
  );
}
