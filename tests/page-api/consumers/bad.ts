// A consumer that must NOT compile: every line marked "must fail" is a mistake that the types
// catch. The test checks that tsc reports an error on each marked line and on no other.
import { BuiltinEvent, Image, Menu, emit, getCurrentWindow, invoke, listen, path } from '@vornex/api';

export async function mistakes(): Promise<void> {
  await invoke('plugin:window|inner_sise'); // must fail: misspelt command key
  await invoke('plugin:window|set_title', { title: 'x' }); // must fail: a key the shell does not grant
  await invoke('plugin:path|join', { paths: 'a/b' }); // must fail: paths is an array of strings
  await invoke('plugin:path|join'); // must fail: join needs its payload
  await invoke('plugin:window|monitor_from_point', { x: '100', y: 100 }); // must fail: x is a number
  const size: string = await invoke('plugin:window|inner_size'); // must fail: the reply is a size
  await invoke('plugin:event|emit_to', { target: { kind: 'Window' }, event: 'x' }); // must fail: Window needs a label
  await listen(BuiltinEvent.RESIZE, (e) => e.payload.x); // must fail: resize carries a size
  await emit(BuiltinEvent.THEME_CHANGED, 'blue'); // must fail: the theme is light or dark
  await listen('vornex://resze', () => {}); // must fail: a misspelt built-in event
  await getCurrentWindow().once('vornex://blurr', () => {}); // must fail: a misspelt built-in event
  await emit('saved file'); // must fail: a space is not allowed in an event name
  await emit(''); // must fail: an event name is not empty
  await listen<{ n: number }, 'count.v2'>('count.v2', () => {}); // must fail: a dot is not allowed in an event name
  await invoke('plugin:menu|new', { kind: 'MenuItem', handler: 42 }); // must fail: a handler is a channel
  await getCurrentWindow().onCloseRequested((e) => e.preventDefault()); // must fail: vetoing is by registering
  await path.resolveDirectory(24); // must fail: folders are 1 to 23
  await Menu.new({ items: [{ item: 'Paste2' }] }); // must fail: no such predefined item
  await Image.new(new Uint8Array(4), '1', 1); // must fail: width is a number
  void size;
}
