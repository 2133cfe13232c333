// A client of the shell under test: one JSON line out, one JSON line back, in order. Two shells
// speak the same lines:
//   - the headless driver (tools/vornex-headless.cpp), over its standard input and output;
//   - when VORNEX_WINE_SHELL names a vornex.exe, that program under Wine with the WebView2
//     stand-in runtime (tests/windows/webview2_standin) registered in the Wine prefix: the
//     stand-in connects to a TCP server opened here and raises the page's requests and messages
//     in the real Win32 host.
// The driver binary or program and the build's role names come from the environment, as ctest
// and scripts/test-windows.sh set them.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { readFile } from 'node:fs/promises';
import net from 'node:net';
import readline from 'node:readline';
import vm from 'node:vm';

const wineShell = process.env.VORNEX_WINE_SHELL;
const driverPath = process.env.VORNEX_HEADLESS_DRIVER;
const namesPath = process.env.VORNEX_NAMES_JSON;
if ((!driverPath && !wineShell) || !namesPath) {
  throw new Error(
    'VORNEX_HEADLESS_DRIVER (or VORNEX_WINE_SHELL) and VORNEX_NAMES_JSON must name the shell and names.json',
  );
}
export const names = JSON.parse(await readFile(namesPath, 'utf8'));

export const appOrigin = 'https://app.vornex.com';
export const schemeOrigin = 'http://ipc.localhost';

// Which shell the suites run against: "headless" or "wine".
export const shellKind = wineShell ? 'wine' : 'headless';

// Ops that only the headless driver has: it simulates the system around the shell (menus as
// installed, monitors, channels opened from the shell's side, window events), which the stand-in
// runtime under Wine cannot reach.
const headlessOnly = new Set([
  'resize',
  'move',
  'focus',
  'blur',
  'scale_change',
  'theme_changed',
  'drag',
  'close_requested',
  'set_window',
  'set_monitors',
  'set_cursor',
  'fail_queries',
  'activate_menu_item',
  'menus',
  'channel',
]);

// node:test options for a case that uses `ops`: skipped, with the reason, on a shell that lacks one.
export function needsOps(...ops) {
  const missing = ops.filter((op) => shellKind === 'wine' && headlessOnly.has(op));
  return missing.length ? { skip: `the Wine shell has no ${missing.join(', ')} op (headless driver only)` } : {};
}

// How long a Wine shell may take from start to its stand-in's connection, and from a close to its end.
const connectTimeoutMs = 60_000;
const closeTimeoutMs = 15_000;

export class Driver {
  // `program`: another vornex.exe flavour for the Wine shell (the benchmark one); `env`: variables
  // added to its environment (the stand-in runtime's test settings).
  constructor({ args = [], program = wineShell, env = {} } = {}) {
    this.pending = [];
    this.stderr = '';
    if (wineShell) {
      this.connected = this.#startWine(program, args, env);
    } else {
      this.child = spawn(driverPath, args, { stdio: ['pipe', 'pipe', 'inherit'] });
      this.#watch();
      this.#readLines(this.child.stdout);
      this.output = this.child.stdin;
      this.connected = Promise.resolve();
    }
    this.queue = this.connected;
    this.connected.catch(() => {});
  }

  #watch() {
    this.exited = once(this.child, 'exit').then(([code, signal]) => ({ code, signal }));
    // A shell that dies fails the ops still waiting instead of leaving them hanging.
    this.child.on('exit', (code, signal) => {
      const detail = this.stderr.trim() ? `:\n${this.stderr.trim()}` : '';
      for (const { reject } of this.pending.splice(0)) {
        reject(new Error(`the shell ended (${signal ?? `status ${code}`}) before answering${detail}`));
      }
    });
  }

  // vornex.exe under Wine, with the stand-in's control channel on a port of this process.
  async #startWine(program, args, env) {
    const server = net.createServer();
    server.listen(0, '127.0.0.1');
    await once(server, 'listening');
    const wine = process.env.WINE || '/usr/lib/wine/wine64';
    this.child = spawn(wine, [program, ...args], {
      stdio: ['ignore', 'inherit', 'pipe'],
      env: { ...process.env, ...env, VORNEX_TEST_RUNTIME_CONTROL: String(server.address().port) },
    });
    this.#watch();
    this.child.stderr.on('data', (chunk) => {
      this.stderr += chunk;
      if (process.env.VORNEX_SHELL_STDERR) process.stderr.write(chunk);
    });
    const ended = this.exited.then(({ code, signal }) => {
      throw new Error(`${program} ended (${signal ?? `status ${code}`}) before its runtime connected:\n${this.stderr}`);
    });
    ended.catch(() => {});
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`no connection from the runtime within ${connectTimeoutMs} ms`)), connectTimeoutMs);
    });
    try {
      const [socket] = await Promise.race([once(server, 'connection'), ended, late]);
      this.#readLines(socket);
      this.output = socket;
      socket.on('error', () => {});
    } finally {
      clearTimeout(timer);
      server.close();
    }
  }

  #readLines(stream) {
    readline.createInterface({ input: stream }).on('line', (line) => this.pending.shift()?.resolve(JSON.parse(line)));
  }

  get ended() {
    return !!this.child && (this.child.exitCode !== null || this.child.signalCode !== null);
  }

  send(op) {
    const result = this.queue.then(
      () =>
        new Promise((resolve, reject) => {
          if (this.ended) {
            reject(new Error('the shell has ended'));
            return;
          }
          this.pending.push({ resolve, reject });
          this.output.write(`${JSON.stringify(op)}\n`);
        }),
    );
    this.queue = result.catch(() => {});
    return result;
  }

  // Ends the shell: the headless driver at the end of its input, the Wine shell by a close of its
  // window. A Wine shell that has not ended `closeTimeoutMs` after the close is killed. Answers how
  // it ended ({code, signal}).
  async close() {
    if (wineShell) await this.connected.catch(() => {});
    if (!this.child) return { code: null, signal: null };
    if (!this.ended) {
      if (wineShell) {
        const timer = setTimeout(() => this.child.kill('SIGKILL'), closeTimeoutMs);
        // A hung shell never answers: the reply is not waited for.
        if (this.output) this.send({ op: 'close' }).catch(() => {});
        await this.exited;
        clearTimeout(timer);
        this.output?.destroy();
      } else {
        this.child.stdin.end();
      }
    }
    return this.exited;
  }
}

// The invoke key is a JSON string literal inside the third page script.
export function invokeKeyOf(scripts) {
  return JSON.parse(scripts[2].match(/JSON\.parse\('(".{20}")'\)/)[1]);
}

// One call over the scheme transport as the page script sends it: the percent-encoded command key,
// the real invoke key and a pair of callback ids taken from `session.nextCallback`. A Uint8Array
// payload travels as a raw body, anything else as JSON; `extra` adds fields to the request op
// (settle_ms, discard_body, close_after_raise). A call the shell asks to have sent again (the
// runtime showed it without its Origin or body) goes by post-message, as the page script sends it,
// and its answer comes back in the shape of a scheme reply.
export async function schemeRequest(session, command, payload = {}, extra = {}) {
  const callback = session.nextCallback;
  const reply = await schemeRequestOnce(session, command, payload, extra);
  if (reply.headers?.[names.response_header] !== 'resend') return reply;
  const raw = payload instanceof Uint8Array;
  return postedCall(session, { cmd: command, callback, error: callback + 1, payload: raw ? Array.from(payload) : payload });
}

// The scheme request alone, whatever it is answered.
export function schemeRequestOnce(session, command, payload = {}, extra = {}) {
  const raw = payload instanceof Uint8Array;
  const callback = session.nextCallback++;
  const error = session.nextCallback++;
  return session.driver.send({
    op: 'request',
    url: `${schemeOrigin}/${encodeURIComponent(command)}`,
    headers: {
      'Content-Type': raw ? 'application/octet-stream' : 'application/json',
      Origin: session.origin ?? appOrigin,
      [names.callback_header]: String(callback),
      [names.error_header]: String(error),
      [names.invoke_key_header]: session.invokeKey,
    },
    ...(raw ? { body_base64: Buffer.from(payload).toString('base64') } : { body: JSON.stringify(payload) }),
    ...extra,
  });
}

// A call sent through the host message channel; the scripts that answer it run against a stand-in
// for the page's internals object, and the callback they run becomes the reply.
async function postedCall(session, { cmd, callback, error, payload }) {
  const message = JSON.stringify({
    cmd,
    callback,
    error,
    options: { customProtocolIpcBlocked: true },
    payload,
    [names.invoke_key_field]: session.invokeKey,
  });
  const posted = await session.driver.send({ op: 'post', url: `${session.origin ?? appOrigin}/`, message });
  const ran = [];
  const internals = { runCallback: (id, value) => ran.push({ id, value }), [names.document_check]: () => true };
  const context = vm.createContext({ window: { [names.internals_object]: internals } });
  for (const { webview, script } of posted.evaluated) if (webview === 'main') vm.runInContext(script, context);
  const answer = ran.find(({ id }) => id === callback || id === error);
  if (!answer) return { status: null, headers: {}, evaluated: posted.evaluated, posted: true };
  return {
    status: 200,
    headers: { [names.response_header]: answer.id === callback ? 'ok' : 'error', 'Content-Type': 'application/json' },
    body: JSON.stringify(answer.value),
    evaluated: posted.evaluated.filter(({ script }) => !script.includes(`runCallback(${answer.id},`)),
    posted: true,
  };
}
