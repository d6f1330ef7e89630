// The axes widget near the bottom-right corner of the drawing: a small copy of
// the drawing's axes whose three buttons centre the origin or the far end of
// either axis. The page's click dispatch wires the buttons by their ids.
import "../../styles/statusbar.css";

export const AXES_X_ID = "axes-x-axis";
export const AXES_Y_ID = "axes-y-axis";
export const AXES_ORIGIN_ID = "axes-origin";

function axisButton(id: string, className: string, badge?: string): HTMLButtonElement {
  const button = document.createElement("button");
  button.id = id;
  button.className = className;
  if (badge !== undefined) {
    const line = document.createElement("span");
    line.className = "axis-line";
    const disc = document.createElement("span");
    disc.className = "axis-badge";
    disc.textContent = badge;
    button.append(line, disc);
  }
  return button;
}

export function initAxes(): void {
  const axes = document.createElement("div");
  axes.className = "axes no-select";
  axes.append(
    axisButton(AXES_X_ID, "axis x-axis", "X"),
    axisButton(AXES_Y_ID, "axis y-axis", "Y"),
    axisButton(AXES_ORIGIN_ID, "axis origin"),
  );
  document.body.append(axes);
}
