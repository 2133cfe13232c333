// The `window` namespace's script: a left press on an element marked as a drag region drags the
// window, a double press toggles maximize. Only the pressed element itself counts, not its ancestors.
document.addEventListener('mousedown', (event) => {
  const target = event.target;
  if (!target || typeof target.getAttribute !== 'function') return;
  const region = target.getAttribute('@drag_region_attribute@');
  if (region === null || region === 'false') return;
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
  window['@internals_object@'].invoke(command);
});
