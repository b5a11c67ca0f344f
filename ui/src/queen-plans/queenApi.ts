// Every call to the planner's REST endpoints, the hive settings (drones, budget) and
// the task artifacts' upload links. Answers that drive state are checked against the
// planner records; failures are typed so the screens can say what went wrong.
import { bearerHeaders } from "../account-billing/authApi";
import { serviceConfig } from "../config/service";
import { isDesktop } from "../contracts/bridge";
import {
  ArtifactLinksSchema,
  CostHistorySchema,
  DronesSettingsSchema,
  PermissionPolicySchema,
  PlanAnswerSchema,
  PlanDagSchema,
  PlanOfHiveSchema,
  type Answer,
  type ArtifactLinks,
  type CostHistoryItem,
  type DronesSettings,
  type EscalationAction,
  type GitContext,
  type PermissionPolicy,
  type PolicyMode,
  type SuggestedFix,
} from "../contracts/planner";
import { z } from "../contracts/zodSetup";
import { usePlanStore } from "./stores/planStore";

export class QueenApiError extends Error {
  readonly status: number;
  readonly body: unknown;
  readonly code: unknown;
  constructor(status: number, body: unknown, message?: string) {
    super(
      message ??
        (typeof body === "string"
          ? body
          : typeof (body as { message?: unknown } | null)?.message === "string"
            ? (body as { message: string }).message
            : `queen-api error ${status}`),
    );
    this.name = "QueenApiError";
    this.status = status;
    this.body = body;
    this.code = body !== null && typeof body === "object" ? (body as { code?: unknown }).code : undefined;
  }
}

export const queenBases = {
  planner: () => serviceConfig.queenApiBase,
  /** Drone settings and budget hang below the API base, not the planner's. */
  hiveSettings: () => serviceConfig.queenApiBase.replace(/\/queen$/, ""),
  artifacts: () => `${serviceConfig.apiBase}/drones`,
};

const segment = encodeURIComponent;

interface CallOptions {
  method?: "GET" | "POST" | "PATCH";
  body?: unknown;
  /** The header name the budget update writes. */
  contentTypeHeader?: string;
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

function call(url: string, { method = "GET", body, contentTypeHeader = "Content-Type", headers = {}, signal }: CallOptions = {}) {
  const all: Record<string, string> = { ...bearerHeaders(), ...headers };
  const init: RequestInit = { method, headers: all, credentials: "include" };
  if (signal) init.signal = signal;
  if (body !== undefined) {
    all[contentTypeHeader] = "application/json";
    init.body = JSON.stringify(body);
  }
  return fetch(url, init);
}

async function errorBody(response: Response, jsonOnly = false): Promise<unknown> {
  try {
    if (jsonOnly || (response.headers.get("content-type") ?? "").includes("application/json")) return await response.json();
    return await response.text();
  } catch {
    return null;
  }
}

async function planner(path: string, options: CallOptions = {}): Promise<Response> {
  const response = await call(`${queenBases.planner()}${path}`, options);
  if (!response.ok) throw new QueenApiError(response.status, await errorBody(response));
  return response;
}

async function hiveSettings(path: string, options: CallOptions = {}): Promise<Response> {
  const response = await call(`${queenBases.hiveSettings()}${path}`, options);
  if (!response.ok) throw new QueenApiError(response.status, await errorBody(response));
  return response;
}

const PlanCreatedSchema = z.looseObject({ plan_id: z.string().min(1) });

export const queenApi = {
  async createPlan(body: { hive_id: string; spec_md: string; git_context?: GitContext }): Promise<string> {
    const answer = await planner("/plans", { method: "POST", body });
    return PlanCreatedSchema.parse(await answer.json()).plan_id;
  },
  async getPlan(planId: string): Promise<{ round_index: number }> {
    return PlanAnswerSchema.parse(await (await planner(`/plans/${segment(planId)}`)).json());
  },
  async planOfHive(hiveId: string) {
    return PlanOfHiveSchema.parse(await (await planner(`/plans/by-hive/${segment(hiveId)}`)).json());
  },
  async answerQuestions(planId: string, answers: Answer[]): Promise<void> {
    await planner(`/plans/${segment(planId)}/answers`, { method: "POST", body: { answers } });
  },
  async runPlan(planId: string): Promise<void> {
    await planner(`/plans/${segment(planId)}/run`, { method: "POST" });
  },
  async respondToPermission(requestId: string, decision: "allow" | "deny", remember: boolean): Promise<void> {
    await planner(`/permissions/${segment(requestId)}/respond`, { method: "POST", body: { decision, remember } });
  },
  async listPolicies(): Promise<PermissionPolicy[]> {
    return z.array(PermissionPolicySchema).parse(await (await planner("/permissions/policies")).json());
  },
  async setPolicy(toolId: string, mode: PolicyMode): Promise<PermissionPolicy> {
    return PermissionPolicySchema.parse(await (await planner(`/permissions/policies/${segment(toolId)}`, { method: "PATCH", body: { mode } })).json());
  },
  async postToMailbox(body: { hive_id: string; to_worker_id: string; from_worker_id: string; content: string }): Promise<void> {
    const response = await call(`${queenBases.planner()}/mailbox/post`, { method: "POST", body });
    if (!response.ok) throw new QueenApiError(response.status, await errorBody(response, true));
  },
  async resumeEscalation(planId: string, guidance: string): Promise<void> {
    await planner(`/escalations/${segment(planId)}/resume`, { method: "POST", body: { guidance } });
  },
  async stopEscalation(planId: string): Promise<void> {
    await planner(`/escalations/${segment(planId)}/stop`, { method: "POST" });
  },
  async resolveTaskEscalation(planId: string, taskId: string, action: EscalationAction): Promise<void> {
    await planner(`/task-escalations/${segment(planId)}/tasks/${segment(taskId)}/resolve`, { method: "POST", body: { action } });
  },
  async costHistory(hiveId: string, limit = 30, signal?: AbortSignal): Promise<CostHistoryItem[]> {
    const query = new URLSearchParams({ hive_id: hiveId, limit: String(limit) });
    const response = await call(`${queenBases.planner()}/cost/history?${query}`, signal ? { signal } : {});
    if (!response.ok) throw new Error(`cost history request failed: ${response.status}`);
    return CostHistorySchema.parse(await response.json()).items;
  },
  async droneSettings(hiveId: string): Promise<DronesSettings> {
    return DronesSettingsSchema.parse(await (await hiveSettings(`/hives/${segment(hiveId)}/drones-settings`)).json());
  },
  async changeDroneSettings(hiveId: string, change: Partial<Record<keyof DronesSettings, object>>): Promise<DronesSettings> {
    const answer = await hiveSettings(`/hives/${segment(hiveId)}/drones-settings`, { method: "PATCH", body: change });
    return DronesSettingsSchema.parse(await answer.json());
  },
  /** `budget` is rounded to two decimals; null clears it. */
  async setBudget(hiveId: string, budget: number | null): Promise<void> {
    const budget_honey = budget === null ? null : Math.round(budget * 100) / 100;
    const response = await call(`${queenBases.hiveSettings()}/hives/${segment(hiveId)}/budget`, {
      method: "PATCH",
      body: { budget_honey },
      contentTypeHeader: "content-type",
    });
    if (!response.ok) throw new Error(`budget update failed: ${response.status}`);
  },
  async presignArtifacts(hiveId: string, taskId: string): Promise<ArtifactLinks> {
    const response = await call(`${queenBases.artifacts()}/artifacts/presign`, { method: "POST", body: { hive_id: hiveId, task_id: taskId } });
    if (!response.ok) throw new QueenApiError(response.status, await errorBody(response, true));
    return ArtifactLinksSchema.parse(await response.json());
  },
};

function reviewWarning(...parts: unknown[]): void {
  // The review screens' diagnostics belong to the desktop window, not to a page in a browser.
  if (isDesktop()) console.warn("[review]", ...parts);
}

/** Asks the planner for a follow-up task from a drone's suggested fix; never throws. */
export async function applyFix(taskId: string, planId: string, fix: SuggestedFix): Promise<{ followUpTaskId: string } | null> {
  let response: Response;
  try {
    response = await call(`${queenBases.planner()}/tasks/${segment(taskId)}/follow-up`, {
      method: "POST",
      body: { plan_id: planId, fix: { title: fix.title, prompt_for_worker: fix.prompt_for_worker, target_files: fix.target_files, priority: fix.priority } },
    });
  } catch {
    reviewWarning("applyFix request failed");
    return null;
  }
  if (!response.ok) {
    reviewWarning(`applyFix non-ok ${response.status}`);
    return null;
  }
  const answer = (await response.json().catch(() => null)) as { follow_up_task_id?: unknown } | null;
  if (typeof answer?.follow_up_task_id !== "string") {
    reviewWarning("applyFix response missing follow_up_task_id");
    return null;
  }
  return { followUpTaskId: answer.follow_up_task_id };
}

/** Restores a hive's plan when the planner has a usable graph for it; failures are ignored. */
export async function restorePlanOfHive(hiveId: string): Promise<void> {
  try {
    const found = await queenApi.planOfHive(hiveId);
    if (!found || found.current_dag === null) return;
    if (!["ready", "running", "succeeded"].includes(found.plan.status)) return;
    const dag = PlanDagSchema.safeParse(found.current_dag);
    if (!dag.success) return;
    usePlanStore.getState().start(hiveId, found.plan.id);
    usePlanStore.getState().setComplete(hiveId, dag.data);
  } catch {
    // The hive simply starts without a plan.
  }
}
