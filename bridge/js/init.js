// Script 1: the shell-presence flag and the internals object that every later script fills in.
Object.defineProperty(window, '@shell_presence_flag@', { value: true });
if (!('@internals_object@' in window)) {
  Object.defineProperty(window, '@internals_object@', { value: { plugins: {} } });
}
