// window.__TARNWICK_SHELL__.opener, and the handler of link clicks: a plain
// primary-button click (no Meta, no Alt) that nothing else cancelled, on a
// link to http, https, mailto or tel that targets "_blank" or is made with
// Ctrl or Shift, opens the address with the system's handler instead.
const schemes = ["http:", "https:", "mailto:", "tel:"];
window.addEventListener("click", (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const link = event
    .composedPath()
    .find(
      (node) =>
        node instanceof Element && (node.localName === "a" || node.localName === "area") && node.hasAttribute("href"),
    );
  if (!link) return;
  let url;
  try {
    url = new URL(link.getAttribute("href"), document.baseURI);
  } catch {
    return;
  }
  if (!schemes.includes(url.protocol)) return;
  if (link.getAttribute("target") !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
  event.preventDefault();
  invoke("open_url", { url: url.href }).catch((error) => console.error(error));
});
return {
  openUrl: (url) => invoke("open_url", { url: String(url) }),
  revealItemInDir: (path) => invoke("reveal_item_in_dir", { path: String(path) }),
};
