// Puts the service together: the data file, the areas (accounts, billing, hives, the
// planner socket) and their routes, behind one HTTP server on the loopback interface.
// A new area adds its module and one `add...Routes` call here.
import http from 'node:http';
import { Accounts } from './auth/accounts.js';
import { Billing } from './billing/billing.js';
import { Hives } from './hives/hives.js';
import { answerPreflight, corsHeaders } from './http/cors.js';
import { HttpError, Router, requestUrl, sendError } from './http/http.js';
import { Outbox } from './mail/outbox.js';
import { addApiRoutes } from './routes/api.js';
import { addLandingRoutes } from './routes/landing.js';
import { QueenSocket } from './routes/queen-socket.js';
import { addPlannerRoutes } from './routes/planner.js';
import { Artifacts } from './planner/artifacts.js';
import { Planner } from './planner/planner.js';
import { JsonStore } from './store/json-store.js';

export const DEFAULT_APP_ORIGIN = 'quellorn-app://localhost';
export const LOOPBACK = '127.0.0.1';

/**
 * options: dataDir (required); appOrigins (the desktop page's origins allowed to call
 * with credentials); now (clock in ms, for tests); resetTokenTtlMs; customTopup;
 * passwords and attemptLimits (see Accounts); workerCli (the agent CLI the planner asks
 * workers to run) and workerTimeoutMs.
 */
export function createService({
  dataDir,
  appOrigins = [DEFAULT_APP_ORIGIN],
  now = () => Date.now(),
  resetTokenTtlMs = 60 * 60 * 1000,
  customTopup = true,
  workerCli,
  workerTimeoutMs,
  log = (line) => process.stderr.write(`${line}\n`),
  passwords,
  attemptLimits,
}) {
  if (!dataDir) throw new Error('a data folder is needed');
  const store = new JsonStore(dataDir);
  const mail = new Outbox(dataDir, now);
  const accounts = new Accounts({ store, now, resetTokenTtlMs, mail, log, passwords, attemptLimits });
  const billing = new Billing({ store, now, customTopup });
  const hives = new Hives({ store, now });
  const artifacts = new Artifacts(dataDir);
  let queenSocket = null;
  const broadcast = (userId, hiveId, event) => queenSocket.broadcast(userId, hiveId, event);
  const planner = new Planner({ now, billing, artifacts, broadcast, workerCli, workerTimeoutMs });
  queenSocket = new QueenSocket({ accounts, allowedOrigins: appOrigins, onFrame: (user, frame) => planner.workerReport(user, frame) });
  const router = new Router();
  // Filled in once the port is known: links in answers point back at this server.
  const context = { accounts, billing, hives, planner, artifacts, broadcast, now, landingBase: '', secureCookies: false };

  const server = http.createServer(async (req, res) => {
    try {
      if (answerPreflight(req, res, appOrigins)) return;
      for (const [name, value] of Object.entries(corsHeaders(req, appOrigins))) res.setHeader(name, value);
      const { pathname } = requestUrl(req);
      const found = router.match(req.method, pathname);
      if (!found) throw new HttpError(404, 'not_found', `no such endpoint: ${req.method} ${pathname}`);
      if (!found.handler) {
        res.setHeader('Allow', found.allowed.join(', '));
        throw new HttpError(405, 'method_not_allowed', `${req.method} is not allowed here`);
      }
      await found.handler(req, res, found.params);
    } catch (error) {
      if (res.headersSent) {
        res.destroy();
        return;
      }
      if (error instanceof HttpError) {
        sendError(res, error);
        return;
      }
      // The message may name internals; the log keeps it, the answer does not.
      log(`[service] ${req.method} ${req.url?.split('?')[0]} failed: ${error?.stack ?? error}`);
      sendError(res, new HttpError(500, 'internal', 'internal error'));
    }
  });
  server.on('upgrade', (req, socket) => queenSocket.handleUpgrade(req, socket));

  return {
    store,
    mail,
    accounts,
    billing,
    queenSocket,
    planner,
    /** Listens on 127.0.0.1 (`port` 0 picks a free one); resolves with the base URL. */
    async listen(port = 0) {
      await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, LOOPBACK, resolve);
      });
      const base = `http://${LOOPBACK}:${server.address().port}`;
      context.landingBase = base;
      artifacts.setBase(base);
      addApiRoutes(router, context);
      addPlannerRoutes(router, context);
      addLandingRoutes(router, context);
      return base;
    },
    async close() {
      queenSocket.closeAll();
      server.closeAllConnections?.();
      await new Promise((resolve) => server.close(() => resolve()));
    },
  };
}
