// Events: listening, emitting, and the shell's own events as a typed map.
import { internals, invoke } from './core.js';
import { names } from './names.js';
import type { EventTarget, PixelPoint, PixelSize, Theme } from './wire.js';

export type { EventTarget } from './wire.js';

/** What a listener's handler receives. */
export interface Event<T> {
  /** The event name. */
  event: string;
  /** The listener id of the receiving listener. */
  id: number;
  /** The payload; `null` when the emitter gave none. */
  payload: T;
}
export type EventCallback<T> = (event: Event<T>) => void;
/** Unregisters the listener in the shell and drops its page callback. */
export type UnlistenFn = () => Promise<void>;

export type EventPrefix = (typeof names)['event_prefix'];

/** The payloads of the shell's own events, by the part of the name after the prefix. */
export interface BuiltinPayloads {
  resize: PixelSize;
  move: PixelPoint;
  'close-requested': null;
  destroyed: null;
  focus: null;
  blur: null;
  'scale-change': { scaleFactor: number; size: PixelSize };
  'theme-changed': Theme;
  'drag-enter': { paths: string[]; position: PixelPoint };
  'drag-over': { position: PixelPoint };
  'drag-drop': { paths: string[]; position: PixelPoint };
  'drag-leave': null;
  'window-created': { label: string };
  'webview-created': { label: string };
}
/** The shell's own events: full event name → payload type. */
export type BuiltinEventMap = { [S in keyof BuiltinPayloads as `${EventPrefix}${S}`]: BuiltinPayloads[S] };
export type BuiltinEventName = keyof BuiltinEventMap;

const suffixes = [
  'resize', 'move', 'close-requested', 'destroyed', 'focus', 'blur', 'scale-change', 'theme-changed',
  'drag-enter', 'drag-over', 'drag-drop', 'drag-leave', 'window-created', 'webview-created',
] as const;
type Upper<S extends string> = Uppercase<S extends `${infer A}-${infer B}` ? `${A}_${Upper<B>}` : S>;
const upper = (suffix: string) => suffix.toUpperCase().replace(/-/g, '_');

/** The names of the shell's own events, e.g. `BuiltinEvent.RESIZE` is `"<word>://resize"`. */
export const BuiltinEvent = Object.freeze(
  Object.fromEntries(suffixes.map((s) => [upper(s), `${names.event_prefix}${s}`])),
) as { readonly [S in (typeof suffixes)[number] as Upper<S>]: `${EventPrefix}${S}` };

export interface ListenOptions {
  /**
   * Which emissions the listener wants: a target, or a label as shorthand for
   * `{kind: "AnyLabel", label}`. Default `{kind: "Any"}`: every emission of the event.
   */
  target?: EventTarget | string;
}

/**
 * ASCII characters that no event name may hold. The shell allows letters and digits of any
 * script besides `-`, `/`, `:` and `_`, which a type cannot list; every other ASCII character it
 * refuses, and these the types refuse too.
 */
type ForbiddenNameChar =
  | ' ' | '!' | '"' | '#' | '$' | '%' | '&' | "'" | '(' | ')' | '*' | '+' | ',' | '.' | ';' | '<' | '='
  | '>' | '?' | '@' | '[' | '\\' | ']' | '^' | '`' | '{' | '|' | '}' | '~' | '\t' | '\n' | '\r';

/**
 * `E` when it is an event name the types accept, else `never` (so that passing it fails to
 * compile): a built-in name, or a name of the page's own that is not empty, holds none of the
 * refused ASCII characters and does not use the shell's prefix (a name under the prefix that is
 * not built in is a misspelling, such as `"<word>://resze"`). A name known only at run time
 * (`string`) passes; the shell checks it.
 */
export type EventName<E extends string> = E extends BuiltinEventName
  ? E
  : string extends E
    ? E
    : E extends '' | `${EventPrefix}${string}` | `${string}${ForbiddenNameChar}${string}`
      ? never
      : E;

/** Payload type of an event name: the typed one for the shell's events, else T. */
export type PayloadOf<E extends string, T> = E extends BuiltinEventName ? BuiltinEventMap[E] : T;

function toTarget(target: EventTarget | string | undefined): EventTarget {
  if (target === undefined) return { kind: 'Any' };
  return typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target;
}

type EventInternals = { unregisterListener(event: string, eventId: number): void };

/**
 * Registers a listener. Resolves with its unlisten function. Rejects with the shell's
 * "invalid args `event` for command `listen`: Event name must include only alphanumeric
 * characters, `-`, `/`, `:` and `_`." for a bad name, or "invalid args `target` ..." for a bad
 * target.
 */
export function listen<E extends BuiltinEventName>(
  event: E,
  handler: EventCallback<BuiltinEventMap[E]>,
  options?: ListenOptions,
): Promise<UnlistenFn>;
export function listen<T = unknown, E extends string = string>(
  event: E & EventName<E>,
  handler: EventCallback<T>,
  options?: ListenOptions,
): Promise<UnlistenFn>;
export async function listen(event: string, handler: EventCallback<never>, options?: ListenOptions): Promise<UnlistenFn> {
  const page = internals();
  const callbackId = page.transformCallback(handler as (value: never) => void);
  let eventId: number;
  try {
    eventId = await invoke('plugin:event|listen', { event, target: toTarget(options?.target), handler: callbackId });
  } catch (error) {
    page.unregisterCallback(callbackId);
    throw error;
  }
  let done = false;
  return async () => {
    if (done) return;
    done = true;
    const events = (globalThis as Record<string, unknown>)[names.event_internals_object] as EventInternals | undefined;
    events?.unregisterListener(event, eventId);
    page.unregisterCallback(callbackId);
    await invoke('plugin:event|unlisten', { event, eventId });
  };
}

/** Like `listen`, for one emission only: the listener is gone before the handler runs. */
export function once<E extends BuiltinEventName>(
  event: E,
  handler: EventCallback<BuiltinEventMap[E]>,
  options?: ListenOptions,
): Promise<UnlistenFn>;
export function once<T = unknown, E extends string = string>(
  event: E & EventName<E>,
  handler: EventCallback<T>,
  options?: ListenOptions,
): Promise<UnlistenFn>;
export async function once(event: string, handler: EventCallback<never>, options?: ListenOptions): Promise<UnlistenFn> {
  let unlisten: UnlistenFn | undefined;
  let early: Event<never> | undefined;
  let fired = false;
  const handle = (received: Event<never>) => {
    if (fired) return;
    fired = true;
    if (!unlisten) {
      early = received;
      return;
    }
    void unlisten();
    handler(received);
  };
  unlisten = await listen(event, handle, options);
  if (early) {
    void unlisten();
    handler(early);
  }
  return unlisten;
}

/** Emits an event to every listener of its name. Rejects with the event-name error of `emit`. */
export async function emit<E extends string>(event: E & EventName<E>, payload?: PayloadOf<E, unknown>): Promise<void> {
  await invoke('plugin:event|emit', payload === undefined ? { event } : { event, payload });
}

/**
 * Emits an event to the listeners that a target selects; a label stands for
 * `{kind: "AnyLabel", label}`. `{kind: "Any"}` is the same as `emit`.
 */
export async function emitTo<E extends string>(
  target: EventTarget | string,
  event: E & EventName<E>,
  payload?: PayloadOf<E, unknown>,
): Promise<void> {
  const to = toTarget(target);
  await invoke('plugin:event|emit_to', payload === undefined ? { target: to, event } : { target: to, event, payload });
}
