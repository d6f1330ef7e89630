// The status bar and the axes widget; loading this module plugs their start-up
// functions into the page hooks.
import { setHooks } from "../registry";
import { initAxes } from "./axes";
import { initStatusbar } from "./statusbar";

export { initStatusbar, showPointerPosition, formatPointerValue, STATUSBAR_X_ID, STATUSBAR_Y_ID } from "./statusbar";
export { initAxes, AXES_X_ID, AXES_Y_ID, AXES_ORIGIN_ID } from "./axes";

setHooks({ initStatusbar, initAxes });
