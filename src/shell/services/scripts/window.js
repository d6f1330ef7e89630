// window.__TARNWICK_SHELL__.window: the main window. An element carrying the
// attribute data-tarnwick-drag-region moves the window when dragged on its
// own background (not on its children); a double click there maximizes or
// restores it.
document.addEventListener("mousedown", (event) => {
  if (event.button !== 0 || !(event.target instanceof Element)) return;
  if (!event.target.hasAttribute("data-tarnwick-drag-region")) return;
  event.preventDefault();
  invoke(event.detail === 2 ? "toggle_maximize" : "start_dragging", {}).catch((error) => console.error(error));
});
const call = (operation) => () => invoke(operation, {});
const api = { label: "main" };
for (const [name, operation] of [
  ["close", "close"],
  ["minimize", "minimize"],
  ["maximize", "maximize"],
  ["unmaximize", "unmaximize"],
  ["toggleMaximize", "toggle_maximize"],
  ["startDragging", "start_dragging"],
  ["title", "title"],
  ["theme", "theme"],
  ["scaleFactor", "scale_factor"],
  ["innerPosition", "inner_position"],
  ["outerPosition", "outer_position"],
  ["innerSize", "inner_size"],
  ["outerSize", "outer_size"],
  ["cursorPosition", "cursor_position"],
  ["availableMonitors", "available_monitors"],
  ["currentMonitor", "current_monitor"],
  ["primaryMonitor", "primary_monitor"],
  ["allWindows", "get_all_windows"],
  ["isAlwaysOnTop", "is_always_on_top"],
  ["isClosable", "is_closable"],
  ["isDecorated", "is_decorated"],
  ["isEnabled", "is_enabled"],
  ["isFocused", "is_focused"],
  ["isFullscreen", "is_fullscreen"],
  ["isMaximizable", "is_maximizable"],
  ["isMaximized", "is_maximized"],
  ["isMinimizable", "is_minimizable"],
  ["isMinimized", "is_minimized"],
  ["isResizable", "is_resizable"],
  ["isVisible", "is_visible"],
]) {
  api[name] = call(operation);
}
api.monitorFromPoint = (x, y) => invoke("monitor_from_point", { x: Number(x), y: Number(y) });
return api;
