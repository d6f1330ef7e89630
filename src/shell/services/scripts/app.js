// window.__TARNWICK_SHELL__.app: the application's identity.
return {
  getName: () => invoke("name", {}),
  getVersion: () => invoke("version", {}),
  getIdentifier: () => invoke("identifier", {}),
  getShellVersion: () => invoke("shell_version", {}),
  getBundleType: () => invoke("bundle_type", {}),
};
