// What the official clients never send, driven by hand: broken and hostile
// messages, the stateless envelope's errors, requests in flight at once,
// cancellation, and the ways the server ends.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Sandbox, Raw, envelope, until } from './support.mjs';

let sb;
let env;
before(async () => {
  sb = await Sandbox.start();
  env = sb.signIn();
});
after(() => sb.stop());

// Requests the service holds now; a held request stays counted until the
// sandbox stops, so each test counts from what it found.
async function held() {
  return (await sb.control('GET', 'inflight')).now;
}

function started(t, args) {
  const raw = new Raw(env, args);
  t.after(() => raw.kill());
  return raw;
}

test('broken messages get their JSON-RPC errors and the server goes on', async (t) => {
  const raw = started(t);
  const before = await raw.request(0, 'tools/list');
  assert.equal(before.error.code, -32600, 'a request before initialize is refused');
  assert.match(before.error.message, /initialize/);

  const cases = [
    ['{"jsonrpc":"2.0","id":1,"method":', -32700, null],
    ['[{"jsonrpc":"2.0","id":2,"method":"ping"}]', -32600, null],
    ['"just a text"', -32600, null],
    ['{"jsonrpc":"1.0","id":3,"method":"ping"}', -32600, 3],
    ['{"jsonrpc":"2.0","id":4.5,"method":"ping"}', -32600, null],
    ['{"jsonrpc":"2.0","id":5,"method":"notifications/initialized"}', -32600, 5],
    ['{"jsonrpc":"2.0","id":6,"method":"resources/list","params":{}}', -32600, 6],
    ['{"jsonrpc":"2.0","id":7,"method":"ping","params":[1]}', -32602, 7],
  ];
  for (const [line] of cases) raw.send(line);
  // A pretty-printed message is two broken lines, never one message.
  raw.send('{"jsonrpc": "2.0",\n "id": 8, "method": "ping"}');
  raw.send('x'.repeat(16 * 1024 * 1024 + 1));
  const pinged = await raw.request('after', 'ping');
  assert.deepEqual(pinged.result, {});
  const got = raw.lines.map((l) => JSON.parse(l));
  for (const [line, code, id] of cases)
    assert.ok(got.some((m) => m.error?.code === code && m.id === id), `${line} -> ${code}`);
  assert.ok(!got.some((m) => m.id === 8 && m.result), 'the pretty message was not understood');
  assert.ok(got.some((m) => m.id === null && /16 MiB/.test(m.error?.message ?? '')), 'the long line was refused');

  const init = await raw.initialize();
  assert.equal(init.result.protocolVersion, '2025-11-25');
  const unknown = await raw.request('u', 'prompts/get', { name: 'x' });
  assert.equal(unknown.error.code, -32601);
  const notObject = await raw.request(9, 'tools/call', { name: 'list_categories', arguments: [1] });
  assert.equal(notObject.error.code, -32602);
  assert.match(notObject.error.message, /arguments must be a JSON object/);
  const cursor = await raw.request(10, 'tools/list', { cursor: 'nonsense' });
  assert.equal(cursor.error.code, -32602);
  const { code, signal } = await raw.close();
  assert.deepEqual({ code, signal }, { code: 0, signal: null });
});

test('initialize answers with a handshake revision the client can take', async (t) => {
  for (const [asked, answered] of [['2025-06-18', '2025-06-18'], ['2025-11-25', '2025-11-25'], ['2026-07-28', '2025-11-25'], ['2024-11-05', '2025-11-25']]) {
    const raw = started(t);
    const r = await raw.initialize(asked);
    assert.equal(r.result.protocolVersion, answered, asked);
    assert.equal(r.result.serverInfo.name, 'budgora');
    assert.ok(!('resultType' in r.result));
    await raw.close();
  }
});

test('the handshake and discovery ask nothing of the service', async (t) => {
  await sb.control('DELETE', 'log');
  const raw = started(t);
  await raw.request(0, 'server/discover', envelope());
  await raw.initialize();
  await raw.request(1, 'ping');
  await raw.close();
  assert.deepEqual((await sb.control('GET', 'log')).items, []);
  // The first tool list is the first request that needs the login.
  const asks = started(t);
  await asks.initialize();
  await asks.request(2, 'tools/list');
  await asks.close();
  assert.deepEqual((await sb.control('GET', 'log')).items.map((r) => r.path), ['/api/v1/chat/tools']);
  // Nothing about the service is even looked at before then.
  const odd = new Raw({ ...env, BUDGORA_API_URL: 'ftp://nowhere' });
  t.after(() => odd.kill());
  assert.equal((await odd.request(3, 'server/discover', envelope())).result.resultType, 'complete');
  const refused = await odd.request(4, 'tools/list', envelope());
  assert.equal(refused.error.code, -32000);
  assert.match(refused.error.message, /invalid API URL/);
  assert.equal(refused.error.data.exit_code, 2);
});

test('stateless requests need the envelope and name a version served', async (t) => {
  const raw = started(t);
  const missing = await raw.request(1, 'tools/list', { _meta: { 'io.modelcontextprotocol/protocolVersion': '2026-07-28' } });
  assert.equal(missing.error.code, -32602);
  const discover = await raw.request(2, 'server/discover', {});
  assert.equal(discover.error.code, -32602);
  const old = await raw.request(3, 'tools/list', envelope('2031-01-01'));
  assert.equal(old.error.code, -32022);
  assert.deepEqual(old.error.data, { supported: ['2026-07-28'], requested: '2031-01-01' });

  const found = await raw.request(4, 'server/discover', envelope());
  assert.equal(found.result.resultType, 'complete');
  assert.ok(found.result.supportedVersions.includes('2026-07-28'));
  assert.ok(found.result.capabilities.tools);
  const listed = await raw.request(5, 'tools/list', envelope());
  assert.equal(listed.result.resultType, 'complete');
  assert.ok(Number.isInteger(listed.result.ttlMs) && listed.result.ttlMs >= 0);
  assert.ok(['public', 'private'].includes(listed.result.cacheScope));
  const called = await raw.request('s', 'tools/call', { ...envelope(), name: 'list_categories', arguments: {} });
  assert.equal(called.result.resultType, 'complete');
  assert.equal(called.result.isError, false);
});

test('two requests in flight are answered by id, and a cancelled one stops and is not answered', async (t) => {
  const raw = started(t);
  await raw.initialize();
  await raw.request('warm', 'tools/list');
  const { id: fault } = await sb.fault({ method: 'POST', path: '/api/v1/chat/tools/call', delayMs: 600000, times: 1 });
  t.after(() => sb.control('DELETE', `fault/${fault}`).catch(() => {}));
  const base = await held();
  raw.send({ jsonrpc: '2.0', id: 'slow', method: 'tools/call', params: { name: 'list_categories', arguments: {} } });
  await until(async () => ((await held()) > base ? true : undefined), 'the slow call to reach the service');
  const quick = await raw.request('quick', 'tools/call', { name: 'history', arguments: { limit: 1 } });
  assert.equal(quick.result.isError, false, 'answered while the other waits');
  assert.ok(!raw.lines.some((l) => JSON.parse(l).id === 'slow'));
  raw.send({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: 'slow', reason: 'test' } });
  // Closing stdin lets running requests finish: the slow one ends only
  // because its cancellation reached the transfer.
  const { code, signal } = await raw.close();
  assert.deepEqual({ code, signal }, { code: 0, signal: null });
  assert.ok(!raw.lines.some((l) => JSON.parse(l).id === 'slow'), 'a cancelled request is not answered');
});

test('a request sent just before stdin closes is still answered', async (t) => {
  const raw = started(t);
  raw.send({ jsonrpc: '2.0', id: 0, method: 'tools/call', params: { ...envelope(), name: 'list_categories', arguments: {} } });
  const { code } = await raw.close();
  assert.equal(code, 0);
  const answer = raw.lines.map((l) => JSON.parse(l)).find((m) => m.id === 0);
  assert.equal(answer.result.isError, false);
});

test('SIGTERM ends the server with a call in flight, calls waiting and its reader held', async (t) => {
  const raw = started(t, ['--concurrency', '1']);
  await raw.initialize();
  await raw.request('warm', 'tools/list');
  const { id: fault } = await sb.fault({ method: 'POST', path: '/api/v1/chat/tools/call', delayMs: 600000, times: 1 });
  t.after(() => sb.control('DELETE', `fault/${fault}`).catch(() => {}));
  const base = await held();
  raw.send({ jsonrpc: '2.0', id: 'held', method: 'tools/call', params: { name: 'list_categories', arguments: {} } });
  await until(async () => ((await held()) > base ? true : undefined), 'the call to reach the service');
  const call = (id) => ({ jsonrpc: '2.0', id, method: 'tools/call', params: { name: 'list_categories', arguments: {} } });
  for (let i = 0; i < 1000; i++) raw.send(call(`q${i}`));
  assert.deepEqual((await raw.request('read', 'ping')).result, {}, 'every waiting call was read');
  // No room is left for these: the reader waits to hand the first one over.
  for (let i = 0; i < 5; i++) raw.send(call(`r${i}`));
  raw.proc.kill('SIGTERM');
  const [code, signal] = await raw.exited;
  assert.deepEqual({ code, signal }, { code: 0, signal: null });
  assert.ok(!raw.lines.some((l) => /^[qr]\d|^held$/.test(String(JSON.parse(l).id))), 'nothing cancelled was answered');
});

test('--concurrency bounds the calls in flight, and waiting calls can be cancelled', async (t) => {
  const raw = started(t, ['--concurrency', '2']);
  await raw.initialize();
  await raw.request('warm', 'tools/list');
  const { id: fault } = await sb.fault({ method: 'POST', path: '/api/v1/chat/tools/call', delayMs: 600000, times: 6 });
  t.after(() => sb.control('DELETE', `fault/${fault}`).catch(() => {}));
  await sb.control('DELETE', 'inflight');
  const base = await held();
  for (let i = 0; i < 6; i++)
    raw.send({ jsonrpc: '2.0', id: `c${i}`, method: 'tools/call', params: { name: 'list_categories', arguments: {} } });
  await until(async () => ((await held()) >= base + 2 ? true : undefined), 'two calls to reach the service');
  const ping = await raw.request('p', 'ping');
  assert.deepEqual(ping.result, {}, 'the reader goes on while every worker waits');
  // The waiting ones first, so that no freed worker starts one of them.
  for (let i = 5; i >= 0; i--)
    raw.send({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: `c${i}` } });
  const { code } = await raw.close();
  assert.equal(code, 0);
  assert.equal((await sb.control('GET', 'inflight')).peak, base + 2);
  assert.ok(!raw.lines.some((l) => /^"?c\d/.test(String(JSON.parse(l).id))), 'no cancelled call was answered');
});

test('SIGINT ends an idle server as an interruption', async (t) => {
  const raw = started(t);
  await raw.initialize();
  raw.proc.kill('SIGINT');
  const [code] = await raw.exited;
  assert.equal(code, 5);
  assert.match(raw.stderr, /interrupted/);
});

test('a call past --timeout is answered as timed out, and the next one runs', async (t) => {
  const raw = started(t, ['--timeout', '300ms']);
  await raw.initialize();
  const { id: fault } = await sb.fault({ method: 'POST', path: '/api/v1/chat/tools/call', delayMs: 600000, times: 1 });
  t.after(() => sb.control('DELETE', `fault/${fault}`).catch(() => {}));
  const late = await raw.request('late', 'tools/call', { name: 'list_categories', arguments: {} });
  assert.equal(late.result.isError, true);
  assert.match(late.result.content[0].text, /timed out/);
  assert.equal(late.result.structuredContent.error.exit_code, 5);
  const next = await raw.request('next', 'tools/call', { name: 'list_categories', arguments: {} });
  assert.equal(next.result.isError, false);
});

test('--tools warns on stderr about a name the service does not offer; stdout stays protocol', async (t) => {
  const raw = started(t, ['--tools', 'nosuch,list_categories']);
  await raw.initialize();
  const listed = await raw.request(1, 'tools/list');
  assert.deepEqual(listed.result.tools.map((x) => x.name), ['list_categories']);
  await until(() => (/--tools names "nosuch", which the service does not offer/.test(raw.stderr) ? true : undefined), 'the warning');
  await raw.close();
  for (const line of raw.lines) assert.equal(JSON.parse(line).jsonrpc, '2.0');
});
