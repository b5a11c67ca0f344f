// Fake agent CLIs for a test home: shell scripts in <home>/fake-bin that answer the
// program's version probe, so the page sees them installed, and may run a small session
// when started in a terminal pane.
import { chmodSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { testId } from './page.js';

// When a call counts as a version probe (`banner` set); without a banner every call is one.
const PROBES = {
  'version-flag': '[ "$1" = "--version" ]',
  'any-argument': '[ $# -gt 0 ]',
};

function script({ name, version, banner, probe = 'version-flag', session = 'exec cat' }) {
  if (banner === undefined) return `#!/bin/sh\necho "${name} ${version}"\n`;
  const test = PROBES[probe];
  if (!test) throw new Error(`unknown version probe ${probe}`);
  return `#!/bin/sh\nif ${test}; then echo "${name} ${version}"; exit 0; fi\necho "${banner}"\n${session}\n`;
}

// Writes one script per entry of `clis` ({name, version, banner?, probe?, session?}):
// without a banner the script only prints "<name> <version>"; with one, a call that is not
// a version probe (see PROBES) prints the banner and then runs `session` (shell text;
// by default it waits on its input). `profiles` names start-up files of the home that put
// the folder on PATH too, since a login shell sets its PATH afresh from them.
// Returns the folder and the environment that puts it first on the program's PATH.
export function installFakeClis(root, clis, { profiles = [] } = {}) {
  const folder = path.join(root, 'fake-bin');
  mkdirSync(folder, { recursive: true });
  for (const cli of clis) {
    const file = path.join(folder, cli.name);
    writeFileSync(file, script(cli));
    chmodSync(file, 0o755);
  }
  for (const profile of profiles) writeFileSync(path.join(root, profile), `export PATH="${folder}:$PATH"\n`);
  return { folder, env: { PATH: `${folder}:${process.env.PATH}` } };
}

// Waits until the page's card for the CLI `id` reports it installed.
export async function waitForCliDetected(browser, id) {
  await browser.waitUntil(async () => (await testId(browser, `cli-card-${id}`).getAttribute('data-status')) === 'installed', {
    timeout: 20000,
    timeoutMsg: `the fake ${id} was not detected`,
  });
}
