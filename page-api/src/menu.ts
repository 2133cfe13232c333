// Menus, submenus and menu items that the shell keeps for the page. Item actions arrive through
// channels; `close()` drops the page's handle of any of them.
import { Channel, invoke, Resource } from './core.js';
import type { LogicalPosition, PhysicalPosition } from './dpi.js';
import { Image } from './image.js';
import type { Window } from './window.js';
import type {
  ChannelArg,
  IconArg,
  MenuElementWire,
  MenuItemKind,
  MenuItemRef,
  MenuNewOptionsWire,
  MenuRef,
  NativeIcon,
  PredefinedItem,
} from './wire.js';

export type { AboutMetadata, MenuItemKind, NativeIcon, PredefinedItem } from './wire.js';

/** Runs when the user activates the item; receives the item's id. */
export type MenuAction = (id: string) => void;
/** A menu icon: a native icon name, an `Image`, or raw RGBA. */
export type MenuIcon = NativeIcon | Image | { rgba: Uint8Array | number[]; width: number; height: number };

export interface MenuItemOptions {
  /** The item's id; the shell makes one ("1000", "1001", ...) when absent. */
  id?: string;
  text: string;
  enabled?: boolean;
  /** A shortcut such as "CmdOrCtrl+Shift+K" (modifiers first, one key). */
  accelerator?: string;
  action?: MenuAction;
}
export interface CheckMenuItemOptions extends MenuItemOptions {
  checked?: boolean;
}
export interface IconMenuItemOptions extends MenuItemOptions {
  icon?: MenuIcon;
}
export interface PredefinedMenuItemOptions {
  item: PredefinedItem;
  /** The label; each predefined item has a default one. */
  text?: string;
}
export interface SubmenuOptions {
  id?: string;
  text: string;
  enabled?: boolean;
  items?: MenuElement[];
  icon?: MenuIcon;
}
export interface MenuOptions {
  id?: string;
  items?: MenuElement[];
}

/**
 * An element to add to a menu: an existing item, or the options of a new one. Options are told
 * apart by their members: `item` makes a predefined item, `checked` a check item, `icon` an icon
 * item, `items` a submenu, anything else a plain item.
 */
export type MenuElement =
  | MenuItemBase
  | PredefinedMenuItemOptions
  | (CheckMenuItemOptions & { checked: boolean })
  | (IconMenuItemOptions & { icon: MenuIcon })
  | (SubmenuOptions & { items: MenuElement[] })
  | MenuItemOptions;

const channelFor = (action?: MenuAction): ChannelArg => new Channel<string>(action).toJSON();

function iconArg(icon: MenuIcon): IconArg {
  if (icon instanceof Image) return icon.rid;
  return icon as IconArg;
}

function common(o: MenuItemOptions) {
  return {
    ...(o.id !== undefined && { id: o.id }),
    text: o.text,
    ...(o.enabled !== undefined && { enabled: o.enabled }),
    ...(o.accelerator !== undefined && { accelerator: o.accelerator }),
  };
}

// The shell tries an icon item before a submenu, so a new submenu with an icon is made first and
// added as an existing item.
async function toWire(element: MenuElement): Promise<MenuElementWire> {
  if (element instanceof MenuItemBase) return [element.rid, element.kind];
  if ('item' in element) return element.text === undefined ? { item: element.item } : { item: element.item, text: element.text };
  if ('items' in element && element.items) {
    if (element.icon !== undefined) {
      const made = await Submenu.new(element);
      return [made.rid, made.kind];
    }
    return {
      ...(element.id !== undefined && { id: element.id }),
      text: element.text,
      ...(element.enabled !== undefined && { enabled: element.enabled }),
      items: await Promise.all(element.items.map(toWire)),
    };
  }
  const item = element as MenuItemOptions & { checked?: boolean; icon?: MenuIcon };
  const wire = { ...common(item), handler: channelFor(item.action) };
  if (item.checked !== undefined) return { ...wire, checked: item.checked };
  if (item.icon !== undefined) return { ...wire, icon: iconArg(item.icon) };
  return wire;
}

async function create(kind: MenuItemKind, options: MenuNewOptionsWire, action?: MenuAction): Promise<MenuRef> {
  return invoke('plugin:menu|new', { kind, options, handler: channelFor(action) });
}

function fromRef([rid, id, kind]: MenuItemRef): MenuItemBase {
  switch (kind) {
    case 'Menu':
      return new Menu(rid, id);
    case 'Submenu':
      return new Submenu(rid, id);
    case 'Check':
      return new CheckMenuItem(rid, id);
    case 'Icon':
      return new IconMenuItem(rid, id);
    case 'Predefined':
      return new PredefinedMenuItem(rid, id);
    default:
      return new MenuItem(rid, id);
  }
}

/**
 * What every menu object has: its resource id, its menu id and its kind. Calls on a closed object
 * reject with "The resource id <rid> is invalid.".
 */
export abstract class MenuItemBase extends Resource {
  constructor(
    rid: number,
    readonly id: string,
    readonly kind: MenuItemKind,
  ) {
    super(rid);
  }
}

const targetOf = (item: MenuItemBase) => ({ rid: item.rid, kind: item.kind });

// A mixin's base must be typed with a constructor of `any[]` arguments.
type ItemClass = abstract new (...args: any[]) => MenuItemBase;

/** Label and enabled state: what every item with a text of its own has. */
function withLabel<Base extends ItemClass>(base: Base) {
  abstract class Labelled extends base {
    text(): Promise<string> {
      return invoke('plugin:menu|text', targetOf(this));
    }
    async setText(text: string): Promise<void> {
      await invoke('plugin:menu|set_text', { ...targetOf(this), text });
    }
    isEnabled(): Promise<boolean> {
      return invoke('plugin:menu|is_enabled', targetOf(this));
    }
    async setEnabled(enabled: boolean): Promise<void> {
      await invoke('plugin:menu|set_enabled', { ...targetOf(this), enabled });
    }
  }
  return Labelled;
}

/** Items with a keyboard shortcut. */
abstract class ActionItem extends withLabel(MenuItemBase) {
  /**
   * Sets or (with null) removes the shortcut. Rejects with "menu error: <reason>" for a text the
   * menu layer cannot read: "Found empty token while parsing accelerator: ...", "Invalid
   * accelerator format: ..." or a piece that is not a valid key.
   */
  async setAccelerator(accelerator: string | null): Promise<void> {
    await invoke('plugin:menu|set_accelerator', { ...targetOf(this), accelerator });
  }
}

export class MenuItem extends ActionItem {
  constructor(rid: number, id: string) {
    super(rid, id, 'MenuItem');
  }
  /** A new item; `action` runs on each activation. */
  static async new(options: MenuItemOptions): Promise<MenuItem> {
    const [rid, id] = await create('MenuItem', common(options), options.action);
    return new MenuItem(rid, id);
  }
}

export class CheckMenuItem extends ActionItem {
  constructor(rid: number, id: string) {
    super(rid, id, 'Check');
  }
  static async new(options: CheckMenuItemOptions): Promise<CheckMenuItem> {
    const checked = options.checked !== undefined ? { checked: options.checked } : {};
    const [rid, id] = await create('Check', { ...common(options), ...checked }, options.action);
    return new CheckMenuItem(rid, id);
  }
  isChecked(): Promise<boolean> {
    return invoke('plugin:menu|is_checked', { rid: this.rid });
  }
  async setChecked(checked: boolean): Promise<void> {
    await invoke('plugin:menu|set_checked', { rid: this.rid, checked });
  }
}

export class IconMenuItem extends ActionItem {
  constructor(rid: number, id: string) {
    super(rid, id, 'Icon');
  }
  /**
   * A new item with an icon. Rejects with "The resource id <rid> is invalid." for a closed
   * `Image`, and "invalid args `options` ..." for an icon that is neither a native icon name nor
   * an image.
   */
  static async new(options: IconMenuItemOptions): Promise<IconMenuItem> {
    const icon = options.icon !== undefined ? { icon: iconArg(options.icon) } : {};
    const [rid, id] = await create('Icon', { ...common(options), ...icon }, options.action);
    return new IconMenuItem(rid, id);
  }
  /** Sets or (with null) removes the icon. */
  async setIcon(icon: MenuIcon | null): Promise<void> {
    await invoke('plugin:menu|set_icon', { ...targetOf(this), icon: icon === null ? null : iconArg(icon) });
  }
}

export class PredefinedMenuItem extends MenuItemBase {
  constructor(rid: number, id: string) {
    super(rid, id, 'Predefined');
  }
  static async new(options: PredefinedMenuItemOptions): Promise<PredefinedMenuItem> {
    const text = options.text !== undefined ? { text: options.text } : {};
    const [rid, id] = await create('Predefined', { item: options.item, ...text });
    return new PredefinedMenuItem(rid, id);
  }
  text(): Promise<string> {
    return invoke('plugin:menu|text', targetOf(this));
  }
  async setText(text: string): Promise<void> {
    await invoke('plugin:menu|set_text', { ...targetOf(this), text });
  }
}

/** Where a popup opens: physical or logical coordinates of the window's client area. */
export type PopupAt = PhysicalPosition | LogicalPosition;

const list = (elements: MenuElement | MenuElement[]) => Promise.all((Array.isArray(elements) ? elements : [elements]).map(toWire));

/**
 * The item list of menus and submenus. Each edit rejects with the shell's text for the first
 * element that cannot be built; the elements before it stay added.
 */
abstract class MenuContainer extends MenuItemBase {
  async append(elements: MenuElement | MenuElement[]): Promise<void> {
    await invoke('plugin:menu|append', { ...targetOf(this), items: await list(elements) });
  }
  /** Puts each element in turn at the front. */
  async prepend(elements: MenuElement | MenuElement[]): Promise<void> {
    await invoke('plugin:menu|prepend', { ...targetOf(this), items: await list(elements) });
  }
  async insert(elements: MenuElement | MenuElement[], position: number): Promise<void> {
    await invoke('plugin:menu|insert', { ...targetOf(this), items: await list(elements), position });
  }
  async remove(item: MenuItemBase): Promise<void> {
    await invoke('plugin:menu|remove', { ...targetOf(this), item: [item.rid, item.kind] });
  }
  /** The removed item, or null when the position holds none. */
  async removeAt(position: number): Promise<MenuItemBase | null> {
    const ref = await invoke('plugin:menu|remove_at', { ...targetOf(this), position });
    return ref && fromRef(ref);
  }
  /** The direct children, in menu order, as new handles. */
  async items(): Promise<MenuItemBase[]> {
    return (await invoke('plugin:menu|items', targetOf(this))).map(fromRef);
  }
  /** The first direct child with that id, or null. */
  async get(id: string): Promise<MenuItemBase | null> {
    const ref = await invoke('plugin:menu|get', { ...targetOf(this), id });
    return ref && fromRef(ref);
  }
  /** Shows the menu as a context menu, at `at` or at the cursor; an unknown window does nothing. */
  async popup(at?: PopupAt, window?: Window | string): Promise<void> {
    const label = typeof window === 'string' ? window : window?.label;
    await invoke('plugin:menu|popup', {
      ...targetOf(this),
      ...(label !== undefined && { window: label }),
      ...(at && { at: at.type === 'Physical' ? { Physical: { x: at.x, y: at.y } } : { Logical: { x: at.x, y: at.y } } }),
    });
  }
}

export class Submenu extends withLabel(MenuContainer) {
  constructor(rid: number, id: string) {
    super(rid, id, 'Submenu');
  }
  static async new(options: SubmenuOptions): Promise<Submenu> {
    const [rid, id] = await create('Submenu', {
      ...(options.id !== undefined && { id: options.id }),
      text: options.text,
      ...(options.enabled !== undefined && { enabled: options.enabled }),
      ...(options.items && { items: await list(options.items) }),
      ...(options.icon !== undefined && { icon: iconArg(options.icon) }),
    });
    return new Submenu(rid, id);
  }
}

export class Menu extends MenuContainer {
  constructor(rid: number, id: string) {
    super(rid, id, 'Menu');
  }
  static async new(options: MenuOptions = {}): Promise<Menu> {
    const [rid, id] = await create('Menu', {
      ...(options.id !== undefined && { id: options.id }),
      ...(options.items && { items: await list(options.items) }),
    });
    return new Menu(rid, id);
  }
  /** The shell's default menu: File, Edit, Window and Help. */
  static async default(): Promise<Menu> {
    const [rid, id] = await invoke('plugin:menu|create_default');
    return new Menu(rid, id);
  }
  /**
   * Installs the menu as a window's menu bar (the page's window by default; a label no window
   * has does nothing). Resolves with the menu it replaced, or null.
   */
  async setAsWindowMenu(window?: Window | string): Promise<Menu | null> {
    const label = typeof window === 'string' ? window : window?.label;
    const ref = await invoke('plugin:menu|set_as_window_menu', label === undefined ? { rid: this.rid } : { rid: this.rid, window: label });
    return ref && new Menu(ref[0], ref[1]);
  }
  /** Installs the menu as the application menu. Resolves with the menu it replaced, or null. */
  async setAsAppMenu(): Promise<Menu | null> {
    const ref = await invoke('plugin:menu|set_as_app_menu', { rid: this.rid });
    return ref && new Menu(ref[0], ref[1]);
  }
}
