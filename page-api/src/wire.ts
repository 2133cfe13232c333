// The shapes that travel between the page and the shell, and the map from every granted command
// key to its payload and reply. Everything else in the package is typed from here.
import type { names } from './names.js';

/** A position in physical pixels, as the shell writes it. */
export interface PixelPoint {
  x: number;
  y: number;
}
/** A size in physical pixels, as the shell writes it. */
export interface PixelSize {
  width: number;
  height: number;
}
export interface PixelRect {
  position: PixelPoint;
  size: PixelSize;
}
/** One monitor as the shell describes it (physical pixels). */
export interface MonitorRecord {
  name: string | null;
  size: PixelSize;
  position: PixelPoint;
  workArea: PixelRect;
  scaleFactor: number;
}
export interface WebviewEntry {
  window_label: string;
  label: string;
}
export type Theme = 'light' | 'dark';

/** Where an emission goes, or which emissions a listener wants. */
export type EventTarget =
  | { kind: 'Any' }
  | { kind: 'App' }
  | { kind: 'AnyLabel' | 'Window' | 'Webview' | 'WebviewWindow'; label: string };

/** A channel argument on the wire: `__CHANNEL__:` and the page callback id. */
export type ChannelArg = `__CHANNEL__:${number}`;
/**
 * Where a command takes a channel: a `Channel` itself (it writes itself as its channel argument
 * when the payload is sent) or the argument text.
 */
export type ChannelParam = ChannelArg | { toJSON(): ChannelArg };

export type MenuItemKind = 'Menu' | 'MenuItem' | 'Predefined' | 'Submenu' | 'Check' | 'Icon';

/** The menu layer's native icons. */
export type NativeIcon =
  | 'Add' | 'Advanced' | 'Bluetooth' | 'Bookmarks' | 'Caution' | 'ColorPanel' | 'ColumnView'
  | 'Computer' | 'EnterFullScreen' | 'Everyone' | 'ExitFullScreen' | 'FlowView' | 'Folder'
  | 'FolderBurnable' | 'FolderSmart' | 'FollowLinkFreestanding' | 'FontPanel' | 'GoLeft' | 'GoRight'
  | 'Home' | 'IChatTheater' | 'IconView' | 'Info' | 'InvalidDataFreestanding' | 'LeftFacingTriangle'
  | 'ListView' | 'LockLocked' | 'LockUnlocked' | 'MenuMixedState' | 'MenuOnState' | 'MobileMe'
  | 'MultipleDocuments' | 'Network' | 'Path' | 'PreferencesGeneral' | 'QuickLook'
  | 'RefreshFreestanding' | 'Refresh' | 'Remove' | 'RevealFreestanding' | 'RightFacingTriangle'
  | 'Share' | 'Slideshow' | 'SmartBadge' | 'StatusAvailable' | 'StatusNone'
  | 'StatusPartiallyAvailable' | 'StatusUnavailable' | 'StopProgressFreestanding' | 'StopProgress'
  | 'TrashEmpty' | 'TrashFull' | 'User' | 'UserAccounts' | 'UserGroup' | 'UserGuest';

/**
 * An image argument: a file path or encoded bytes (both refused by this build, which has no
 * image decoder), the rid of an image, or raw RGBA.
 */
export type ImageArg = string | number[] | number | { rgba: number[] | Uint8Array; width: number; height: number };
/** A menu icon: a native icon name, or an image argument. */
export type IconArg = NativeIcon | ImageArg;

export interface AboutMetadata {
  name?: string;
  version?: string;
  shortVersion?: string;
  authors?: string[];
  comments?: string;
  copyright?: string;
  license?: string;
  website?: string;
  websiteLabel?: string;
  credits?: string;
  icon?: ImageArg;
}
export type PredefinedItem =
  | 'Separator' | 'Copy' | 'Cut' | 'Paste' | 'SelectAll' | 'Undo' | 'Redo' | 'Minimize' | 'Maximize'
  | 'Fullscreen' | 'Hide' | 'HideOthers' | 'ShowAll' | 'CloseWindow' | 'Quit' | 'Services'
  | { About: AboutMetadata | null };

/** One element of "items" on the wire, in the order the shell tries them. */
export type MenuElementWire =
  | [rid: number, kind: MenuItemKind]
  | { item: PredefinedItem; text?: string | null }
  | { handler?: ChannelParam | null; id?: string | null; text: string; checked: boolean; enabled?: boolean | null; accelerator?: string | null }
  | { handler?: ChannelParam | null; id?: string | null; text: string; icon: IconArg; enabled?: boolean | null; accelerator?: string | null }
  | { id?: string | null; text: string; enabled?: boolean | null; items: MenuElementWire[]; icon?: IconArg | null }
  | { handler?: ChannelParam | null; id?: string | null; text: string; enabled?: boolean | null; accelerator?: string | null };

export interface MenuNewOptionsWire {
  id?: string;
  text?: string;
  enabled?: boolean;
  checked?: boolean;
  accelerator?: string;
  item?: PredefinedItem;
  icon?: IconArg;
  items?: MenuElementWire[];
}
export type MenuRef = [rid: number, id: string];
export type MenuItemRef = [rid: number, id: string, kind: MenuItemKind];
export type PopupPosition = { Physical: PixelPoint } | { Logical: PixelPoint };

type Label = { label?: string | null };
type None = Record<string, never>;
type Target = { rid: number; kind: MenuItemKind };

// [payload, reply] per command word.
interface WindowCommands {
  get_all_windows: [None, string[]];
  scale_factor: [Label, number];
  inner_position: [Label, PixelPoint];
  outer_position: [Label, PixelPoint];
  inner_size: [Label, PixelSize];
  outer_size: [Label, PixelSize];
  is_fullscreen: [Label, boolean];
  is_minimized: [Label, boolean];
  is_maximized: [Label, boolean];
  is_focused: [Label, boolean];
  is_decorated: [Label, boolean];
  is_resizable: [Label, boolean];
  is_maximizable: [Label, boolean];
  is_minimizable: [Label, boolean];
  is_closable: [Label, boolean];
  is_visible: [Label, boolean];
  is_enabled: [Label, boolean];
  is_always_on_top: [Label, boolean];
  title: [Label, string];
  theme: [Label, Theme];
  current_monitor: [Label, MonitorRecord | null];
  primary_monitor: [Label, MonitorRecord | null];
  available_monitors: [Label, MonitorRecord[]];
  monitor_from_point: [Label & { x: number; y: number }, MonitorRecord | null];
  cursor_position: [Label, PixelPoint];
  internal_toggle_maximize: [Label, null];
}
interface WebviewCommands {
  get_all_webviews: [None, WebviewEntry[]];
  webview_position: [Label, PixelPoint];
  webview_size: [Label, PixelSize];
  internal_toggle_devtools: [Label, never];
}
type ShellVersionWord = (typeof names)['shell_version_word'];
type AppCommands = {
  version: [None, string];
  name: [None, string];
  identifier: [None, string];
  bundle_type: [None, BundleType | null];
  register_listener: [Record<string, unknown>, never];
  remove_listener: [Record<string, unknown>, never];
} & { [W in ShellVersionWord]: [None, string] };
export type BundleType = 'deb' | 'rpm' | 'appimage' | 'msi' | 'nsis';
interface EventCommands {
  listen: [{ event: string; target: EventTarget; handler: number }, number];
  unlisten: [{ event: string; eventId: number }, null];
  emit: [{ event: string; payload?: unknown }, null];
  emit_to: [{ target: EventTarget; event: string; payload?: unknown }, null];
}
interface PathCommands {
  resolve_directory: [{ directory: number; path?: string | null }, string];
  resolve: [{ paths: string[] }, string];
  normalize: [{ path: string }, string];
  join: [{ paths: string[] }, string];
  dirname: [{ path: string }, string];
  extname: [{ path: string }, string];
  basename: [{ path: string; ext?: string | null }, string];
  is_absolute: [{ path: string }, boolean];
}
interface ImageCommands {
  new: [{ rgba: number[] | Uint8Array; width: number; height: number }, number];
  from_bytes: [{ bytes: number[] | Uint8Array }, never];
  from_path: [{ path: string }, never];
  rgba: [{ rid: number }, number[]];
  size: [{ rid: number }, PixelSize];
}
interface ResourceCommands {
  close: [{ rid: number }, null];
}
interface MenuCommands {
  new: [{ kind: MenuItemKind; options?: MenuNewOptionsWire | null; handler?: ChannelParam }, MenuRef];
  create_default: [None, MenuRef];
  get: [Target & { id: string }, MenuItemRef | null];
  append: [Target & { items: MenuElementWire[] }, null];
  prepend: [Target & { items: MenuElementWire[] }, null];
  insert: [Target & { items: MenuElementWire[]; position: number }, null];
  remove: [Target & { item: [rid: number, kind: MenuItemKind] }, null];
  remove_at: [Target & { position: number }, MenuItemRef | null];
  items: [Target, MenuItemRef[]];
  text: [Target, string];
  set_text: [Target & { text: string }, null];
  is_enabled: [Target, boolean];
  set_enabled: [Target & { enabled: boolean }, null];
  set_accelerator: [Target & { accelerator: string | null }, null];
  set_icon: [Target & { icon: IconArg | null }, null];
  is_checked: [{ rid: number }, boolean];
  set_checked: [{ rid: number; checked: boolean }, null];
  popup: [Target & { window?: string | null; at?: PopupPosition | null }, null];
  set_as_app_menu: [{ rid: number }, MenuRef | null];
  set_as_window_menu: [{ rid: number; window?: string | null }, MenuRef | null];
  set_as_help_menu_for_nsapp: [{ rid: number }, null];
  set_as_windows_menu_for_nsapp: [{ rid: number }, null];
}
// Granted, but this build has no tray: every call rejects with "plugin tray not found".
type TrayWord =
  | 'new' | 'get_by_id' | 'remove_by_id' | 'set_icon' | 'set_icon_as_template' | 'set_menu'
  | 'set_show_menu_on_left_click' | 'set_temp_dir_path' | 'set_title' | 'set_tooltip' | 'set_visible';
type TrayCommands = { [W in TrayWord]: [Record<string, unknown>, never] };

type Namespaced<N extends string, T> = { [W in keyof T & string as `plugin:${N}|${W}`]: T[W] };

/** Every command key that the shell grants the page, with its [payload, reply]. */
export type Commands = Namespaced<'window', WindowCommands> &
  Namespaced<'webview', WebviewCommands> &
  Namespaced<'app', AppCommands> &
  Namespaced<'event', EventCommands> &
  Namespaced<'path', PathCommands> &
  Namespaced<'image', ImageCommands> &
  Namespaced<'resources', ResourceCommands> &
  Namespaced<'menu', MenuCommands> &
  Namespaced<'tray', TrayCommands>;

/** The union of the granted command keys. */
export type CommandKey = keyof Commands;
export type CommandPayload<K extends CommandKey> = Commands[K][0];
export type CommandReply<K extends CommandKey> = Commands[K][1];
