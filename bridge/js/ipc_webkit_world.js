// On WebKitGTK, in the shell's own script world of a top-level document (no frame gets it): passes
// the page's messages to the host's message handler, which only this world can reach, with the URL
// of the document that sent them. The page's scripts cannot change what this world's `location`
// reports. The handler gets one string, the URL, a line feed and the message as it came: a URL as
// `location` serialises it never holds a line feed, and nothing needs escaping or parsing twice.
(() => {
  const handler = window.webkit.messageHandlers.ipc;
  const where = window.location;
  document.addEventListener(
    '@shell_word@-ipc',
    (event) => {
      const message = event.detail;
      if (typeof message !== 'string') return;
      handler.postMessage(`${where.href}\n${message}`);
    },
    true,
  );
})();
