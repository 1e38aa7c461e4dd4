// The 2.x client, which speaks the stateless revision: in its automatic mode
// it first asks a short-lived second copy of the server for server/discover,
// then talks to its own copy with the _meta envelope on every request.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/client';
import { StdioClientTransport } from '@modelcontextprotocol/client/stdio';
import { Sandbox, budgora, expense } from './support.mjs';

let sb;
let env;
before(async () => {
  sb = await Sandbox.start();
  env = sb.signIn();
});
after(() => sb.stop());

async function connect(args = [], e = env, mode = 'auto') {
  const transport = new StdioClientTransport({ command: budgora, args: ['mcp', ...args], env: e, stderr: 'pipe' });
  const client = new Client({ name: 'stateless-test', version: '1.0.0' }, { versionNegotiation: { mode } });
  await client.connect(transport);
  return client;
}

test('negotiates the stateless revision and follows the pages of the tool list', async (t) => {
  const client = await connect(['--page-size', '2']);
  t.after(() => client.close());
  assert.equal(client.getProtocolEra(), 'modern');
  assert.equal(client.getNegotiatedProtocolVersion(), '2026-07-28');
  assert.equal(client.getServerVersion()?.name, 'budgora');
  const { tools } = await client.listTools();
  const names = tools.map((x) => x.name);
  for (const n of ['add_expense', 'add_expenses', 'list_expenses', 'edit_expense', 'delete_expense', 'list_categories', 'history', 'undo'])
    assert.ok(names.includes(n), n);
  assert.deepEqual(Object.keys(tools.find((x) => x.name === 'list_expenses').inputSchema.properties), ['month', 'category_id', 'query', 'limit']);
});

test('a pinned client reads, writes, sees the batch and undoes it', async (t) => {
  const client = await connect([], env, { pin: '2026-07-28' });
  t.after(() => client.close());
  const listed = await client.callTool({ name: 'list_expenses', arguments: { month: null, category_id: null, query: null, limit: 5 } });
  assert.equal(listed.isError, false);
  assert.ok(Array.isArray(listed.structuredContent.items));

  const added = await client.callTool({ name: 'add_expense', arguments: expense('Stateless lunch', '0.10') });
  assert.equal(added.isError, false, JSON.stringify(added));
  const batch = added.structuredContent.batchId;
  const saved = (await sb.ledger()).expenses.find((x) => x.description === 'Stateless lunch');
  assert.equal(saved.amount, '0.10', 'the amount went through as written');

  const undone = await client.callTool({ name: 'undo', arguments: { batch_id: batch } });
  assert.equal(undone.isError, false, JSON.stringify(undone));
  assert.ok(!(await sb.ledger()).expenses.some((x) => x.description === 'Stateless lunch'));
  const again = await client.callTool({ name: 'undo', arguments: { batch_id: batch } });
  assert.equal(again.isError, true, 'a batch is undone once');
});

test('tool errors and a missing login come back as tool errors', async (t) => {
  const client = await connect();
  t.after(() => client.close());
  const bad = await client.callTool({ name: 'edit_expense', arguments: { expense_id: 'nope' } });
  assert.equal(bad.isError, true);
  assert.match(bad.content[0].text, /^edit_expense failed: /);

  const out = await connect([], sb.signIn({ signedIn: false }));
  t.after(() => out.close());
  await assert.rejects(out.listTools(), /not logged in; run `budgora login`/);
});
