// The program's memory servers running for one hive folder, found by their command line.
import { readFileSync, readdirSync } from 'node:fs';

export function memoryServerPids(root) {
  const pids = [];
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      if (args.some((a) => a.endsWith('memory-server/src/main.js')) && args.includes(root)) pids.push(Number(pid));
    } catch {
      // it ended while we looked
    }
  }
  return pids;
}
