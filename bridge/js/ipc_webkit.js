// Script 0 on WebKitGTK: the page's line to the host. The host's message handler lives in a script
// world of the shell's own, set up in the top-level document only; the page hands each message to
// that world as an event of its document. What the page may have replaced by the time it posts is
// taken here, before any of its own scripts run.
(() => {
  const doc = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Message = CustomEvent;
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (message) => {
        dispatch.call(doc, new Message('@shell_word@-ipc', { detail: String(message) }));
      },
    }),
  });
})();
