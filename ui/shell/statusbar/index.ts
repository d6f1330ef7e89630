// The status bar and the axes widget.
export { initStatusbar, showPointerPosition, formatPointerValue, STATUSBAR_X_ID, STATUSBAR_Y_ID } from "./statusbar";
export { initAxes, AXES_X_ID, AXES_Y_ID, AXES_ORIGIN_ID } from "./axes";
