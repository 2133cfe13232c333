// The system's folders for the application and a path toolkit that follows the system's path
// rules (Windows rules in the Windows shell). Nothing here touches the file system.
import { internals, invoke } from './core.js';

/** The folder selectors of the shell, as their wire numbers. */
export const BaseDirectory = Object.freeze({
  Audio: 1,
  Cache: 2,
  Config: 3,
  Data: 4,
  LocalData: 5,
  Document: 6,
  Download: 7,
  Picture: 8,
  Public: 9,
  Video: 10,
  Resource: 11,
  Temp: 12,
  AppConfig: 13,
  AppData: 14,
  AppLocalData: 15,
  AppCache: 16,
  AppLog: 17,
  Desktop: 18,
  Executable: 19,
  Font: 20,
  Home: 21,
  Runtime: 22,
  Template: 23,
} as const);
export type BaseDirectory = (typeof BaseDirectory)[keyof typeof BaseDirectory];

/**
 * A folder, with `path` appended when given. Rejects with "unknown path" when the system has no
 * such folder (executable, font and runtime folders on Windows). A `path` under the resource
 * folder can never leave it: `..` becomes `_up_` and a root `_root_`.
 */
export function resolveDirectory(directory: BaseDirectory, path?: string): Promise<string> {
  return invoke('plugin:path|resolve_directory', path === undefined ? { directory } : { directory, path });
}

const folder = (directory: BaseDirectory) => () => resolveDirectory(directory);
export const audioDir = folder(BaseDirectory.Audio);
export const cacheDir = folder(BaseDirectory.Cache);
export const configDir = folder(BaseDirectory.Config);
export const dataDir = folder(BaseDirectory.Data);
export const localDataDir = folder(BaseDirectory.LocalData);
export const documentDir = folder(BaseDirectory.Document);
export const downloadDir = folder(BaseDirectory.Download);
export const pictureDir = folder(BaseDirectory.Picture);
export const publicDir = folder(BaseDirectory.Public);
export const videoDir = folder(BaseDirectory.Video);
export const resourceDir = folder(BaseDirectory.Resource);
export const tempDir = folder(BaseDirectory.Temp);
export const appConfigDir = folder(BaseDirectory.AppConfig);
export const appDataDir = folder(BaseDirectory.AppData);
export const appLocalDataDir = folder(BaseDirectory.AppLocalData);
export const appCacheDir = folder(BaseDirectory.AppCache);
export const appLogDir = folder(BaseDirectory.AppLog);
export const desktopDir = folder(BaseDirectory.Desktop);
/** Rejects with "unknown path" on Windows. */
export const executableDir = folder(BaseDirectory.Executable);
/** Rejects with "unknown path" on Windows. */
export const fontDir = folder(BaseDirectory.Font);
export const homeDir = folder(BaseDirectory.Home);
/** Rejects with "unknown path" on Windows. */
export const runtimeDir = folder(BaseDirectory.Runtime);
export const templateDir = folder(BaseDirectory.Template);
/** A path inside the resource folder (the executable's folder). */
export function resolveResource(resourcePath: string): Promise<string> {
  return resolveDirectory(BaseDirectory.Resource, resourcePath);
}

/** The path separator of the system's rules (`\` on Windows). */
export function sep(): string {
  return pathRecord().sep;
}
/** The separator of path lists (`;` on Windows). */
export function delimiter(): string {
  return pathRecord().delimiter;
}
function pathRecord(): { sep: string; delimiter: string } {
  const record = internals().plugins.path;
  if (!record) throw new Error('the page script defines no path separators');
  return record;
}

/** Joins the pieces and normalises the result; an empty result is ".". */
export function join(...paths: string[]): Promise<string> {
  return invoke('plugin:path|join', { paths });
}
/** Drops `.` and resolves `..` without looking at the file system. */
export function normalize(path: string): Promise<string> {
  return invoke('plugin:path|normalize', { path });
}
/**
 * An absolute, normalised path from the process's current folder and the pieces; an absolute
 * piece restarts the path. Rejects with "failed to read current dir: <reason>".
 */
export function resolve(...paths: string[]): Promise<string> {
  return invoke('plugin:path|resolve', { paths });
}
/** The path without its last component. Rejects with "path does not have a parent". */
export function dirname(path: string): Promise<string> {
  return invoke('plugin:path|dirname', { path });
}
/** The extension without its dot. Rejects with "path does not have an extension". */
export function extname(path: string): Promise<string> {
  return invoke('plugin:path|extname', { path });
}
/**
 * The last component, without `ext` when it ends with exactly that text (case-sensitive, so
 * ".txt" and "txt" differ). Rejects with "path does not have a basename".
 */
export function basename(path: string, ext?: string): Promise<string> {
  return invoke('plugin:path|basename', ext === undefined ? { path } : { path, ext });
}
/** Whether the path has a prefix and a root (`C:\x`, `\\server\share`); `\x` and `C:x` are not. */
export function isAbsolute(path: string): Promise<boolean> {
  return invoke('plugin:path|is_absolute', { path });
}
