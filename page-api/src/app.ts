// The application's identity.
import { invoke } from './core.js';
import { names } from './names.js';
import type { BundleType } from './wire.js';

export type { BundleType } from './wire.js';

/** The application's name ("Vornex"). */
export function getName(): Promise<string> {
  return invoke('plugin:app|name');
}
/** The application's version, major.minor.patch ("1.0.0"). */
export function getVersion(): Promise<string> {
  return invoke('plugin:app|version');
}
/** The application identifier ("com.vornex.desktop"). */
export function getIdentifier(): Promise<string> {
  return invoke('plugin:app|identifier');
}
/** The version of the shell layer, three dot-separated numbers. */
export function getShellVersion(): Promise<string> {
  return invoke(`plugin:app|${names.shell_version_word}`);
}
/** The kind of installer the program came from, or null when not installed by one. */
export function getBundleType(): Promise<BundleType | null> {
  return invoke('plugin:app|bundle_type');
}
