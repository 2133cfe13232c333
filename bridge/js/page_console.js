// The dev flavour's console line (never injected into the release program): the page's console
// calls, uncaught errors and unhandled rejections go to the developer's terminal as well as to
// the inspector. Each report is one JSON text {"level", "text"} posted to the page-world handler
// '@shell_word@-console' (WebKitGTK), or to WebView2's one web message channel with that name and a
// colon in front, which only the dev flavour's host takes from the application's own document.
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers['@shell_word@-console'];
  const webview = window.chrome && window.chrome.webview;
  let post;
  if (handler) {
    post = handler.postMessage.bind(handler);
  } else if (webview && typeof webview.postMessage === 'function') {
    const send = webview.postMessage.bind(webview);
    post = (text) => send(`@shell_word@-console:${text}`);
  } else {
    return;
  }
  const stringify = JSON.stringify;
  const limit = 4096;

  const describe = (value) => {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return value.stack ? `${value}\n${value.stack}` : String(value);
    try {
      const text = stringify(value);
      if (text !== undefined) return text;
    } catch (_) {
      // A cyclic or otherwise unserialisable value falls back to its string form.
    }
    try {
      return String(value);
    } catch (_) {
      return Object.prototype.toString.call(value);
    }
  };
  const report = (level, values) => {
    try {
      let text = Array.prototype.map.call(values, describe).join(' ');
      if (text.length > limit) text = `${text.slice(0, limit)}…`;
      post(stringify({ level, text }));
    } catch (_) {
      // The page's console must keep working whatever the report met.
    }
  };

  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[level];
    if (typeof original !== 'function') continue;
    console[level] = function consoleToTerminal(...values) {
      report(level, values);
      return original.apply(this, values);
    };
  }
  window.addEventListener('error', (event) => {
    const where = event.filename ? ` (${event.filename}:${event.lineno}:${event.colno})` : '';
    const detail = event.error instanceof Error && event.error.stack ? `\n${event.error.stack}` : '';
    report('uncaught', [`${event.message}${where}${detail}`]);
  });
  window.addEventListener('unhandledrejection', (event) => {
    report('unhandledrejection', [event.reason]);
  });
})();
