// The `path` namespace's script: the separators of the system's path rules.
Object.defineProperty(window['@internals_object@'].plugins, 'path', {
  value: { sep: __TEMPLATE_separator__, delimiter: __TEMPLATE_delimiter__ },
});
