// The resources, image, tray and menu commands at wire level: each call is an HTTP request to the
// ipc scheme as the page script sends it (percent-encoded command key, the real invoke key, the
// callback headers), served by the vornex-headless binary. Each test starts its own driver, so
// each runs in a fresh process.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import vm from 'node:vm';

import { Driver, invokeKeyOf, names, needsOps, schemeRequest } from './driver.mjs';

// ---- the wire ---------------------------------------------------------------------------------

async function openSession() {
  const driver = new Driver();
  const { scripts } = await driver.send({ op: 'scripts' });
  return { driver, invokeKey: invokeKeyOf(scripts), nextCallback: 1 };
}

// Runs `body` with a fresh driver and always ends the driver.
async function withSession(body) {
  const session = await openSession();
  try {
    return await body(session);
  } finally {
    await session.driver.close();
  }
}

// A value the shell chooses: it must pass `test`, and the reply's value is taken in its place.
class Chosen {
  constructor(description, test) {
    this.description = description;
    this.test = test;
  }
}
const anyRid = new Chosen('a resource id', (v) => Number.isInteger(v) && v >= 0 && v <= 0xffffffff);
const anyCounterId = new Chosen('a menu id from the counter', (v) => typeof v === 'string' && /^\d+$/.test(v));
// Any number of `[rid, id, kind]` entries of one kind.
const anyItems = (kind) =>
  new Chosen(`a list of ${kind} entries`, (v) =>
    Array.isArray(v) && v.every(([rid, id, k]) => anyRid.test(rid) && anyCounterId.test(id) && k === kind),
  );
const anyLabel = new Chosen('a label', (v) => typeof v === 'string');

// `expected` with each Chosen replaced by the value that stands in its place in `actual`.
function settle(expected, actual) {
  if (expected instanceof Chosen) return expected.test(actual) ? actual : `<${expected.description}>`;
  if (Array.isArray(expected)) return expected.map((e, i) => settle(e, actual?.[i]));
  if (expected && typeof expected === 'object') {
    return Object.fromEntries(Object.entries(expected).map(([k, v]) => [k, settle(v, actual?.[k])]));
  }
  return expected;
}

// Checks the status, the reply-status header and the exact body; answers the ok value.
function expectReply(reply, outcome, expected, label) {
  assert.equal(reply.status, 200, label);
  assert.equal(reply.headers[names.response_header], outcome, `${label}: ${reply.body}`);
  assert.equal(reply.headers['Content-Type'], 'application/json', label);
  const value = JSON.parse(reply.body);
  assert.equal(reply.body, JSON.stringify(settle(expected, value)), label);
  return value;
}

async function ok(session, command, payload, expected) {
  return expectReply(await schemeRequest(session, command, payload), 'ok', expected, command);
}

async function fails(session, command, payload, message) {
  expectReply(await schemeRequest(session, command, payload), 'error', message, command);
}

// Runs a table of calls in order. A step's payload and expectation may be functions of the values
// saved by earlier steps (`save`). `posted` holds what a step expects instead when the call went
// by post-message, where a bytes payload travels as an array of numbers.
async function runSteps(session, steps) {
  const saved = {};
  const resolve = (value) => (typeof value === 'function' ? value(saved) : value);
  for (let step of steps) {
    const payload = resolve(step.payload ?? {});
    const label = `${step.command} ${payload instanceof Uint8Array ? '<bytes>' : JSON.stringify(payload)}`;
    const reply = await schemeRequest(session, step.command, payload);
    if (reply.posted && step.posted) step = { ...step, ...step.posted };
    if ('error' in step) {
      expectReply(reply, 'error', resolve(step.error), label);
    } else {
      const value = expectReply(reply, 'ok', resolve(step.ok), label);
      if (step.save) saved[step.save] = value;
    }
  }
  return saved;
}

// The page's side of a channel: runs the evaluated scripts of web view `main` against a stand-in
// for the internals object and answers the callbacks they ran.
function channelDeliveries(evaluated) {
  const calls = [];
  const window = { [names.internals_object]: { runCallback: (id, message) => calls.push({ id, message }) } };
  const context = vm.createContext({ window });
  for (const { webview, script } of evaluated) if (webview === 'main') vm.runInContext(script, context);
  return JSON.parse(JSON.stringify(calls));
}

const invalidId = (rid) => `The resource id ${rid} is invalid.`;
const invalidArgs = (key, word, reason) => `invalid args \`${key}\` for command \`${word}\`: ${reason}`;
const unexpectedKind = 'unexpected menu item kind';
const menuError = (message) => `menu error: ${message}`;
const channel = (id) => `__CHANNEL__:${id}`;
const target = (ref, kind) => ({ rid: ref[0], kind });
// What `items` answers for the default menu: File and Edit take counter ids, Window and Help fixed ones.
const defaultSubmenus = [
  [anyRid, anyCounterId, 'Submenu'],
  [anyRid, anyCounterId, 'Submenu'],
  [anyRid, names.window_menu_id, 'Submenu'],
  [anyRid, names.help_menu_id, 'Submenu'],
];

// ---- the resource table, images and tray ------------------------------------------------------

describe('resources, images and tray', () => {
  test('edge cases', () =>
    withSession((s) =>
      runSteps(s, [
        {
          command: 'plugin:image|new',
          payload: { rgba: [255, 0, 0, 255], width: 1, height: 1 },
          ok: anyRid,
          save: 'red',
        },
        { command: 'plugin:image|size', payload: (v) => ({ rid: v.red }), ok: { width: 1, height: 1 } },
        { command: 'plugin:image|rgba', payload: (v) => ({ rid: v.red }), ok: [255, 0, 0, 255] },
        // Three bytes for one pixel: kept as given.
        { command: 'plugin:image|new', payload: { rgba: [1, 2, 3], width: 1, height: 1 }, ok: anyRid, save: 'short' },
        { command: 'plugin:image|size', payload: (v) => ({ rid: v.short }), ok: { width: 1, height: 1 } },
        { command: 'plugin:image|rgba', payload: (v) => ({ rid: v.short }), ok: [1, 2, 3] },
        { command: 'plugin:resources|close', payload: (v) => ({ rid: v.red }), ok: null },
        { command: 'plugin:image|size', payload: (v) => ({ rid: v.red }), error: (v) => invalidId(v.red) },
        { command: 'plugin:resources|close', payload: (v) => ({ rid: v.red }), error: (v) => invalidId(v.red) },
        // An entry of another kind counts as absent.
        {
          command: 'plugin:menu|new',
          payload: { kind: 'Menu', handler: channel(1) },
          ok: [anyRid, anyCounterId],
          save: 'menu',
        },
        { command: 'plugin:image|size', payload: (v) => ({ rid: v.menu[0] }), error: (v) => invalidId(v.menu[0]) },
        { command: 'plugin:tray|set_tooltip', payload: { tooltip: 'x' }, error: 'plugin tray not found' },
        // What the wire adds: ids past 32 bits, raw bodies, the decoder commands.
        {
          command: 'plugin:resources|close',
          payload: { rid: 4294967296 },
          error: invalidArgs('rid', 'close', 'invalid value: integer `4294967296`, expected u32'),
        },
        {
          command: 'plugin:image|new',
          payload: new Uint8Array([255, 0, 0, 255]),
          error: invalidArgs(
            'rgba',
            'new',
            'command new expected a value for key rgba but the IPC call used a bytes payload',
          ),
          posted: { error: invalidArgs('rgba', 'new', 'command new missing required key rgba') },
        },
        {
          command: 'plugin:image|from_path',
          payload: { path: 'C:\\icon.png' },
          error:
            '`from_path` is only supported when the ICO or PNG image decoders are built in, ' +
            'which this build does not carry',
        },
      ]),
    ));
});

// ---- menus --------------------------------------------------------------------------------------

describe('menus', () => {
  test('the first menu object of the process takes id 1000, then the counter goes on', () =>
    withSession(async (s) => {
      const item = await ok(s, 'plugin:menu|new', { kind: 'MenuItem', options: { text: 'A' }, handler: channel(1) }, [
        anyRid,
        '1000',
      ]);
      await ok(s, 'plugin:menu|text', target(item, 'MenuItem'), 'A');
      await ok(s, 'plugin:menu|is_enabled', target(item, 'MenuItem'), true);
      await ok(s, 'plugin:menu|new', { kind: 'Check', handler: channel(1) }, [anyRid, '1001']);
    }));

  test('edge cases', needsOps('menus'), () =>
    withSession(async (s) => {
      const v = await runSteps(s, [
        { command: 'plugin:menu|create_default', ok: [anyRid, anyCounterId], save: 'menu' },
        // Four submenus, each with a fresh rid; asking again hands out four more fresh rids.
        {
          command: 'plugin:menu|items',
          payload: (v) => target(v.menu, 'Menu'),
          ok: defaultSubmenus,
          save: 'first',
        },
        {
          command: 'plugin:menu|items',
          payload: (v) => target(v.menu, 'Menu'),
          ok: (v) => v.first.map(([, id, kind]) => [anyRid, id, kind]),
          save: 'again',
        },
        {
          command: 'plugin:menu|items',
          payload: (v) => target(v.first[1], 'Submenu'),
          ok: Array(7).fill([anyRid, anyCounterId, 'Predefined']),
          save: 'edit',
        },
        // `get` searches direct children only: Edit is found, Copy inside it is not.
        {
          command: 'plugin:menu|get',
          payload: (v) => ({ ...target(v.menu, 'Menu'), id: v.first[1][1] }),
          ok: (v) => [anyRid, v.first[1][1], 'Submenu'],
        },
        { command: 'plugin:menu|get', payload: (v) => ({ ...target(v.menu, 'Menu'), id: v.edit[4][1] }), ok: null },
        { command: 'plugin:menu|items', payload: (v) => target(v.menu, 'MenuItem'), error: unexpectedKind },
        // Elements are read by shape; an existing item is re-used.
        {
          command: 'plugin:menu|new',
          payload: { kind: 'MenuItem', options: { text: 'old' }, handler: channel(1) },
          ok: [anyRid, anyCounterId],
          save: 'old',
        },
        {
          command: 'plugin:menu|append',
          payload: (v) => ({
            ...target(v.menu, 'Menu'),
            items: [{ text: 'A', checked: true }, { text: 'A' }, [v.old[0], 'MenuItem']],
          }),
          ok: null,
        },
        {
          command: 'plugin:menu|items',
          payload: (v) => target(v.menu, 'Menu'),
          ok: (v) => [
            ...v.first.map(([, id, kind]) => [anyRid, id, kind]),
            [anyRid, anyCounterId, 'Check'],
            [anyRid, anyCounterId, 'MenuItem'],
            [anyRid, v.old[1], 'MenuItem'],
          ],
        },
        // A label no window has: nothing happens; the caller's window keeps its menu bar.
        { command: 'plugin:menu|set_as_window_menu', payload: (v) => ({ rid: v.menu[0] }), ok: null },
        {
          command: 'plugin:menu|new',
          payload: { kind: 'Menu', handler: channel(1) },
          ok: [anyRid, anyCounterId],
          save: 'other',
        },
        { command: 'plugin:menu|set_as_window_menu', payload: (v) => ({ rid: v.other[0], window: 'nope' }), ok: null },
        // The macOS roles only read the id.
        { command: 'plugin:menu|set_as_help_menu_for_nsapp', payload: { rid: 4294967295 }, ok: null },
        {
          command: 'plugin:menu|set_as_help_menu_for_nsapp',
          payload: { rid: -1 },
          error: invalidArgs('rid', 'set_as_help_menu_for_nsapp', 'invalid value: integer `-1`, expected u32'),
        },
      ]);
      const rids = new Set([...v.first, ...v.again].map(([rid]) => rid));
      assert.equal(rids.size, 8, 'every item handed out has a rid of its own');
      // `get` hands out a fresh rid on every call too; closing one wrapper's rid leaves the others.
      const edit = v.first[1];
      const found = [];
      for (let i = 0; i < 2; i++) {
        found.push(await ok(s, 'plugin:menu|get', { ...target(v.menu, 'Menu'), id: edit[1] }, [anyRid, edit[1], 'Submenu']));
      }
      assert.equal(new Set([edit[0], v.again[1][0], ...found.map(([rid]) => rid)]).size, 4);
      await ok(s, 'plugin:resources|close', { rid: edit[0] }, null);
      for (const held of [v.again[1], ...found]) await ok(s, 'plugin:menu|text', target(held, 'Submenu'), 'Edit');
      const installed = await s.driver.send({ op: 'menus' });
      assert.equal(installed.window.id, v.menu[1]);
      assert.equal(installed.app, null);
    }));

  test('accelerator texts: parsed into the Windows shortcut or refused as menu errors', needsOps('menus'), () =>
    withSession(async (s) => {
      const bar = await ok(s, 'plugin:menu|new', { kind: 'Menu', handler: channel(1) }, [anyRid, anyCounterId]);
      const item = await ok(s, 'plugin:menu|new', { kind: 'MenuItem', options: { id: 'k' }, handler: channel(1) }, [
        anyRid,
        'k',
      ]);
      await ok(s, 'plugin:menu|append', { ...target(bar, 'Menu'), items: [[item[0], 'MenuItem']] }, null);
      await ok(s, 'plugin:menu|set_as_window_menu', { rid: bar[0] }, null);
      const shown = async () => (await s.driver.send({ op: 'menus' })).window.items[0].accelerator;

      const accepted = [
        ['CmdOrCtrl+Shift+k', 'Ctrl+Shift+K'],
        ['num5', 'Num 5'],
        ['Super + Alt + F12', 'Alt+Windows+F12'],
      ];
      for (const [text, display] of accepted) {
        await ok(s, 'plugin:menu|set_accelerator', { ...target(item, 'MenuItem'), accelerator: text }, null);
        assert.equal(await shown(), display, text);
      }
      const invalidFormat = (text) =>
        `Invalid accelerator format: "${text}", an accelerator should have the modifiers first and only one ` +
        'main key, for example: "Shift + Alt + K"';
      const unknownKey = (piece) => `Couldn't identify "${piece}" as a valid key for an accelerator`;
      const refused = [
        ['K+Shift', invalidFormat('K+Shift')],
        ['Ctrl++K', 'Found empty token while parsing accelerator: Ctrl++K'],
        ['Ctrl+Foo', unknownKey('Foo')],
        [' A', unknownKey(' A')],
        ['Ctrl+Shift', invalidFormat('Ctrl+Shift')],
      ];
      for (const [text, message] of refused) {
        const payload = { ...target(item, 'MenuItem'), accelerator: text };
        await fails(s, 'plugin:menu|set_accelerator', payload, menuError(message));
      }
      assert.equal(await shown(), 'Alt+Windows+F12', 'a refused text leaves the shortcut alone');
      await ok(s, 'plugin:menu|set_accelerator', { ...target(item, 'MenuItem'), accelerator: null }, null);
      assert.equal(await shown(), undefined);
    }));

  test('the default menu: File, Edit, Window and Help with the Windows labels', needsOps('menus'), () =>
    withSession(async (s) => {
      const menu = await ok(s, 'plugin:menu|create_default', {}, [anyRid, anyCounterId]);
      const tree = [];
      for (const [rid, id, kind] of await ok(s, 'plugin:menu|items', target(menu, 'Menu'), defaultSubmenus)) {
        const labels = [];
        for (const [childRid, , childKind] of await ok(s, 'plugin:menu|items', { rid, kind }, anyItems('Predefined'))) {
          labels.push(await ok(s, 'plugin:menu|text', { rid: childRid, kind: childKind }, anyLabel));
        }
        tree.push({ id, text: await ok(s, 'plugin:menu|text', { rid, kind }, anyLabel), labels });
      }
      assert.deepEqual(
        tree.map(({ text, labels }) => [text, labels]),
        [
          ['File', ['Close', '&Exit']],
          ['Edit', ['Undo', 'Redo', '', 'Cu&t', '&Copy', '&Paste', 'Select &All']],
          ['Window', ['&Minimize', 'Ma&ximize', 'Close']],
          ['Help', ['&About']],
        ],
      );

      // The same structure as a menu bar shows it, with the predefined roles behind the labels.
      await ok(s, 'plugin:menu|set_as_window_menu', { rid: menu[0] }, null);
      const { window: bar } = await s.driver.send({ op: 'menus' });
      assert.deepEqual(
        bar.items.map((submenu) => [submenu.id, submenu.items.map((item) => item.predefined)]),
        [
          [tree[0].id, ['CloseWindow', 'Quit']],
          [tree[1].id, ['Undo', 'Redo', 'Separator', 'Cut', 'Copy', 'Paste', 'SelectAll']],
          [names.window_menu_id, ['Minimize', 'Maximize', 'CloseWindow']],
          [names.help_menu_id, ['About']],
        ],
      );
    }));

  test('an item activation reaches the channel kept under its id', needsOps('activate_menu_item'), () =>
    withSession(async (s) => {
      const item = await ok(s, 'plugin:menu|new', { kind: 'MenuItem', options: { id: 'save' }, handler: channel(77) }, [
        anyRid,
        'save',
      ]);
      const menu = await ok(s, 'plugin:menu|new', { kind: 'Menu', handler: channel(1) }, [anyRid, anyCounterId]);
      await ok(
        s,
        'plugin:menu|append',
        {
          ...target(menu, 'Menu'),
          items: [
            [item[0], 'MenuItem'],
            { text: 'S', items: [{ text: 'Nested', id: 'nested', checked: false, handler: channel(78) }] },
          ],
        },
        null,
      );
      const activate = async (id) =>
        channelDeliveries((await s.driver.send({ op: 'activate_menu_item', id })).evaluated);

      assert.deepEqual(await activate('save'), [{ id: 77, message: { message: 'save', index: 0 } }]);
      assert.deepEqual(await activate('nested'), [{ id: 78, message: { message: 'nested', index: 0 } }]);
      assert.deepEqual(await activate('save'), [{ id: 77, message: { message: 'save', index: 1 } }]);
      assert.deepEqual(await activate('no-such-item'), []);
    }));

  test('an RGBA buffer of the wrong length is kept as an image but refused as a menu icon', needsOps('menus'), () =>
    withSession(async (s) => {
      const short = await ok(s, 'plugin:image|new', { rgba: [1, 2, 3], width: 1, height: 1 }, anyRid);
      const good = await ok(s, 'plugin:image|new', { rgba: [1, 2, 3, 4], width: 1, height: 1 }, anyRid);
      await ok(s, 'plugin:image|size', { rid: short }, { width: 1, height: 1 });
      const wrongLength = menuError('image data length 3 does not match 1x1 RGBA (expected 4 bytes)');

      const bar = await ok(s, 'plugin:menu|new', { kind: 'Menu', handler: channel(1) }, [anyRid, anyCounterId]);
      const icon = await ok(
        s,
        'plugin:menu|new',
        { kind: 'Icon', options: { text: 'I', icon: 'Folder' }, handler: channel(1) },
        [anyRid, anyCounterId],
      );
      await ok(s, 'plugin:menu|append', { ...target(bar, 'Menu'), items: [[icon[0], 'Icon']] }, null);
      await ok(s, 'plugin:menu|set_as_window_menu', { rid: bar[0] }, null);
      const shownIcon = async () => (await s.driver.send({ op: 'menus' })).window.items[0].icon;

      const refusals = [
        ['plugin:menu|set_icon', { ...target(icon, 'Icon'), icon: short }],
        ['plugin:menu|set_icon', { ...target(icon, 'Icon'), icon: { rgba: [1, 2, 3], width: 1, height: 1 } }],
        ['plugin:menu|new', { kind: 'Icon', options: { text: 'J', icon: short }, handler: channel(1) }],
        ['plugin:menu|append', { ...target(bar, 'Menu'), items: [{ text: 'J', icon: short }] }],
      ];
      for (const [command, payload] of refusals) await fails(s, command, payload, wrongLength);
      assert.equal(await shownIcon(), 'Folder', 'a refused icon leaves the old one');
      assert.equal((await s.driver.send({ op: 'menus' })).window.items.length, 1, 'nothing was appended');

      await ok(s, 'plugin:menu|set_icon', { ...target(icon, 'Icon'), icon: good }, null);
      assert.deepEqual(await shownIcon(), { width: 1, height: 1 });
    }));
});
