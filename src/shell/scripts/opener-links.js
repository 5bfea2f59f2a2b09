var internals = window.__PELLORY_INTERNALS__;
if (!internals) return;
var invoke = internals.invoke;
window.addEventListener('click', function (e) {
  if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
  var a = e.composedPath().find(function (el) { return el instanceof Node && el.nodeName.toUpperCase() === 'A'; });
  if (!a || !a.href) return;
  if (!(a.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
  var url;
  try { url = new URL(a.href); } catch (err) { return; }
  if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(url.protocol) !== -1) {
    e.preventDefault();
    invoke('plugin:opener|open_url', { url: url });
  }
});
