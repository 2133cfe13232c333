// A client of the headless driver (tools/vornex-headless.cpp): one JSON line out, one JSON line
// back, in order. The driver binary and the build's role names come from the environment, as
// ctest sets them.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { readFile } from 'node:fs/promises';
import readline from 'node:readline';

const driverPath = process.env.VORNEX_HEADLESS_DRIVER;
const namesPath = process.env.VORNEX_NAMES_JSON;
if (!driverPath || !namesPath) {
  throw new Error('VORNEX_HEADLESS_DRIVER and VORNEX_NAMES_JSON must name the driver and names.json');
}
export const names = JSON.parse(await readFile(namesPath, 'utf8'));

export const appOrigin = 'https://app.vornex.com';
export const schemeOrigin = 'http://ipc.localhost';

export class Driver {
  constructor() {
    this.child = spawn(driverPath, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.pending = [];
    this.queue = Promise.resolve();
    readline
      .createInterface({ input: this.child.stdout })
      .on('line', (line) => this.pending.shift()?.resolve(JSON.parse(line)));
    // A driver that dies fails the ops still waiting instead of leaving them hanging.
    this.child.on('exit', (code, signal) => {
      for (const { reject } of this.pending.splice(0)) {
        reject(new Error(`the driver ended (${signal ?? `status ${code}`}) before answering`));
      }
    });
  }

  send(op) {
    const result = this.queue.then(
      () =>
        new Promise((resolve, reject) => {
          if (this.child.exitCode !== null || this.child.signalCode !== null) {
            reject(new Error('the driver has ended'));
            return;
          }
          this.pending.push({ resolve, reject });
          this.child.stdin.write(`${JSON.stringify(op)}\n`);
        }),
    );
    this.queue = result.catch(() => {});
    return result;
  }

  async close() {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const exited = once(this.child, 'exit');
    this.child.stdin.end();
    await exited;
  }
}

// The invoke key is a JSON string literal inside the third page script.
export function invokeKeyOf(scripts) {
  return JSON.parse(scripts[2].match(/JSON\.parse\('(".{20}")'\)/)[1]);
}
