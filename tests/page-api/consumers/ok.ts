// A consumer of the package that must compile under --strict: the typed calls as the web app
// writes them.
import {
  BuiltinEvent,
  Channel,
  CheckMenuItem,
  IconMenuItem,
  Image,
  LogicalPosition,
  Menu,
  MenuItem,
  PhysicalSize,
  PredefinedMenuItem,
  Submenu,
  app,
  convertFileSrc,
  emit,
  emitTo,
  getCurrentWindow,
  invoke,
  isVornex,
  listen,
  once,
  path,
  window as windows,
} from '@vornex/api';
import type { CommandKey, DragDropEvent, Event, Monitor, UnlistenFn } from '@vornex/api';
import { getAllWindows } from '@vornex/api/window';

export async function consumer(): Promise<void> {
  if (!isVornex()) return;
  const size: { width: number; height: number } = await invoke('plugin:window|inner_size');
  const title: string = await invoke('plugin:window|title', { label: 'main' });
  const point: Monitor | null = await windows.monitorFromPoint(100, 100);
  const key: CommandKey = 'plugin:path|join';
  const joined: string = await invoke(key, { paths: ['a', 'b'] });
  const shell: string = await app.getShellVersion();
  await invoke('plugin:event|emit', { event: 'x' }, { headers: { 'X-Trace': '1' } });

  const current = getCurrentWindow();
  const logical = (await current.innerSize()).toLogical(await current.scaleFactor());
  const back: PhysicalSize = logical.toPhysical(2);
  const unlisten: UnlistenFn = await current.onResized(({ payload }) => payload.toLogical(1.5).width);
  await current.onCloseRequested(async (event) => {
    if (event.vetoed) await event.allowClose();
  });
  await current.onDragDrop((e: Event<DragDropEvent>) => (e.payload.type === 'drop' ? e.payload.paths : []));
  await current.onThemeChanged((e) => e.payload === 'dark');
  await current.onFocusChanged((e) => !e.payload);
  await unlisten();

  await listen(BuiltinEvent.SCALE_CHANGE, (e) => e.payload.scaleFactor * e.payload.size.width);
  await listen<{ n: number }>('counter', (e) => e.payload.n + 1, { target: { kind: 'App' } });
  await once(BuiltinEvent.MOVE, (e) => e.payload.x + e.payload.y);
  await emit('counter', { n: 1 });
  await emitTo('main', 'counter', { n: 2 });
  await emitTo({ kind: 'WebviewWindow', label: 'main' }, 'counter');

  const channel = new Channel<string>();
  channel.onmessage = (message) => message.toUpperCase();
  // A channel goes as a command argument as it is, wherever the command takes one.
  await invoke('plugin:menu|new', { kind: 'MenuItem', options: { text: 'Raw' }, handler: channel });
  await invoke('plugin:menu|new', {
    kind: 'Menu',
    options: { items: [{ text: 'Raw', handler: channel }, { text: 'Check', checked: true, handler: channel.toJSON() }] },
  });

  // Names of the page's own: the allowed characters, any script's letters, and names known only
  // at run time.
  await listen('my-app:saved/v2_ok', () => {});
  await emit('größe-geändert');
  const dynamic: string = ['a', 'b'].join('-');
  await once(dynamic, () => {});
  await current.listen<string>('vornex://focus', (e) => e.event);

  const folder: string = await path.appDataDir();
  const joinedPath: string = await path.join(folder, 'x');
  const absolute: boolean = await path.isAbsolute(joinedPath);
  const separator: string = path.sep();

  const image = await Image.new(new Uint8Array(16), 2, 2);
  const { width } = await image.size();
  const menu = await Menu.new({
    items: [
      { text: 'Plain', action: (id) => id.length },
      { text: 'Check', checked: true },
      { text: 'Icon', icon: image },
      { text: 'More', items: [{ item: 'Separator' }, { item: { About: { name: 'x' } } }] },
    ],
  });
  await menu.append([await MenuItem.new({ text: 'a', accelerator: 'CmdOrCtrl+A' }), await CheckMenuItem.new({ text: 'b' })]);
  await menu.insert(await IconMenuItem.new({ text: 'c', icon: 'Folder' }), 0);
  await menu.prepend(await PredefinedMenuItem.new({ item: 'Copy' }));
  const sub = await Submenu.new({ text: 'Sub', items: [] });
  await sub.popup(new LogicalPosition(10, 20), current);
  const items = await menu.items();
  await menu.remove(items[0]!);
  const previous: Menu | null = await menu.setAsWindowMenu();
  await (await Menu.default()).setAsAppMenu();
  await image.close();
  void [size, title, point, joined, shell, back, absolute, separator, width, previous, getAllWindows, convertFileSrc('a')];
}
