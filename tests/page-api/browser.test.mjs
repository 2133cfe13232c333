// The page API package in Chromium against the headless shell: one test per module, each going
// through the real page script and the real shell core.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { endSession, names, openPage, runEvaluated, startSession } from '../browser/harness.mjs';

const dist = path.join(process.env.VORNEX_PAGE_API_DIR ?? '', 'dist');

// The package is loaded the way an application loads it: as ES modules under an import map.
const pageHtml = `<!doctype html><html><head>
<script type="importmap">{"imports": {"@vornex/api": "/api/index.js", "@vornex/api/": "/api/"}}</script>
<script type="module">
  import * as api from '@vornex/api';
  window.api = api;
  window.settle = (promise) => promise.then((ok) => ({ ok }), (error) => ({ error: String(error) }));
</script>
</head><body></body></html>`;

const serveDist = (pathname) =>
  pathname.startsWith('/api/')
    ? { contentType: 'text/javascript', body: readFileSync(path.join(dist, path.basename(pathname))) }
    : undefined;

let session;
before(async () => {
  session = await startSession(pageHtml, { files: serveDist });
});
after(async () => {
  await endSession(session);
});

async function apiPage() {
  const opened = await openPage(session);
  await opened.page.waitForFunction(() => window.api && window.settle);
  return opened;
}

// Runs a driver op and the scripts the shell evaluated for it in the page.
async function raise(page, op) {
  const reply = await session.driver.send(op);
  await runEvaluated(page, reply.evaluated);
  return reply;
}

test('core: typed invoke, shell error texts, scheme URLs, and a channel that restores order', async () => {
  const { page } = await apiPage();
  const basics = await page.evaluate(async () => ({
    inShell: api.isVornex(),
    size: await settle(api.invoke('plugin:window|inner_size')),
    refused: await settle(api.invoke('plugin:window|set_title', { title: 'x' })),
    badArgs: await settle(api.invoke('plugin:window|monitor_from_point', { x: '1', y: 2 })),
    url: api.convertFileSrc('a b/c.png', 'ipc'),
  }));
  assert.deepEqual(basics.size, { ok: { width: 1280, height: 800 } });
  assert.equal(basics.inShell, true);
  assert.deepEqual(basics.refused, { error: 'Command plugin:window|set_title not allowed by ACL' });
  assert.match(basics.badArgs.error, /^invalid args `x` for command `monitor_from_point`: /);
  assert.equal(basics.url, 'http://ipc.localhost/a%20b%2Fc.png');

  // A large message travels through the data fetch and reaches the page after the later small
  // ones; the channel hands them on in the order sent, then ends.
  const id = await page.evaluate(() => {
    window.delivered = [];
    window.arrived = [];
    const channel = new api.Channel((message) => delivered.push(message));
    channel.onend = () => delivered.push('end');
    const internals = window[api.names.internals_object];
    const receive = internals.callbacks.get(channel.id);
    internals.callbacks.set(channel.id, (raw) => {
      arrived.push(raw.end ? 'end' : raw.index);
      receive(raw);
    });
    window.channel = channel;
    return channel.id;
  });
  const large = { i: 1, text: 'x'.repeat(9000) };
  const bytes = Buffer.alloc(2000, 9).toString('base64');
  await raise(page, {
    op: 'channel',
    callback: id,
    messages: [{ json: { i: 0 } }, { json: large }, { json: { i: 2 } }, { base64: bytes }, { json: { i: 4 } }],
  });
  await page.waitForFunction(() => delivered.includes('end'));
  const { arrived, delivered } = await page.evaluate(() => ({
    arrived,
    delivered: delivered.map((m) => (m instanceof ArrayBuffer ? { bytes: m.byteLength } : m)),
  }));
  assert.notDeepEqual(arrived, [0, 1, 2, 3, 4, 'end'], `the large messages did not arrive late: ${arrived}`);
  assert.deepEqual(delivered, [{ i: 0 }, large, { i: 2 }, { bytes: 2000 }, { i: 4 }, 'end']);
  assert.equal(await page.evaluate(() => window[api.names.internals_object].callbacks.has(channel.id)), false);
  await page.close();
});

test('events: targets, once, emitTo, and an unlisten that drops the page callback', async () => {
  const { page } = await apiPage();
  const result = await page.evaluate(async () => {
    const heard = [];
    const record = (who) => (e) => heard.push(`${who}:${e.event}:${JSON.stringify(e.payload)}`);
    const callbacks = window[api.names.internals_object].callbacks;
    const before = callbacks.size;
    const unlistenAny = await api.listen('greet', record('any'));
    await api.listen('greet', record('app'), { target: { kind: 'App' } });
    await api.listen('greet', record('main'), { target: 'main' });
    await api.once('greet', record('once'));
    await api.emit('greet', 1);
    await api.emitTo({ kind: 'App' }, 'greet', 2);
    await api.emitTo('main', 'greet');
    const held = callbacks.size - before;
    await unlistenAny();
    await api.emit('greet', 3);
    return {
      heard,
      held,
      dropped: before + 3 - callbacks.size,
      badName: await settle(api.emit('no spaces', null)),
      resizeName: api.BuiltinEvent.RESIZE,
    };
  });
  assert.deepEqual(result.heard.sort(), [
    'any:greet:1', 'any:greet:2', 'any:greet:null', 'app:greet:1', 'app:greet:2', 'app:greet:3',
    'main:greet:1', 'main:greet:3', 'main:greet:null', 'once:greet:1',
  ]);
  assert.equal(result.held, 3, 'the once listener gave its callback back');
  assert.equal(result.dropped, 1, 'unlisten dropped exactly the page callback of its listener');
  assert.equal(
    result.badName.error,
    'invalid args `event` for command `emit`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.',
  );
  assert.equal(result.resizeName, `${names.event_prefix}resize`);
  await page.close();
});

test('window: queries in physical and logical units, window events, and a vetoed close', async () => {
  const { page } = await apiPage();
  const queries = await page.evaluate(async () => {
    const current = api.getCurrentWindow();
    const size = await current.innerSize();
    const scale = await current.scaleFactor();
    const wasMaximized = await current.isMaximized();
    await current.toggleMaximize();
    const maximized = await current.isMaximized();
    await current.toggleMaximize();
    const monitors = await api.window.availableMonitors();
    return {
      label: current.label,
      size: [size.type, size.width, size.height],
      logical: size.toLogical(scale),
      title: await current.title(),
      theme: await current.theme(),
      flags: [wasMaximized, maximized, await current.isMaximized(), await current.isResizable()],
      monitors: monitors.length,
      firstMonitor: monitors[0].size instanceof api.PhysicalSize,
      point: (await api.window.monitorFromPoint(-100000, -100000)) === null,
      webview: [api.getCurrentWebview().label, (await api.getCurrentWebview().size()).width],
      windows: (await api.window.getAllWindows()).map((w) => w.label),
      missing: await settle(new api.Window('Main').title()),
      missingWebview: await settle(new api.Webview('nope', 'main').position()),
    };
  });
  assert.equal(queries.label, 'main');
  assert.deepEqual(queries.size, ['Physical', 1280, 800]);
  assert.equal(queries.title, 'Vornex');
  assert.ok(['light', 'dark'].includes(queries.theme));
  assert.deepEqual(queries.flags, [false, true, false, true]);
  assert.ok(queries.monitors >= 1 && queries.firstMonitor && queries.point);
  assert.deepEqual(queries.windows, ['main']);
  assert.deepEqual(queries.missing, { error: 'window not found' });
  assert.deepEqual(queries.missingWebview, { error: 'webview not found' });

  await page.evaluate(async () => {
    window.seen = [];
    const current = api.getCurrentWindow();
    const push = (kind) => (e) => seen.push([kind, e.payload]);
    await current.onResized((e) => seen.push(['resized', e.payload.type, e.payload.width, e.payload.height]));
    await current.onMoved(push('moved'));
    await current.onFocusChanged(push('focus'));
    await current.onScaleChanged((e) => seen.push(['scale', e.payload.scaleFactor, e.payload.size.toLogical(e.payload.scaleFactor).width]));
    await current.onThemeChanged(push('theme'));
    await current.onDragDrop((e) => seen.push(['drag', e.payload]));
    window.closeRequests = [];
    window.allowClose = await current.onCloseRequested((e) => closeRequests.push(e.vetoed));
  });
  await raise(page, { op: 'resize', width: 1000, height: 700 });
  await raise(page, { op: 'move', x: 30, y: 40 });
  await raise(page, { op: 'blur' });
  await raise(page, { op: 'focus' });
  await raise(page, { op: 'scale_change', scaleFactor: 2, size: { width: 2000, height: 1400 } });
  await raise(page, { op: 'theme_changed', theme: 'dark' });
  await raise(page, { op: 'drag', kind: 'drop', paths: ['C:\\a.txt'], position: { x: 5, y: 6 } });
  await raise(page, { op: 'drag', kind: 'leave', paths: [], position: { x: 0, y: 0 }, source: 'webview' });
  const vetoed = await raise(page, { op: 'close' });
  assert.equal(vetoed.closed, false, 'the listener kept the window open');
  const seen = await page.evaluate(() => seen.map((s) => JSON.parse(JSON.stringify(s))));
  assert.deepEqual(seen, [
    ['resized', 'Physical', 1000, 700],
    ['moved', { type: 'Physical', x: 30, y: 40 }],
    ['focus', false],
    ['focus', true],
    ['scale', 2, 1000],
    ['theme', 'dark'],
    ['drag', { type: 'drop', paths: ['C:\\a.txt'], position: { type: 'Physical', x: 5, y: 6 } }],
    ['drag', { type: 'leave' }],
  ]);
  assert.deepEqual(await page.evaluate(() => closeRequests), [true]);
  await page.evaluate(() => allowClose());
  assert.equal((await raise(page, { op: 'close_requested' })).allowed, true, 'after unlisten the close goes through');

  await raise(page, { op: 'scale_change', scaleFactor: 1, size: { width: 1280, height: 800 } });
  await raise(page, { op: 'theme_changed', theme: 'light' });
  await page.close();
});

test('app and path: identity, folders and the path rules, with their error texts', async () => {
  const { page } = await apiPage();
  const r = await page.evaluate(async () => {
    const { app, path } = api;
    return {
      identity: [await app.getName(), await app.getVersion(), await app.getIdentifier()],
      shellVersion: await app.getShellVersion(),
      bundleType: await app.getBundleType(),
      joined: [await path.join('a', 'b'), await path.join('a/', '/b'), await path.join()],
      normalized: await path.normalize('a/./b/../c'),
      resolved: await path.resolve('C:\\x', '..', 'y'),
      dirname: [await path.dirname('C:\\a\\b\\'), await settle(path.dirname('C:\\'))],
      extname: [await path.extname('x.tar.gz'), await settle(path.extname('.bashrc'))],
      basename: [await path.basename('C:\\a\\b.txt', '.txt'), await path.basename('C:\\a\\b.txt', 'txt'), await settle(path.basename(''))],
      absolute: [await path.isAbsolute('C:\\x'), await path.isAbsolute('\\x')],
      separators: [path.sep(), path.delimiter()],
      logs: await path.appLogDir(),
      resource: await path.resolveResource('../x'),
      executable: await settle(path.executableDir()),
      outOfRange: await settle(path.resolveDirectory(24)),
    };
  });
  assert.deepEqual(r.identity, ['Vornex', '1.0.0', 'com.vornex.desktop']);
  assert.match(r.shellVersion, /^\d+\.\d+\.\d+$/);
  assert.ok(r.bundleType === null || typeof r.bundleType === 'string');
  assert.deepEqual(r.joined, ['a\\b', 'a\\b', '.']);
  assert.equal(r.normalized, 'a\\c');
  assert.equal(r.resolved, 'C:\\y');
  assert.deepEqual(r.dirname, ['C:\\a', { error: 'path does not have a parent' }]);
  assert.deepEqual(r.extname, ['gz', { error: 'path does not have an extension' }]);
  assert.deepEqual(r.basename, ['b', 'b.', { error: 'path does not have a basename' }]);
  assert.deepEqual(r.absolute, [true, false]);
  assert.deepEqual(r.separators, ['\\', ';']);
  assert.match(r.logs, /com\.vornex\.desktop\\logs$/);
  assert.match(r.resource, /\\_up_\\x$/);
  assert.deepEqual(r.executable, { error: 'unknown path' });
  assert.match(r.outOfRange.error, /^invalid args `directory` for command `resolve_directory`: /);
  await page.close();
});

test('image: RGBA in and out, and the texts of a closed or undecodable image', async () => {
  const { page } = await apiPage();
  const r = await page.evaluate(async () => {
    const image = await api.Image.new([255, 0, 0, 255, 0, 255, 0, 128], 2, 1);
    const result = {
      size: await image.size(),
      rgba: Array.from(await image.rgba()),
      isBytes: (await image.rgba()) instanceof Uint8Array,
      rid: image.rid,
    };
    await image.close();
    result.closedSize = await settle(image.size());
    result.closedTwice = await settle(image.close());
    result.fromBytes = await settle(api.Image.fromBytes(new Uint8Array([137, 80, 78, 71])));
    result.fromPath = await settle(api.Image.fromPath('icon.png'));
    return result;
  });
  assert.deepEqual(r.size, { width: 2, height: 1 });
  assert.deepEqual(r.rgba, [255, 0, 0, 255, 0, 255, 0, 128]);
  assert.equal(r.isBytes, true);
  assert.deepEqual(r.closedSize, { error: `The resource id ${r.rid} is invalid.` });
  assert.deepEqual(r.closedTwice, { error: `The resource id ${r.rid} is invalid.` });
  assert.match(r.fromBytes.error, /from_bytes/);
  assert.match(r.fromPath.error, /from_path/);
  await page.close();
});

test('menu: a menu bar built from options and items, edited, and item actions through channels', async () => {
  const { page } = await apiPage();
  const built = await page.evaluate(async () => {
    window.chosen = [];
    const act = (id) => chosen.push(id);
    const icon = await api.Image.new(new Uint8Array(4 * 4), 2, 2);
    const save = await api.MenuItem.new({ id: 'save', text: 'Save', accelerator: 'CmdOrCtrl+Shift+k', action: act });
    const menu = await api.Menu.new({
      items: [
        {
          text: 'File',
          items: [
            save,
            { id: 'wrap', text: 'Wrap', checked: true, action: act },
            { id: 'open', text: 'Open', icon, action: act },
            { item: 'Separator' },
            { item: 'Quit' },
          ],
        },
      ],
    });
    const previous = await menu.setAsWindowMenu();
    const [file] = await menu.items();
    const wrap = await file.get('wrap');
    await wrap.setChecked(false);
    await file.append(await api.CheckMenuItem.new({ id: 'late', text: 'Late', action: act }));
    await file.insert({ id: 'first', text: 'First', action: act }, 0);
    const removed = await file.removeAt(5);
    await save.setText('Save all');
    return {
      previous,
      kinds: (await file.items()).map((i) => `${i.kind}:${i.id}`),
      fileText: await file.text(),
      wrapChecked: await wrap.isChecked(),
      removed: removed && removed.kind,
      badAccelerator: await settle(save.setAccelerator('K+Shift')),
      notAMenu: await settle(api.Menu.prototype.items.call(save)),
      defaultMenu: (await (await api.Menu.default()).items()).map((i) => i.kind),
    };
  });
  assert.equal(built.previous, null);
  assert.deepEqual(built.kinds, ['MenuItem:first', 'MenuItem:save', 'Check:wrap', 'Icon:open', 'Predefined:' + built.kinds[4].split(':')[1], 'Check:late']);
  assert.equal(built.fileText, 'File');
  assert.equal(built.wrapChecked, false);
  assert.equal(built.removed, 'Predefined');
  assert.match(built.badAccelerator.error, /^menu error: Invalid accelerator format: "K\+Shift"/);
  assert.deepEqual(built.notAMenu, { error: 'unexpected menu item kind' });
  assert.deepEqual(built.defaultMenu, ['Submenu', 'Submenu', 'Submenu', 'Submenu']);

  const { window: bar } = await session.driver.send({ op: 'menus' });
  const file = bar.items[0];
  const byId = Object.fromEntries(file.items.map((i) => [i.id, i]));
  assert.equal(byId.save.text, 'Save all');
  assert.equal(byId.save.accelerator, 'Ctrl+Shift+K');
  assert.equal(byId.wrap.checked, false);
  assert.deepEqual(byId.open.icon, { width: 2, height: 2 });

  for (const id of ['save', 'open', 'late', 'first']) await raise(page, { op: 'activate_menu_item', id });
  await page.waitForFunction(() => chosen.length === 4);
  assert.deepEqual(await page.evaluate(() => chosen), ['save', 'open', 'late', 'first']);
  await page.close();
});
