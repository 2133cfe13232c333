// The typed page API of the shell. Each area is also a module of its own ("@vornex/api/window").
export * from './core.js';
export * from './dpi.js';
export * as event from './event.js';
export { listen, once, emit, emitTo, BuiltinEvent } from './event.js';
export type { Event, EventCallback, EventName, UnlistenFn, BuiltinEventMap, BuiltinEventName, ListenOptions, EventTarget } from './event.js';
export * as window from './window.js';
export { Window, Webview, getCurrentWindow, getCurrentWebview } from './window.js';
export type { Monitor, DragDropEvent, CloseRequestedEvent, Theme } from './window.js';
export * as app from './app.js';
export * as path from './path.js';
export { Image } from './image.js';
export * from './menu.js';
export { names } from './names.js';
