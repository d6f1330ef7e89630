// The locators restarting: a restart's reply adds the MAC (the locator menu's
// actions), the locator's next info reply marks its row "Restarted" and takes
// it out again (the locator list), and Refresh empties the set.
export const restartingMacs = new Set<string>();
