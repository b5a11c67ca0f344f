// The memory service in the real program: the page starts the memory server of a
// registered hive, creates, lists, searches, reads and updates a note through the
// memory commands, finds the note as a Markdown file in the hive's memory folder,
// hears the change events, and sees the server started again after it was killed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, realpathSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, collectEvents } from '../lib/app.js';
import { memoryServerPids as serverPids } from '../lib/memory-servers.js';

let app;
let root;
before(async () => {
  app = await startApp();
  root = path.join(app.home.root, 'project');
  mkdirSync(root);
  root = realpathSync(root);
});
after(async () => {
  await app?.close();
  assert.deepEqual(memoryServerPids(), [], 'no memory server outlives the program');
});

// The memory servers running for this test's hive.
const memoryServerPids = () => serverPids(root);

// Calls a tool; the parsed JSON text of its answer, or the failure.
async function tool(name, input) {
  const answer = await app.invoke('memory_mcp_call', { hiveRoot: root, tool: name, input });
  assert.equal(answer.ok, true, JSON.stringify(answer));
  if (!answer.value.ok) return { failed: answer.value.error };
  return JSON.parse(answer.value.data.content[0].text);
}

const waitFor = (what, check) => app.browser.waitUntil(check, { timeout: 30000, timeoutMsg: `gave up waiting for ${what}` });

test('a start is refused unless it runs the program\'s own server for a registered hive', async () => {
  assert.deepEqual(await app.invoke('memory_supervisor_start', { args: { hiveRoot: root } }), {
    ok: false,
    failure: `hive root is not registered: ${root}`,
  });
  await app.invoke('fs_register_hive_root', { hiveId: 'hive-1', root });
  assert.deepEqual(await app.invoke('memory_supervisor_start', { args: { hiveRoot: root, nodePath: '/bin/sh' } }), {
    ok: false,
    failure: 'nodePath is not accepted: the memory server runs with the node executable found on PATH',
  });
  const refused = await app.invoke('memory_supervisor_start', { args: { hiveRoot: root, scriptPath: '/bin/true' } });
  assert.equal(refused.ok, false);
  assert.match(refused.failure, /^script_path must name the memory server in the program's resources/);
  assert.deepEqual(memoryServerPids(), []);
  assert.deepEqual(await app.invoke('memory_mcp_call', { hiveRoot: root, tool: 'hub_status', input: {} }), {
    ok: false,
    failure: 'subprocess not running',
  });
});

test('notes are created, listed, searched, read and updated through the commands', async () => {
  await app.invoke('fs_register_hive_root', { hiveId: 'hive-1', root });
  const indexed = await collectEvents(app.browser, 'memory:indexed');
  const bulk = await collectEvents(app.browser, 'memory:bulk_indexed');
  assert.deepEqual(await app.invoke('memory_supervisor_start', { args: { hiveRoot: root } }), { ok: true, value: null });
  await bulk.waitFor(1);
  assert.deepEqual(await bulk.read(), [{ count: 0 }]);
  assert.equal(memoryServerPids().length, 1);

  const created = await tool('create_memory', {
    name: 'sign-in-flow',
    description: 'How signing in works',
    type: 'reference',
    body: 'The browser hands a code back through a [[deep-link]]. #auth\n',
  });
  assert.equal(created.name, 'sign-in-flow');
  const file = path.join(root, '.quellorn', 'memories', 'sign-in-flow.md');
  assert.equal(created.path, file);
  assert.match(readFileSync(file, 'utf8'), /^---\nid: m-[0-9a-f]{16}\ntype: reference\ndescription: How signing in works\ncreated_at: .+\n---\nThe browser hands/);
  await waitFor('the created note\'s event', async () => (await indexed.read()).some((e) => e.name === 'sign-in-flow'));

  const listed = await tool('list_memories', { limit: 200 });
  assert.deepEqual([listed.total, listed.items.map((i) => [i.name, i.type, i.tags])], [1, [['sign-in-flow', 'reference', ['auth']]]]);
  const found = await tool('search_memories', { query: 'brows' });
  assert.deepEqual(found.hits.map((h) => h.name), ['sign-in-flow']);
  assert.match(found.hits[0].snippet, /<mark>browser<\/mark>/);

  const read = await tool('read_memory', { name_or_id: created.id });
  assert.deepEqual(read.links_out.map((l) => [l.target_slug, l.target_id]), [['deep-link', null]]);
  assert.deepEqual(await tool('update_memory', { name_or_id: created.id, body: 'Rewritten.\n', frontmatter: { type: 'project' } }), {
    id: created.id,
    name: 'sign-in-flow',
    path: file,
  });
  assert.match(readFileSync(file, 'utf8'), /\ntype: project\n[\s\S]*---\nRewritten\.\n$/);

  // A note an agent writes straight into the folder is seen too.
  writeFileSync(path.join(root, '.quellorn', 'memories', 'deep-link.md'), '---\ndescription: Links into the program\n---\nquellorn:// links.\n');
  await waitFor('the agent\'s note', async () => (await indexed.read()).some((e) => e.name === 'deep-link'));
  assert.deepEqual((await tool('find_backlinks', { name_or_id: 'deep-link' })).backlinks, []);
  assert.equal((await tool('hub_status', {})).file_count, 2);
  const tools = await app.invoke('memory_mcp_list_tools', { hiveRoot: root });
  assert.deepEqual(tools.value.data.tools.map((t) => t.name).sort(), [
    'create_memory', 'find_backlinks', 'hub_status', 'list_memories', 'list_orphans', 'read_memory', 'search_memories',
    'suggest_connections', 'update_memory',
  ]);
});

test('a killed server is started again, and a restart forgets it', async () => {
  const [first] = memoryServerPids();
  assert.ok(first, 'the server runs');
  process.kill(first, 'SIGKILL');
  await waitFor('a new server', async () => memoryServerPids().some((pid) => pid !== first));
  await waitFor('the new server to answer', async () => !(await tool('hub_status', {})).failed);
  assert.equal((await tool('hub_status', {})).file_count, 2, 'the notes are still there');

  assert.deepEqual(await app.invoke('memory_supervisor_restart', { hiveRoot: root }), { ok: true, value: null });
  await waitFor('the server to end', async () => memoryServerPids().length === 0);
  assert.deepEqual(await app.invoke('memory_mcp_call', { hiveRoot: root, tool: 'hub_status', input: {} }), {
    ok: false,
    failure: 'subprocess not running',
  });
  assert.deepEqual(await app.invoke('memory_supervisor_start', { args: { hiveRoot: root } }), { ok: true, value: null });
  assert.equal(memoryServerPids().length, 1, 'started afresh, once');
});
