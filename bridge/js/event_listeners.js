// The `event` namespace's script: the page's own code unregisters a listener's callback with it.
Object.defineProperty(window, '@event_internals_object@', {
  value: {
    unregisterListener: (event, eventId) => {
      const table = window['__internal_unstable_listeners_object_id__'];
      const listeners = table ? table[event] : undefined;
      const listener = listeners ? listeners[eventId] : undefined;
      if (listener) window['@internals_object@'].unregisterCallback(listener.handlerId);
    },
  },
});
