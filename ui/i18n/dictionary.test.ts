import { dictionary, textTables, UNTRANSLATED_KEYS } from "./dictionary";
import { describe, expect, it } from "vitest";
import { LANG_KEYS } from "./types";

// Every key by table, in table order, with its English text.
const ENGLISH: Readonly<Record<keyof typeof textTables, readonly (readonly [string, string])[]>> = {
  commonTexts: [
    ["Add", "Add"],
    ["Edit", "Edit"],
    ["Delete", "Delete"],
    ["PREV", "Prev"],
    ["NEXT", "Next"],
    ["Total", "Total"],
    ["Pages", "Pages"],
    ["Refresh", "Refresh"],
    ["Confirm", "Confirm"],
    ["Confirm Deletion", "Confirm Deletion"],
    ["Batch Delete", "Batch Delete"],
    ["Confirm Batch Deletion", "Confirm Batch Deletion"],
    ["Duplicate", "Duplicate"],
  ],
  titlebarTexts: [
    ["titlebar-new-project", "New Project"],
    ["titlebar-open-project", "Open..."],
    ["titlebar-open-recent", "Open Recent"],
    ["titlebar-language", "Language"],
    ["titlebar-save", "Save"],
    ["titlebar-save-as", "Save As..."],
    ["titlebar-edit-floor-name", "Floor Name"],
    ["titlebar-edit-width", "Width"],
    ["titlebar-edit-height", "Height"],
    ["titlebar-edit-default-locator-height", "Default Locator Height"],
    ["titlebar-edit-default-locator-angles-yaw", "Default Locator Yaw"],
    ["titlebar-edit-default-locator-angles-pitch", "Default Locator Pitch"],
    ["titlebar-edit-default-locator-angles-roll", "Default Locator Roll"],
    ["titlebar-edit-locator-name", "Locator Name"],
    ["titlebar-edit-yaw", "Yaw"],
    ["titlebar-edit-pitch", "Pitch"],
    ["titlebar-edit-roll", "Roll"],
    ["titlebar-edit-image-name", "Image Name"],
    ["titlebar-save-alert-message", "Current project has unsaved changes. Are you sure you want to save the project?"],
    ["Rotation", "Rotation"],
  ],
  sidebarTexts: [
    ["sidebar-item-locators", "Locators"],
    ["sidebar-item-images", "Images"],
    ["sidebar-item-dimensions", "Dimensions"],
    ["sidebar-item-floors", "Floors"],
    ["sidebar-Constraints", "Constraints"],
    ["sidebar-item-devices", "Devices"],
    ["sidebar-item-beacons", "Tags"],
    ["sidebar-Settings", "Settings"],
    ["sidebar-item-deploy", "Deploy"],
  ],
  contextMenuTexts: [
    ["context-menu-add-locator", "Add Locator"],
    ["context-menu-add-picture", "Add Picture..."],
    ["context-menu-add-floor", "Add Floor..."],
    ["context-menu-add-dimension", "Add Dimension"],
    ["context-menu-add-text", "Add Text"],
    ["context-menu-add-element", "Add Element"],
    ["context-menu-set-origin-to-current-position", "Set Current Position as Origin"],
    ["context-menu-select-picture", "Select Picture"],
    ["context-menu-image", "Images"],
  ],
  deviceTexts: [
    ["context-menu-channel", "Channel Settings"],
    ["context-menu-network", "Network Settings"],
    ["context-menu-heartbeat", "Heartbeat Settings"],
    ["context-menu-mac", "MAC Address"],
    ["context-menu-dfu", "Device Firmware Upgrade..."],
    ["context-menu-restart", "Restart"],
    ["context-menu-reset-factory", "Reset to Factory Settings"],
    ["Configured successfully", "Configured successfully"],
    ["Configuration failed", "Configuration failed"],
    ["Configuration timeout", "Configuration timeout"],
    ["Configured and restarting", "Configured and restarting"],
    ["Model", "Model"],
    ["Version", "Version"],
    ["Scan Channel", "Scan Channel"],
    ["IP", "IP"],
    ["DHCP", "DHCP"],
    ["Subnet", "Subnet Mask"],
    ["Default Gateway", "Default Gateway"],
    ["NAT Address", "NAT Address"],
    ["NAT Heartbeat Interval", "NAT Heartbeat Interval"],
    ["Status", "Status"],
    ["Datetime", "Datetime"],
    ["UPDATE_START", "Upgrade Started"],
    ["UPDATE_FAIL", "Upgrade Failed"],
    ["Restarting", "Restarting..."],
    ["Restarted", "Restarted"],
    ["Restart timeout", "Restart timeout"],
    ["Sending command", "Sending command\u2026"],
    ["Reset successfully", "Reset successfully"],
    ["Reset timeout", "Reset timeout"],
    ["Method", "Method"],
    ["Receiving Window", "Receiving Window"],
    ["Whitening", "Whitening"],
    ["Channel", "Channel"],
    ["Receiving Mode", "Receiving Mode"],
    ["Frequency", "Frequency"],
    ["Power", "Power"],
    ["Battery Level", "Battery Level"],
    ["Height (m)", "Height (m)"],
    ["All Channels", "All Channels"],
    ["Failed", "Failed"],
    ["Success", "Success"],
    ["In queue", "In queue"],
    ["Timeout", "Timeout"],
    ["Custom Data must be a hexadecimal string.", "Custom Data must be a hexadecimal string."],
    ["Configure", "Configure"],
    ["Height", "Height"],
    ["Send Custom Data", "Send Custom Data"],
    ["Copy MAC", "Copy MAC"],
    [
      "A fixed IP address can be set on one locator at a time",
      "A fixed IP address can be set on one locator at a time",
    ],
    ["Custom Data is too long", "Custom Data is too long"],
    ["firmware-files", "Firmware Files"],
  ],
  dialogTexts: [
    ["OK", "OK"],
    ["Cancel", "Cancel"],
    ["Discard", "Discard"],
    ["Save", "Save"],
    ["Not set", "Not set"],
    ["Untitled Picture", "Untitled Picture"],
  ],
  deployTexts: [
    ["ZRV Service Address", "ZRV Service Address"],
    ["Password", "Password"],
    ["Check Connection", "Check Connection"],
    ["Check Success", "Success"],
    ["Check Failed", "Failed"],
    ["Save Settings", "Save Settings"],
    ["Saved", "Saved"],
    ["GIS settings", "GIS Settings"],
    ["Longitude", "Longitude"],
    ["Latitude", "Latitude"],
    ["Angle", "Angle"],
    ["Save GIS settings", "Save GIS Settings"],
    ["3D Position Config", "3D Position"],
    ["Connecting to server", "Connecting to Server"],
    ["Uploading files", "Uploading Files"],
    ["Restarting service", "Restarting Service"],
    ["3D Mode", "3D Mode"],
    // Ours: the server address's placeholder.
    ["deploy-url-placeholder", "e.g. http://192.168.1.100:8880"],
    // Ours: a model above the size a project can save.
    ["deploy-model-too-large", "The model file is {size}; a project can hold a model of at most {limit}."],
  ],
  planElementTexts: [
    ["picture-cannot-be-shown", "This picture file cannot be shown"],
    ["floor-width-too-large", "Width must be at most 1000"],
    ["floor-height-too-large", "Height must be at most 1000"],
    ["limit-locators-per-floor", "The floor holds {count} locators, as many as the editor draws ({limit})."],
    ["limit-dimensions-per-floor", "The floor holds {count} dimensions, as many as the editor draws ({limit})."],
    ["limit-pictures-per-floor", "The floor holds {count} pictures, as many as the editor draws ({limit})."],
    ["limit-floors-per-project", "The project holds {count} floors, as many as the editor draws ({limit})."],
    [
      "limit-picture-pixels-per-floor",
      "The floor's pictures would hold {pixels} pixels together, above the limit of {limit} px.",
    ],
    ["limit-vertices-per-constraint", "A constraint polygon holds at most {limit} vertices."],
    ["limit-constraint-vertices-per-floor", "The floor's constraint polygons hold at most {limit} vertices together."],
  ],
};

// Languages in which a key deliberately has no text.
const GAPS: Readonly<Record<string, readonly string[]>> = {
  "Configured and restarting": ["ja-JP", "ko-KR"],
};

const rows = Object.entries(dictionary);

describe("dictionary", () => {
  it("is merged in the given order from tables of the given sizes", () => {
    expect(Object.keys(textTables)).toEqual([
      "dialogTexts",
      "titlebarTexts",
      "sidebarTexts",
      "contextMenuTexts",
      "commonTexts",
      "deviceTexts",
      "deployTexts",
      "planElementTexts",
    ]);
    const sizes = Object.fromEntries(
      Object.entries(textTables).map(([name, table]) => [name, Object.keys(table).length]),
    );
    expect(sizes).toEqual({
      commonTexts: 13,
      titlebarTexts: 20,
      sidebarTexts: 9,
      contextMenuTexts: 9,
      deviceTexts: 52,
      dialogTexts: 6,
      deployTexts: 19,
      planElementTexts: 10,
    });
    // No key belongs to two tables.
    expect(rows).toHaveLength(138);
  });

  it.each(Object.entries(ENGLISH))("holds the keys of %s in order with their exact English texts", (name, want) => {
    const table = textTables[name as keyof typeof textTables];
    const got = Object.entries(table).map(([key, row]) => [key, row["en-US"]]);
    expect(got).toEqual(want);
  });

  it.each(rows)("has a text for %s in every language but its stated gaps", (key, row) => {
    const missing = LANG_KEYS.filter((lang) => !(typeof row[lang] === "string" && row[lang] !== ""));
    expect(missing).toEqual(GAPS[key] ?? []);
    expect(Object.keys(row).every((lang) => (LANG_KEYS as readonly string[]).includes(lang))).toBe(true);
  });

  it("holds plain, trimmed texts", () => {
    const bad = rows.flatMap(([key, row]) =>
      Object.entries(row)
        .filter(([, text]) => /[<>&]/.test(text) || text !== text.trim() || /\s{2}/.test(text))
        .map(([lang]) => `${key} ${lang}`),
    );
    expect(bad).toEqual([]);
  });

  it("names the same places to fill in, {count} and the like, in every language", () => {
    const places = (text: string) => [...text.matchAll(/\{[^}]*\}/g)].map(([place]) => place).sort();
    const odd = rows.flatMap(([key, row]) =>
      Object.entries(row)
        .filter(([, text]) => places(text).join() !== places(row["en-US"]).join())
        .map(([lang]) => `${key} ${lang}`),
    );
    expect(odd).toEqual([]);
    // Only lower-case names, which an element's data attributes can carry.
    expect(rows.flatMap(([, row]) => places(row["en-US"])).every((place) => /^\{[a-z]+\}$/.test(place))).toBe(true);
  });

  it("holds the full row of \u201cConfigured and restarting\u201d as given", () => {
    expect(dictionary["Configured and restarting"]).toEqual({
      "zh-CN": "配置成功并重启",
      "zh-TW": "配置成功並重新啟動",
      "en-US": "Configured and restarting",
      "es-ES": "Configuración exitosa y reiniciando",
      "fr-FR": "Configuration réussie et redémarrage",
      "de-DE": "Konfiguration erfolgreich und Neustart",
      "it-IT": "Configurazione eseguita con successo e riavvia",
      "ru-RU": "Конфигурация успешна и перезапуск",
    });
  });

  it("has no entry for the keys left untranslated", () => {
    expect(UNTRANSLATED_KEYS).toEqual([
      "Failed to save project",
      "Failed to open project",
      "Name is required",
      "Width must be a positive integer",
      "Height must be a positive integer",
      "Width",
      "Size",
      "Save configuration timeout",
      "Saving...",
      "IP is invalid",
      "Subnet is invalid",
      "Default Gateway is invalid",
      "NAT Address and NAT Heartbeat Interval must be set together",
      "NAT Address is invalid",
      "NAT Heartbeat Interval must be a number between 0 and 60",
      "MAC must be valid",
      "Are you sure you want to reset to the factory settings?",
      "MAC",
      "SOS",
      "GSensors",
      "Height must be an integer",
      "Custom Data",
      "Upload GLB",
      "Remove GLB",
      // The deployment panel's address label and its placeholders' lead-in
      // show as written in every language too.
      "URL:",
      "e.g. ",
    ]);
    expect(UNTRANSLATED_KEYS.filter((key) => Object.hasOwn(dictionary, key))).toEqual([]);
  });

  it("translates every key into each language other than English", () => {
    // A text copied from English is fine for names and codes, not for the bulk.
    for (const lang of LANG_KEYS.filter((l) => l !== "en-US")) {
      const same = rows.filter(([, row]) => row[lang] === row["en-US"]).map(([key]) => key);
      expect(same.length, `${lang}: ${same.join(", ")}`).toBeLessThan(15);
    }
  });
});
