// The stand-in's drones read the diff a worker uploaded and find issues by plain rules, so
// every review outcome can be produced on purpose:
// - security: an added line that assigns a password, secret, token or API key: high;
// - style: an added line over 120 characters: low; an added line with TODO: info.
// A task whose issues are all low or info is accepted as "done"; medium or worse gives
// "done_with_warnings".

export const SEVERITIES = ['critical', 'high', 'medium', 'low', 'info'];

const SECRET_ASSIGNMENT = /(password|secret|token|api[_-]?key)\s*[:=]/i;

function addedLines(diff) {
  const lines = [];
  let file = null;
  let line = 0;
  for (const text of diff.split('\n')) {
    if (text.startsWith('+++ ')) {
      file = text.startsWith('+++ b/') ? text.slice(6) : null;
      continue;
    }
    const hunk = /^@@ -\d+(?:,\d+)? \+(\d+)(?:,\d+)? @@/.exec(text);
    if (hunk) {
      line = Number(hunk[1]);
      continue;
    }
    if (text.startsWith('+') && file !== null) lines.push({ file, line: line++, text: text.slice(1) });
  }
  return lines;
}

export function droneIssues(droneId, diff) {
  const issues = [];
  for (const added of addedLines(diff)) {
    const place = { file_path: added.file, line_range: [added.line, added.line] };
    if (droneId === 'security' && SECRET_ASSIGNMENT.test(added.text)) {
      issues.push({ severity: 'high', title: 'Secret written into the code', description: `${added.file}:${added.line} assigns a secret in the source.`, category: 'secrets', ...place, fix_hint: 'Read it from the environment instead.' });
    }
    if (droneId === 'style' && added.text.length > 120) {
      issues.push({ severity: 'low', title: 'Line over 120 characters', description: `${added.file}:${added.line} is ${added.text.length} characters long.`, category: 'formatting', ...place });
    }
    if (droneId === 'style' && added.text.includes('TODO')) {
      issues.push({ severity: 'info', title: 'TODO left in the change', description: `${added.file}:${added.line} leaves a TODO.`, category: 'completeness', ...place });
    }
  }
  return issues;
}

export function severitySummary(issues) {
  const summary = Object.fromEntries(SEVERITIES.map((s) => [s, 0]));
  for (const issue of issues) summary[issue.severity] += 1;
  return summary;
}

/** The most severe severity present, or "info" when there is none. */
export function combinedSeverity(summary) {
  return SEVERITIES.find((s) => summary[s] > 0) ?? 'info';
}
