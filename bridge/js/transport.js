// Script 2: the transport. A call goes over the `ipc` scheme; once a request fails at network
// level, this document sends every call through the host message channel instead.
(function () {
  const internals = window['@internals_object@'];
  const osName = __TEMPLATE_os_name__;
  const invokeKey = __TEMPLATE_invoke_key__;
  const encode = __TEMPLATE_encoder__;
  const resendWord = __TEMPLATE_resend_word__;
  // Below this size a binary reply is read in one piece; above it, chunk by chunk from the stream,
  // which is far faster for very large bodies in some engines.
  const streamThreshold = 1024 * 1024;
  let schemeFailed = false;

  // This document's own token: every call carries it, and every script by which the shell answers
  // first asks the check below whether it runs in the document that holds it. A script that
  // arrives after a navigation, in another document, then does nothing. Only this closure knows
  // the token; the check is a fixed property of the internals object, set before any script of
  // the page runs.
  const documentToken = (() => {
    const words = new Uint32Array(4);
    window.crypto.getRandomValues(words);
    let text = '';
    for (const word of words) text += word.toString(16).padStart(8, '0');
    return text;
  })();
  Object.defineProperty(internals, '@document_check@', { value: (token) => token === documentToken });

  async function readBinary(response) {
    const declared = Number(response.headers.get('Content-Length'));
    if (!response.body || (declared > 0 && declared < streamThreshold)) return response.arrayBuffer();
    const reader = response.body.getReader();
    const chunks = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      total += value.byteLength;
    }
    const joined = new Uint8Array(total);
    let offset = 0;
    for (const chunk of chunks) {
      joined.set(chunk, offset);
      offset += chunk.byteLength;
    }
    return joined.buffer;
  }

  // The reply's type is the part of its Content-Type before any comma.
  function readReply(response) {
    const header = response.headers.get('Content-Type') || '';
    const comma = header.indexOf(',');
    const type = comma < 0 ? header : header.slice(0, comma);
    if (type === 'application/json') return response.json();
    if (type === 'text/plain') return response.text();
    return readBinary(response);
  }

  function sendByPostMessage(message) {
    const { cmd, callback, error, payload, options } = message;
    const { data } = encode({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: schemeFailed },
      payload,
      ['@invoke_key_field@']: invokeKey,
      ['@document_field@']: documentToken,
    });
    window.ipc.postMessage(data);
  }

  // The page's own headers come first and lose to the bridge's of the same name, in any case. A
  // call without headers of its own gets a plain record: building a Headers object costs more
  // than the rest of the send.
  function bridgeHeaders(contentType, callback, error, pageHeaders) {
    if (!pageHeaders) {
      return {
        'Content-Type': contentType,
        '@callback_header@': String(callback),
        '@error_header@': String(error),
        '@invoke_key_header@': invokeKey,
        '@document_header@': documentToken,
      };
    }
    const headers = new Headers(pageHeaders);
    headers.set('Content-Type', contentType);
    headers.set('@callback_header@', String(callback));
    headers.set('@error_header@', String(error));
    headers.set('@invoke_key_header@', invokeKey);
    headers.set('@document_header@', documentToken);
    return headers;
  }

  // A page calls few commands, each many times: their URLs are kept, up to a bound past which
  // the kept ones are dropped.
  const schemeUrls = new Map();
  const keptUrls = 256;
  function schemeUrl(cmd) {
    let url = schemeUrls.get(cmd);
    if (url === undefined) {
      url = internals.convertFileSrc(cmd, 'ipc');
      if (schemeUrls.size >= keptUrls) schemeUrls.clear();
      schemeUrls.set(cmd, url);
    }
    return url;
  }

  // What cannot be encoded throws here, to the caller of `invoke`, whose promise it rejects.
  function sendByScheme(message) {
    const { cmd, callback, error, payload, options } = message;
    const { contentType, data } = encode(payload);
    const headers = bridgeHeaders(contentType, callback, error, options && options.headers);
    fetchReply(message, schemeUrl(cmd), { method: 'POST', body: data, headers });
  }

  // The request is sent before the first await, as the call is made.
  async function fetchReply(message, url, request) {
    const { callback, error } = message;
    let response;
    try {
      response = await fetch(url, request);
    } catch (failure) {
      console.warn(`the ipc scheme failed on ${osName} (${failure}); this page now calls through postMessage`);
      schemeFailed = true;
      sendByPostMessage(message);
      return;
    }
    const word = response.headers.get('@response_header@');
    if (word === resendWord) {
      // The web view handed the shell this call without some of its parts.
      schemeFailed = true;
      sendByPostMessage(message);
      return;
    }
    let id = word === 'ok' ? callback : error;
    let value;
    try {
      value = await readReply(response);
    } catch (failure) {
      id = error;
      value = String(failure);
    }
    internals.runCallback(id, value);
  }

  Object.defineProperty(internals, 'postMessage', {
    value: (message) => (schemeFailed ? sendByPostMessage(message) : sendByScheme(message)),
  });
})();
