// Script 3: the labels of this web view and of its window.
Object.defineProperty(window['@internals_object@'], 'metadata', {
  value: {
    currentWindow: { label: __TEMPLATE_window_label__ },
    currentWebview: { label: __TEMPLATE_webview_label__ },
  },
});
