// Loaded into the sample frontend by run_sample.py, never by the sample itself: once the sample
// says it is ready, reports what it shows and then every change of it, so that the runner checks
// the sample as a person would read it.
import { getCurrentWebview } from '@vornex/api';

const post = (path, data) => fetch(path, { method: 'POST', body: JSON.stringify(data) });

function shown() {
  const fields = {};
  for (const element of document.querySelectorAll('[id]')) {
    if (element.id === 'events') continue;
    fields[element.id] = { text: element.textContent, error: element.classList.contains('error'), hidden: element.hidden };
  }
  return { fields, events: [...document.querySelectorAll('#events li')].map((li) => li.textContent) };
}

const ready = () => document.documentElement.dataset.state === 'ready';
await new Promise((resolve) => {
  if (ready()) return resolve();
  new MutationObserver((_, observer) => {
    if (!ready()) return;
    observer.disconnect();
    resolve();
  }).observe(document.documentElement, { attributes: true });
});
// The window lays out its menu bar on a later turn of its loop than the call that set it answered:
// the web view's place is read again for a while, until it has moved below the bar. A window that
// never shows the bar reports 0 all the same.
let webview = await getCurrentWebview().position();
for (let tries = 0; webview.y === 0 && tries < 50; tries += 1) {
  await new Promise((resolve) => setTimeout(resolve, 50));
  webview = await getCurrentWebview().position();
}
await post('/report/sample', { ...shown(), webview: { x: webview.x, y: webview.y } });
new MutationObserver(() => post('/event', { kind: 'shown', ...shown() })).observe(document.body, {
  subtree: true,
  childList: true,
  characterData: true,
  attributes: true,
});
