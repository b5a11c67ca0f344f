// Starts the real program in its window through WebKitWebDriver and gives the tests
// a WebdriverIO session on it, with a private HOME and XDG folders per test.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, chmodSync, rmSync, readdirSync, readFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { remote } from 'webdriverio';

export const programPath = process.env.QUELLORN_BIN;
export const artifactsDir = process.env.QUELLORN_ARTIFACTS ?? path.join(os.tmpdir(), 'quellorn-e2e-artifacts');
if (!programPath) throw new Error('QUELLORN_BIN must name the program to test');
mkdirSync(artifactsDir, { recursive: true });

// A private home for one test: the database, settings and web storage live here,
// and the single-instance channel too, so tests never meet each other or the user.
export function makeHome() {
  const root = mkdtempSync(path.join(os.tmpdir(), 'quellorn-e2e-'));
  const env = {
    HOME: root,
    XDG_DATA_HOME: path.join(root, 'data'),
    XDG_CONFIG_HOME: path.join(root, 'config'),
    XDG_CACHE_HOME: path.join(root, 'cache'),
    XDG_RUNTIME_DIR: path.join(root, 'runtime'),
  };
  for (const dir of Object.values(env).slice(1)) mkdirSync(dir, { recursive: true });
  chmodSync(env.XDG_RUNTIME_DIR, 0o700);
  // The web view's helper processes may still write their caches for a moment after
  // the program has ended, so the removal retries instead of failing the test.
  const remove = () => {
    try {
      rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (error) {
      // A leftover temporary folder is not a test failure.
      console.warn(`could not remove ${root}: ${error.message}`);
    }
  };
  return { root, env, remove };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function waitForPort(port, child, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (open) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start listening');
}

// Runs in the page: a pixel in the top left corner changes every frame until
// window.__e2eStopDrawing() is called.
function keepDrawing() {
  window.__e2eStopDrawing?.();
  const dot = document.createElement('div');
  dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
  document.documentElement.appendChild(dot);
  let frame = 0;
  let next = 0;
  const tick = () => {
    dot.style.background = frame++ % 2 ? 'rgba(0,0,0,0.01)' : 'rgba(0,0,0,0.02)';
    next = requestAnimationFrame(tick);
  };
  tick();
  window.__e2eStopDrawing = () => {
    cancelAnimationFrame(next);
    dot.remove();
    window.__e2eStopDrawing = undefined;
  };
}

// Starts the program (through the driver) and waits until the page's bridge answers.
// `secretService` (from lib/secrets.js) puts the program on that keyring's D-Bus session.
export async function startApp({ home = makeHome(), args = [], env = {}, secretService = null } = {}) {
  const port = await freePort();
  const driverEnv = {
    ...process.env,
    ...home.env,
    ...(secretService?.env ?? {}),
    ...env,
    // As root in a container WebKit's own sandbox cannot start; tests only.
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1',
  };
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: driverEnv, stdio: ['ignore', 'inherit', 'inherit'] });
  await waitForPort(port, driver);
  const browser = await remote({
    hostname: '127.0.0.1',
    port,
    logLevel: 'error',
    connectionRetryCount: 0,
    capabilities: {
      'webkitgtk:browserOptions': { binary: programPath, args: ['--automation', ...args] },
    },
  });
  const app = {
    browser,
    home,
    env: driverEnv,
    invoke: (name, args = {}) => invoke(browser, name, args),
    async screenshot(name) {
      const file = path.join(artifactsDir, `${name}.png`);
      // The driver takes the picture at the window's next drawn frame. A page drawn
      // without compositing (as on a display with software OpenGL, Xvfb's among them)
      // draws a frame only when something on it changes, so a still page would never be
      // taken: one all but transparent pixel changes every frame until it is.
      await browser.execute(keepDrawing).catch(() => {});
      try {
        await browser.saveScreenshot(file);
      } finally {
        await browser.execute(() => window.__e2eStopDrawing?.()).catch(() => {});
      }
      return file;
    },
    async close({ keepHome = false } = {}) {
      try {
        await browser.deleteSession();
      } catch (error) {
        // The driver drops the connection as the program ends.
        if (!String(error?.cause?.code ?? error?.code ?? error).includes('UND_ERR_CLOSED')) throw error;
      } finally {
        driver.kill('SIGTERM');
        await new Promise((r) => (driver.exitCode !== null ? r() : driver.once('exit', r)));
        try {
          await waitForProgramExit(home);
        } catch (error) {
          // A program the driver lost hold of would keep the test run alive: end it
          // ourselves and still report that it did not end by itself.
          await endProgram(home);
          throw error;
        }
        if (!keepHome) home.remove();
      }
    },
  };
  await waitForBridge(browser);
  return app;
}

// The processes started for `home` (found by their HOME), still running: the program
// and the web view's helper processes, which may write their caches a little longer.
export function programPids(home) {
  const pids = [];
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    if (Number(pid) === process.pid) continue;
    try {
      const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const isProgram = cmdline.startsWith(programPath);
      if (!isProgram && !/WebKit\w*Process/.test(cmdline)) continue;
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home.root}`)) pids.push(Number(pid));
    } catch {
      // the process ended while we looked
    }
  }
  return pids;
}

// Waits until the program has ended, so a restart gets the single-instance lock
// and the database is closed.
export async function waitForProgramExit(home, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (programPids(home).length > 0) {
    if (Date.now() > deadline) throw new Error('the program did not end');
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Asks the program and its helper processes to end, then kills what is left.
async function endProgram(home) {
  const signal = (name) => {
    for (const pid of programPids(home)) {
      try {
        process.kill(pid, name);
      } catch {
        // it ended meanwhile
      }
    }
  };
  signal('SIGTERM');
  try {
    await waitForProgramExit(home, 5000);
  } catch {
    signal('SIGKILL');
    await waitForProgramExit(home, 5000).catch(() => {});
  }
}

async function waitForBridge(browser) {
  await browser.waitUntil(
    () => browser.execute(() => typeof window.__QUELLORN__?.invoke === 'function'),
    { timeout: 20000, timeoutMsg: 'the page never got its bridge' },
  );
}

// Calls a command from inside the page; resolves {ok, value} or {ok:false, failure}.
// (Not "error": WebdriverIO reads a result with an "error" member as a driver error.)
export function invoke(browser, name, args = {}) {
  return browser.execute(
    (n, a) =>
      window.__QUELLORN__.invoke(n, a).then(
        (value) => ({ ok: true, value: value === undefined ? null : value }),
        (failure) => ({ ok: false, failure: failure instanceof Error ? `Error: ${failure.message}` : failure }),
      ),
    name,
    args,
  );
}

// Starts collecting an event's deliveries inside the page.
export async function collectEvents(browser, event) {
  await browser.execute(async (name) => {
    window.__collected ??= {};
    window.__collected[name] = [];
    await window.__QUELLORN__.listen(name, (e) => window.__collected[name].push(e.payload));
  }, event);
  return {
    read: () => browser.execute((name) => window.__collected[name], event),
    waitFor: (count = 1) =>
      browser.waitUntil(async () => (await browser.execute((name) => window.__collected[name].length, event)) >= count, {
        timeout: 10000,
        timeoutMsg: `fewer than ${count} "${event}" events arrived`,
      }),
  };
}

// Runs the program directly (not through the driver), e.g. as a second start.
export function runProgram(args, env, timeoutMs = 20000) {
  return new Promise((resolve, reject) => {
    const child = spawn(programPath, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`program did not end within ${timeoutMs} ms: ${stderr}`));
    }, timeoutMs);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stderr });
    });
  });
}
