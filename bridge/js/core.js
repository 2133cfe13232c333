// Script 4: the pattern record, the ipc dispatcher, the callback table with `invoke`, and the
// event delivery function.
(function () {
  __TEMPLATE_freeze_prototype__
  const internals = window['@internals_object@'];
  const define = (target, name, value) => Object.defineProperty(target, name, { value });

  // The pattern record.
  const deepFreeze = (value) => {
    if (value !== null && typeof value === 'object') {
      for (const member of Object.values(value)) deepFreeze(member);
      Object.freeze(value);
    }
    return value;
  };
  const pattern = deepFreeze(__TEMPLATE_pattern__);
  define(internals, '@pattern_record@', pattern);

  // The ipc dispatcher.
  define(
    internals,
    'ipc',
    Object.freeze((message) => {
      if (pattern.pattern === 'brownfield') {
        internals.postMessage(message);
      } else {
        console.error(`unknown page pattern "${pattern.pattern}": the call stays pending`);
      }
    }),
  );

  // Custom scheme URLs: `{protocol}` in the template names the scheme handler.
  const schemeUrlTemplate = __TEMPLATE_scheme_url__;
  define(internals, 'convertFileSrc', (filePath, protocol = 'asset') =>
    schemeUrlTemplate.replace('{protocol}', protocol) + encodeURIComponent(filePath),
  );

  // The callback table.
  const callbacks = new Map();
  // Ids come from the system's random source a batch at a time: one draw per id cost more than
  // all the rest of a small call's work in the page.
  const idBatch = new Uint32Array(64);
  let idsLeft = 0;
  const randomId = () => {
    if (idsLeft === 0) {
      window.crypto.getRandomValues(idBatch);
      idsLeft = idBatch.length;
    }
    idsLeft -= 1;
    return idBatch[idsLeft];
  };
  // An id still in the table is drawn again: with thousands of calls in flight a 32-bit draw
  // repeats now and then, and a stored callback overwritten by another would leave its call
  // pending for ever and hand its reply to the wrong promise.
  const freshId = () => {
    let id = randomId();
    while (callbacks.has(id)) id = randomId();
    return id;
  };
  define(internals, 'callbacks', callbacks);
  define(internals, 'transformCallback', (callback, once = false) => {
    const id = freshId();
    callbacks.set(id, (value) => {
      if (once) callbacks.delete(id);
      return callback && callback(value);
    });
    return id;
  });
  define(internals, 'unregisterCallback', (id) => callbacks.delete(id));
  define(internals, 'runCallback', (id, value) => {
    const callback = callbacks.get(id);
    if (callback) {
      callback(value);
    } else {
      console.warn(`no callback is registered under id ${id}: its reply is ignored`);
    }
  });

  // Messages sent before the dispatcher exists wait for it, checked every 50 ms. Once it is
  // there it stays (it is a fixed property), so a send looks for it only until then.
  const queued = [];
  let waiting = false;
  let dispatcherReady = false;
  const dispatch = (message) => {
    if (dispatcherReady || Object.prototype.hasOwnProperty.call(internals, 'ipc')) {
      dispatcherReady = true;
      return internals.ipc(message);
    }
    queued.push(message);
    if (waiting) return undefined;
    waiting = true;
    const timer = setInterval(() => {
      if (!Object.prototype.hasOwnProperty.call(internals, 'ipc')) return;
      clearInterval(timer);
      waiting = false;
      dispatcherReady = true;
      for (const pending of queued.splice(0)) internals.ipc(pending);
    }, 50);
    return undefined;
  };

  // A call's two callbacks go straight into the table, each the one closure that settles the
  // call and takes both out: the table holds what `transformCallback(..., true)` would put there,
  // without a wrapper around each. The second id is drawn once the first is in the table, so the
  // two always differ.
  define(
    internals,
    'invoke',
    (cmd, payload = {}, options) =>
      new Promise((resolve, reject) => {
        const callback = freshId();
        callbacks.set(callback, (value) => {
          callbacks.delete(callback);
          callbacks.delete(error);
          resolve(value);
        });
        const error = freshId();
        callbacks.set(error, (value) => {
          callbacks.delete(error);
          callbacks.delete(callback);
          reject(value);
        });
        dispatch({ cmd, callback, error, payload, options });
      }),
  );

  // Event delivery: the shell names the listeners of this page that an emission reaches.
  define(window, '__internal_unstable_listeners_function_id__', (event, ids) => {
    const table = window['__internal_unstable_listeners_object_id__'];
    const listeners = table ? table[event.event] : undefined;
    if (!listeners) return;
    for (const id of ids) {
      const listener = listeners[id];
      if (listener) {
        event.id = id;
        internals.runCallback(listener.handlerId, event);
      }
    }
  });
})();
