// window.__TARNWICK_SHELL__.clipboard: writing text (reading is not granted).
return {
  writeText: (text) => invoke("write_text", { text: String(text) }),
};
