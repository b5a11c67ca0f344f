// A system web browser for end-to-end tests: registered as the default handler of
// http(s) links in a test home, so the program's own opener starts it. It signs in on
// the landing page it is given, like a user in a real browser, and hands the
// "quellorn://" link the page ends in to the program as a second start.
import { chmodSync, mkdirSync, readFileSync, writeFileSync, appendFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const self = fileURLToPath(import.meta.url);

/** Makes the fake browser the default http(s) handler of `home`; answers where it logs. */
export function installFakeBrowser(home, { email, password, program }) {
  const dir = path.join(home.root, 'fake-browser');
  mkdirSync(dir, { recursive: true });
  const config = path.join(dir, 'config.json');
  const log = path.join(dir, 'log.jsonl');
  writeFileSync(config, JSON.stringify({ email, password, program, log }));
  const launcher = path.join(dir, 'browser.sh');
  writeFileSync(launcher, `#!/bin/sh\nexec "${process.execPath}" "${self}" "${config}" "$@" 2>>"${dir}/stderr.txt"\n`);
  chmodSync(launcher, 0o755);
  const applications = path.join(home.env.XDG_DATA_HOME, 'applications');
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    path.join(applications, 'fake-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${launcher} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  writeFileSync(
    path.join(home.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\nx-scheme-handler/https=fake-browser.desktop\n',
  );
  return {
    log,
    entries() {
      try {
        return readFileSync(log, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l));
      } catch {
        return [];
      }
    },
  };
}

async function browse(configPath, url) {
  const config = JSON.parse(readFileSync(configPath, 'utf8'));
  const record = (entry) => appendFileSync(config.log, `${JSON.stringify({ url, ...entry })}\n`);
  try {
    const page = await fetch(url);
    const html = await page.text();
    const state = /name="state" value="([^"]*)"/.exec(html)?.[1];
    const action = /<form method="post" action="([^"]+)">/.exec(html)?.[1];
    if (page.status !== 200 || !state || !action) {
      record({ error: `no sign-in form (${page.status})` });
      return;
    }
    const answer = await fetch(new URL(action, url), {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ state, email: config.email, password: config.password }).toString(),
      redirect: 'manual',
    });
    const link = answer.headers.get('location');
    if (!link?.startsWith('quellorn://')) {
      record({ error: `sign-in did not end in a quellorn link (${answer.status})` });
      return;
    }
    const { spawnSync } = await import('node:child_process');
    const second = spawnSync(config.program, [link], { stdio: 'ignore', timeout: 20000 });
    record({ state, link, secondStartStatus: second.status });
  } catch (error) {
    record({ error: String(error) });
  }
}

if (process.argv[1] === self) {
  const [configPath, url] = process.argv.slice(2);
  await browse(configPath, url);
}
