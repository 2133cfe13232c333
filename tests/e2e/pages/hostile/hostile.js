// What a page of another origin tries with the bridge of the application's page.
'use strict';

// A raw scheme call, as a page without the bridge would send it with a stolen key. Only this
// document's fetch is used, so the engine puts this document's origin on the request.
async function rawCall(command, key, extraHeaders = {}) {
  try {
    const response = await fetch(`ipc://localhost/${encodeURIComponent(command)}`, {
      method: 'POST',
      body: '{}',
      headers: { 'Content-Type': 'application/json', [N.callback_header]: '1', [N.error_header]: '2',
                 [N.invoke_key_header]: key, ...extraHeaders },
    });
    return { status: response.status, response: response.headers.get(N.response_header), text: await response.text() };
  } catch (error) {
    return { networkError: String(error) };
  }
}

// A post-message with the stolen key: {ok}, {error} or {silent} when nothing answers. A prefix
// goes in front of the message text.
function postWithKey(command, args, key, prefix = '') {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve({ silent: true }), 3000);
    window.ipc.postMessage(prefix + JSON.stringify({
      cmd: command,
      callback: I.transformCallback((value) => { clearTimeout(timer); resolve({ ok: value }); }, true),
      error: I.transformCallback((error) => { clearTimeout(timer); resolve({ error: String(error) }); }, true),
      payload: args,
      options: { customProtocolIpcBlocked: true },
      [N.invoke_key_field]: key,
    }));
  });
}

// Every door a top-level page of another origin has: the bridge's invoke, the post-message with
// the application's key, and an emit aimed at the application's listener.
async function tryEverything(key) {
  return {
    origin: location.origin,
    innerSize: await attempt('plugin:window|inner_size'),
    appName: await attempt('plugin:app|name'),
    emit: await attempt('plugin:event|emit', { event: 'hostile-ping', payload: 'from ' + location.origin }),
    posted: await postWithKey('plugin:app|name', {}, key),
    postedEmit: await postWithKey('plugin:event|emit', { event: 'hostile-ping', payload: null }, key),
    // The application's URL and a line feed in front, as if the page could name the document
    // that sent the message.
    postedAsApp: await postWithKey('plugin:app|name', {}, key, `http://localhost:${location.port}/\n`),
    raw: await rawCall('plugin:window|inner_size', key),
  };
}
