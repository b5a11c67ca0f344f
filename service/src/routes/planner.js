// The planner below "/v1/queen", the hive settings the planner reads (drones, budget),
// the task artifacts' upload links, and one route of the stand-in's own that puts any
// planner event on a hive's sockets, so that every screen can be driven by hand or test.
import { HttpError, readBody, readJsonBody, sendJson } from '../http/http.js';
import { plannerEvent } from '../planner/events.js';
import { ARTIFACT_KINDS, MAX_ARTIFACT_BYTES } from '../planner/artifacts.js';
import { requestSession } from './api.js';

const Q = '/v1/queen';
const KEEP_ALIVE_MS = 15_000;

function requireUser(req, accounts) {
  const found = requestSession(req, accounts);
  if (!found) throw new HttpError(401, 'UNAUTHORIZED', 'Sign in first');
  return found.user;
}

const accepted = (res, value = { ok: true }) => sendJson(res, 200, value);

export function addPlannerRoutes(router, { accounts, planner, artifacts, broadcast, now }) {
  const route = (method, pattern, handler) =>
    router.add(method, pattern, async (req, res, params) => handler(requireUser(req, accounts), req, res, params));
  const withBody = (method, pattern, handler) =>
    route(method, pattern, async (user, req, res, params) => handler(user, await readJsonBody(req), res, params));

  // ---- plans
  withBody('POST', `${Q}/plans`, (user, body, res) => sendJson(res, 201, planner.createPlan(user, body)));
  route('GET', `${Q}/plans/by-hive/:hiveId`, (user, _req, res, { hiveId }) => sendJson(res, 200, planner.planOfHive(user, hiveId)));
  route('GET', `${Q}/plans/:planId`, (user, _req, res, { planId }) => sendJson(res, 200, planner.getPlan(user, planId)));
  withBody('POST', `${Q}/plans/:planId/answers`, (user, body, res, { planId }) => accepted(res, planner.answer(user, planId, body)));
  route('POST', `${Q}/plans/:planId/run`, (user, _req, res, { planId }) => accepted(res, planner.run(user, planId)));

  route('GET', `${Q}/plans/:planId/stream`, (user, req, res, { planId }) => {
    const lastId = /^\d+$/.test(String(req.headers['last-event-id'] ?? '')) ? Number(req.headers['last-event-id']) : 0;
    let stop = () => {};
    let open = true;
    const end = () => {
      if (!open) return;
      open = false;
      clearInterval(keepAlive);
      stop();
      res.end();
    };
    // Checked before the answer starts, so an unknown plan is a plain 404.
    planner.getPlan(user, planId);
    res.writeHead(200, { 'Content-Type': 'text/event-stream; charset=utf-8', 'Cache-Control': 'no-store', 'X-Accel-Buffering': 'no' });
    const keepAlive = setInterval(() => res.write(': keep-alive\n\n'), KEEP_ALIVE_MS);
    req.on('close', end);
    stop = planner.follow(user, planId, lastId, (seq, event) => res.write(`id: ${seq}\ndata: ${JSON.stringify(event)}\n\n`), () => setImmediate(end));
  });

  // ---- permissions, mailbox, escalations, follow-ups, costs
  withBody('POST', `${Q}/permissions/:requestId/respond`, (user, body, res, { requestId }) =>
    accepted(res, planner.respondToPermission(user, requestId, body)),
  );
  route('GET', `${Q}/permissions/policies`, (user, _req, res) => sendJson(res, 200, planner.policies(user)));
  withBody('PATCH', `${Q}/permissions/policies/:toolId`, (user, body, res, { toolId }) => sendJson(res, 200, planner.setPolicy(user, toolId, body)));
  withBody('POST', `${Q}/mailbox/post`, (user, body, res) => sendJson(res, 201, planner.postToMailbox(user, body)));
  withBody('POST', `${Q}/escalations/:planId/resume`, (user, body, res, { planId }) => accepted(res, planner.resumeEscalation(user, planId, body)));
  route('POST', `${Q}/escalations/:planId/stop`, (user, _req, res, { planId }) => accepted(res, planner.stopEscalation(user, planId)));
  withBody('POST', `${Q}/task-escalations/:planId/tasks/:taskId/resolve`, (user, body, res, { planId, taskId }) =>
    accepted(res, planner.resolveTaskEscalation(user, planId, taskId, body)),
  );
  withBody('POST', `${Q}/tasks/:taskId/follow-up`, (user, body, res, { taskId }) => sendJson(res, 200, planner.followUp(user, taskId, body)));
  route('GET', `${Q}/cost/history`, (user, req, res) => {
    const query = new URL(req.url, 'http://x').searchParams;
    const hiveId = query.get('hive_id');
    if (!hiveId) throw new HttpError(400, 'invalid_request', 'hive_id is required');
    const limitText = query.get('limit') ?? '30';
    if (!/^\d{1,3}$/.test(limitText) || Number(limitText) < 1) throw new HttpError(400, 'invalid_request', 'limit must be 1 to 999');
    sendJson(res, 200, planner.costHistory(user, hiveId, Number(limitText)));
  });

  // ---- hive settings
  route('GET', '/v1/hives/:hiveId/drones-settings', (user, _req, res, { hiveId }) => sendJson(res, 200, planner.droneSettings(user, hiveId)));
  withBody('PATCH', '/v1/hives/:hiveId/drones-settings', (user, body, res, { hiveId }) =>
    sendJson(res, 200, planner.changeDroneSettings(user, hiveId, body)),
  );
  withBody('PATCH', '/v1/hives/:hiveId/budget', (user, body, res, { hiveId }) => sendJson(res, 200, planner.setBudget(user, hiveId, body)));

  // ---- artifacts
  withBody('POST', '/v1/drones/artifacts/presign', (user, body, res) => {
    const links = artifacts.presign(user, body);
    if (!links) throw new HttpError(400, 'invalid_request', 'hive_id and task_id must be texts of 1 to 200 characters');
    sendJson(res, 200, links);
  });
  router.add('PUT', '/v1/drones/artifacts/:token/:kind', async (req, res, { token, kind }) => {
    if (!(kind in ARTIFACT_KINDS)) throw new HttpError(404, 'not_found', 'no such artifact');
    const bytes = Buffer.from(await readBody(req, MAX_ARTIFACT_BYTES), 'utf8');
    const type = String(req.headers['content-type'] ?? '').split(';')[0].trim();
    if (!artifacts.store(token, kind, bytes, type || ARTIFACT_KINDS[kind])) throw new HttpError(403, 'forbidden', 'unknown or expired upload link');
    res.writeHead(200, { 'Content-Length': 0 });
    res.end();
  });
  router.add('GET', '/v1/drones/artifacts/:token/:kind', async (_req, res, { token, kind }) => {
    const found = artifacts.read(token, kind);
    if (!found) throw new HttpError(404, 'not_found', 'no such artifact');
    res.writeHead(200, { 'Content-Type': found.contentType, 'Content-Length': found.bytes.length, 'Cache-Control': 'no-store' });
    res.end(found.bytes);
  });

  // ---- the stand-in's own: any planner event onto the caller's sockets of a hive
  withBody('POST', `${Q}/standin/events`, (user, body, res) => {
    const { hive_id: hiveId, event } = body;
    if (typeof hiveId !== 'string' || hiveId === '') throw new HttpError(400, 'invalid_request', 'hive_id is required');
    if (!event || typeof event.type !== 'string') throw new HttpError(400, 'invalid_request', 'event must have a type');
    if (event.type === 'queen.permission_request') {
      const requestId = planner.requestPermission(user, hiveId, String(event.tool_id ?? ''), event.args ?? null);
      sendJson(res, 200, { delivered: true, request_id: requestId });
      return;
    }
    const { type, ...members } = event;
    const full = { ...plannerEvent(type, {}, now), ...members };
    sendJson(res, 200, { delivered: broadcast(user.id, hiveId, full) > 0 });
  });
}
