// On WebKitGTK, in the shell's own script world of a top-level document (no frame gets it): passes
// the page's messages to the host's message handler, which only this world can reach, with the URL
// of the document that sent them. The page's scripts cannot change what this world's `location`
// reports.
(() => {
  const handler = window.webkit.messageHandlers.ipc;
  const where = window.location;
  document.addEventListener(
    '@shell_word@-ipc',
    (event) => {
      if (typeof event.detail !== 'string') return;
      handler.postMessage(JSON.stringify({ url: where.href, message: event.detail }));
    },
    true,
  );
})();
