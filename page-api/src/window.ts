// The window and the web view the page lives in: queries, toggling maximize, monitors, the cursor
// and the window's own events.
import { internals, invoke } from './core.js';
import { PhysicalPosition, PhysicalSize } from './dpi.js';
import { BuiltinEvent, listen, once } from './event.js';
import type { Event, EventCallback, EventName, UnlistenFn } from './event.js';
import type { CommandKey, CommandPayload, CommandReply, MonitorRecord, PixelPoint, PixelSize, Theme } from './wire.js';

export type { Theme } from './wire.js';

/** A monitor, in physical pixels. */
export interface Monitor {
  name: string | null;
  size: PhysicalSize;
  position: PhysicalPosition;
  workArea: { position: PhysicalPosition; size: PhysicalSize };
  scaleFactor: number;
}

export interface ScaleFactorChanged {
  scaleFactor: number;
  size: PhysicalSize;
}

export type DragDropEvent =
  | { type: 'enter'; paths: string[]; position: PhysicalPosition }
  | { type: 'over'; position: PhysicalPosition }
  | { type: 'drop'; paths: string[]; position: PhysicalPosition }
  | { type: 'leave' };

/** What `onCloseRequested` handlers receive. */
export interface CloseRequestedEvent extends Event<null> {
  /** Whether this close was kept from closing the window (the listener vetoes). */
  readonly vetoed: boolean;
  /** Stops vetoing: unregisters the listener, so the next close request closes the window. */
  allowClose(): Promise<void>;
}

export interface CloseRequestedOptions {
  /**
   * Keep the window open while this listener is registered (default true). The shell decides
   * before any handler runs: a close request is cancelled whenever a listener aimed at the window
   * itself exists. With `veto: false` the handler only observes, and the window closes.
   */
  veto?: boolean;
}

const size = (s: PixelSize) => new PhysicalSize(s.width, s.height);
const position = (p: PixelPoint) => new PhysicalPosition(p.x, p.y);

function monitor(record: MonitorRecord | null): Monitor | null {
  if (!record) return null;
  return {
    name: record.name,
    size: size(record.size),
    position: position(record.position),
    workArea: { position: position(record.workArea.position), size: size(record.workArea.size) },
    scaleFactor: record.scaleFactor,
  };
}

// The window commands that take only a label.
type LabelQuery = {
  [K in CommandKey]: K extends `plugin:window|${string}` ? ({ label: string } extends CommandPayload<K> ? K : never) : never;
}[CommandKey];
const queryByLabel = invoke as (cmd: LabelQuery, payload: { label: string }) => Promise<never>;

/**
 * A window of the shell, named by its label. Every query rejects with "window not found" when no
 * window has the label, and with "runtime error: <reason>" when the window layer cannot answer.
 */
export class Window {
  constructor(readonly label: string) {}

  #query<K extends LabelQuery>(cmd: K): Promise<CommandReply<K>> {
    return queryByLabel(cmd, { label: this.label });
  }

  async scaleFactor(): Promise<number> {
    return this.#query('plugin:window|scale_factor');
  }
  /** Top-left corner of the client area. */
  async innerPosition(): Promise<PhysicalPosition> {
    return position(await this.#query('plugin:window|inner_position'));
  }
  /** Top-left corner of the whole window, frame included. */
  async outerPosition(): Promise<PhysicalPosition> {
    return position(await this.#query('plugin:window|outer_position'));
  }
  async innerSize(): Promise<PhysicalSize> {
    return size(await this.#query('plugin:window|inner_size'));
  }
  async outerSize(): Promise<PhysicalSize> {
    return size(await this.#query('plugin:window|outer_size'));
  }
  isFullscreen(): Promise<boolean> {
    return this.#query('plugin:window|is_fullscreen');
  }
  isMinimized(): Promise<boolean> {
    return this.#query('plugin:window|is_minimized');
  }
  isMaximized(): Promise<boolean> {
    return this.#query('plugin:window|is_maximized');
  }
  isFocused(): Promise<boolean> {
    return this.#query('plugin:window|is_focused');
  }
  isDecorated(): Promise<boolean> {
    return this.#query('plugin:window|is_decorated');
  }
  isResizable(): Promise<boolean> {
    return this.#query('plugin:window|is_resizable');
  }
  isMaximizable(): Promise<boolean> {
    return this.#query('plugin:window|is_maximizable');
  }
  isMinimizable(): Promise<boolean> {
    return this.#query('plugin:window|is_minimizable');
  }
  isClosable(): Promise<boolean> {
    return this.#query('plugin:window|is_closable');
  }
  isVisible(): Promise<boolean> {
    return this.#query('plugin:window|is_visible');
  }
  isEnabled(): Promise<boolean> {
    return this.#query('plugin:window|is_enabled');
  }
  isAlwaysOnTop(): Promise<boolean> {
    return this.#query('plugin:window|is_always_on_top');
  }
  title(): Promise<string> {
    return this.#query('plugin:window|title');
  }
  theme(): Promise<Theme> {
    return this.#query('plugin:window|theme');
  }
  /** The monitor that holds the window, or null when it cannot be determined. */
  async currentMonitor(): Promise<Monitor | null> {
    return monitor(await this.#query('plugin:window|current_monitor'));
  }
  /** Maximizes the window, or restores it when maximized; does nothing when not resizable. */
  async toggleMaximize(): Promise<void> {
    await this.#query('plugin:window|internal_toggle_maximize');
  }

  /** Listens to an event aimed at this window (target `Window` with this label). */
  listen<T, E extends string = string>(event: E & EventName<E>, handler: EventCallback<T>): Promise<UnlistenFn> {
    return listen<T>(event as string, handler, { target: { kind: 'Window', label: this.label } });
  }
  once<T, E extends string = string>(event: E & EventName<E>, handler: EventCallback<T>): Promise<UnlistenFn> {
    return once<T>(event as string, handler, { target: { kind: 'Window', label: this.label } });
  }

  /** The client area's new size after each resize. */
  onResized(handler: EventCallback<PhysicalSize>): Promise<UnlistenFn> {
    return this.listen<PixelSize>(BuiltinEvent.RESIZE, (e) => handler({ ...e, payload: size(e.payload) }));
  }
  /** The window's new position after each move. */
  onMoved(handler: EventCallback<PhysicalPosition>): Promise<UnlistenFn> {
    return this.listen<PixelPoint>(BuiltinEvent.MOVE, (e) => handler({ ...e, payload: position(e.payload) }));
  }
  /** `true` when the window gains keyboard focus, `false` when it loses it. */
  async onFocusChanged(handler: EventCallback<boolean>): Promise<UnlistenFn> {
    const focus = await this.listen<null>(BuiltinEvent.FOCUS, (e) => handler({ ...e, payload: true }));
    try {
      const blur = await this.listen<null>(BuiltinEvent.BLUR, (e) => handler({ ...e, payload: false }));
      return async () => {
        await Promise.all([focus(), blur()]);
      };
    } catch (error) {
      await focus();
      throw error;
    }
  }
  onScaleChanged(handler: EventCallback<ScaleFactorChanged>): Promise<UnlistenFn> {
    return this.listen<{ scaleFactor: number; size: PixelSize }>(BuiltinEvent.SCALE_CHANGE, (e) =>
      handler({ ...e, payload: { scaleFactor: e.payload.scaleFactor, size: size(e.payload.size) } }),
    );
  }
  onThemeChanged(handler: EventCallback<Theme>): Promise<UnlistenFn> {
    return this.listen<Theme>(BuiltinEvent.THEME_CHANGED, handler);
  }

  /**
   * Runs the handler when the window is asked to close. By default the window stays open while
   * the listener is registered: the handler decides, and `event.allowClose()` (or the unlisten
   * function) lets the next close request through. The page cannot close the window itself.
   */
  async onCloseRequested(
    handler: (event: CloseRequestedEvent) => void | Promise<void>,
    options: CloseRequestedOptions = {},
  ): Promise<UnlistenFn> {
    const vetoed = options.veto ?? true;
    let unlisten: UnlistenFn = async () => {};
    unlisten = await listen<null>(
      BuiltinEvent.CLOSE_REQUESTED,
      (e) => void handler({ ...e, vetoed, allowClose: () => unlisten() }),
      { target: vetoed ? { kind: 'Window', label: this.label } : { kind: 'Any' } },
    );
    return () => unlisten();
  }

  /**
   * File drags over the window: enter, over, drop and leave, in physical pixels. Listens with
   * target `WebviewWindow`, which both the window's and the web view's drag reports reach.
   */
  async onDragDrop(handler: EventCallback<DragDropEvent>): Promise<UnlistenFn> {
    type Raw = { paths?: string[]; position?: PixelPoint } | null;
    const kinds = [
      [BuiltinEvent.DRAG_ENTER, 'enter'],
      [BuiltinEvent.DRAG_OVER, 'over'],
      [BuiltinEvent.DRAG_DROP, 'drop'],
      [BuiltinEvent.DRAG_LEAVE, 'leave'],
    ] as const;
    const unlistens: UnlistenFn[] = [];
    const all = async () => {
      await Promise.all(unlistens.map((u) => u()));
    };
    try {
      for (const [event, type] of kinds) {
        const forward = (e: Event<Raw>) => {
          const raw = e.payload ?? {};
          const at = raw.position ? { position: position(raw.position) } : {};
          const paths = raw.paths ? { paths: raw.paths } : {};
          handler({ ...e, payload: { type, ...paths, ...at } as DragDropEvent });
        };
        unlistens.push(await listen<Raw>(event, forward, { target: { kind: 'WebviewWindow', label: this.label } }));
      }
    } catch (error) {
      await all();
      throw error;
    }
    return all;
  }
}

/** A web view of the shell, named by its label, inside the window `windowLabel`. */
export class Webview {
  constructor(
    readonly label: string,
    readonly windowLabel: string,
  ) {}

  /** Top-left corner inside the window's client area. Rejects with "webview not found". */
  async position(): Promise<PhysicalPosition> {
    return position(await invoke('plugin:webview|webview_position', { label: this.label }));
  }
  async size(): Promise<PhysicalSize> {
    return size(await invoke('plugin:webview|webview_size', { label: this.label }));
  }
  /** The window that holds this web view. */
  get window(): Window {
    return new Window(this.windowLabel);
  }
}

/** The window of the page's own web view. */
export function getCurrentWindow(): Window {
  return new Window(internals().metadata.currentWindow.label);
}
/** Every open window. */
export async function getAllWindows(): Promise<Window[]> {
  return (await invoke('plugin:window|get_all_windows')).map((label) => new Window(label));
}
/** The page's own web view. */
export function getCurrentWebview(): Webview {
  const { currentWebview, currentWindow } = internals().metadata;
  return new Webview(currentWebview.label, currentWindow.label);
}
/** Every web view. */
export async function getAllWebviews(): Promise<Webview[]> {
  return (await invoke('plugin:webview|get_all_webviews')).map((e) => new Webview(e.label, e.window_label));
}

/** The monitor that holds the current window, or null. */
export async function currentMonitor(): Promise<Monitor | null> {
  return getCurrentWindow().currentMonitor();
}
export async function primaryMonitor(): Promise<Monitor | null> {
  return monitor(await invoke('plugin:window|primary_monitor'));
}
export async function availableMonitors(): Promise<Monitor[]> {
  return (await invoke('plugin:window|available_monitors')).map((m) => monitor(m) as Monitor);
}
/**
 * The monitor that contains a point of the virtual screen (physical pixels), or null. Rejects
 * with "invalid args `x` for command `monitor_from_point`: ..." for a value that is not a number.
 */
export async function monitorFromPoint(x: number, y: number): Promise<Monitor | null> {
  return monitor(await invoke('plugin:window|monitor_from_point', { x, y }));
}
/**
 * The mouse cursor on the virtual screen, physical pixels (fractions possible). Rejects with
 * "runtime error: failed to get cursor position" when the system cannot tell.
 */
export async function cursorPosition(): Promise<PhysicalPosition> {
  return position(await invoke('plugin:window|cursor_position'));
}
