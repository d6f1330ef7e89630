// The deployment panel beside the device views: its start-up.
export { initDeployPanel } from "./panel";
