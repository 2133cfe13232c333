// Shared by the end-to-end pages: the bridge, the names (from the build's names.json, served as
// /names.js) and the line back to the test runner.
'use strict';

const N = window.VORNEX_NAMES;
const I = window[N.internals_object];

async function post(path, data) {
  await fetch(path, { method: 'POST', body: JSON.stringify(data ?? null) });
}
const report = (name, data) => post(`/report/${name}`, data);
const sendEvent = (data) => post('/event', data);

// Waits until the runner releases `step` (it has done its part, e.g. a click).
async function proceed(step) {
  for (;;) {
    const response = await fetch(`/proceed/${step}`);
    if (response.status === 200) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The outcome of a call as plain data: {ok: value} or {error: text}.
async function attempt(cmd, args) {
  try {
    return { ok: await I.invoke(cmd, args) };
  } catch (error) {
    return { error: String(error) };
  }
}

const channelArg = (fn) => `__CHANNEL__:${I.transformCallback(fn)}`;

// Everything a page does runs inside `run`, so a failure reaches the runner instead of the
// console.
function run(name, body) {
  body().catch((error) => report(`${name}-failed`, String(error && error.stack ? error.stack : error)));
}
