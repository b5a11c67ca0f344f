// Small steps on the program's page that many specs take: finding elements, letting the
// page paint, running palette commands, opening a hive's tab, and commands that must work.
import assert from 'node:assert/strict';

export const testId = (browser, id) => browser.$(`[data-testid="${id}"]`);

// The text as the page holds it: WebKit's driver reads no text inside an element that is
// still sliding in.
export const textOf = async (browser, element) => browser.execute((el) => el.textContent, await element);

// A click from the page itself, for elements an overlay or an animation may still cover.
export const clickInPage = async (browser, element) => browser.execute((el) => el.click(), await element);

// Lets the page paint what its DOM holds before a screenshot is taken.
export async function settle(browser) {
  await browser.execute(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 300)))));
}

// The palette's entry for a command id (its dots escaped for the CSS id selector).
export const paletteEntry = (browser, commandId) => browser.$(`#cmd-${commandId.replace(/\./g, '\\.')}`);

// Opens the palette with Ctrl+K, types a (fuzzy) query and waits until the command's
// entry shows; returns the palette's input. `focusPage` first clicks the page so the keys
// go to it rather than to a terminal that holds the focus.
export async function openPalette(browser, query, commandId, { focusPage = true } = {}) {
  if (focusPage) await browser.$('body').click();
  await browser.keys(['Control', 'k']);
  const input = browser.$('input[placeholder="Type a command…"]');
  await input.waitForDisplayed({ timeout: 5000 });
  await input.setValue(query);
  await paletteEntry(browser, commandId).waitForDisplayed({ timeout: 5000 });
  return input;
}

// Runs the command the query finds with Enter; `waitClosed` waits until the palette is gone,
// which is when the command has finished (opening a hive waits for its folder check and
// CLI detection, seconds on a busy machine).
export async function runFromPalette(browser, query, commandId, { focusPage = true, waitClosed = true } = {}) {
  const input = await openPalette(browser, query, commandId, { focusPage });
  await browser.keys(['Enter']);
  if (waitClosed) await input.waitForDisplayed({ reverse: true, timeout: 30000 });
}

// Clicks a hive's tab and waits until its pane grid shows.
export async function openHiveTab(browser, hiveId) {
  const tab = browser.$(`.hive-tab[data-hive-id="${hiveId}"]`);
  await tab.waitForDisplayed({ timeout: 20000 });
  await tab.click();
  await browser.$(`[data-dockview-host][data-hive-id="${hiveId}"]`).waitForDisplayed({ timeout: 20000 });
}

// The titles of a hive's pane tabs, as shown.
export const paneTitles = (browser, hiveId) =>
  browser.execute(
    (id) => [...document.querySelectorAll(`[data-dockview-host][data-hive-id="${id}"] .dv-tab`)].map((t) => t.textContent.trim()),
    hiveId,
  );

// Calls a command that has to succeed for the test to go on; resolves its value.
export async function must(app, command, args) {
  const answer = await app.invoke(command, args);
  assert.equal(answer.ok, true, `${command} failed: ${JSON.stringify(answer)}`);
  return answer.value;
}

// Clicks what `find` finds, finding it again when the page replaced it in between (lists
// that reload as a dialog opens) or while something still covers it.
export async function clickFresh(browser, find, what) {
  await browser.waitUntil(
    async () => {
      try {
        await find().click();
        return true;
      } catch (error) {
        if (/stale|not interactable/i.test(String(error?.name ?? '') + String(error?.message ?? ''))) return false;
        throw error;
      }
    },
    { timeoutMsg: `${what} never stayed long enough to be clicked` },
  );
}

// What each canvas under `selector` shows, read back through a 2D canvas: per canvas (by
// its class), how many pixels are drawn at all and how many are bright (any channel over
// 160). A WebGL canvas whose drawing was dropped reads back as nothing drawn.
export const canvasPixels = (browser, selector) =>
  browser.execute((s) => {
    const counts = [];
    for (const canvas of document.querySelectorAll(`${s} canvas`)) {
      let drawn = 0;
      let bright = 0;
      if (canvas.width > 0 && canvas.height > 0) {
        const copy = document.createElement('canvas');
        copy.width = canvas.width;
        copy.height = canvas.height;
        const context = copy.getContext('2d');
        context.drawImage(canvas, 0, 0);
        const { data } = context.getImageData(0, 0, copy.width, copy.height);
        for (let i = 0; i < data.length; i += 4) {
          if (data[i + 3] === 0) continue;
          drawn += 1;
          if (Math.max(data[i], data[i + 1], data[i + 2]) > 160) bright += 1;
        }
      }
      counts.push({ className: canvas.className, drawn, bright });
    }
    return counts;
  }, selector);
