// The 1.x SDK, which speaks the initialize handshake, driving budgora mcp
// against the sandbox.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { Sandbox, budgora, expense } from './support.mjs';

let sb;
let env;
before(async () => {
  sb = await Sandbox.start();
  env = sb.signIn();
});
after(() => sb.stop());

async function connect(args = [], e = env) {
  const transport = new StdioClientTransport({ command: budgora, args: ['mcp', ...args], env: e, stderr: 'pipe' });
  const client = new Client({ name: 'handshake-test', version: '1.0.0' });
  await client.connect(transport);
  return { client, transport };
}

async function allTools(client) {
  const tools = [];
  let cursor;
  let pages = 0;
  do {
    const page = await client.listTools(cursor ? { cursor } : {});
    tools.push(...page.tools);
    cursor = page.nextCursor;
    pages++;
  } while (cursor);
  return { tools, pages };
}

test('lists every page, reads, writes an expense and undoes it', async (t) => {
  const { client } = await connect(['--page-size', '3']);
  t.after(() => client.close());
  assert.equal(client.getServerVersion().name, 'budgora');

  const { tools, pages } = await allTools(client);
  const names = tools.map((x) => x.name);
  assert.ok(pages > 1, 'the list came in pages');
  assert.equal(new Set(names).size, names.length, 'no tool twice across pages');
  for (const n of ['add_expense', 'list_expenses', 'delete_expense', 'history', 'undo']) assert.ok(names.includes(n), n);
  assert.ok(!names.includes('read_attachment'), 'a tool the service cannot run here is left out');
  const add = tools.find((x) => x.name === 'add_expense');
  assert.deepEqual(Object.keys(add.inputSchema.properties), ['amount', 'description', 'category_id', 'occurred_on', 'currency']);
  assert.equal(add.inputSchema.$defs.Money.pattern, '^[0-9]+(\\.[0-9]{1,2})?$');
  assert.deepEqual(tools.find((x) => x.name === 'list_expenses').annotations, { readOnlyHint: true });
  assert.deepEqual(tools.find((x) => x.name === 'delete_expense').annotations, { readOnlyHint: false, destructiveHint: true });

  const cats = await client.callTool({ name: 'list_categories', arguments: {} });
  assert.equal(cats.isError, false);
  assert.ok(cats.structuredContent.items.some((c) => c.name === 'Groceries'));

  const added = await client.callTool({ name: 'add_expense', arguments: expense('Handshake coffee', '3.10') });
  assert.equal(added.isError, false, JSON.stringify(added));
  const batch = added.structuredContent.batchId;
  assert.match(batch, /\S/);
  assert.equal(JSON.parse(added.content[0].text).batchId, batch);
  let ledger = await sb.ledger();
  const saved = ledger.expenses.find((x) => x.description === 'Handshake coffee');
  assert.equal(saved.amount, '3.10');

  const hist = await client.callTool({ name: 'history', arguments: { limit: 5, cursor: null } });
  const entry = hist.structuredContent.items.find((b) => b.batchId === batch);
  assert.equal(entry.actor, 'ai');

  const undone = await client.callTool({ name: 'undo', arguments: { batch_id: batch } });
  assert.equal(undone.isError, false, JSON.stringify(undone));
  ledger = await sb.ledger();
  assert.ok(!ledger.expenses.some((x) => x.description === 'Handshake coffee'), 'the undo removed it');
});

test('an unknown tool is a protocol error; bad arguments and a tool failure are tool errors', async (t) => {
  const { client } = await connect();
  t.after(() => client.close());
  await assert.rejects(client.callTool({ name: 'nosuch', arguments: {} }), (e) => {
    assert.equal(e.code, -32602);
    assert.match(e.message, /no tool named "nosuch"/);
    return true;
  });
  const bad = await client.callTool({ name: 'add_expense', arguments: { amount: 12 } });
  assert.equal(bad.isError, true);
  assert.match(bad.content[0].text, /^add_expense failed: /);

  const gone = await client.callTool({ name: 'delete_expense', arguments: { expense_id: 'no-such-expense' } });
  assert.equal(gone.isError, true);
  assert.match(gone.content[0].text, /^delete_expense failed: /);
  assert.equal(gone.structuredContent.ok, false);

  const undo = await client.callTool({ name: 'undo', arguments: {} });
  assert.equal(undo.isError, true);
  assert.match(undo.content[0].text, /batch_id/);
});

test('a missing login and a rate limit say what the person must do', async (t) => {
  const { client } = await connect([], sb.signIn({ signedIn: false }));
  t.after(() => client.close());
  const r = await client.callTool({ name: 'list_categories', arguments: {} });
  assert.equal(r.isError, true);
  assert.match(r.content[0].text, /budgora login/);
  assert.equal(r.structuredContent.error.exit_code, 3);
  await assert.rejects(client.listTools(), /budgora login/);

  const { client: signed } = await connect();
  t.after(() => signed.close());
  await sb.fault({ method: 'POST', path: '/api/v1/chat/tools/call', status: 429, body: { error: { code: 'RATE_LIMITED', message: 'Too many calls' } }, headers: { 'Retry-After': '7' }, times: 1 });
  const limited = await signed.callTool({ name: 'list_categories', arguments: {} });
  assert.equal(limited.isError, true);
  assert.match(limited.content[0].text, /wait 7 seconds/);
  assert.equal(limited.structuredContent.error.exit_code, 4);
});

test('a service that cannot be reached is a network error to retry, not a hang', async (t) => {
  const gone = await Sandbox.start();
  t.after(() => gone.stop());
  const e = gone.signIn();
  await gone.halt();
  const { client } = await connect([], e);
  t.after(() => client.close());
  const r = await client.callTool({ name: 'list_categories', arguments: {} });
  assert.equal(r.isError, true);
  assert.match(r.content[0].text, /^network error: .*retry/);
  assert.equal(r.structuredContent.error.exit_code, 5);
});

test('--read-only and --tools hide tools and refuse them when called', async (t) => {
  const { client } = await connect(['--read-only']);
  t.after(() => client.close());
  const names = (await allTools(client)).tools.map((x) => x.name);
  assert.ok(names.includes('list_expenses') && names.includes('history'));
  for (const n of ['add_expense', 'edit_expense', 'delete_expense', 'undo', 'start_statement_import']) assert.ok(!names.includes(n), n);
  const before = (await sb.ledger()).expenses.length;
  await assert.rejects(client.callTool({ name: 'add_expense', arguments: expense('Sneaky') }), (e) => {
    assert.equal(e.code, -32602);
    assert.match(e.message, /read-only/);
    return true;
  });
  assert.equal((await sb.ledger()).expenses.length, before, 'nothing was written');

  const { client: some } = await connect(['--tools', 'list_categories, undo']);
  t.after(() => some.close());
  assert.deepEqual((await allTools(some)).tools.map((x) => x.name), ['list_categories', 'undo']);
  await assert.rejects(some.callTool({ name: 'list_expenses', arguments: {} }), /not served/);
});
