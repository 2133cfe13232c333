// The bridge itself: the call function, channels, scheme URLs and the serialisation hook. Every
// other module of the package calls the shell through `invoke` here.
import { names } from './names.js';
import type { ChannelArg, CommandKey, CommandPayload, CommandReply } from './wire.js';

export type { ChannelArg, ChannelParam, CommandKey, CommandPayload, CommandReply, Commands } from './wire.js';

/** The internals object that the shell's page script defines on `window`. */
interface Internals {
  invoke(cmd: string, payload?: unknown, options?: InvokeOptions): Promise<unknown>;
  transformCallback(callback?: (value: never) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  convertFileSrc(filePath: string, protocol?: string): string;
  metadata: { currentWindow: { label: string }; currentWebview: { label: string } };
  plugins: { path?: { sep: string; delimiter: string } };
}

/** The message of the error thrown when the page is not inside the shell. */
export const NOT_IN_SHELL = `not running inside the ${names.shell_word_capitalised} shell`;

/** The internals object of the page script (the raw bridge); throws outside the shell. */
export function internals(): Internals {
  const found = (globalThis as Record<string, unknown>)[names.internals_object];
  if (!found) throw new Error(NOT_IN_SHELL);
  return found as Internals;
}

/** Whether the page runs inside the shell (its page script set the presence flag). */
export function isVornex(): boolean {
  return (globalThis as Record<string, unknown>)[names.shell_presence_flag] === true;
}

/**
 * The member name that makes an object write itself when a payload is serialised: an object with
 * a function under this key is replaced by what the function answers.
 */
export const SERIALIZE_TO_IPC_FN = names.serialise_hook_key;

/** An object that writes itself into payloads through the serialisation hook. */
export interface IpcSerializable {
  [SERIALIZE_TO_IPC_FN](): unknown;
}

export interface InvokeOptions {
  /** Extra request headers; they reach the command handler. */
  headers?: Record<string, string> | Headers;
}

type PayloadArgs<K extends CommandKey> = Record<string, never> extends CommandPayload<K>
  ? [payload?: CommandPayload<K>, options?: InvokeOptions]
  : [payload: CommandPayload<K>, options?: InvokeOptions];

/**
 * Calls a command of the shell. Resolves with the command's reply; rejects with the shell's error
 * text (a string), for example "Command plugin:window|set_title not allowed by ACL" or
 * "window not found".
 */
export function invoke<K extends CommandKey>(cmd: K, ...args: PayloadArgs<K>): Promise<CommandReply<K>> {
  const [payload, options] = args;
  try {
    return internals().invoke(cmd, payload ?? {}, options) as Promise<CommandReply<K>>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * The URL under which the shell serves a file through one of its URL schemes (`asset` by
 * default). The form depends on the platform: `http://asset.localhost/<path>` on Windows.
 */
export function convertFileSrc(filePath: string, protocol = 'asset'): string {
  return internals().convertFileSrc(filePath, protocol);
}

type ChannelMessage<T> = { message: T; index: number } | { end: true; index: number };

/**
 * A stream of values that the shell pushes to the page: pass the channel as a command argument
 * (it writes itself as `__CHANNEL__:<id>`). Messages reach `onmessage` in the order the shell
 * sent them, even when a large one overtook a later small one on the way; `onend` runs once the
 * shell released the channel and every message was delivered.
 */
export class Channel<T = unknown> implements IpcSerializable {
  /** The page callback id that the shell sends to. */
  readonly id: number;
  #onmessage: (message: T) => void;
  /** Runs once the shell has released the channel and every message was delivered. */
  onend: (() => void) | undefined;
  #next = 0;
  #waiting = new Map<number, T>();
  #end: number | undefined;

  constructor(onmessage?: (message: T) => void) {
    this.#onmessage = onmessage ?? (() => {});
    this.id = internals().transformCallback((raw: ChannelMessage<T>) => this.#receive(raw));
  }

  /** The function that receives each message, in order. */
  get onmessage(): (message: T) => void {
    return this.#onmessage;
  }
  set onmessage(handler: (message: T) => void) {
    this.#onmessage = handler;
  }

  #receive(raw: ChannelMessage<T>): void {
    if ('end' in raw) {
      this.#end = raw.index;
    } else {
      this.#waiting.set(raw.index, raw.message);
    }
    while (this.#waiting.has(this.#next)) {
      const message = this.#waiting.get(this.#next) as T;
      this.#waiting.delete(this.#next);
      this.#next += 1;
      this.#onmessage(message);
    }
    if (this.#end !== undefined && this.#next >= this.#end) {
      internals().unregisterCallback(this.id);
      this.onend?.();
    }
  }

  /** The channel argument that names this channel on the wire. */
  [SERIALIZE_TO_IPC_FN](): ChannelArg {
    return `__CHANNEL__:${this.id}`;
  }
  toJSON(): ChannelArg {
    return `__CHANNEL__:${this.id}`;
  }
}

/**
 * A native object that the shell keeps for the page (an image, a menu, a menu item), named by its
 * resource id. `close()` drops the page's handle.
 */
export class Resource implements IpcSerializable {
  /** The resource id under which the shell keeps the object. */
  readonly rid: number;

  constructor(rid: number) {
    this.rid = rid;
  }

  /**
   * Drops the page's handle. Rejects with "The resource id <rid> is invalid." when no table holds
   * the id any more (closed twice).
   */
  async close(): Promise<void> {
    await invoke('plugin:resources|close', { rid: this.rid });
  }

  [SERIALIZE_TO_IPC_FN](): number {
    return this.rid;
  }
  toJSON(): number {
    return this.rid;
  }
}
