// Hands link clicks that ask for a new window (target "_blank", or Ctrl or Shift held) to the
// default browser when their address is a web, mail or phone address; other clicks stay with
// the page. Runs after the page's own handlers, so a click they cancelled is left alone.
(function interceptLinks() {
  'use strict';
  const external = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const target = event.target instanceof Element ? event.target : null;
    const link = target ? target.closest('a[href]') : null;
    if (!link) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let address;
    try {
      address = new URL(link.href, document.baseURI);
    } catch {
      return;
    }
    if (!external.has(address.protocol)) return;
    event.preventDefault();
    window.__bridge.invoke('plugin:opener|open_url', {url: address.href}).catch(() => {});
  });
})();
