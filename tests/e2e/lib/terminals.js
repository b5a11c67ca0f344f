// The terminal panes of the real page, through its automation view of them: which are
// running, what their buffers hold, and typing into them as the user does.
import { canvasPixels } from './page.js';

export const terminalsOf = (browser, hiveId) =>
  browser.execute((id) => window.__quellornTerminals.list().filter((t) => t.hiveId === id), hiveId);

export const bufferOf = (browser, ptyId, lastLines) =>
  browser.execute((id, n) => window.__quellornTerminals.text(id, n ?? undefined), ptyId, lastLines ?? null);

export const countersOf = (browser, ptyId) => browser.execute((id) => window.__quellornTerminals.counters(id), ptyId);

export async function waitForText(browser, ptyId, pattern, what, { timeout = 15000, lastLines } = {}) {
  try {
    await browser.waitUntil(async () => pattern.test((await bufferOf(browser, ptyId, lastLines)) ?? ''), { timeout, interval: 250 });
  } catch (error) {
    // What the terminal shows when the wait gave up, not when it began.
    throw new Error(`${what}; the terminal shows:\n${await bufferOf(browser, ptyId, 40)}`, { cause: error });
  }
}

// Waits until the hive's grid runs `panes` terminals; answers them.
export async function waitForTerminals(browser, hiveId, panes) {
  await browser.waitUntil(async () => (await terminalsOf(browser, hiveId)).length === panes, {
    timeout: 20000,
    timeoutMsg: `the hive never showed ${panes} running terminals`,
  });
  return terminalsOf(browser, hiveId);
}

// Gives the terminal the keyboard focus.
export async function focusTerminal(browser, ptyId) {
  // A terminal of a hive that was hidden is drawn (and gets its input field) once shown.
  const selector = `[data-pty-id="${ptyId}"] [data-terminal-host] textarea`;
  await browser.$(selector).waitForExist({ timeout: 10000 });
  await browser.execute((s) => document.querySelector(s).focus(), selector);
}

// Types `keys` (text, or WebDriver key codes) into the terminal through the page's
// keyboard, as the user does; a line of text ends with Enter unless `enter` is false.
export async function typeInto(browser, ptyId, line, { enter = true } = {}) {
  await focusTerminal(browser, ptyId);
  // Each key goes down and up before the next, so repeated characters are all typed.
  const keys = browser.action('key');
  for (const key of [...line, ...(enter ? ['\uE007'] : [])]) keys.down(key).up(key);
  await keys.perform();
}

// Presses a chord (such as ['Control', 'c']) in the terminal.
export async function pressInto(browser, ptyId, chord) {
  await focusTerminal(browser, ptyId);
  await browser.keys(chord);
}

// How many of the pane's drawn pixels are bright (its text and cursor on the dark
// background), read back from what its renderer last drew: zero while the buffer holds
// text means the pane shows nothing of it.
export const brightPixelsOf = async (browser, ptyId) =>
  (await canvasPixels(browser, `[data-pty-id="${ptyId}"] [data-terminal-host]`)).reduce((sum, c) => sum + c.bright, 0);
