// The Open Recent submenu, refilled from the recent-project list.
import { openProject, readRecentProjects } from "../files";
import { button } from "./dom";
import { report, state } from "./state";

// Refills the Open Recent submenu from the store; hides it while the list is
// empty, so the item opens nothing. Paths are shown as plain text. Of two
// refreshes that overlap, the last to finish wins.
export async function refreshRecentProjects(): Promise<void> {
  let list: string[];
  try {
    list = await readRecentProjects();
  } catch (error) {
    console.error("reading the recent projects failed", error);
    return;
  }
  const menu = state.parts?.recentProjects;
  if (!menu) return;
  menu.classList.toggle("hidden", list.length === 0);
  menu.replaceChildren(
    ...list.map((path, index) => {
      const entry = button({ className: "qz-dropdown-menu-item", attrs: { "data-id": String(index) }, text: path });
      entry.addEventListener("click", () => {
        openProject(path).catch(report("opening a recent project failed"));
      });
      return entry;
    }),
  );
}
