// Page entry: the command bridge first, then the start-up sequence.
import "./shell/bridge";
import { startPage } from "./shell/startup";

startPage();
