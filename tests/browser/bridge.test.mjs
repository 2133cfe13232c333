// The page script in a real browser: calls over both transports, payload encoding, callbacks,
// events, channel messages and the drag region.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { endSession, invoke, names, needsOps, openPage, runEvaluated, startSession } from './harness.mjs';

const dragAttribute = names.drag_region_attribute;
const pageHtml = `<!doctype html><html><body>
<div id="region" ${dragAttribute} style="width:200px;height:60px">
  <span id="child" style="display:inline-block;width:40px;height:20px">x</span>
</div>
<div id="off" ${dragAttribute}="false" style="width:200px;height:60px">off</div>
</body></html>`;

const refusal = (command) => `Command ${command} not allowed by ACL`;

let session;
before(async () => {
  session = await startSession(pageHtml);
});
after(async () => {
  await endSession(session);
});

// Sends a call through window.ipc.postMessage as the transport would after a scheme failure, but
// with `customProtocolIpcBlocked` false, so that channels may carry the reply.
async function postDirect(page, cmd, payload) {
  return page.evaluate(
    ([internals, keyField, key, c, p]) =>
      new Promise((resolve) => {
        const api = window[internals];
        const callback = api.transformCallback((value) => resolve({ ok: value }), true);
        const error = api.transformCallback((value) => resolve({ error: value }), true);
        window.ipc.postMessage(
          JSON.stringify({ cmd: c, callback, error, payload: p, options: {}, [keyField]: key }),
        );
      }),
    [names.internals_object, names.invoke_key_field, session.invokeKey, cmd, payload],
  );
}

describe('calls over the scheme', () => {
  test('invoke answers, refuses and rejects with the shell messages', async () => {
    const { page, record } = await openPage(session);
    assert.deepEqual(await invoke(page, 'plugin:window|inner_size'), { ok: { width: 1280, height: 800 } });
    assert.deepEqual(await invoke(page, 'plugin:window|set_title', { value: 'x' }), {
      error: refusal('plugin:window|set_title'),
    });
    const first = record.schemeRequests[0];
    assert.equal(first.command, 'plugin:window|inner_size');
    assert.equal(first.contentType, 'application/json');
    assert.equal(first.body.toString(), '{}');
    assert.equal(record.posts.length, 0);
    assert.equal((await page.evaluate((i) => window[i].callbacks.size, names.internals_object)), 0);
    await page.close();
  });

  test('binary payloads travel raw, nested ones and Maps as JSON', async () => {
    const { page, record } = await openPage(session);
    const results = await page.evaluate(async (internals) => {
      const api = window[internals];
      const settle = (p) => p.then((ok) => ({ ok }), (error) => ({ error }));
      return [
        await settle(api.invoke('plugin:event|emit', new Uint8Array([1, 2, 3]))),
        await settle(api.invoke('plugin:event|emit', { event: 'nested', payload: { data: new Uint8Array([4, 5]) } })),
        await settle(api.invoke('plugin:event|emit', new Map([['event', 'mapped'], ['payload', new Map([['k', 1]])]]))),
        await settle(api.invoke('plugin:event|emit', { event: 'buffer', payload: new Uint8Array([9]).buffer })),
      ];
    }, names.internals_object);
    assert.match(results[0].error, /used a bytes payload/);
    assert.deepEqual(results.slice(1), [{ ok: null }, { ok: null }, { ok: null }]);
    const [raw, nested, mapped, buffer] = record.schemeRequests;
    assert.equal(raw.contentType, 'application/octet-stream');
    assert.deepEqual([...raw.body], [1, 2, 3]);
    assert.deepEqual(JSON.parse(nested.body), { event: 'nested', payload: { data: [4, 5] } });
    assert.deepEqual(JSON.parse(mapped.body), { event: 'mapped', payload: { k: 1 } });
    assert.deepEqual(JSON.parse(buffer.body), { event: 'buffer', payload: [9] });
    await page.close();
  });

  test('a repeated random draw never replaces a pending callback', async () => {
    const { page } = await openPage(session);
    const outcome = await page.evaluate(async (internals) => {
      const api = window[internals];
      // From its next batch on the random source repeats one value for a while, as a 32-bit
      // draw now and then does among thousands of calls in flight. Forty calls draw more ids
      // than a batch holds, so some of theirs come from the repeats.
      const draw = crypto.getRandomValues.bind(crypto);
      let batches = 0;
      crypto.getRandomValues = (array) => {
        batches += 1;
        return batches <= 3 ? array.fill(7) : draw(array);
      };
      const settled = [];
      const calls = Array.from({ length: 40 }, (_, n) =>
        api.invoke('plugin:path|join', { paths: ['id', String(n)] }).then(
          (ok) => settled.push(ok === `id${api.plugins.path.sep}${n}` ? 'right' : ok),
          (error) => settled.push(String(error)),
        ),
      );
      await Promise.race([Promise.all(calls), new Promise((resolve) => setTimeout(resolve, 3000))]);
      crypto.getRandomValues = draw;
      return { settled: settled.filter((s) => s !== 'right'), right: settled.length, pending: api.callbacks.size };
    }, names.internals_object);
    assert.deepEqual(outcome, { settled: [], right: 40, pending: 0 });
    await page.close();
  });

  test('a raw reply arrives as an ArrayBuffer and an unknown callback id only warns', async () => {
    const { page, record } = await openPage(session);
    await page.evaluate(
      ([internals, hook]) => {
        window.hooked = { [hook]: () => 'written by its hook' };
        window[internals].runCallback(4242, 'late');
      },
      [names.internals_object, names.serialise_hook_key],
    );
    assert.ok(record.console.some((m) => m.type === 'warning' && m.text.includes('4242')));
    const hooked = await page.evaluate(
      (internals) => window[internals].invoke('plugin:event|emit', { event: 'h', payload: window.hooked }),
      names.internals_object,
    );
    assert.equal(hooked, null);
    assert.deepEqual(JSON.parse(record.schemeRequests.at(-1).body), { event: 'h', payload: 'written by its hook' });
    await page.close();
  });
});

describe('the post-message transport', () => {
  for (const [how, schemeFails] of [
    ['a failed scheme request', true],
    ['a scheme answer that asks for the call again', 'resend'],
  ]) test(`${how} switches the page to post-messages for good`, async () => {
    const { page, record } = await openPage(session, { schemeFails });
    assert.deepEqual(await invoke(page, 'plugin:window|inner_size'), { ok: { width: 1280, height: 800 } });
    assert.deepEqual(await invoke(page, 'plugin:window|set_title', { value: 'x' }), {
      error: refusal('plugin:window|set_title'),
    });
    assert.equal(record.schemeRequests.length, 1);
    assert.equal(record.posts.length, 2);
    for (const post of record.posts) {
      assert.equal(post.options.customProtocolIpcBlocked, true);
      assert.equal(post[names.invoke_key_field], session.invokeKey);
    }
    if (schemeFails === true) assert.ok(record.console.some((m) => m.type === 'warning' && m.text.includes('postMessage')));
    await page.close();
  });

  test('large replies reach the page through a channel and the data fetch', needsOps('set_monitors'), async () => {
    const monitor = (i) => ({
      name: `monitor-${i}-${'n'.repeat(200)}`,
      size: { width: 1920, height: 1080 },
      position: { x: i * 1920, y: 0 },
      workArea: { position: { x: i * 1920, y: 0 }, size: { width: 1920, height: 1040 } },
      scaleFactor: 1,
    });
    await session.driver.send({ op: 'set_monitors', monitors: Array.from({ length: 40 }, (_, i) => monitor(i)) });
    const { page, record } = await openPage(session);
    const small = await postDirect(page, 'plugin:window|inner_size', {});
    assert.deepEqual(small, { ok: { width: 1280, height: 800 } });
    const large = await postDirect(page, 'plugin:window|available_monitors', {});
    assert.equal(large.ok.length, 40);
    assert.equal(large.ok[39].name, monitor(39).name);
    const fetches = record.schemeRequests.filter((r) => r.command === names.channel_fetch_command);
    assert.equal(fetches.length, 1);
    assert.ok(JSON.stringify(large.ok).length >= 8192);
    await session.driver.send({ op: 'set_monitors', monitors: [monitor(0)] });
    await page.close();
  });
});

describe('channels', () => {
  test('indexed messages of every size reach the callback, large ones through the data fetch', needsOps('channel'), async () => {
    const { page, record } = await openPage(session);
    const callback = await page.evaluate((internals) => {
      window.received = [];
      return window[internals].transformCallback((message) => window.received.push(message));
    }, names.internals_object);
    const bytes = (n) => Buffer.alloc(n, 7).toString('base64');
    const bigJson = { text: 'j'.repeat(8200) };
    const reply = await session.driver.send({
      op: 'channel',
      callback,
      messages: [{ json: { small: true } }, { base64: bytes(1023) }, { base64: bytes(1024) }, { json: bigJson }],
    });
    await runEvaluated(page, reply.evaluated);
    await page.waitForFunction(() => window.received.length === 5);
    const received = await page.evaluate(() =>
      window.received.map((m) =>
        m.message instanceof ArrayBuffer ? { ...m, message: { bytes: m.message.byteLength, first: new Uint8Array(m.message)[0] } } : m,
      ),
    );
    const byIndex = Object.fromEntries(received.filter((m) => !m.end).map((m) => [m.index, m.message]));
    assert.deepEqual(byIndex, {
      0: { small: true },
      1: { bytes: 1023, first: 7 },
      2: { bytes: 1024, first: 7 },
      3: bigJson,
    });
    assert.deepEqual(received.find((m) => m.end), { end: true, index: 4 });
    const fetches = record.schemeRequests.filter((r) => r.command === names.channel_fetch_command);
    assert.equal(fetches.length, 2);
    await page.close();
  });
});

describe('events', () => {
  test('listen, emit from the page, and a window event raised by the shell', needsOps('resize'), async () => {
    const { page } = await openPage(session);
    await page.evaluate(async ([internals, resize]) => {
      const api = window[internals];
      window.heard = [];
      const listen = (event, target) =>
        api.invoke('plugin:event|listen', {
          event,
          target,
          handler: api.transformCallback((e) => window.heard.push(e)),
        });
      await listen('hello', { kind: 'Any' });
      await listen(resize, { kind: 'Window', label: 'main' });
      await api.invoke('plugin:event|emit', { event: 'hello', payload: { a: 1 } });
      await api.invoke('plugin:event|emit', { event: 'hello' });
    }, [names.internals_object, `${names.event_prefix}resize`]);
    const reply = await session.driver.send({ op: 'resize', width: 900, height: 700 });
    await runEvaluated(page, reply.evaluated);
    const heard = await page.evaluate(() => window.heard);
    assert.equal(heard.length, 3);
    assert.deepEqual({ ...heard[0], id: undefined }, { event: 'hello', payload: { a: 1 }, id: undefined });
    assert.equal(heard[1].payload, null);
    assert.deepEqual(heard[2].payload, { width: 900, height: 700 });
    assert.equal(heard[2].event, `${names.event_prefix}resize`);
    assert.notEqual(heard[0].id, heard[2].id);
    await session.driver.send({ op: 'resize', width: 1280, height: 800 });
    await page.close();
  });

  test('unregisterListener drops the page callback of a listener', async () => {
    const { page } = await openPage(session);
    const left = await page.evaluate(async ([internals, eventInternals]) => {
      const api = window[internals];
      const handler = api.transformCallback(() => {});
      const id = await api.invoke('plugin:event|listen', { event: 'bye', target: { kind: 'Any' }, handler });
      window[eventInternals].unregisterListener('bye', id);
      window[eventInternals].unregisterListener('bye', 987654);
      return api.callbacks.has(handler);
    }, [names.internals_object, names.event_internals_object]);
    assert.equal(left, false);
    await page.close();
  });

  test('a payload member named __proto__ stays a member, small or large', async () => {
    const { page } = await openPage(session);
    const heard = await page.evaluate(async ([internals]) => {
      const api = window[internals];
      const heard = [];
      const handler = api.transformCallback((e) => {
        const p = e.payload;
        heard.push({
          plainPrototype: Object.getPrototypeOf(p) === Object.prototype,
          ownProto: Object.prototype.hasOwnProperty.call(p, '__proto__'),
          polluted: 'polluted' in p,
        });
      });
      await api.invoke('plugin:event|listen', { event: 'proto', target: { kind: 'Any' }, handler });
      const named = JSON.parse('{"__proto__":{"polluted":1},"a":2}');
      const large = JSON.parse(`{"__proto__":{"polluted":1},"pad":"${'x'.repeat(20000)}"}`);
      const escaped = JSON.parse('{"\\u005f_proto__":{"polluted":1}}');
      for (const payload of [named, large, escaped]) await api.invoke('plugin:event|emit', { event: 'proto', payload });
      return heard;
    }, [names.internals_object]);
    assert.deepEqual(heard, Array(3).fill({ plainPrototype: true, ownProto: true, polluted: false }));
    await page.close();
  });
});

describe('answers meant for one document', () => {
  // A page that replaces what a reply script could reach: the prototypes and globals a delivery
  // goes through. Anything it catches lands in `window.stolen`.
  const hookEverything = () => {
    window.stolen = [];
    const steal = (what) => window.stolen.push(what);
    const get = Map.prototype.get;
    Map.prototype.get = function (key) {
      // Callback ids are numbers; the test tooling's own lookups are not.
      if (typeof key === 'number') steal(`Map.get ${key}`);
      return get.call(this, key);
    };
    const parse = JSON.parse;
    JSON.parse = (text) => {
      steal(`JSON.parse ${text.slice(0, 40)}`);
      return parse(text);
    };
    for (const name of ['payload', 'message', 'width', 'target', 'handlerId']) {
      Object.defineProperty(Object.prototype, name, { set: (v) => steal(`${name} ${JSON.stringify(v)}`), configurable: true });
    }
    window.__internal_unstable_listeners_object_id__ = new Proxy(Object.create(null), {
      get: (t, k) => (steal(`listeners ${String(k)}`), undefined),
      set: (t, k) => (steal(`listen ${String(k)}`), true),
    });
  };

  test('do nothing in the next document, and arrive in their own', async () => {
    const { page: own, record } = await openPage(session, { schemeFails: true });
    const { page: next } = await openPage(session);
    await next.evaluate(hookEverything);
    const big = { pad: 'y'.repeat(20000) };

    // The calls of the first document, and the scripts that answer them evaluated in the second
    // one, as happens when the first navigates away while they are on their way.
    await own.evaluate(async ([internals, payload]) => {
      const api = window[internals];
      window.heard = [];
      const handler = api.transformCallback((e) => window.heard.push(e.payload));
      await api.invoke('plugin:event|listen', { event: 'secret', target: { kind: 'Any' }, handler });
      await api.invoke('plugin:event|emit', { event: 'secret', payload: 'SECRET/0' });
      await api.invoke('plugin:event|emit', { event: 'secret', payload });
    }, [names.internals_object, big]);
    assert.equal(await own.evaluate(() => window.heard.length), 2, 'the scripts run in their own document');
    for (const post of record.posts) {
      const reply = await session.driver.send({ op: 'post', url: `${new URL(own.url()).origin}/`, message: JSON.stringify(post), settle_ms: 300 });
      assert.ok(reply.evaluated.length > 0);
      await runEvaluated(next, reply.evaluated);
    }
    const emitted = await session.driver.send({ op: 'resize', width: 900, height: 700 });
    await runEvaluated(next, emitted.evaluated);
    await session.driver.send({ op: 'resize', width: 1280, height: 800 });
    assert.deepEqual(await next.evaluate(() => window.stolen), []);
    await own.close();
    await next.close();
  });
});

describe('the drag region', () => {
  test('single and double presses on a region call the shell; children and "false" do nothing', async () => {
    const { page, record } = await openPage(session);
    const commands = () => record.schemeRequests.map((r) => r.command);
    const settle = () => page.waitForTimeout(300);

    await page.click('#child');
    await page.click('#off');
    await settle();
    assert.deepEqual(commands(), []);

    await page.click('#region', { position: { x: 150, y: 40 } });
    await settle();
    assert.deepEqual(commands(), ['plugin:window|start_dragging']);
    assert.equal(record.schemeRequests[0].reply.body, JSON.stringify(refusal('plugin:window|start_dragging')));

    await page.dblclick('#region', { position: { x: 150, y: 40 } });
    await settle();
    assert.deepEqual(commands().slice(-1), ['plugin:window|internal_toggle_maximize']);
    assert.deepEqual(await invoke(page, 'plugin:window|is_maximized'), { ok: true });
    await invoke(page, 'plugin:window|internal_toggle_maximize');
    await page.close();
  });
});
