// Outline and go to definition in the real program: the page asks for the
// outline of a TypeScript file inside a hive and gets its functions and classes,
// and go to definition on a call answers where the called function is defined.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, realpathSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startApp } from '../lib/app.js';

const source = [
  'export class Hive {',              // 1
  '  constructor(public name: string) {}',
  '  rename(name: string) {',
  '    this.name = name;',
  '  }',
  '}',
  '',
  'function greet(hive: Hive): string {', // 8
  '  return `hello ${hive.name}`;',
  '}',
  '',
  'const hive = new Hive("north");',  // 12
  'greet(hive);',                      // 13
  '',
].join('\n');

let app;
let root;
before(async () => {
  app = await startApp();
  root = path.join(app.home.root, 'project');
  mkdirSync(path.join(root, 'src'), { recursive: true });
  root = realpathSync(root);
  writeFileSync(path.join(root, 'src', 'hive.ts'), source);
  assert.deepEqual(await app.invoke('fs_register_hive_root', { hiveId: 'hive-1', root }), { ok: true, value: root });
});
after(async () => {
  await app?.close();
});

test('the outline of a TypeScript file lists its classes and functions', async () => {
  const file = path.join(root, 'src', 'hive.ts');
  const answer = await app.invoke('tree_sitter_outline', { filePath: file });
  assert.equal(answer.ok, true, JSON.stringify(answer));
  const { parsed_ms: parsedMs, ...outline } = answer.value;
  assert.ok(Number.isInteger(parsedMs) && parsedMs >= 0);
  assert.deepEqual(outline, {
    file,
    language: 'typescript',
    items: [
      { kind: 'class', name: 'Hive', line: 1, column: 8, end_line: 6 },
      { kind: 'method', name: 'constructor', line: 2, column: 3, end_line: 2 },
      { kind: 'method', name: 'rename', line: 3, column: 3, end_line: 5 },
      { kind: 'function', name: 'greet', line: 8, column: 1, end_line: 10 },
      { kind: 'variable', name: 'hive', line: 12, column: 1, end_line: 12 },
    ],
  });
  // Unchanged bytes: the cached outline comes back as it was built.
  assert.deepEqual(await app.invoke('tree_sitter_outline', { filePath: file }), answer);
});

test('go to definition on a call answers the definition of the called function', async () => {
  const filePath = path.join(root, 'src', 'hive.ts');
  assert.deepEqual(await app.invoke('tree_sitter_goto_definition', { filePath, line: 13, column: 3 }), {
    ok: true,
    value: { outcome: 'found', line: 8, column: 1, name: 'greet', kind: 'function' },
  });
  assert.deepEqual(await app.invoke('tree_sitter_goto_definition', { filePath, line: 12, column: 20 }), {
    ok: true,
    value: { outcome: 'found', line: 1, column: 8, name: 'Hive', kind: 'class' },
  });
  assert.deepEqual(await app.invoke('tree_sitter_goto_definition', { filePath, line: 9, column: 25 }), {
    ok: true,
    value: { outcome: 'not_in_file', identifier: 'name' },
  });
  assert.deepEqual(await app.invoke('tree_sitter_goto_definition', { filePath, line: 13, column: 12 }), {
    ok: true,
    value: { outcome: 'not_identifier' },
  });
  await app.screenshot('code-navigation');
});

test('files outside the hive, missing files and unknown languages answer as the page expects', async () => {
  assert.deepEqual(await app.invoke('tree_sitter_outline', { filePath: '/etc/hostname' }), {
    ok: false,
    failure: { code: 'sandbox', message: { code: 'path_escape' } },
  });
  assert.deepEqual(await app.invoke('tree_sitter_outline', { filePath: path.join(root, 'missing.ts') }), {
    ok: false,
    failure: { code: 'io', message: 'No such file or directory (os error 2)' },
  });
  writeFileSync(path.join(root, 'notes.txt'), 'greet');
  assert.deepEqual(await app.invoke('tree_sitter_goto_definition', { filePath: path.join(root, 'notes.txt'), line: 1, column: 1 }), {
    ok: true,
    value: { outcome: 'unsupported' },
  });
  const languages = await app.invoke('tree_sitter_supported_languages');
  assert.deepEqual(languages.value, ['javascript', 'typescript', 'tsx', 'python', 'rust', 'go', 'java', 'c', 'cpp', 'html', 'css', 'json', 'yaml', 'markdown', 'sql', 'bash']);
  assert.deepEqual(await app.invoke('tree_sitter_invalidate_cache', { path: path.join(root, 'src', 'hive.ts') }), { ok: true, value: null });
});
