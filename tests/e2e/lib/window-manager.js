// A window manager on the test's X display, for checks that need one (maximise,
// minimise): without one an X window has no such states.
import { spawn } from 'node:child_process';
import { once } from 'node:events';

export async function startWindowManager() {
  if (!process.env.DISPLAY) throw new Error('no DISPLAY: run the tests under xvfb-run');
  const child = spawn('openbox', ['--sm-disable'], { stdio: ['ignore', 'ignore', 'pipe'] });
  let complaints = '';
  child.stderr.on('data', (d) => (complaints += d));
  // openbox has no readiness signal; give it a moment to take the screen.
  await new Promise((r) => setTimeout(r, 1000));
  if (child.exitCode !== null) throw new Error(`openbox ended with ${child.exitCode}: ${complaints.trim()}`);
  return {
    async stop() {
      if (child.exitCode !== null) return;
      child.kill('SIGTERM');
      await once(child, 'exit');
    },
  };
}
