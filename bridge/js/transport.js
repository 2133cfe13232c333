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

  function readReply(response) {
    const type = (response.headers.get('Content-Type') || '').split(',')[0];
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

  function sendByScheme(message) {
    const { cmd, callback, error, payload, options } = message;
    const { contentType, data } = encode(payload);
    const headers = bridgeHeaders(contentType, callback, error, options && options.headers);
    fetch(internals.convertFileSrc(cmd, 'ipc'), { method: 'POST', body: data, headers }).then(
      (response) => {
        const word = response.headers.get('@response_header@');
        if (word === resendWord) {
          // The web view handed the shell this call without some of its parts.
          schemeFailed = true;
          sendByPostMessage(message);
          return undefined;
        }
        const id = word === 'ok' ? callback : error;
        return readReply(response).then(
          (value) => internals.runCallback(id, value),
          (failure) => internals.runCallback(error, String(failure)),
        );
      },
      (failure) => {
        console.warn(`the ipc scheme failed on ${osName} (${failure}); this page now calls through postMessage`);
        schemeFailed = true;
        sendByPostMessage(message);
      },
    );
  }

  Object.defineProperty(internals, 'postMessage', {
    value: (message) => (schemeFailed ? sendByPostMessage(message) : sendByScheme(message)),
  });
})();
