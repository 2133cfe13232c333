// The sample frontend: a small page of the kind the hosted application serves, calling the shell
// through the typed page API package (@vornex/api).
import {
  Image,
  Menu,
  Submenu,
  app,
  emit,
  getCurrentWindow,
  isVornex,
  listen,
  names,
  path,
} from '@vornex/api';

const $ = (id) => document.getElementById(id);
const eventPrefix = names.event_prefix;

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
  label.textContent = name.startsWith(eventPrefix) ? name.slice(eventPrefix.length) : name;
  item.append(label, ' ', payload === null || payload === undefined ? '' : JSON.stringify(payload));
  $('events').prepend(item);
}

// A 16 × 16 icon drawn here: a filled square in the accent colour with a white frame.
function drawIcon() {
  const side = 16;
  const rgba = new Uint8Array(side * side * 4);
  for (let y = 0; y < side; y += 1) {
    for (let x = 0; x < side; x += 1) {
      const edge = x < 2 || y < 2 || x >= side - 2 || y >= side - 2;
      rgba.set(edge ? [255, 255, 255, 255] : [75, 91, 214, 255], (y * side + x) * 4);
    }
  }
  return Image.new(rgba, side, side);
}

async function buildMenuBar() {
  const chosen = (id) => show('menu-choice', id);
  const icon = await drawIcon();
  const { width, height } = await icon.size();
  show('icon-size', `${width} × ${height}`);
  const help = await Submenu.new({
    text: '&Help',
    items: [{ id: 'help-docs', text: 'Documentation', action: chosen }, { item: { About: null } }],
  });
  const menu = await Menu.new({
    items: [
      {
        text: '&File',
        items: [
          { id: 'file-new', text: '&New', accelerator: 'CmdOrCtrl+N', action: chosen },
          { id: 'file-open', text: '&Open…', accelerator: 'CmdOrCtrl+O', icon, action: chosen },
          { item: 'Separator' },
          { item: 'Quit' },
        ],
      },
      { text: '&Edit', items: [{ item: 'Copy' }, { item: 'Paste' }, { item: 'SelectAll' }] },
      help,
    ],
  });
  await menu.setAsWindowMenu();
}

async function watchWindow(current) {
  await current.onResized(async ({ event, payload }) => {
    logEvent(event, { width: payload.width, height: payload.height });
    show('inner-size', size(payload));
    show('logical-size', size(payload.toLogical(await current.scaleFactor())));
  });
  await current.onMoved(({ event, payload }) => logEvent(event, { x: payload.x, y: payload.y }));
  await current.onFocusChanged(({ payload }) => logEvent(payload ? 'focus' : 'blur', null));
  await current.onThemeChanged(({ payload }) => show('theme', payload));
  // The first close only asks; the second one closes.
  await current.onCloseRequested(async (event) => {
    logEvent(event.event, null);
    $('close-banner').hidden = false;
    show('close-banner', 'Close the window again to quit.');
    await event.allowClose();
  });
}

async function greetings() {
  let pings = 0;
  await listen('sample-greeting', ({ payload }) => show('heard', payload));
  $('ping').addEventListener('click', () => emit('sample-greeting', `ping ${++pings}`));
  await emit('sample-greeting', 'hello from the page');
}

async function main() {
  show('in-shell', isVornex() ? 'yes' : 'no');
  if (!isVornex()) {
    document.body.prepend(`This page expects to run inside the ${names.shell_word_capitalised} shell.`);
    return;
  }
  for (const region of document.querySelectorAll('[data-drag-region]')) {
    region.setAttribute(names.drag_region_attribute, '');
  }
  const current = getCurrentWindow();
  await Promise.all([
    fill('app-name', app.getName),
    fill('app-version', app.getVersion),
    fill('app-identifier', app.getIdentifier),
    fill('shell', app.getShellVersion, (v) => `${names.shell_word_capitalised} ${v}`),
    fill('bundle-type', app.getBundleType, (v) => v ?? 'none'),
    fill('inner-size', () => current.innerSize(), size),
    fill('logical-size', async () => (await current.innerSize()).toLogical(await current.scaleFactor()), size),
    fill('theme', () => current.theme()),
    fill('monitor', () => current.currentMonitor(),
      (m) => (m ? `${m.name ?? 'unnamed'}: ${size(m.size)} at ${m.scaleFactor}×` : 'none')),
    fill('work-area', () => current.currentMonitor(),
      (m) => (m ? `${size(m.workArea.size)} at (${m.workArea.position.x}, ${m.workArea.position.y})` : 'none')),
    fill('path-join', () => path.join('docs', '..', 'sample', 'index.html')),
    fill('app-data', path.appDataDir),
  ]);
  show('path-sep', `"${path.sep()}", delimiter "${path.delimiter()}"`);
  try {
    await watchWindow(current);
    await greetings();
    await buildMenuBar();
  } catch (error) {
    logEvent('error', String(error));
  }
  document.documentElement.dataset.state = 'ready';
}

main();
