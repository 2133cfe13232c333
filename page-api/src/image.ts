// Images that the shell keeps for the page (menu icons), as RGBA bitmaps.
import { invoke, Resource } from './core.js';

export interface ImageSize {
  width: number;
  height: number;
}

/** An RGBA bitmap in the shell's resource table. Release it with `close()`. */
export class Image extends Resource {
  /**
   * A new image from RGBA bytes (4 per pixel, rows from the top). The shell stores what it is
   * given without checking the byte count. Rejects with "invalid args ..." for a width or height
   * that is not an unsigned 32-bit integer.
   */
  static async new(rgba: Uint8Array | ArrayLike<number>, width: number, height: number): Promise<Image> {
    const bytes = rgba instanceof Uint8Array ? rgba : Uint8Array.from(rgba);
    return new Image(await invoke('plugin:image|new', { rgba: bytes, width, height }));
  }

  /**
   * An image from an encoded file's bytes (PNG, ICO). This build of the shell has no image
   * decoder, so the call always rejects, with the shell's text saying that `from_bytes` needs the
   * ICO or PNG decoders.
   */
  static async fromBytes(bytes: Uint8Array | ArrayBuffer | number[]): Promise<Image> {
    const data = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes;
    return new Image(await invoke('plugin:image|from_bytes', { bytes: data }));
  }

  /** An image from a file. Always rejects in this build (no image decoder), as `fromBytes`. */
  static async fromPath(path: string): Promise<Image> {
    return new Image(await invoke('plugin:image|from_path', { path }));
  }

  /** The RGBA bytes. Rejects with "The resource id <rid> is invalid." once closed. */
  async rgba(): Promise<Uint8Array> {
    return Uint8Array.from(await invoke('plugin:image|rgba', { rid: this.rid }));
  }

  /** Width and height. Rejects with "The resource id <rid> is invalid." once closed. */
  async size(): Promise<ImageSize> {
    return invoke('plugin:image|size', { rid: this.rid });
  }
}
