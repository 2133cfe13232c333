// Runs the page script in Chromium against the headless shell driver. The page is served as the
// application's own origin; every request to the ipc scheme and every host post-message is
// handed to the driver, and the scripts the shell evaluates come back into the page.
import { once } from 'node:events';
import { mkdtemp, rm } from 'node:fs/promises';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { appOrigin, Driver, invokeKeyOf, names, needsOps, schemeOrigin } from '../driver/driver.mjs';

export { appOrigin, names, needsOps };

// A local server for the test page; the application's origin is routed to it.
async function startServer(html) {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(html);
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return server;
}

// `files`, when given, answers the application's other paths: a function of the path name that
// answers {body, contentType}, or nothing for the test page.
export async function startSession(pageHtml, { files } = {}) {
  const driver = new Driver();
  const { scripts } = await driver.send({ op: 'scripts' });
  const invokeKey = invokeKeyOf(scripts);
  const server = await startServer(pageHtml);
  const profile = await mkdtemp(path.join(tmpdir(), 'vornex-browser-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
  return { driver, scripts, invokeKey, server, context, profile, files };
}

export async function endSession(session) {
  await session.context.close();
  session.server.close();
  await session.driver.close();
  await rm(session.profile, { recursive: true, force: true });
}

// Runs the scripts the shell evaluated for the main web view in the page, in order, as a web
// view runs them: without waiting for any promise a script starts.
export async function runEvaluated(page, evaluated) {
  for (const { webview, script } of evaluated || []) {
    if (webview === 'main') {
      await page.evaluate((text) => {
        (0, eval)(text);
      }, script);
    }
  }
}

// A fresh page of the application with the page script installed. `schemeFails` makes every
// request to the ipc scheme fail: at network level (true), or answered with the word by which a
// backend asks for the call again by post-message ('resend'). Answers the page with a record of
// its calls.
export async function openPage(session, { schemeFails = false } = {}) {
  const page = await session.context.newPage();
  const record = { schemeRequests: [], posts: [], console: [] };
  page.on('console', (message) => record.console.push({ type: message.type(), text: message.text() }));

  const localUrl = `http://127.0.0.1:${session.server.address().port}/`;
  await page.route(`${appOrigin}/**`, async (route) => {
    const file = session.files?.(new URL(route.request().url()).pathname);
    if (file) return route.fulfill({ status: 200, ...file });
    const response = await fetch(localUrl);
    await route.fulfill({ status: 200, contentType: 'text/html', body: await response.text() });
  });

  await page.route(`${schemeOrigin}/**`, async (route) => {
    const request = route.request();
    if (schemeFails) {
      record.schemeRequests.push({ url: request.url(), failed: true });
      if (schemeFails !== 'resend') return route.abort('failed');
      const headers = {
        [names.response_header]: 'resend',
        'Access-Control-Allow-Origin': '*',
        'Access-Control-Expose-Headers': names.response_header,
      };
      return route.fulfill({ status: 400, headers, body: '' });
    }
    const headers = await request.allHeaders();
    const body = request.postDataBuffer() || Buffer.alloc(0);
    const reply = await session.driver.send({
      op: 'request',
      method: request.method(),
      url: request.url(),
      headers: { ...headers, origin: headers.origin || appOrigin },
      body_base64: body.toString('base64'),
    });
    record.schemeRequests.push({
      command: decodeURIComponent(new URL(request.url()).pathname.slice(1)),
      contentType: headers['content-type'],
      body,
      reply,
    });
    // The shell evaluates its scripts while it serves the call, before the reply leaves.
    await runEvaluated(page, reply.evaluated);
    const replyBody =
      reply.body_base64 !== undefined ? Buffer.from(reply.body_base64, 'base64') : Buffer.from(reply.body ?? '');
    await route.fulfill({ status: reply.status ?? 500, headers: reply.headers, body: replyBody });
  });

  // The host message channel of WebView2, forwarded to the driver.
  await page.exposeBinding('__hostPost', async (source, text) => {
    record.posts.push(JSON.parse(text));
    const reply = await session.driver.send({ op: 'post', url: source.frame.url(), message: text, settle_ms: 300 });
    await runEvaluated(page, reply.evaluated);
  });
  await page.addInitScript(() => {
    window.chrome = window.chrome || {};
    window.chrome.webview = { postMessage: (text) => window.__hostPost(text) };
  });
  for (const script of session.scripts) await page.addInitScript({ content: script });

  await page.goto(`${appOrigin}/`);
  return { page, record };
}

// Calls `invoke` in the page; answers { ok } or { error }.
export async function invoke(page, cmd, payload, options) {
  return page.evaluate(
    async ([internals, c, p, o]) => {
      try {
        return { ok: await window[internals].invoke(c, p, o) };
      } catch (error) {
        return { error: error instanceof Error ? `${error.name}: ${error.message}` : error };
      }
    },
    [names.internals_object, cmd, payload, options],
  );
}
