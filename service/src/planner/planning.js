// How the stand-in planner turns a request into a plan, deterministically, so that tests
// and people trying the program can steer it:
//
// - A request (with the answers given so far) shorter than CLARIFY_BELOW characters gets
//   one clarifying question, "Q1", once; the answer is added to the request.
// - Each list item ("- ", "* ", "1. ") is one task; without list items, each sentence is.
// - An item that starts with "then" or "after" depends on the task before it.
// - The capability comes from words in the item (test, docs, database, ui, deploy...),
//   else "backend"; file names in the item (a word with an extension) are its output paths.
// - More than MAX_TASKS items fail the plan with the code "too_many_tasks".

export const CLARIFY_BELOW = 40;
export const MAX_TASKS = 64;

const CAPABILITY_WORDS = [
  ['test', /\b(test|tests|testing|spec)\b/i],
  ['docs', /\b(docs?|documentation|readme)\b/i],
  ['db', /\b(database|sql|sqlite|schema|migration)\b/i],
  ['frontend', /\b(ui|page|button|css|screen|react)\b/i],
  ['devops', /\b(deploy|ci|docker|pipeline)\b/i],
  ['infra', /\b(server|cluster|network|infra)\b/i],
];

const LIST_ITEM = /^\s*(?:[-*+]|\d+[.)])\s+(.*\S)\s*$/;
const FILE_NAME = /(?:^|[\s`'"(])((?:[\w-]+\/)*[\w-]+\.[A-Za-z0-9]{1,8})(?=$|[\s`'",.;:)!?])/g;

/** The pieces of the request that become tasks, in order. */
export function requestItems(text) {
  const items = text
    .split(/\r?\n/)
    .map((line) => LIST_ITEM.exec(line)?.[1])
    .filter((item) => item !== undefined);
  if (items.length > 0) return items;
  return text
    .replace(/\s+/g, ' ')
    .split(/(?<=[.!?])\s+/)
    .map((s) => s.trim())
    .filter((s) => s.length > 0);
}

function clip(text, max) {
  return text.length <= max ? text : `${text.slice(0, max - 1)}…`;
}

export function needsClarification(request, answered) {
  return !answered && request.trim().length < CLARIFY_BELOW;
}

export const CLARIFYING_QUESTION = {
  id: 'Q1',
  question: 'What should the finished work do? Describe the result in a sentence or two.',
};

/** The tasks of the request: {tasks} or {error: {code, message}}. */
export function planTasks(request) {
  const items = requestItems(request);
  if (items.length === 0) return { error: { code: 'empty_request', message: 'the request names no work' } };
  if (items.length > MAX_TASKS) {
    return { error: { code: 'too_many_tasks', message: `the request has ${items.length} items; a plan holds at most ${MAX_TASKS}` } };
  }
  const tasks = items.map((item, index) => {
    const id = `T${index + 1}`;
    const dependsOnPrevious = index > 0 && /^(then|after)\b/i.test(item);
    const capability = CAPABILITY_WORDS.find(([, pattern]) => pattern.test(item))?.[0] ?? 'backend';
    const outputPaths = [...new Set([...item.matchAll(FILE_NAME)].map((m) => m[1]))];
    const words = item.split(/\s+/).length;
    return {
      id,
      title: clip(item.replace(/[.!?]+$/, ''), 80),
      description: clip(item, 2000),
      deps: dependsOnPrevious ? [`T${index}`] : [],
      parallelizable: !dependsOnPrevious,
      required_capability: capability,
      estimated_complexity: Math.min(5, 1 + Math.floor(words / 15)),
      acceptance_criteria: [clip(`Done as asked: ${item}`, 500)],
      drones_required: ['security', 'style'],
      output_paths: outputPaths,
    };
  });
  return { tasks };
}

/** The text a worker receives for a task. */
export function workerPrompt(task) {
  return [`${task.title}`, '', task.description, '', 'Acceptance criteria:', ...task.acceptance_criteria.map((c) => `- ${c}`)].join('\n');
}
