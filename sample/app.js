// The sample frontend: a small page of the kind the hosted application serves, calling the shell
// through the bridge that the page script installs.
//
// Names it relies on (the shell's role names, spelled with the shell word "vornex"):
//   window.__VORNEX_INTERNALS__   the internals object: invoke, transformCallback, metadata,
//                                 plugins.path
//   "vornex://"                   the prefix of the shell's own event names
//   "__CHANNEL__:<id>"            a channel argument (a page callback that receives a stream)
//   data-vornex-drag-region       the drag-region attribute (see index.html)
'use strict';

const internals = window.__VORNEX_INTERNALS__;
const eventPrefix = 'vornex://';
const invoke = (cmd, args) => internals.invoke(cmd, args);
const channel = (fn) => `__CHANNEL__:${internals.transformCallback(fn)}`;
const $ = (id) => document.getElementById(id);

function show(id, value) {
  $(id).textContent = typeof value === 'string' ? value : JSON.stringify(value);
}

function showError(id, error) {
  $(id).textContent = String(error);
  $(id).classList.add('error');
}

async function fill(id, call, format = (v) => v) {
  try {
    show(id, format(await call()));
  } catch (error) {
    showError(id, error);
  }
}

const size = (s) => `${s.width} × ${s.height}`;

function logEvent(name, payload) {
  const item = document.createElement('li');
  const label = document.createElement('span');
  label.className = 'name';
  label.textContent = name.slice(eventPrefix.length);
  item.append(label, ' ', payload === null ? '' : JSON.stringify(payload));
  $('events').prepend(item);
}

async function listenToWindow() {
  const target = { kind: 'Window', label: internals.metadata.currentWindow.label };
  for (const suffix of ['resize', 'move', 'focus', 'blur']) {
    const event = eventPrefix + suffix;
    await invoke('plugin:event|listen', {
      event,
      target,
      handler: internals.transformCallback((envelope) => {
        logEvent(envelope.event, envelope.payload);
        if (suffix === 'resize') show('inner-size', size(envelope.payload));
      }),
    });
  }
}

async function buildMenuBar() {
  const chosen = channel((message) => show('menu-choice', message.message));
  const items = [
    {
      text: '&File',
      items: [
        { id: 'file-new', text: '&New', accelerator: 'CmdOrCtrl+N', handler: chosen },
        { id: 'file-open', text: '&Open…', accelerator: 'CmdOrCtrl+O', handler: chosen },
        { item: 'Separator' },
        { item: 'Quit' },
      ],
    },
    { text: '&Edit', items: [{ item: 'Copy' }, { item: 'Paste' }, { item: 'SelectAll' }] },
    {
      text: '&Help',
      items: [{ id: 'help-docs', text: 'Documentation', handler: chosen }, { item: { About: null } }],
    },
  ];
  const [rid] = await invoke('plugin:menu|new', { kind: 'Menu', handler: chosen, options: { items } });
  await invoke('plugin:menu|set_as_window_menu', { rid });
}

async function main() {
  if (!internals) {
    document.body.prepend('This page expects to run inside the Vornex shell.');
    return;
  }
  await Promise.all([
    fill('app-name', () => invoke('plugin:app|name')),
    fill('app-version', () => invoke('plugin:app|version')),
    fill('shell', () => invoke('plugin:app|vornex_version'), (v) => `Vornex ${v}`),
    fill('inner-size', () => invoke('plugin:window|inner_size'), size),
    fill('monitor', () => invoke('plugin:window|current_monitor'),
      (m) => (m ? `${m.name ?? 'unnamed'}: ${size(m.size)} at ${m.scaleFactor}×` : 'none')),
    fill('work-area', () => invoke('plugin:window|current_monitor'),
      (m) => (m ? `${size(m.workArea.size)} at (${m.workArea.position.x}, ${m.workArea.position.y})` : 'none')),
    fill('path-join', () => invoke('plugin:path|join', { paths: ['docs', '..', 'sample', 'index.html'] })),
    fill('app-data', () => invoke('plugin:path|resolve_directory', { directory: 14 })),
  ]);
  show('path-sep', `"${internals.plugins.path.sep}", delimiter "${internals.plugins.path.delimiter}"`);
  try {
    await listenToWindow();
    await buildMenuBar();
  } catch (error) {
    logEvent(`${eventPrefix}error`, String(error));
  }
}

main();
