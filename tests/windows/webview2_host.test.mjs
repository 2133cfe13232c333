// The Win32 WebView2 host as the runtime sees it: vornex.exe under Wine against the stand-in
// runtime (tests/windows/webview2_standin), which records what the host configured and raises the
// page's requests. Run by scripts/test-windows.sh with VORNEX_WINE_SHELL naming vornex.exe.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import vm from 'node:vm';

import {
  appOrigin,
  Driver,
  invokeKeyOf,
  names,
  schemeOrigin,
  schemeRequest,
  schemeRequestOnce,
  shellKind,
} from '../driver/driver.mjs';

const skip = shellKind !== 'wine' && 'needs VORNEX_WINE_SHELL (vornex.exe under Wine with the stand-in runtime)';

const startUrl = `${appOrigin}/`;
// The screen's scale where a run sets the DPI (VORNEX_TEST_SCALE); the checks expect 96 DPI else.
const scale = Number(process.env.VORNEX_TEST_SCALE ?? 1);
const browserArguments =
  '--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,BackForwardCache --autoplay-policy=no-user-gesture-required';

function readFileText(file) {
  return readFileSync(file, 'utf8');
}

// A Windows path inside the Wine prefix, as a path of this system.
function hostPath(windowsPath) {
  const match = /^([A-Za-z]):\\(.*)$/.exec(windowsPath);
  assert.ok(match, `${windowsPath} is not a drive path`);
  const drive = path.join(process.env.WINEPREFIX, `drive_${match[1].toLowerCase()}`);
  return path.join(drive, ...match[2].split('\\'));
}

// The application's data folder in the prefix: <LocalAppData>\com.vornex.desktop.
function dataFolders() {
  const users = path.join(process.env.WINEPREFIX, 'drive_c', 'users');
  return readdirSync(users).map((user) => path.join(users, user, 'AppData', 'Local', 'com.vornex.desktop'));
}

// FNV-1a, 64 bits, as the stand-in sums a body it does not keep (hex, 16 digits).
function fnv1a64(bytes) {
  let hi = 0xcbf29ce4;
  let lo = 0x84222325;
  for (const byte of bytes) {
    lo = (lo ^ byte) >>> 0;
    // (hi:lo) * (2^40 + 0x1b3) mod 2^64
    const low = lo * 0x1b3;
    const carry = Math.floor(low / 0x100000000);
    hi = (Math.imul(hi, 0x1b3) + carry + (lo << 8)) >>> 0;
    lo = low >>> 0;
  }
  return hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
}

async function launch(t) {
  const started = Date.now();
  const driver = new Driver();
  const { scripts } = await driver.send({ op: 'scripts' });
  t.diagnostic(`vornex.exe up, page scripts installed, in ${Date.now() - started} ms`);
  return { driver, scripts, invokeKey: invokeKeyOf(scripts), nextCallback: 1 };
}

describe('the WebView2 host under Wine', { skip }, () => {
  test('sets the runtime up as the shell asks, and ends with status 0 on a close', async (t) => {
    for (const folder of dataFolders()) rmSync(folder, { recursive: true, force: true });
    const session = await launch(t);
    const runtime = await session.driver.send({ op: 'runtime' });
    const exit = await session.driver.close();
    t.diagnostic(`slots called that the stand-in does not serve: ${JSON.stringify(runtime.unimplemented)}`);
    t.diagnostic(`interfaces asked for and refused: ${JSON.stringify(runtime.refused_interfaces)}`);

    // The data folder: below Local AppData, made by the runtime (it did not exist before the call).
    const folder = runtime.creation.user_data_folder;
    assert.match(folder, /^C:\\users\\[^\\]+\\AppData\\Local\\com\.vornex\.desktop(\\|$)/i);
    assert.equal(runtime.creation.user_data_folder_made, true, 'the shell made the folder itself');
    assert.ok(existsSync(hostPath(folder)) && statSync(hostPath(folder)).isDirectory());
    assert.equal(runtime.creation.browser_arguments, browserArguments);
    assert.equal(runtime.creation.apartment.endsWith('STA'), true, runtime.creation.apartment);

    const { IsStatusBarEnabled, AreDevToolsEnabled, IsScriptEnabled, IsZoomControlEnabled } = runtime.settings;
    assert.deepEqual(
      { IsStatusBarEnabled, AreDevToolsEnabled, IsScriptEnabled, IsZoomControlEnabled },
      { IsStatusBarEnabled: false, AreDevToolsEnabled: false, IsScriptEnabled: true, IsZoomControlEnabled: false },
    );

    // Every page script is in place before the one navigation, to the start URL itself.
    assert.equal(runtime.scripts.length, session.scripts.length);
    assert.ok(runtime.scripts.every((s) => s.before_first_navigation && !s.removed), JSON.stringify(runtime.scripts));
    assert.deepEqual(runtime.navigations, [{ uri: startUrl, cancelled: false }]);
    assert.ok(!runtime.navigations.some((n) => n.uri.endsWith('index.html')));

    // Every scheme and host that the page script may address, on http and https.
    assert.deepEqual(
      runtime.filters.map((f) => f.uri).sort(),
      ['http://ipc.localhost/*', 'http://vornex.localhost/*', 'https://ipc.localhost/*', 'https://vornex.localhost/*'],
    );
    assert.ok(runtime.filters.every((f) => f.context === 0 && f.source_kinds === 7), JSON.stringify(runtime.filters));
    const { bounds, parent_client: client, visible } = runtime.controller;
    assert.deepEqual(bounds, client, 'the web view covers the client area');
    assert.ok(client[2] > 0 && client[3] > 0);
    assert.equal(visible, true);
    assert.deepEqual(runtime.faults, []);
    assert.deepEqual(exit, { code: 0, signal: null });
  });

  // The plain filter misses workers' requests, which then reach the network: where the web view
  // has the filter with source kinds, every filter names the document and both kinds of worker; an
  // older one gets the plain filters, and calls go through them all the same.
  for (const { webview, sourceKinds } of [
    { webview: '22', sourceKinds: 0x1 | 0x2 | 0x4 },
    { webview: '2', sourceKinds: null },
  ]) {
    test(`the request filters on a runtime whose web view goes up to ICoreWebView2_${webview}`, async (t) => {
      const driver = new Driver({ env: { VORNEX_TEST_RUNTIME_WEBVIEW: webview } });
      const session = { driver, invokeKey: invokeKeyOf((await driver.send({ op: 'scripts' })).scripts), nextCallback: 1 };
      try {
        const { filters, calls } = await driver.send({ op: 'runtime' });
        assert.equal(filters.length, 4, JSON.stringify(filters));
        assert.deepEqual(filters.map((f) => f.source_kinds), Array(4).fill(sourceKinds), JSON.stringify(filters));
        const plain = calls['ICoreWebView2::AddWebResourceRequestedFilter'] ?? 0;
        assert.equal(plain, sourceKinds === null ? 4 : 0, 'the plain filter only where there is no other');
        const named = await schemeRequest(session, 'plugin:app|name');
        assert.equal(named.status, 200, JSON.stringify(named));
      } finally {
        assert.deepEqual(await driver.close(), { code: 0, signal: null });
      }
    });
  }

  test('a reply computed on a worker thread reaches the page', async (t) => {
    const session = await launch(t);
    try {
      const reply = await schemeRequest(session, 'plugin:window|inner_size');
      assert.equal(reply.status, 200, JSON.stringify(reply));
      assert.equal(reply.headers[names.response_header], 'ok');
      const { controller } = await session.driver.send({ op: 'runtime' });
      const [, , width, height] = controller.parent_client;
      assert.deepEqual(JSON.parse(reply.body), { width, height });
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // The host only carries the core's decisions out: a call's token guards the scripts that answer
  // it, and a wrong key's request is still completed, with an answer the page cannot read. The
  // body is read once the key is admitted, and a wrong key's body is never read at all.
  test('answers carry the caller\'s document token; a wrong key still ends its request', async (t) => {
    const session = await launch(t);
    try {
      const token = '0123456789abcdef0123456789abcdef';
      const body = JSON.stringify({ event: 'w', target: { kind: 'Any' }, handler: 9 });
      const call = (key, extraHeaders) =>
        session.driver.send({
          op: 'request',
          url: `${schemeOrigin}/${encodeURIComponent('plugin:event|listen')}`,
          headers: {
            'Content-Type': 'application/json',
            Origin: appOrigin,
            [names.callback_header]: '1',
            [names.error_header]: '2',
            [names.invoke_key_header]: key,
            ...extraHeaders,
          },
          body,
        });
      const listened = await call(session.invokeKey, { [names.document_header]: token });
      assert.equal(listened.status, 200, JSON.stringify(listened));
      assert.equal(listened.request_body_read, body.length);
      const guard = `if (window['${names.internals_object}'].${names.document_check}('${token}')) {`;
      assert.ok(listened.evaluated.length > 0 && listened.evaluated.every(({ script }) => script.startsWith(guard)),
        JSON.stringify(listened.evaluated));

      const dropped = await call('wrongwrongwrongwrong', {});
      assert.equal(dropped.status, 403, JSON.stringify(dropped));
      assert.equal(dropped.request_body_read, 0, 'a wrong key\'s body is left unread');
      assert.equal(dropped.headers['Access-Control-Allow-Origin'], undefined);
      assert.equal(dropped.body ?? '', '');
      assert.deepEqual(dropped.evaluated, []);
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  test('a reply that comes after the web view is gone', async (t) => {
    const session = await launch(t);
    // The window closes while the host still owes the answer of a worker command.
    const raised = await schemeRequest(session, 'plugin:window|inner_size', {}, { close_after_raise: true });
    assert.equal(raised.raised, true);
    t.diagnostic(`the request was still open at the close: ${raised.deferral_open}`);
    const exit = await session.driver.close();
    assert.deepEqual(exit, { code: 0, signal: null }, `vornex.exe did not end by itself after the close\n${session.driver.stderr}`);
    assert.doesNotMatch(session.driver.stderr, /stand-in: .*(twice|after the request|another thread)/);
  });

  // The runtime runs document-created scripts in every frame of every origin. Each delivered
  // script is run here as the runtime would run it, in a child frame (window.top is another
  // window) and in the top-level document: only the latter may get anything of the bridge.
  test('page scripts do nothing in a child frame', async (t) => {
    const session = await launch(t);
    try {
      const run = (top) => {
        const context = vm.createContext({ chrome: { webview: { postMessage() {} } } });
        vm.runInContext('globalThis.window = globalThis;', context);
        context.top = top ? context : {};
        const before = new Set(Object.getOwnPropertyNames(context));
        const outcomes = session.scripts.map((script) => {
          try {
            vm.runInContext(script, context);
            return 'ran';
          } catch (error) {
            return String(error.message);
          }
        });
        const added = Object.getOwnPropertyNames(context).filter((name) => !before.has(name));
        return { outcomes, added };
      };
      const frame = run(false);
      assert.deepEqual(frame.added, [], 'a child frame got globals from the page scripts');
      assert.ok(frame.outcomes.every((o) => o === 'not the top-level document'), JSON.stringify(frame.outcomes));
      const top = run(true);
      assert.ok(top.added.includes('ipc') && top.added.includes(names.internals_object), JSON.stringify(top.added));
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // Whatever the host intercepts it answers itself: the runtime sends a request that the host let
  // go of unanswered on to the network (here: whatever listens on 127.0.0.1:80 or :443).
  test('every intercepted request gets a response of the shell, and none goes to the network', async (t) => {
    const session = await launch(t);
    try {
      const cases = [
        { name: 'a call with a wrong invoke key', send: () => schemeRequest({ ...session, invokeKey: 'x'.repeat(20) }, 'plugin:app|name'), status: 403 },
        { name: 'a call on https (useHttpsScheme)', send: () => schemeRequest(session, 'plugin:app|name', {}, { url: 'https://ipc.localhost/plugin%3Aapp%7Cname' }), status: 200 },
        ...['http', 'https'].map((scheme) => ({
          name: `the asset host on ${scheme}`,
          send: () => session.driver.send({ op: 'request', method: 'GET', url: `${scheme}://vornex.localhost/index.html`, headers: {} }),
          status: 404,
        })),
      ];
      for (const { name, send, status } of cases) {
        const reply = await send();
        assert.equal(reply.intercepted, true, name);
        assert.equal(reply.status, status, `${name}: ${JSON.stringify(reply)}`);
      }
      const { network, faults } = await session.driver.send({ op: 'runtime' });
      assert.deepEqual(network, []);
      assert.deepEqual(faults, []);
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // The runtime may show a cross-origin POST without its Origin or its body. The host cannot judge
  // such a call; its answer tells the page script to send the call again by post-message, whose
  // sender the runtime reports itself.
  for (const hides of ['origin', 'body', 'origin,body']) {
    test(`a call shown without its ${hides.replace(',', ' and ')} goes by post-message`, async (t) => {
      const driver = new Driver({ env: { VORNEX_TEST_RUNTIME_HIDES: hides } });
      const session = { driver, invokeKey: invokeKeyOf((await driver.send({ op: 'scripts' })).scripts), nextCallback: 1 };
      try {
        const refused = await schemeRequestOnce(session, 'plugin:app|name');
        assert.equal(refused.intercepted, true);
        assert.equal(refused.status, 400, JSON.stringify(refused));
        assert.equal(refused.headers[names.response_header], 'resend');
        assert.deepEqual(refused.evaluated, [], 'nothing ran for the call');

        const message = JSON.stringify({
          cmd: 'plugin:app|name',
          callback: 7,
          error: 8,
          options: { customProtocolIpcBlocked: true },
          payload: {},
          [names.invoke_key_field]: session.invokeKey,
        });
        const posted = await driver.send({ op: 'post', url: `${appOrigin}/`, message });
        assert.equal(posted.evaluated.length, 1, JSON.stringify(posted));
        assert.match(posted.evaluated[0].script, /\b7\b[\s\S]*Vornex/);
        const { network } = await driver.send({ op: 'runtime' });
        assert.deepEqual(network, []);
      } finally {
        assert.deepEqual(await driver.close(), { code: 0, signal: null });
      }
    });
  }

  // The window takes the focus before the web view exists; the web view must take it over once it
  // is there, or the page gets no keys until the user clicks it.
  test('the web view has the keyboard focus after the start', async (t) => {
    const session = await launch(t);
    try {
      const { controller } = await session.driver.send({ op: 'runtime' });
      assert.equal(controller.focused, true, JSON.stringify(controller));
      assert.equal(controller.last_focus_reason, 0, 'the host moved the focus itself');
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // Quit ends the message loop with the window still there, and the process through std::exit,
  // which runs no destructor: the controllers are closed when the loop ends, while COM is still
  // initialised.
  test('Quit closes the web view before the process ends', async (t) => {
    const session = await launch(t);
    assert.deepEqual(await session.driver.send({ op: 'quit' }), { quitting: true });
    const exit = await session.driver.exited;
    assert.deepEqual(exit, { code: 0, signal: null });
    assert.doesNotMatch(session.driver.stderr, /stand-in: .*(controller open|COM was uninitialised)/);
  });

  // The browser process ends (crash, update, killed): every object of it is dead. The host makes
  // a new environment and web view, with the page scripts, and the page is at its start URL again.
  test('a browser process that ends is replaced', async (t) => {
    const session = await launch(t);
    try {
      const before = await session.driver.send({ op: 'runtime' });
      const failed = await session.driver.send({ op: 'process_failed', kind: 0 });
      await session.driver.send({ op: 'pump', ms: 300 });
      const after = await session.driver.send({ op: 'runtime' });
      assert.equal(after.browser_exits, 1);
      assert.equal(after.calls['ICoreWebView2Environment::CreateCoreWebView2Controller'], 2, JSON.stringify(after.calls));
      assert.equal(after.scripts.length, 2 * before.scripts.length, 'the page scripts, once more');
      assert.equal(after.navigations.at(-1).uri, startUrl, JSON.stringify(failed));
      assert.equal(after.controller.visible, true);
      const reply = await schemeRequest(session, 'plugin:app|name');
      assert.equal(reply.status, 200, JSON.stringify(reply));
      assert.deepEqual(after.faults, []);
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // Keys pressed in the web view go to the runtime's browser process, not to the window: the host
  // hears of them through AcceleratorKeyPressed. A key that a menu item shows runs that item, once
  // however long it is held; the browser's own keys (reload, print, find, zoom) are off, as on
  // WebKitGTK, with DevTools and zoom keys off in this build.
  test('menu accelerators reach the menu, the browser keys are off', async (t) => {
    const session = await launch(t);
    try {
      const item = 0x7f00;
      const cases = [
        { name: 'Ctrl+K, a menu item', code: 0x4b, modifiers: ['ctrl'], menu_item: 'Test\tCtrl+K', handled: true, commands: [item] },
        { name: 'Ctrl+K held', code: 0x4b, modifiers: ['ctrl'], repeat: true, handled: true, commands: [] },
        { name: 'K alone', code: 0x4b, modifiers: [], handled: false, commands: [] },
        { name: 'F5', code: 0x74, modifiers: [], handled: false, commands: [] },
        { name: 'Ctrl+R', code: 0x52, modifiers: ['ctrl'], handled: false, commands: [] },
        { name: 'Ctrl+P', code: 0x50, modifiers: ['ctrl'], handled: false, commands: [] },
        { name: 'Ctrl+=', code: 0xbb, modifiers: ['ctrl'], handled: false, commands: [] },
        { name: 'F12', code: 0x7b, modifiers: [], handled: false, commands: [] },
      ];
      for (const { name, handled, commands, ...key } of cases) {
        const pressed = await session.driver.send({ op: 'key', ...key });
        assert.deepEqual(pressed, { handled, browser_key_enabled: false, commands }, name);
      }
      const { settings } = await session.driver.send({ op: 'runtime' });
      assert.equal(settings.AreBrowserAcceleratorKeysEnabled, false);
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // Environment creation: a failure that may pass is tried again (three attempts in all); one
  // that says what is wrong (here a data folder in use with other options) ends the start at once.
  for (const { failures, starts, attempts } of [
    { failures: '80004005', starts: true, attempts: 2 },
    { failures: '80004005,80004005', starts: true, attempts: 3 },
    { failures: '80004005,80004005,80004005', starts: false },
    { failures: '8007139f,80004005', starts: false },
  ]) {
    test(`environment creation failing with ${failures}`, async (t) => {
      const driver = new Driver({ env: { VORNEX_TEST_RUNTIME_FAILED_CREATIONS: failures } });
      if (starts) {
        await driver.send({ op: 'scripts' });
        const runtime = await driver.send({ op: 'runtime' });
        assert.equal(runtime.environment_requests, attempts);
        assert.deepEqual(await driver.close(), { code: 0, signal: null });
        return;
      }
      await driver.connected;
      const exit = await driver.exited;
      assert.deepEqual(exit, { code: 101, signal: null });
      assert.match(driver.stderr, /WebView2 could not create the web view environment/);
      const last = failures.split(',').at(failures.startsWith('8007139f') ? 0 : -1).toUpperCase();
      assert.match(driver.stderr, new RegExp(`0x${last}`, 'i'));
    });
  }

  // What a page was given belongs to its document: a new document (here one the page went to by
  // itself) hears nothing of the old one's listeners, and when the page's renderer dies the host
  // starts the web view over at its start URL, once the runtime's handler has returned.
  test('a new document, and a renderer that dies, take what the page was given', async (t) => {
    const session = await launch(t);
    try {
      const emit = () => schemeRequest(session, 'plugin:event|emit', { event: 'ping', payload: 1 });
      const listened = await schemeRequest(session, 'plugin:event|listen', {
        event: 'ping',
        target: { kind: 'Any' },
        handler: 5,
      });
      assert.equal(listened.status, 200, JSON.stringify(listened));
      assert.equal((await emit()).evaluated.length, 1, 'the listener hears its own document');

      await session.driver.send({ op: 'navigate', url: `${appOrigin}/next` });
      assert.deepEqual((await emit()).evaluated, [], 'the next document hears nothing of the old one');

      const failed = await session.driver.send({ op: 'process_failed', kind: 1 });
      assert.equal(failed.navigations.at(-1), startUrl);
      const unresponsive = await session.driver.send({ op: 'process_failed', kind: 2 });
      assert.equal(unresponsive.navigations.length, failed.navigations.length, 'an unresponsive renderer is left to come back');
      assert.equal((await schemeRequest(session, 'plugin:window|inner_size')).status, 200, 'the shell answers the page');
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // The shipped program has no command that answers raw bytes; the largest reply it can give is
  // an image's RGBA values as JSON, here 4 MiB of them (16 MB of text).
  // The main window stays on the app's origin: a link the user follows elsewhere is cancelled
  // (and handed to the system's browser), other schemes go nowhere, a script's or a redirect's
  // navigation (a sign-in flow) passes; the window shows the theme's colour before the first paint.
  test('the window keeps the app: where main-frame navigations may go', async (t) => {
    const session = await launch(t);
    try {
      const cases = [
        { url: 'https://news.example/story', user_initiated: true, cancelled: true },
        { url: 'mailto:someone@example.com', user_initiated: true, cancelled: true },
        { url: 'file:///C:/Users/user/dropped.pdf', user_initiated: true, cancelled: true },
        { url: 'file:///C:/Users/user/dropped.pdf', user_initiated: false, cancelled: true },
        { url: 'ms-settings:privacy', user_initiated: true, cancelled: true },
        { url: `${appOrigin}/settings`, user_initiated: true, cancelled: false },
        { url: 'https://login.idp.example/authorize', user_initiated: false, cancelled: false },
        { url: `${appOrigin}/callback?code=1`, user_initiated: false, cancelled: false },
      ];
      for (const { url, user_initiated: user } of cases)
        await session.driver.send({ op: 'navigate', url, user_initiated: user, settle_ms: 200 });
      const runtime = await session.driver.send({ op: 'runtime' });
      const seen = runtime.navigations.slice(1).map(({ uri, cancelled }) => ({ uri, cancelled }));
      assert.deepEqual(
        seen,
        cases.map(({ url, cancelled }) => ({ uri: url, cancelled })),
      );
      const [a, r, g, b] = [0xff, 0xff, 0xff, 0xff];
      t.diagnostic(`the first paint's colour: ${JSON.stringify(runtime.controller.background)}`);
      assert.deepEqual(runtime.controller.background, [a, r, g, b], 'the light theme\'s colour, set by the shell');
      assert.deepEqual(runtime.faults, []);
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // A page's request for a new window: a sign-in popup of the app (sized, or without bars) is a
  // window of the shell's, whose web view the runtime gets through the request's deferral;
  // target=_blank and a tab-shaped window.open go to the system's browser (handled, no window);
  // nothing opens without the user's gesture or for another scheme.
  test('new windows: a sign-in popup is the shell\'s, everything else opens no window', async (t) => {
    const session = await launch(t);
    try {
      const cases = [
        { url: 'https://login.idp.example/authorize', user_initiated: true, has_size: true, bars: false, popup: 0 },
        { url: 'https://login.idp.example/authorize', user_initiated: true, has_size: false, bars: false, popup: 1 },
        { url: 'https://news.example/story', user_initiated: true, has_size: false, bars: true, handled: true },
        { url: `${appOrigin}/help`, user_initiated: true, has_size: false, bars: true, handled: true },
        { url: 'https://login.idp.example/authorize', user_initiated: false, has_size: true, bars: false, handled: true },
        { url: 'file:///C:/Windows/win.ini', user_initiated: true, has_size: false, bars: true, handled: true },
        { url: 'mailto:someone@example.com', user_initiated: true, has_size: false, bars: true, handled: true },
      ];
      for (const { handled, popup, ...request } of cases) {
        const answer = await session.driver.send({ op: 'new_window', ...request });
        const expected =
          popup === undefined ? { handled, new_window_set: false } : { handled: true, new_window_set: true, deferred: true, popup };
        assert.deepEqual(answer, expected, JSON.stringify(request));
      }
      assert.deepEqual((await session.driver.send({ op: 'runtime' })).faults, []);
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // A sign-in popup is a top-level window of the shell's, owned by the app's window and sized as
  // the page asked (the default size where it asked none), titled by its page. Its web view has
  // no page script, no host object, no message or request handler: the page there cannot reach
  // the shell. It closes when its page calls window.close() and when its opener goes on to
  // another document.
  test('a sign-in popup: the shell\'s window, no bridge, closed by window.close() or the opener\'s next document', async (t) => {
    const session = await launch(t);
    const open = (has_size) =>
      session.driver.send({ op: 'new_window', url: 'https://login.idp.example/authorize', user_initiated: true, has_size, bars: false });
    const popups = async () => (await session.driver.send({ op: 'popups' })).popups;
    try {
      assert.equal((await open(true)).popup, 0);
      const [sized] = await popups();
      assert.deepEqual(
        { window: sized.window, shown: sized.shown, owner_is_app: sized.owner_is_app, closed: sized.closed },
        { window: true, shown: true, owner_is_app: true, closed: false },
      );
      assert.deepEqual(sized.client, [0, 0, 480 * scale, 520 * scale], 'the size the page asked for, in CSS pixels');
      assert.deepEqual(sized.bounds, sized.client, 'the web view fills the window');
      assert.equal(sized.source, 'https://login.idp.example/authorize');
      assert.deepEqual(
        { scripts: sized.scripts, host_objects: sized.host_objects, filters: sized.filters },
        { scripts: 0, host_objects: 0, filters: 0 },
      );
      for (const event of ['WebMessageReceived', 'WebResourceRequested']) assert.ok(!sized.events.includes(event), event);
      assert.equal(sized.settings.AreHostObjectsAllowed, false);
      assert.equal(sized.settings.IsWebMessageEnabled, false);

      const titled = await session.driver.send({ op: 'popup_event', index: 0, event: 'title', title: 'Sign in' });
      assert.equal(titled.popups[0].window_title, 'Sign in');
      const closed = await session.driver.send({ op: 'popup_event', index: 0, event: 'close' });
      assert.deepEqual({ window: closed.popups[0].window, closed: closed.popups[0].closed }, { window: false, closed: true });

      assert.equal((await open(false)).popup, 1);
      assert.deepEqual((await popups())[1].client, [0, 0, 500 * scale, 600 * scale], 'the default size');
      await session.driver.send({ op: 'navigate', url: `${appOrigin}/next`, settle_ms: 200 });
      const after = (await popups())[1];
      assert.deepEqual({ window: after.window, closed: after.closed }, { window: false, closed: true });
      assert.deepEqual((await session.driver.send({ op: 'runtime' })).faults, []);
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // The popup's web view filters its context menu and keys as the app's does: the same items kept,
  // but no "Back to the App" though it shows another origin (the popup's way back is its close
  // button), the browser's own keys off, and no key of the app's menus runs from it.
  test('a sign-in popup: the app\'s context menu items without the way back, no browser or app keys', async (t) => {
    const session = await launch(t);
    try {
      const opened = await session.driver.send({
        op: 'new_window',
        url: 'https://login.idp.example/authorize',
        user_initiated: true,
        has_size: true,
        bars: false,
      });
      assert.equal(opened.popup, 0);
      const menus = [
        { target: 'page', items: ['back', 'forward', 'reload'] },
        { target: 'editable', items: ['emoji', '-', 'cut', 'copy', 'paste', 'pasteAsPlainText', 'selectAll'] },
        { target: 'extensions', items: [], handled: true },
      ];
      for (const { target, items, handled = false } of menus) {
        const shown = await session.driver.send({ op: 'context_menu', target, popup: 0 });
        assert.deepEqual({ items: shown.items, handled: shown.handled }, { items, handled }, target);
      }
      const keys = [
        { name: 'Ctrl+K, an item of the app\'s menu', code: 0x4b, modifiers: ['ctrl'], menu_item: 'Test\tCtrl+K' },
        { name: 'F5', code: 0x74, modifiers: [] },
        { name: 'Ctrl+P', code: 0x50, modifiers: ['ctrl'] },
        { name: 'Ctrl+F', code: 0x46, modifiers: ['ctrl'] },
      ];
      for (const { name, ...key } of keys) {
        const pressed = await session.driver.send({ op: 'key', popup: 0, ...key });
        assert.deepEqual(pressed, { handled: false, browser_key_enabled: false, commands: [] }, name);
      }
      const [popup] = (await session.driver.send({ op: 'popups' })).popups;
      assert.equal(popup.settings.AreBrowserAcceleratorKeysEnabled, false);
      assert.deepEqual((await session.driver.send({ op: 'runtime' })).faults, []);
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // Downloads go to the user's Downloads folder under a name no file has and no earlier download
  // took, whatever path the runtime proposed and whatever the suggested name holds; the runtime's
  // own download UI stays (it says where the file went). An older runtime offers no event.
  test('downloads: a free name in Downloads, never over a file', async (t) => {
    const users = path.join(process.env.WINEPREFIX, 'drive_c', 'users');
    const downloads = readdirSync(users)
      .map((user) => path.join(users, user, 'Downloads'))
      .filter((folder) => existsSync(path.dirname(folder)) && !folder.includes(`${path.sep}Public${path.sep}`));
    for (const folder of downloads) {
      mkdirSync(folder, { recursive: true });
      writeFileSync(path.join(folder, 'report.csv'), 'the user\'s own file');
    }
    const driver = new Driver({ env: { VORNEX_TEST_RUNTIME_OFFERS: 'downloads' } });
    try {
      await driver.send({ op: 'scripts' });
      const proposed = 'C:\\ProgramData\\runtime\\';
      const cases = [
        { suggested: 'report.csv', leaf: 'report (1).csv' },
        { suggested: 'report.csv', leaf: 'report (2).csv' },
        { suggested: 'evil:na<me>.txt', leaf: 'evil_na_me_.txt' },
        { suggested: '...', leaf: 'download' },
      ];
      for (const { suggested, leaf } of cases) {
        const answer = await driver.send({ op: 'download', path: proposed + suggested });
        assert.equal(answer.cancel, false, suggested);
        assert.equal(answer.handled, false, `${suggested}: the runtime's download UI stays`);
        const saved = answer.result_file_path;
        assert.match(saved, /^[A-Z]:\\users\\[^\\]+\\Downloads\\/i, `${suggested}: ${saved}`);
        assert.equal(saved.split('\\').at(-1), leaf, suggested);
      }
      for (const folder of downloads)
        assert.equal(readFileText(path.join(folder, 'report.csv')), 'the user\'s own file');
    } finally {
      assert.deepEqual(await driver.close(), { code: 0, signal: null });
    }
    const older = await launch(t);
    try {
      const answer = await older.driver.send({ op: 'download', path: 'C:\\ProgramData\\runtime\\report.csv' });
      assert.equal(answer.result_file_path, 'C:\\ProgramData\\runtime\\report.csv', 'no handler where none is offered');
    } finally {
      assert.deepEqual(await older.driver.close(), { code: 0, signal: null });
    }
  });

  // Permission requests: another origin is denied in the handler; the app's own origin gets one
  // native question per kind and run, whose answer then stands for later requests of that kind.
  test('permissions: other origins denied, the app asked once per kind', async (t) => {
    const session = await launch(t);
    const [camera, notifications] = [2, 4];
    const [allow, deny] = [1, 2];
    const [yes, no] = [6, 7];
    try {
      const send = (op) => session.driver.send(op);
      const request = (origin, kind) => send({ op: 'permission', origin, kind });
      assert.deepEqual(await request('https://ads.example', camera), { state: deny, deferred: false });
      assert.deepEqual((await send({ op: 'dialogs' })).dialogs, [], 'no question for another origin');

      const asked = [
        { kind: camera, button: yes, state: allow, wording: /camera/ },
        { kind: notifications, button: no, state: deny, wording: /notifications/ },
      ];
      for (const { kind, button, state, wording } of asked) {
        assert.deepEqual(await request(appOrigin, kind), { state: null, deferred: true }, `kind ${kind}`);
        const answered = await send({ op: 'dialogs', button });
        assert.equal(answered.dialogs.length, 1, JSON.stringify(answered));
        assert.match(answered.dialogs[0].text, wording);
        assert.deepEqual(answered.deferred_answers, [state], `kind ${kind}: the user's answer`);
        assert.deepEqual(await request(appOrigin, kind), { state, deferred: false }, `kind ${kind}: asked again`);
      }
      assert.deepEqual((await send({ op: 'dialogs' })).dialogs, [], 'nothing left open');
      assert.deepEqual((await send({ op: 'runtime' })).faults, []);
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // A renderer that stops answering: the user is told, once however often the runtime repeats it,
  // and a close request then closes the window without waiting for the page, even though the page
  // listens for close requests on its window (a listener that vetoes). While the page answers, that
  // veto holds and the window stays.
  const closeCases = [
    { name: 'a hung page: one notice, and the close goes through', hung: true },
    { name: 'a responsive page that listens for close requests keeps its window', hung: false },
  ];
  for (const { name, hung } of closeCases) {
    test(name, async (t) => {
      const session = await launch(t);
      try {
        const listened = await schemeRequest(session, 'plugin:event|listen', {
          event: `${names.event_prefix}close-requested`,
          target: { kind: 'Window', label: 'main' },
          handler: 7,
        });
        assert.equal(listened.status, 200, JSON.stringify(listened));
        if (hung) {
          const unresponsive = 2;
          await session.driver.send({ op: 'process_failed', kind: unresponsive });
          await session.driver.send({ op: 'process_failed', kind: unresponsive });
          const { dialogs } = await session.driver.send({ op: 'dialogs' });
          assert.equal(dialogs.length, 1, JSON.stringify(dialogs));
          assert.match(dialogs[0].text, /The page is not responding\./);
          assert.match(dialogs[0].text, /Reload/);
          assert.match(dialogs[0].text, /Wait/);
          session.driver.send({ op: 'close' }).catch(() => {});
          const exit = await Promise.race([session.driver.exited, new Promise((r) => setTimeout(() => r('open'), 10_000))]);
          assert.deepEqual(exit, { code: 0, signal: null }, 'the close waited for a page that does not answer');
        } else {
          assert.deepEqual(await session.driver.send({ op: 'close' }), { closing: true });
          const { evaluated } = await session.driver.send({ op: 'pump', ms: 500 });
          assert.ok(
            evaluated.some(({ script }) => script.includes('close-requested')),
            `the page was not told of the close\n${JSON.stringify(evaluated)}`,
          );
          assert.equal(session.driver.ended, false, 'the window closed over the page\'s veto');
          assert.ok((await session.driver.send({ op: 'runtime' })).controller, 'the web view is still there');
          assert.deepEqual(await session.driver.send({ op: 'quit' }), { quitting: true });
          assert.deepEqual(await session.driver.exited, { code: 0, signal: null });
        }
      } finally {
        await session.driver.close();
      }
    });
  }

  // The context menu offers what works here, the same items as on Linux: the runtime's default
  // menu of each target loses every item the shell does not keep (and the separators that leave),
  // a menu left empty is not shown, and while the main frame shows another origin "Back to the
  // App" comes first and loads the start URL. DevTools are off in this build: no Inspect.
  test('the context menu: the items that work here, and the way back from another origin', async (t) => {
    const session = await launch(t);
    const menu = (target, select) => session.driver.send({ op: 'context_menu', target, select });
    const back = 'custom:Back to the App';
    try {
      const cases = [
        { target: 'page', items: ['back', 'forward', 'reload'] },
        { target: 'link', items: ['openLinkInNewWindow', 'saveLinkAs', 'copyLinkLocation'] },
        { target: 'image', items: ['saveImageAs', 'copyImage', 'copyImageLocation'] },
        { target: 'video', items: ['loop', 'showAllControls', '-', 'saveVideoAs', 'copyVideoLocation'] },
        { target: 'editable', items: ['emoji', '-', 'cut', 'copy', 'paste', 'pasteAsPlainText', 'selectAll'] },
        { target: 'selection', items: ['copy'] },
        { target: 'extensions', items: [], handled: true },
      ];
      for (const { target, items, handled = false } of cases) {
        const shown = await menu(target);
        assert.deepEqual({ items: shown.items, handled: shown.handled }, { items, handled }, target);
      }

      await session.driver.send({ op: 'navigate', url: 'https://login.idp.example/authorize', settle_ms: 200 });
      for (const { target, items } of cases) {
        const shown = await menu(target);
        assert.deepEqual({ items: shown.items, handled: shown.handled }, { items: [back, ...items], handled: false }, target);
      }
      const chosen = await menu('link', 'Back to the App');
      assert.equal(chosen.selected, true);
      const runtime = await session.driver.send({ op: 'runtime' });
      assert.deepEqual(runtime.navigations.at(-1), { uri: startUrl, cancelled: false });
      assert.deepEqual((await menu('page')).items, ['back', 'forward', 'reload'], 'back in the app: no way back');
      assert.equal(runtime.calls['ICoreWebView2Environment::CreateContextMenuItem'], 1, 'one item, made once');
      assert.deepEqual(runtime.faults, []);
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  // Alt+Home is the way back on the keyboard while the main frame shows another origin: the host
  // takes the key and loads the start URL, once however long the key is held. In the app, and
  // without Alt, the key is the page's (Home scrolls); Alt+Left stays the runtime's Back.
  test('Alt+Home loads the start URL from another origin only', async (t) => {
    const session = await launch(t);
    const home = 0x24;
    const key = (code, modifiers, repeat = false) => session.driver.send({ op: 'key', code, modifiers, repeat });
    const navigations = async () => (await session.driver.send({ op: 'runtime' })).navigations.map((n) => n.uri);
    try {
      assert.equal((await key(home, ['alt'])).handled, false, 'in the app');
      await session.driver.send({ op: 'navigate', url: 'https://login.idp.example/authorize', settle_ms: 200 });
      const before = await navigations();
      const cases = [
        { name: 'Home', code: home, modifiers: [], handled: false },
        { name: 'Alt+Left', code: 0x25, modifiers: ['alt'], handled: false },
        { name: 'Alt+Home held', code: home, modifiers: ['alt'], repeat: true, handled: true },
      ];
      for (const { name, code, modifiers, repeat, handled } of cases)
        assert.equal((await key(code, modifiers, repeat)).handled, handled, name);
      assert.deepEqual(await navigations(), before, 'a held key and other keys load nothing');
      assert.equal((await key(home, ['alt'])).handled, true);
      assert.deepEqual(await navigations(), [...before, startUrl]);
      assert.equal((await key(home, ['alt'])).handled, false, 'back in the app, the key is the page\'s again');
    } finally {
      assert.deepEqual(await session.driver.close(), { code: 0, signal: null });
    }
  });

  test('a large reply', async (t) => {
    const session = await launch(t);
    try {
      const side = 1024;
      const rgba = new Array(side * side * 4).fill(255);
      let started = Date.now();
      const created = await schemeRequest(session, 'plugin:image|new', { rgba, width: side, height: side }, { settle_ms: 60_000 });
      assert.equal(created.status, 200, JSON.stringify({ ...created, body: created.body?.slice(0, 200) }));
      const rid = JSON.parse(created.body);
      t.diagnostic(`16 MB request: ${Date.now() - started} ms`);

      started = Date.now();
      const reply = await schemeRequest(session, 'plugin:image|rgba', { rid }, { settle_ms: 60_000, discard_body: true });
      const took = Date.now() - started;
      const expected = Buffer.from(JSON.stringify(rgba));
      assert.equal(reply.status, 200);
      assert.equal(reply.headers[names.response_header], 'ok');
      assert.equal(reply.body_size, expected.length);
      assert.equal(reply.checksum, fnv1a64(expected));
      const mb = (n) => `${(n / 2 ** 20).toFixed(0)} MiB`;
      t.diagnostic(
        `${mb(reply.body_size)} reply: ${took} ms (${reply.elapsed_ms} ms in the process); ` +
          `peak working set ${mb(reply.memory.peak_working_set)}, peak committed ${mb(reply.memory.peak_pagefile_usage)}`,
      );
    } finally {
      await session.driver.close();
    }
  });

  // The start URL's navigation fails: the host shows our page in place of the engine's error, and
  // its own retry, a few seconds later, brings the application. HOST_NAME_NOT_RESOLVED (13) is
  // told as a missing network, CERTIFICATE_IS_INVALID (5) as a connection that is not secure.
  for (const { status, says, retries } of [
    { status: 13, says: 'is not connected to the internet', retries: true },
    { status: 5, says: 'the connection is not secure', retries: false },
  ]) {
    test(`a start page that fails with status ${status} shows the unreachable page`, async (t) => {
      const started = Date.now();
      const driver = new Driver({ env: { VORNEX_TEST_RUNTIME_FAILED_NAVIGATIONS: String(status) } });
      const session = { driver, invokeKey: invokeKeyOf((await driver.send({ op: 'scripts' })).scripts), nextCallback: 1 };
      try {
        const shown = await driver.send({ op: 'runtime' });
        const [failed, page] = shown.navigations;
        assert.deepEqual(failed, { uri: startUrl, cancelled: false, failed_status: status });
        assert.equal(page.uri, 'about:blank');
        assert.match(page.html, new RegExp(`Vornex could not be reached because [^<]*${says}`));
        assert.match(page.html, /<button id="retry"[^>]*>Try again<\/button>/);
        assert.match(page.html, new RegExp(`data-start-url="${startUrl}"`));
        assert.match(page.html, /<summary>Technical details<\/summary>/);
        t.diagnostic(`unreachable page shown ${Date.now() - started} ms after the start`);
        // The page is no application document: a call from its opaque origin runs nothing.
        const refused = await schemeRequest({ ...session, origin: 'null' }, 'plugin:app|name');
        assert.notEqual(refused.headers[names.response_header], 'ok', JSON.stringify(refused));
        if (!retries) return;

        // The host's own retry, five seconds after the failure, reaches the application.
        await driver.send({ op: 'pump', ms: 6000 });
        const retried = await driver.send({ op: 'runtime' });
        assert.deepEqual(retried.navigations.slice(2), [{ uri: startUrl, cancelled: false }]);
        const reply = await schemeRequest(session, 'plugin:app|name');
        assert.equal(reply.status, 200, JSON.stringify(reply));
        assert.equal(JSON.parse(reply.body), 'Vornex');

        // A later navigation of the application that fails is the application's business.
        await driver.send({ op: 'navigate', url: `${appOrigin}/elsewhere`, failed_status: status });
        const later = await driver.send({ op: 'runtime' });
        assert.deepEqual(later.navigations.slice(3), [
          { uri: `${appOrigin}/elsewhere`, cancelled: false, failed_status: status },
        ]);
        assert.deepEqual(later.faults, []);
      } finally {
        assert.deepEqual(await driver.close(), { code: 0, signal: null });
      }
    });
  }

  // The benchmark flavour of the program has `plugin:bench|raw`, which answers raw bytes: 150 MB of
  // them go through the host's stream and the stand-in, which only counts and sums them.
  const benchShell = process.env.VORNEX_WINE_BENCH_SHELL;
  test('a 150 MB raw reply', { skip: !benchShell && 'needs VORNEX_WINE_BENCH_SHELL (the benchmark vornex.exe)' }, async (t) => {
    const started = Date.now();
    const driver = new Driver({ program: benchShell });
    const { scripts } = await driver.send({ op: 'scripts' });
    t.diagnostic(`benchmark shell up in ${Date.now() - started} ms`);
    // Its frontend is the local benchmark server, whose pages the command is granted to.
    const session = { driver, invokeKey: invokeKeyOf(scripts), nextCallback: 1, origin: 'http://localhost:7006' };
    try {
      const raw = (bytes) =>
        schemeRequest(session, 'plugin:bench|raw', { bytes }, { settle_ms: 120_000, discard_body: true });
      const small = await raw(1);
      assert.equal(small.status, 200, JSON.stringify(small));
      assert.equal(small.body_size, 1);

      const size = 150_000_000;
      const began = Date.now();
      const reply = await raw(size);
      const took = Date.now() - began;
      assert.equal(reply.status, 200);
      assert.equal(reply.headers[names.response_header], 'ok');
      assert.equal(reply.headers['Content-Type'], 'application/octet-stream');
      assert.equal(reply.body_size, size);
      assert.equal(reply.checksum, fnv1a64(Buffer.alloc(size, 0x5a)));
      const mb = (n) => `${(n / 2 ** 20).toFixed(0)} MiB`;
      const grown = reply.memory.peak_working_set - small.memory.peak_working_set;
      t.diagnostic(
        `150 MB raw reply: ${took} ms (${reply.elapsed_ms} ms in the process), ` +
          `${(size / 2 ** 20 / (reply.elapsed_ms / 1000)).toFixed(0)} MiB/s; peak working set ` +
          `${mb(small.memory.peak_working_set)} before, ${mb(reply.memory.peak_working_set)} after: ` +
          `the reply cost ${(grown / size).toFixed(2)} times its size (1.00 = one copy of the bytes)`,
      );
    } finally {
      await driver.close();
    }
  });

  // One item appended to a submenu of N - 1 items, of a menu shown as the window's bar and of one only
  // held, each append a call of its own; printed per append, shown against held. The figures are
  // for bench/README.md: nothing here is timed against a bound.
  test('menu appends, shown against held', { skip: !benchShell && 'needs VORNEX_WINE_BENCH_SHELL (the benchmark vornex.exe)' }, async (t) => {
    const driver = new Driver({ program: benchShell });
    const { scripts } = await driver.send({ op: 'scripts' });
    const session = { driver, invokeKey: invokeKeyOf(scripts), nextCallback: 1, origin: 'http://localhost:7006' };
    const call = async (command, payload) => {
      const reply = await schemeRequest(session, command, payload, { settle_ms: 60_000 });
      assert.equal(reply.status, 200, `${command}: ${JSON.stringify(reply)}`);
      assert.equal(reply.headers[names.response_header], 'ok', `${command}: ${reply.body.slice(0, 300)}`);
      return JSON.parse(reply.body);
    };
    // A menu shows at most 800 entries, the menu and the submenu counted, appends included.
    const appends = 20;
    const sizes = [1, 100, 770];
    try {
      const handler = '__CHANNEL__:99999';
      const perAppend = { held: {}, shown: {} };
      for (const shown of [false, true]) {
        for (const size of sizes) {
          const items = Array.from({ length: size - 1 }, (_, i) => ({ text: `item ${i}` }));
          const [rid] = await call('plugin:menu|new', { kind: 'Menu', options: { items: [{ text: 'Big', items }] }, handler });
          if (shown) await call('plugin:menu|set_as_window_menu', { rid });
          const [[submenu]] = await call('plugin:menu|items', { rid, kind: 'Menu' });
          await call('plugin:app|version');
          const began = process.hrtime.bigint();
          for (let i = 0; i < appends; ++i)
            await call('plugin:menu|append', { rid: submenu, kind: 'Submenu', items: [{ text: `added ${i}` }] });
          await call('plugin:app|version');
          perAppend[shown ? 'shown' : 'held'][size] = Number(process.hrtime.bigint() - began) / 1e6 / appends;
          if (shown) {
            const [empty] = await call('plugin:menu|new', { kind: 'Menu', options: null, handler });
            await call('plugin:menu|set_as_window_menu', { rid: empty });
          }
        }
      }
      for (const size of sizes) {
        const { held, shown } = { held: perAppend.held[size], shown: perAppend.shown[size] };
        t.diagnostic(`N = ${size}: held ${held.toFixed(3)} ms, shown ${shown.toFixed(3)} ms per append, shown / held ${(shown / held).toFixed(2)}`);
      }
    } finally {
      await driver.close();
    }
  });
});

// Two web views on one data folder, `main` and a private `side` that asks for browser options of
// its own (the program of tests/windows/two_views_shell.cpp), against a runtime that refuses a
// second environment on a folder with other options while the first lives, as WebView2 does.
const twoViewsShell = process.env.VORNEX_WINE_TWO_VIEWS_SHELL;
describe('web views on one data folder', {
  skip: skip || (!twoViewsShell && 'needs VORNEX_WINE_TWO_VIEWS_SHELL (the two-window vornex.exe)'),
}, () => {
  const oneEnvironment = { VORNEX_TEST_RUNTIME_ONE_ENVIRONMENT: '1' };

  test('share one environment, the private one in private mode, before and after a browser exit', async (t) => {
    const driver = new Driver({ program: twoViewsShell, env: oneEnvironment });
    try {
      await driver.send({ op: 'scripts' });
      const runtime = await driver.send({ op: 'runtime' });
      assert.equal(runtime.environments_refused, 0, driver.stderr);
      assert.equal(runtime.environment_requests, 1);
      assert.deepEqual(runtime.controllers, [{ private: false }, { private: true }]);
      assert.equal(runtime.calls['ICoreWebView2Environment::CreateCoreWebView2ControllerWithOptions'], 1);
      assert.equal(runtime.controller.private, false, 'main keeps its browsing data');
      // The options `side` asked for cannot hold: one note says so.
      assert.equal(driver.stderr.match(/web view 'side' shares the browser process/g)?.length, 1, driver.stderr);

      // Every web view of the folder loses its objects; the first to start over makes the new
      // environment, which the other one joins.
      await driver.send({ op: 'process_failed', kind: 0 });
      await driver.send({ op: 'pump', ms: 300 });
      const after = await driver.send({ op: 'runtime' });
      assert.equal(after.browser_exits, 1);
      assert.equal(after.environments_refused, 0, driver.stderr);
      assert.equal(after.environments_made, 2);
      assert.deepEqual(after.controllers.slice(2), [{ private: false }, { private: true }]);
      assert.deepEqual(after.faults, []);
    } finally {
      assert.deepEqual(await driver.close(), { code: 0, signal: null });
    }
  });

  // A runtime without controller options cannot keep a web view private: no web view is made that
  // would keep its browsing data, and the run ends saying why.
  test('a private web view on a runtime without private mode ends the run', { timeout: 120_000 }, async () => {
    const driver = new Driver({ program: twoViewsShell, env: { ...oneEnvironment, VORNEX_TEST_RUNTIME_ENVIRONMENT: '1' } });
    await driver.connected;
    assert.deepEqual(await driver.exited, { code: 101, signal: null });
    assert.match(driver.stderr, /could not create the private web view 'side': the runtime [\d.]+ has no private mode/);
  });
});

// The dev flavour's terminal on Windows (tests/windows' vornex_dev_shell.exe, a GUI program as the
// product is): the page's console reports come over the web message channel behind the console
// handler's name, and only the dev program takes them, only from the application's own document;
// every refused call is printed with its origin. The release program prints neither.
const devShell = process.env.VORNEX_WINE_DEV_SHELL;
describe('the dev flavour\'s console and refusals', {
  skip: skip || (!devShell && 'needs VORNEX_WINE_DEV_SHELL (the dev flavour\'s vornex.exe)'),
}, () => {
  const report = JSON.stringify({ level: 'error', text: 'could not save' });
  const marked = `${names.shell_word}-console:${report}`;
  const consoleLine = `${names.shell_word} dev: console.error ${appOrigin}: could not save`;
  const refusalLine = new RegExp(
    `${names.shell_word} dev: refused plugin:window\\|set_title from ${appOrigin.replaceAll('.', '\\.')} \\(window 'main'\\): key not granted`);

  test('the page console script posts its report behind the marker', async () => {
    const driver = new Driver({ program: devShell, env: { VORNEX_DEV_URL: `${appOrigin}/` } });
    try {
      const { scripts } = await driver.send({ op: 'scripts' });
      const posted = [];
      const context = vm.createContext({ chrome: { webview: { postMessage: (m) => posted.push(m) } } });
      vm.runInContext('globalThis.window = globalThis; globalThis.top = globalThis;', context);
      context.addEventListener = () => {};
      context.console = { error() {} };
      const consoleScript = scripts.filter((script) => script.includes(`'${names.shell_word}-console'`));
      assert.equal(consoleScript.length, 1);
      vm.runInContext(consoleScript[0], context);
      context.console.error('could not', 'save');
      assert.deepEqual(posted, [marked]);
    } finally {
      assert.deepEqual(await driver.close(), { code: 0, signal: null });
    }
  });

  for (const { name, program, from, printed } of [
    { name: 'the dev program, the app\'s document', program: devShell, from: `${appOrigin}/notes`, printed: true },
    { name: 'the dev program, another origin\'s document', program: devShell, from: 'https://elsewhere.example/', printed: false },
    { name: 'the release program', program: undefined, from: `${appOrigin}/notes`, printed: false },
  ]) {
    test(`console report and refused call: ${name}`, async () => {
      const env = program ? { VORNEX_DEV_URL: `${appOrigin}/` } : {};
      const driver = new Driver({ program: program ?? process.env.VORNEX_WINE_SHELL, env });
      const session = { driver, invokeKey: invokeKeyOf((await driver.send({ op: 'scripts' })).scripts), nextCallback: 1 };
      await driver.send({ op: 'post', url: from, message: marked, settle_ms: 100 });
      const refused = await schemeRequest(session, 'plugin:window|set_title', { title: 'x' });
      assert.match(refused.body ?? '', /not allowed by ACL/, JSON.stringify(refused));
      // The lines are all written by the time the program has ended.
      assert.deepEqual(await driver.close(), { code: 0, signal: null });
      assert.equal(driver.stderr.includes(consoleLine), printed, driver.stderr);
      const consoleLines = driver.stderr.match(new RegExp(`${names.shell_word} dev: console`, 'g')) ?? [];
      assert.equal(consoleLines.length, printed ? 1 : 0, driver.stderr);
      assert.equal(refusalLine.test(driver.stderr), program === devShell, driver.stderr);
    });
  }
});
