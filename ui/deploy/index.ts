// The deployment panel plugs its start-up into the page's hooks.
import { setHooks } from "../shell/registry";
import { initDeployPanel } from "./panel";

setHooks({
  initDeployPanel: () => {
    initDeployPanel();
  },
});
