var internals = window.__PELLORY_INTERNALS__;
if (!internals) return;
var invoke = internals.invoke;
function attach() {
  var body = document.querySelector('body');
  if (!body) return;
  body.addEventListener('click', function (e) {
    var target = e.target;
    while (target != null) {
      if (target.matches && target.matches('a')) {
        var href = target.href;
        if (href !== '' && ['http://', 'https://', 'mailto:', 'tel:'].some(function (p) { return href.startsWith(p); }) &&
            target.target === '_blank') {
          invoke('plugin:shell|open', { path: href });
          e.preventDefault();
        }
        break;
      }
      target = target.parentElement;
    }
  });
}
if (document.readyState === 'interactive' || document.readyState === 'complete') attach();
else window.addEventListener('DOMContentLoaded', attach, true);
