// The drawing's context menu as the real-window tests use it, through the
// test's own input: right-click a floor point, open a submenu, choose an
// entry, each step tried again when a loaded machine delivered it only partly.

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Tries `act` until `done` holds, up to three times: on a loaded machine the
// driver's input now and then reaches the window only partly.
export async function withRetries(app, act, done, what) {
  for (let attempt = 1; ; attempt++) {
    await act();
    try {
      return await app.waitFor(done, what, 5000);
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

// Right-clicks the floor point (x, y) and chooses the menu entry `css`,
// hovering the submenu entry first when `submenu` names an entry it opens.
// `input` is the test's { page, toPage, click(point, button), hover(point),
// centreOf(css) }.
export async function chooseFromDrawingMenu(app, input, x, y, css, submenu) {
  const { page, toPage, click, hover, centreOf } = input;
  const menuPlaced = () =>
    page(
      `async () => { const m = document.querySelector("qz-context-menu"); return !!m && (m.style.left !== "" || m.style.right !== ""); }`,
    );
  await withRetries(app, async () => click(await toPage(x, y), 2), menuPlaced, "the drawing's menu");
  // Placed at the next frame, then slid in.
  await sleep(300);
  if (submenu) {
    const entry = await centreOf("qz-context-menu .has-submenu");
    await withRetries(
      app,
      () => hover(entry),
      () => centreOf(submenu),
      "the submenu",
    );
    await sleep(300);
  }
  const target = await app.waitFor(() => centreOf(css), css);
  await withRetries(
    app,
    () => click(target),
    async () => !(await centreOf("qz-context-menu")),
    "the menu to close",
  );
}
