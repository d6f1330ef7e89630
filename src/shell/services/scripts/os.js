// window.__TARNWICK_SHELL__.os: facts about the operating system, known
// before the page runs (`values`); the locale is asked for each time.
return {
  platform: () => bridge.platform,
  arch: () => values.arch,
  family: () => values.family,
  type: () => values.os_type,
  version: () => values.version,
  exeExtension: () => values.exe_extension,
  eol: () => values.eol,
  locale: () => invoke("locale", {}),
};
