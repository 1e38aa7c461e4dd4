// What every test here needs: the sandbox service on a free port, a person
// signed in through the real browser flow (a "browser" that follows the
// sandbox's redirect), and a scripted client that speaks raw lines to
// `budgora mcp`, for what the official clients never send.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { once } from 'node:events';

export const budgora = process.env.BUDGORA_BIN ?? 'budgora';
export const sandboxBin = process.env.BUDGORA_SANDBOX_BIN ?? 'budgora-sandbox';

// Polls `check` until it returns a value other than undefined, or fails at
// the deadline (which is generous: a loaded machine is slow, not wrong).
export async function until(check, what, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v !== undefined) return v;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

export class Sandbox {
  static async start() {
    const s = new Sandbox();
    s.dir = mkdtempSync(join(tmpdir(), 'budgora-mcp-'));
    s.proc = spawn(sandboxBin, ['--port', '0', '--auto-approve'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    s.proc.stdout.on('data', (d) => { out += d; });
    s.proc.stderr.resume();
    s.url = await until(() => /^listening on (\S+)$/m.exec(out)?.[1], 'the sandbox to listen');
    return s;
  }

  // A configuration directory for one person; signed in unless asked not to.
  signIn({ signedIn = true } = {}) {
    const config = mkdtempSync(join(this.dir, 'config-'));
    chmodSync(config, 0o700);
    const env = this.env(config);
    if (signedIn) {
      const browser = join(this.dir, 'open-browser');
      writeFileSync(browser, '#!/bin/sh\nexec curl -fsS -L --noproxy "*" -o /dev/null "$1"\n');
      chmodSync(browser, 0o755);
      execFileSync(budgora, ['login'], { env: { ...env, BROWSER: browser }, stdio: 'ignore', timeout: 60000 });
    }
    return env;
  }

  env(config) {
    return {
      PATH: process.env.PATH,
      HOME: config,
      BUDGORA_API_URL: this.url,
      BUDGORA_CONFIG_DIR: config,
      BUDGORA_CLI_CREDENTIAL_STORE: 'file',
      BUDGORA_NO_AUTO_UPDATE: '1',
    };
  }

  async control(method, path, body) {
    const r = await fetch(this.url + '/__sandbox/' + path, {
      method,
      headers: body ? { 'content-type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    if (!r.ok) throw new Error(`${method} ${path}: ${r.status} ${await r.text()}`);
    return r.json();
  }

  ledger() { return this.control('GET', 'ledger'); }
  fault(f) { return this.control('POST', 'fault', f); }
  clearFaults() { return this.control('DELETE', 'fault'); }

  // Stops the service; the logins made against it stay.
  async halt() {
    if (this.proc.exitCode !== null || this.proc.signalCode !== null) return;
    const exited = once(this.proc, 'exit');
    this.proc.kill('SIGTERM');
    await exited;
  }

  async stop() {
    await this.halt();
    rmSync(this.dir, { recursive: true, force: true });
  }
}

// `budgora mcp` driven by hand: lines in, parsed lines out.
export class Raw {
  constructor(env, args = []) {
    this.proc = spawn(budgora, ['mcp', ...args], { env, stdio: ['pipe', 'pipe', 'pipe'] });
    this.lines = [];
    this.stderr = '';
    let buf = '';
    this.proc.stdout.on('data', (d) => {
      buf += d;
      let nl;
      while ((nl = buf.indexOf('\n')) >= 0) {
        this.lines.push(buf.slice(0, nl));
        buf = buf.slice(nl + 1);
      }
    });
    this.proc.stderr.on('data', (d) => { this.stderr += d; });
    this.exited = once(this.proc, 'exit');
    this.proc.stdin.on('error', () => {});
  }

  send(msg) { this.proc.stdin.write((typeof msg === 'string' ? msg : JSON.stringify(msg)) + '\n'); }

  // The message answering `id`, each line parsed.
  answer(id) {
    return until(() => this.lines.map((l) => JSON.parse(l)).find((m) => m.id === id), `the answer to ${id}`);
  }

  async request(id, method, params) {
    this.send({ jsonrpc: '2.0', id, method, ...(params === undefined ? {} : { params }) });
    return this.answer(id);
  }

  async initialize(version = '2025-11-25') {
    const r = await this.request('init', 'initialize', {
      protocolVersion: version, capabilities: {}, clientInfo: { name: 'raw', version: '0' },
    });
    this.send({ jsonrpc: '2.0', method: 'notifications/initialized' });
    return r;
  }

  // The exit code, once stdin is closed.
  async close() {
    this.proc.stdin.end();
    const [code, signal] = await this.exited;
    return { code, signal };
  }

  kill() { if (this.proc.exitCode === null) this.proc.kill('SIGKILL'); }
}

// The envelope every request of the stateless revision carries.
export function envelope(version = '2026-07-28') {
  return {
    _meta: {
      'io.modelcontextprotocol/protocolVersion': version,
      'io.modelcontextprotocol/clientCapabilities': {},
      'io.modelcontextprotocol/clientInfo': { name: 'raw', version: '0' },
    },
  };
}

// The arguments add_expense wants (every member, as its schema is strict).
export function expense(description, amount = '12.50') {
  return { amount, description, category_id: null, occurred_on: null, currency: null };
}

export function mkdirs(p) { mkdirSync(p, { recursive: true }); }
