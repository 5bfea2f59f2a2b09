(function () {
  'use strict';
  var api = window.__PELLORY__;
  if (!api) return;
  Object.defineProperty(api, 'shell', {
    enumerable: true,
    value: Object.freeze({
      open: function (path, openWith) { return api.core.invoke('plugin:shell|open', { path: String(path), with: openWith }); }
    })
  });
})();
