// A Secret Service for one test home: a private D-Bus session (dbus-run-session) with
// gnome-keyring unlocked in it. Every program started with its environment (the first
// start, a restart, a second start) reaches the same keyring, and the keyring's file
// lives in the home's data folder like a user's.
import { spawn } from 'node:child_process';
import { once } from 'node:events';

export async function startSecretService(home, timeoutMs = 15000) {
  const script =
    'echo -n test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1; ' +
    'echo "$DBUS_SESSION_BUS_ADDRESS"; exec cat >/dev/null';
  // The session lives while `cat` reads from our pipe; closing the pipe ends it.
  const child = spawn('dbus-run-session', ['--', 'sh', '-c', script], {
    env: { ...process.env, ...home.env },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  let output = '';
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the Secret Service did not start')), timeoutMs);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const line = output.split('\n')[0];
      if (output.includes('\n') && line) {
        clearTimeout(timer);
        resolve(line.trim());
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`dbus-run-session ended with ${code} before the Secret Service was up`));
    });
  });
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    async stop() {
      if (child.exitCode !== null) return;
      child.stdin.end();
      await once(child, 'exit');
    },
  };
}
