// The plan graph in the real program: a plan of 64 tasks handed to the hive's plan store
// until the Plan panel has drawn every node and edge (layout, critical path and the task
// nodes included), beside React Flow alone drawing the same graph (default nodes at the
// same places, laid out beforehand, its instance mounted once like the panel's) over the
// same area of the same web view; then the
// frame times while each is panned by a pointer drag, beside the idle page's frames.
// It starts the service stand-in on the port the page was built against (47810 for a
// build by scripts/test.sh; QUELLORN_SERVICE_URL names another).
// Usage: cd tests/e2e && QUELLORN_BIN=../../build/bin/quellorn xvfb-run -a -s "-screen 0 1920x1080x24" node bench/plan-graph.mjs [rounds]
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { must, openHiveTab } from '../lib/page.js';
import { startSignedInApp } from '../lib/signed-in.js';

const ROUNDS = Number(process.argv[2] ?? 7);
const HIVE = '3e4f5a6b-7c8d-4e9f-8a0b-1c2d3e4f5a6b';
const TASKS = 64;

const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const median = (xs) => quantile(xs, 0.5);
const fmt = (ms) => `${ms.toFixed(1)} ms`;

// Eight layers of eight tasks; each task depends on one or two of the layer above. Each
// round's tasks have ids of their own, so every round is a new graph to lay out and draw.
function planOf(round) {
  const id = (n) => `T${round * 100 + n}`;
  const tasks = Array.from({ length: TASKS }, (_, i) => {
    const layer = Math.floor(i / 8);
    const deps = layer === 0 ? [] : [...new Set([id((layer - 1) * 8 + (i % 8) + 1), id((layer - 1) * 8 + ((i + 3) % 8) + 1)])];
    return {
      id: id(i + 1),
      title: `Task ${i + 1} of round ${round}: a step of the work`,
      description: `Do step ${i + 1}.`,
      deps,
      parallelizable: true,
      required_capability: ['frontend', 'backend', 'db', 'test'][i % 4],
      estimated_complexity: (i % 5) + 1,
      acceptance_criteria: ['it is done'],
      drones_required: [],
      output_paths: [],
    };
  });
  const planId = `00000000-0000-4000-8000-${String(round).padStart(12, '0')}`;
  return { plan_id: planId, created_at: '2026-12-17T10:00:00Z', version: 1, spec_summary: 'benchmark plan', tasks };
}

// Drags the pointer across the graph and back, in small steps, while the page records frames.
async function pan(browser, selector) {
  const area = await browser.$(selector);
  const { x, y, width, height } = await browser.execute((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  }, selector);
  const cx = Math.round(x + width / 2);
  const cy = Math.round(y + height / 2);
  const moves = [];
  for (let i = 1; i <= 60; i++) moves.push({ type: 'pointerMove', duration: 16, x: cx + Math.round(Math.sin(i / 10) * width * 0.3), y: cy + Math.round(Math.cos(i / 10) * height * 0.2) - Math.round(height * 0.2) });
  await area.waitForExist();
  const viewport = `${selector.replace(/ \.react-flow__pane$/, '')} .react-flow__viewport`;
  const placeOf = () => browser.execute((sel) => document.querySelector(sel).style.transform, viewport);
  const before = await placeOf();
  await browser.execute(() => window.__quellornPlanBench.startFrames());
  await browser.performActions([
    { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', duration: 0, x: cx, y: cy }, { type: 'pointerDown', button: 0 }, ...moves, { type: 'pointerUp', button: 0 }] },
  ]);
  await browser.releaseActions();
  const frames = await browser.execute(() => window.__quellornPlanBench.stopFrames());
  // A drag that starts on something that takes the pointer (a selectable edge) pans nothing,
  // and its frames would only be the idle page's.
  const after = await placeOf();
  if (after === before) throw new Error(`dragging ${selector} did not pan the graph (${before})`);
  return frames;
}

async function idleFrames(browser, ms) {
  await browser.execute(() => window.__quellornPlanBench.startFrames());
  await new Promise((r) => setTimeout(r, ms));
  return browser.execute(() => window.__quellornPlanBench.stopFrames());
}

const { app, close } = await startSignedInApp('bench-plan@example.com', 'Bench');
try {
  const { browser } = app;
  const folder = path.join(app.home.root, 'projects', 'plan');
  mkdirSync(folder, { recursive: true });
  await must(app, 'hive_create', { input: { id: HIVE, name: 'Plan', path: folder, color: 'jade' } });
  await browser.refresh();
  await browser.$('header.titlebar').waitForDisplayed({ timeout: 30000 });
  await openHiveTab(browser, HIVE);
  const planButton = browser.$('nav[aria-label="Feature panels"] button[aria-label="Plan"]');
  if ((await planButton.getAttribute('aria-pressed')) !== 'true') await planButton.click();
  await browser.$('section[aria-label="Plan view"]').waitForDisplayed({ timeout: 10000 });

  const viewDrawn = [];
  const bareDrawn = [];
  for (let round = 1; round <= ROUNDS; round++) {
    const dag = planOf(round);
    viewDrawn.push(await browser.executeAsync((id, plan, done) => window.__quellornPlanBench.showPlan(id, plan).then(done), HIVE, dag));
    const rect = await browser.execute(() => {
      const r = document.querySelector('section[aria-label="Plan view"]').getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    bareDrawn.push(await browser.executeAsync((plan, area, done) => window.__quellornPlanBench.showBare(plan, area).then(done), dag, rect));
    // The plan view is measured uncovered.
    await browser.execute(() => window.__quellornPlanBench.hideBare());
  }

  const idle = await idleFrames(browser, 2000);
  const viewPan = await pan(browser, 'section[aria-label="Plan view"] .react-flow__pane');
  const rect = await browser.execute(() => {
    const r = document.querySelector('section[aria-label="Plan view"]').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  await browser.executeAsync((plan, area, done) => window.__quellornPlanBench.showBare(plan, area).then(done), planOf(ROUNDS + 1), rect);
  const barePan = await pan(browser, '[data-bare-flow] .react-flow__pane');
  await browser.execute(() => window.__quellornPlanBench.removeBare());

  console.log(`plan graph of ${TASKS} tasks, from data to drawn (median of ${ROUNDS}):`);
  console.log(`  plan view (layout, critical path, task nodes): ${fmt(median(viewDrawn))}  [${viewDrawn.map((m) => m.toFixed(0)).join(', ')}]`);
  console.log(`  React Flow alone, same graph and area:        ${fmt(median(bareDrawn))}  [${bareDrawn.map((m) => m.toFixed(0)).join(', ')}]`);
  console.log(`  ratio: ${(median(viewDrawn) / median(bareDrawn)).toFixed(2)}`);
  console.log('frame time while panning (median / p95 / max, frames):');
  for (const [name, frames] of [['plan view', viewPan], ['React Flow alone', barePan], ['idle page', idle]]) {
    console.log(`  ${name.padEnd(17)} ${fmt(median(frames))} / ${fmt(quantile(frames, 0.95))} / ${fmt(Math.max(...frames))}, ${frames.length}`);
  }
  console.log(`  ratio of p95, plan view to React Flow alone: ${(quantile(viewPan, 0.95) / quantile(barePan, 0.95)).toFixed(2)}`);
} finally {
  await close();
}
