// The stand-in planner: plans made from requests (see planning.js), clarifying questions,
// running a plan by handing its tasks to the desktop's workers over the planner socket,
// taking the workers' reports, drone reviews (see review.js), costs, permissions, the
// mailbox, escalations, drone settings and budgets. Plans live in memory for the life of
// the process; uploaded artifacts are kept on disk (see artifacts.js).
//
// The plan's own events (queen.plan.*) go to its event stream, which replays them from
// the start (or after Last-Event-ID); everything else goes to the sockets of the plan's
// owner that subscribed to the hive.
import { createHash, randomUUID } from 'node:crypto';
import { HttpError } from '../http/http.js';
import { plannerEvent } from './events.js';
import { CLARIFYING_QUESTION, needsClarification, planTasks, workerPrompt } from './planning.js';
import { combinedSeverity, droneIssues, severitySummary } from './review.js';

export const DRONE_KINDS = ['security', 'migration', 'contract', 'performance', 'testcov', 'a11y', 'refactor', 'style'];
const REVIEWING_DRONES = ['security', 'style'];
const SEVERITIES = ['critical', 'high', 'medium', 'low', 'info'];
const FAILURE_REASONS = new Set([
  'cli_not_installed', 'unknown_cli', 'spawn_failed', 'non_zero_exit', 'timeout', 'path_traversal', 'diff_too_large', 'canceled', 'bridge_not_implemented', 'unknown_error',
]);
export const DEFAULT_POLICIES = {
  create_hive: 'ask',
  archive_hive: 'ask',
  add_cli_worker: 'auto',
  remove_cli_worker: 'ask',
  link_hives: 'auto',
  move_task: 'auto',
  spawn_subworker: 'auto',
  mailbox_send: 'auto',
  mailbox_read: 'auto',
  mailbox_broadcast: 'auto',
};
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const TOPIC = /^[a-z0-9._-]{1,120}$/;
const PLAN_ENDING = new Set(['queen.plan.complete', 'queen.plan.failed']);

const bad = (message) => new HttpError(400, 'invalid_request', message);
const notFound = (what) => new HttpError(404, 'not_found', `no such ${what}`);
const conflict = (message) => new HttpError(409, 'conflict', message);

function requireText(value, name, { min = 1, max = 64000 } = {}) {
  if (typeof value !== 'string' || value.length < min || value.length > max) throw bad(`${name} must be a text of ${min} to ${max} characters`);
  return value;
}

export class Planner {
  #now;
  #billing;
  #artifacts;
  #broadcast;
  #workerCli;
  #workerTimeoutMs;
  #plans = new Map();
  #permissions = new Map();
  #policies = new Map();
  #droneSettings = new Map();
  #budgets = new Map();
  #costHistory = new Map();

  /**
   * broadcast(userId, hiveId, event) sends to the user's sockets subscribed to the hive;
   * workerCli is the agent CLI the workers are asked to run.
   */
  constructor({ now, billing, artifacts, broadcast, workerCli = 'claude-code', workerTimeoutMs = 600_000 }) {
    this.#now = now;
    this.#billing = billing;
    this.#artifacts = artifacts;
    this.#broadcast = broadcast;
    this.#workerCli = workerCli;
    this.#workerTimeoutMs = workerTimeoutMs;
  }

  #iso() {
    return new Date(this.#now()).toISOString();
  }

  #plan(user, planId) {
    const plan = this.#plans.get(planId);
    if (!plan || plan.userId !== user.id) throw notFound('plan');
    return plan;
  }

  #summary(plan) {
    return {
      id: plan.id,
      hive_id: plan.hiveId,
      user_id: plan.userId,
      status: plan.status,
      spec_md_hash: plan.specHash,
      ...(plan.dag ? { current_dag_id: plan.dagId } : {}),
      created_at: plan.createdAt,
      updated_at: plan.updatedAt,
    };
  }

  #setStatus(plan, status) {
    plan.status = status;
    plan.updatedAt = this.#iso();
  }

  /** A plan event: kept for the plan's stream and handed to its readers. */
  #planEvent(plan, type, members) {
    const event = plannerEvent(type, { plan_id: plan.id, ...members }, this.#now);
    plan.events.push({ seq: plan.events.length + 1, event });
    for (const reader of plan.readers) reader(plan.events.length, event);
    return event;
  }

  #hiveEvent(plan, type, members) {
    const event = plannerEvent(type, members, this.#now);
    this.#broadcast(plan.userId, plan.hiveId, event);
    return event;
  }

  // ---- plans

  createPlan(user, body) {
    const hiveId = requireText(body.hive_id, 'hive_id', { max: 200 });
    if (!UUID.test(hiveId)) throw bad('hive_id must be a UUID');
    const spec = requireText(body.spec_md, 'spec_md').trim();
    if (spec === '') throw bad('spec_md must not be blank');
    if (body.git_context !== undefined && (body.git_context === null || typeof body.git_context !== 'object')) throw bad('git_context must be an object');
    const now = this.#iso();
    const plan = {
      id: randomUUID(),
      hiveId,
      userId: user.id,
      status: 'planning',
      spec,
      specHash: createHash('sha256').update(spec).digest('hex'),
      gitContext: body.git_context ?? null,
      createdAt: now,
      updatedAt: now,
      roundIndex: 0,
      answered: false,
      dag: null,
      dagId: null,
      events: [],
      readers: new Set(),
      tasks: new Map(),
      honey: 0,
    };
    this.#plans.set(plan.id, plan);
    this.#planEvent(plan, 'queen.plan.started', {});
    setImmediate(() => this.#think(plan));
    return { plan_id: plan.id };
  }

  #think(plan) {
    this.#planEvent(plan, 'queen.plan.thought', { delta: `Reading the request (${plan.spec.length} characters). `, phase: 'planner' });
    if (needsClarification(plan.spec, plan.answered)) {
      this.#setStatus(plan, 'awaiting_clarifications');
      this.#planEvent(plan, 'queen.plan.clarifying_questions', { questions: [CLARIFYING_QUESTION] });
      return;
    }
    const planned = planTasks(plan.spec);
    if (planned.error) {
      this.#setStatus(plan, 'failed');
      this.#planEvent(plan, 'queen.plan.failed', planned.error);
      return;
    }
    this.#planEvent(plan, 'queen.plan.thought', { delta: `Splitting it into ${planned.tasks.length} task(s).`, phase: 'planner' });
    for (const task of planned.tasks) this.#planEvent(plan, 'queen.plan.task_added', { task });
    this.#planEvent(plan, 'queen.plan.phase_started', { phase: 'validator', label: 'Checking the task graph' });
    this.#planEvent(plan, 'queen.plan.phase_done', { phase: 'validator' });
    plan.dagId = randomUUID();
    plan.dag = {
      plan_id: plan.id,
      created_at: this.#iso(),
      version: plan.roundIndex + 1,
      spec_summary: plan.spec.length <= 160 ? plan.spec : `${plan.spec.slice(0, 159)}…`,
      tasks: planned.tasks,
    };
    for (const task of planned.tasks) plan.tasks.set(task.id, { task, state: 'pending', workerId: null, attempt: 0 });
    this.#setStatus(plan, 'ready');
    this.#planEvent(plan, 'queen.plan.complete', { dag: plan.dag });
  }

  getPlan(user, planId) {
    const plan = this.#plan(user, planId);
    return { ...this.#summary(plan), round_index: plan.roundIndex };
  }

  planOfHive(user, hiveId) {
    let latest = null;
    for (const plan of this.#plans.values()) {
      if (plan.userId === user.id && plan.hiveId === hiveId && (!latest || plan.createdAt >= latest.createdAt)) latest = plan;
    }
    return latest ? { plan: this.#summary(latest), current_dag: latest.dag } : null;
  }

  answer(user, planId, body) {
    const plan = this.#plan(user, planId);
    const answers = body.answers;
    if (!Array.isArray(answers) || answers.length < 1 || answers.length > 4) throw bad('answers must hold 1 to 4 answers');
    for (const a of answers) {
      if (typeof a?.id !== 'string' || !/^Q[0-9]+$/.test(a.id)) throw bad('answer id must match /^Q[0-9]+$/');
      requireText(a.value, 'value', { max: 500 });
    }
    if (plan.status !== 'awaiting_clarifications') throw conflict('the plan is not waiting for answers');
    plan.spec = `${plan.spec}\n\n${answers.map((a) => a.value.trim()).join('\n')}`;
    plan.answered = true;
    plan.roundIndex += 1;
    this.#setStatus(plan, 'planning');
    this.#planEvent(plan, 'queen.plan.resumed', { round_index: plan.roundIndex });
    setImmediate(() => this.#think(plan));
  }

  /** Reads the plan's events after `lastSeq` and then as they come; answers a function that stops. */
  follow(user, planId, lastSeq, deliver, end) {
    const plan = this.#plan(user, planId);
    for (const { seq, event } of plan.events) {
      if (seq <= lastSeq) continue;
      deliver(seq, event);
      if (PLAN_ENDING.has(event.type)) {
        end();
        return () => {};
      }
    }
    const reader = (seq, event) => {
      deliver(seq, event);
      if (PLAN_ENDING.has(event.type)) {
        plan.readers.delete(reader);
        end();
      }
    };
    plan.readers.add(reader);
    return () => plan.readers.delete(reader);
  }

  // ---- running

  run(user, planId) {
    const plan = this.#plan(user, planId);
    if (plan.status !== 'ready') throw conflict(`the plan is ${plan.status}, not ready`);
    this.#setStatus(plan, 'running');
    this.#dispatchReady(plan);
  }

  #dispatchReady(plan) {
    for (const entry of plan.tasks.values()) {
      if (entry.state !== 'pending') continue;
      if (!entry.task.deps.every((dep) => plan.tasks.get(dep)?.state === 'accepted')) continue;
      this.#dispatch(plan, entry);
    }
  }

  #dispatch(plan, entry, guidance = null) {
    entry.state = 'running';
    entry.workerId = randomUUID();
    entry.attempt += 1;
    const prompt = guidance ? `${workerPrompt(entry.task)}\n\nGuidance: ${guidance}` : workerPrompt(entry.task);
    this.#hiveEvent(plan, 'queen.execution.worker_spawn', {
      plan_id: plan.id,
      task_id: entry.task.id,
      assignment: {
        task_id: entry.task.id,
        worker_id: entry.workerId,
        cli: this.#workerCli,
        model: 'standin-1',
        working_dir: '.',
        started_at: this.#iso(),
        status: 'spawning',
      },
      prompt,
      timeout_ms: this.#workerTimeoutMs,
    });
  }

  /** A report a worker sent on the planner socket: {event, data}. Unknown or foreign reports are ignored. */
  workerReport(user, frame) {
    const data = frame?.data;
    if (!data || typeof data !== 'object' || data.type !== frame.event) return false;
    const plan = this.#plans.get(data.plan_id);
    if (!plan || plan.userId !== user.id) return false;
    const entry = plan.tasks.get(data.task_id);
    if (!entry || entry.state !== 'running') return false;
    if (data.worker_id !== undefined && data.worker_id !== entry.workerId) return false;
    if (data.type === 'worker.output') {
      if (typeof data.chunk !== 'string') return false;
      this.#hiveEvent(plan, 'queen.execution.worker_output', {
        plan_id: plan.id, task_id: entry.task.id, worker_id: entry.workerId, chunk: data.chunk, stream: data.stream === 'stderr' ? 'stderr' : 'stdout',
      });
      return true;
    }
    if (data.type === 'worker.task_done') return this.#taskDone(plan, entry, data);
    if (data.type === 'worker.task_failed') return this.#taskFailed(plan, entry, data);
    return false;
  }

  #taskDone(plan, entry, data) {
    const summary = data.diff_summary;
    const counts = ['files', 'additions', 'deletions'];
    if (!summary || !counts.every((k) => Number.isInteger(summary[k]) && summary[k] >= 0)) return false;
    entry.state = 'reviewing';
    const diffSummary = Object.fromEntries(counts.map((k) => [k, summary[k]]));
    this.#hiveEvent(plan, 'queen.execution.task_done', {
      plan_id: plan.id, task_id: entry.task.id, diff_summary: diffSummary, exit_code: Number.isInteger(data.exit_code) ? data.exit_code : 0,
    });
    const diff = typeof data.artifacts?.diff_url === 'string' ? this.#artifacts.diffOf(data.artifacts.diff_url) : null;
    const review = this.#review(plan, entry, diff ?? '');
    const cost = 1 + diffSummary.additions + diffSummary.deletions + review.honey_total;
    this.#charge(plan, entry, cost);
    entry.state = 'accepted';
    const severity = review.combined_severity;
    const warned = SEVERITIES.indexOf(severity) <= SEVERITIES.indexOf('medium');
    this.#hiveEvent(plan, 'queen.task.accepted', {
      hive_id: plan.hiveId,
      plan_id: plan.id,
      task_id: entry.task.id,
      status: warned ? 'done_with_warnings' : 'done',
      combined_severity: severity,
      attempt: entry.attempt,
      reason: warned ? 'accepted with warnings from the drones' : 'the drones found nothing to hold it back',
    });
    if ([...plan.tasks.values()].every((t) => t.state === 'accepted')) this.#finish(plan, 'succeeded', 'done');
    else this.#dispatchReady(plan);
    return true;
  }

  #review(plan, entry, diff) {
    const runId = randomUUID();
    const taskId = entry.task.id;
    const base = { hive_id: plan.hiveId, plan_id: plan.id, task_id: taskId, run_id: runId };
    const reports = [];
    for (const droneId of REVIEWING_DRONES) {
      const started = this.#iso();
      this.#hiveEvent(plan, 'drone.review.started', { ...base, drone_id: droneId });
      const issues = droneIssues(droneId, diff);
      for (const issue of issues) this.#hiveEvent(plan, 'drone.issue.found', { ...base, drone_id: droneId, issue });
      const summary = severitySummary(issues);
      this.#hiveEvent(plan, 'drone.review.ready', { ...base, drone_id: droneId, issue_count: issues.length, severity_summary: summary });
      reports.push({
        drone_id: droneId,
        drone_version: '1.0.0',
        task_id: taskId,
        run_id: runId,
        started_at: started,
        finished_at: this.#iso(),
        duration_ms: 0,
        severity_summary: summary,
        issues,
        markdown_report: issues.length === 0 ? `## ${droneId}\n\nNo issues found.` : `## ${droneId}\n\n${issues.map((i) => `- **${i.severity}** ${i.title}`).join('\n')}`,
        ...(issues.length > 0 ? { suggested_fixes: issues.map((i) => ({ title: `Fix: ${i.title}`, prompt_for_worker: `${i.description} ${i.fix_hint ?? ''}`.trim(), target_files: i.file_path ? [i.file_path] : [], priority: i.severity })) } : {}),
        honey_spent: 1,
      });
    }
    const all = reports.flatMap((r) => r.issues.map((issue) => ({ ...issue, drone_id: r.drone_id })));
    const combinedSummary = severitySummary(all);
    const review = {
      task_id: taskId,
      run_id: runId,
      attempt: entry.attempt,
      combined_severity_summary: combinedSummary,
      combined_severity: combinedSeverity(combinedSummary),
      drone_reports: reports,
      critical_issues: all.filter((i) => i.severity === 'critical'),
      combined_markdown: reports.map((r) => r.markdown_report).join('\n\n'),
      honey_total: reports.reduce((sum, r) => sum + r.honey_spent, 0),
      aggregated_at: this.#iso(),
    };
    this.#hiveEvent(plan, 'queen.review.aggregated', { ...base, review });
    return review;
  }

  #charge(plan, entry, cost) {
    const user = { id: plan.userId };
    const { taken, balance } = this.#billing.spendHoney(user, cost, `planner task ${entry.task.id}`);
    plan.honey += taken;
    // An empty wallet is not charged, and nothing is reported.
    if (taken === 0) return;
    this.#hiveEvent(plan, 'queen.honey.deducted', {
      user_id: plan.userId, amount: taken, balance, role: 'worker', model: 'standin-1', plan_id: plan.id, task_id: entry.task.id,
    });
  }

  #taskFailed(plan, entry, data) {
    if (!FAILURE_REASONS.has(data.reason)) return false;
    entry.state = 'failed';
    const details = typeof data.details === 'string' && data.details !== '' ? `: ${data.details}` : '';
    this.#hiveEvent(plan, 'queen.execution.task_failed', { plan_id: plan.id, task_id: entry.task.id, reason: `${data.reason}${details}` });
    this.#finish(plan, 'failed', 'escalated');
    this.#hiveEvent(plan, 'queen.escalation_needed', {
      hive_id: plan.hiveId,
      plan_id: plan.id,
      failed_task_id: entry.task.id,
      replan_history: [],
      last_reason: `${data.reason}${details}`,
    });
    return true;
  }

  #finish(plan, status, outcome) {
    this.#setStatus(plan, status);
    const key = `${plan.userId}:${plan.hiveId}`;
    const items = this.#costHistory.get(key) ?? [];
    items.unshift({ plan_id: plan.id, completed_at: this.#iso(), total_honey: plan.honey, status: outcome });
    this.#costHistory.set(key, items.slice(0, 100));
  }

  // ---- escalations

  resumeEscalation(user, planId, body) {
    const plan = this.#plan(user, planId);
    const guidance = requireText(body.guidance, 'guidance', { max: 8000 });
    const failed = [...plan.tasks.values()].filter((t) => t.state === 'failed');
    if (failed.length === 0) throw conflict('the plan has no failed task');
    this.#setStatus(plan, 'running');
    for (const entry of failed) this.#dispatch(plan, entry, guidance);
  }

  stopEscalation(user, planId) {
    const plan = this.#plan(user, planId);
    for (const entry of plan.tasks.values()) {
      if (entry.state !== 'running') continue;
      entry.state = 'cancelled';
      this.#hiveEvent(plan, 'queen.execution.cancel', { plan_id: plan.id, task_id: entry.task.id });
    }
    this.#finish(plan, 'canceled', 'cancelled');
  }

  resolveTaskEscalation(user, planId, taskId, body) {
    const plan = this.#plan(user, planId);
    const entry = plan.tasks.get(taskId);
    if (!entry) throw notFound('task');
    if (!['take_over', 'mark_done', 'abort'].includes(body.action)) throw bad('action must be take_over, mark_done or abort');
    if (body.action === 'mark_done') entry.state = 'accepted';
    if (body.action === 'abort') this.#finish(plan, 'failed', 'escalated');
    this.#hiveEvent(plan, 'queen.escalation.resolved', { hive_id: plan.hiveId, plan_id: plan.id, task_id: taskId, action: body.action });
    if (body.action === 'mark_done' && plan.status === 'running') this.#dispatchReady(plan);
  }

  followUp(user, taskId, body) {
    const plan = this.#plan(user, requireText(body.plan_id, 'plan_id', { max: 200 }));
    if (!plan.tasks.has(taskId)) throw notFound('task');
    const fix = body.fix;
    if (!fix || typeof fix.title !== 'string' || typeof fix.prompt_for_worker !== 'string' || !SEVERITIES.includes(fix.priority)) {
      throw bad('fix must have a title, prompt_for_worker and priority');
    }
    const id = `T${plan.tasks.size + 1}`;
    const task = {
      id,
      title: fix.title.slice(0, 80) || `Follow-up of ${taskId}`,
      description: (fix.prompt_for_worker || fix.title).slice(0, 2000) || 'Follow-up',
      deps: [taskId],
      parallelizable: false,
      required_capability: 'backend',
      estimated_complexity: 1,
      acceptance_criteria: [`The fix "${fix.title.slice(0, 400)}" is made`],
      drones_required: REVIEWING_DRONES,
      output_paths: Array.isArray(fix.target_files) ? fix.target_files.filter((f) => typeof f === 'string' && f !== '') : [],
    };
    plan.tasks.set(id, { task, state: 'pending', workerId: null, attempt: 0 });
    plan.dag?.tasks.push(task);
    if (plan.status === 'running') this.#dispatchReady(plan);
    return { follow_up_task_id: id, plan_id: plan.id };
  }

  // ---- permissions, mailbox

  /** Raises a permission request on the hive's sockets (a later answer is accepted once). */
  requestPermission(user, hiveId, toolId, args) {
    const requestId = randomUUID();
    this.#permissions.set(requestId, { userId: user.id, hiveId, toolId });
    this.#broadcast(user.id, hiveId, plannerEvent('queen.permission_request', { request_id: requestId, tool_id: toolId, args, hive_id: hiveId }, this.#now));
    return requestId;
  }

  respondToPermission(user, requestId, body) {
    const request = this.#permissions.get(requestId);
    if (!request || request.userId !== user.id) throw notFound('permission request');
    if (!['allow', 'deny'].includes(body.decision)) throw bad('decision must be allow or deny');
    if (body.remember !== undefined && typeof body.remember !== 'boolean') throw bad('remember must be a boolean');
    this.#permissions.delete(requestId);
    if (body.remember) this.#policiesOf(user)[request.toolId] = body.decision === 'allow' ? 'auto' : 'deny';
    return { request_id: requestId, decision: body.decision };
  }

  #policiesOf(user) {
    if (!this.#policies.has(user.id)) this.#policies.set(user.id, { ...DEFAULT_POLICIES });
    return this.#policies.get(user.id);
  }

  policies(user) {
    return Object.entries(this.#policiesOf(user)).map(([tool_id, mode]) => ({ tool_id, mode }));
  }

  setPolicy(user, toolId, body) {
    if (toolId.length < 1 || toolId.length > 64) throw bad('tool id must have 1 to 64 characters');
    if (!['auto', 'ask', 'deny'].includes(body.mode)) throw bad('mode must be auto, ask or deny');
    this.#policiesOf(user)[toolId] = body.mode;
    return { tool_id: toolId, mode: body.mode };
  }

  postToMailbox(user, body) {
    for (const name of ['hive_id', 'from_worker_id']) if (typeof body[name] !== 'string' || !UUID.test(body[name])) throw bad(`${name} must be a UUID`);
    if (body.to_worker_id !== undefined && (typeof body.to_worker_id !== 'string' || !UUID.test(body.to_worker_id))) throw bad('to_worker_id must be a UUID');
    if (body.topic !== undefined && (typeof body.topic !== 'string' || !TOPIC.test(body.topic))) throw bad('topic must be 1 to 120 of a-z, 0-9, ".", "_" and "-"');
    if ((body.to_worker_id === undefined) === (body.topic === undefined)) throw bad('exactly one of to_worker_id or topic must be set');
    const content = requireText(body.content, 'content');
    const format = body.format ?? 'markdown';
    if (!['markdown', 'json', 'text'].includes(format)) throw bad('format must be markdown, json or text');
    const message = {
      id: randomUUID(),
      hive_id: body.hive_id,
      from_worker_id: body.from_worker_id,
      to_worker_id: body.to_worker_id ?? null,
      topic: body.topic ?? null,
      content,
      format,
      created_at: this.#iso(),
      read_at: null,
    };
    this.#broadcast(user.id, body.hive_id, plannerEvent('mailbox.message', { hive_id: body.hive_id, message }, this.#now));
    return message;
  }

  // ---- costs and hive settings

  costHistory(user, hiveId, limit) {
    return { items: (this.#costHistory.get(`${user.id}:${hiveId}`) ?? []).slice(0, limit) };
  }

  droneSettings(user, hiveId) {
    const key = `${user.id}:${hiveId}`;
    if (!this.#droneSettings.has(key)) {
      this.#droneSettings.set(key, Object.fromEntries(DRONE_KINDS.map((k) => [k, { enabled: true, min_severity_shown: 'info' }])));
    }
    return this.#droneSettings.get(key);
  }

  changeDroneSettings(user, hiveId, body) {
    const current = this.droneSettings(user, hiveId);
    const next = structuredClone(current);
    for (const [kind, change] of Object.entries(body)) {
      if (!DRONE_KINDS.includes(kind)) throw bad(`unknown drone kind: ${kind}`);
      if (!change || typeof change !== 'object') throw bad(`${kind} must be an object`);
      if (change.enabled !== undefined && typeof change.enabled !== 'boolean') throw bad(`${kind}.enabled must be a boolean`);
      if (change.min_severity_shown !== undefined && !SEVERITIES.includes(change.min_severity_shown)) throw bad(`${kind}.min_severity_shown must be a severity`);
      if (change.promote_threshold !== undefined && !SEVERITIES.includes(change.promote_threshold)) throw bad(`${kind}.promote_threshold must be a severity`);
      const timeout = change.timeout_ms_override;
      if (timeout !== undefined && !(Number.isInteger(timeout) && timeout >= 5000 && timeout <= 600000)) throw bad(`${kind}.timeout_ms_override must be 5000 to 600000`);
      for (const name of ['enabled', 'min_severity_shown', 'promote_threshold', 'timeout_ms_override']) {
        if (change[name] !== undefined) next[kind][name] = change[name];
      }
    }
    this.#droneSettings.set(`${user.id}:${hiveId}`, next);
    return next;
  }

  setBudget(user, hiveId, body) {
    const budget = body.budget_honey;
    if (budget !== null && !(typeof budget === 'number' && Number.isFinite(budget) && budget >= 0)) throw bad('budget_honey must be a number of 0 or more, or null');
    this.#budgets.set(`${user.id}:${hiveId}`, budget);
    return { hive_id: hiveId, budget_honey: budget };
  }
}
