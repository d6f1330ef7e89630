// The deployment panel's fixed markup. It holds only the program's own texts
// (translation keys and examples); everything from the document is written
// into it afterwards as text.
import type { I18nKey } from "../i18n/dictionary";
import { DOCUMENT_LIMITS, type DocumentLimitName } from "../project/limits";

export const URL_EXAMPLE = "http://192.168.1.100:8880";

// The most characters an input takes: what an opened file may hold in the
// field it is saved to.
const maxLength = (name: DocumentLimitName) => `maxlength="${DOCUMENT_LIMITS[name].limit}"`;

// A label of `key`; typed, so that a key the dictionary does not know fails
// to compile instead of showing as itself.
const label = (key: I18nKey, className?: string) =>
  `<qz-i18n${className === undefined ? "" : ` class="${className}"`} key="${key}"></qz-i18n>`;

export const deployPanelHtml = `
<div class="deploy-columns">
  <div id="allFloorsContainer" class="card-container scroll-y"></div>
  <div class="card-container scroll-y">
    <div class="card server-card">
      <div class="card-header">${label("ZRV Service Address", "card-title")}</div>
      <div class="form-row">
        <label for="zrvUrl">${label("URL:")}</label>
        <input id="zrvUrl" type="text" autocomplete="off" spellcheck="false" ${maxLength("urlLength")} />
      </div>
      <div class="form-row">
        <label for="password">${label("Password")}:</label>
        <input id="password" type="password" autocomplete="off" ${maxLength("passwordLength")} />
      </div>
      <div class="button-row">
        <button id="checkBtn" type="button" class="secondary">${label("Check Connection")}</button>
        <button id="saveBtn" type="button" class="submit">${label("Save Settings")}</button>
      </div>
    </div>
    <div class="card mode-card">
      <div class="card-header">
        ${label("3D Mode", "card-title")}
        <span id="glbSize" class="file-size hidden"></span>
        <qz-toggle id="modeToggle" noaction="true"></qz-toggle>
      </div>
      <div id="glbContent" class="button-row hidden">
        <button id="uploadGlb" type="button">${label("Upload GLB")}</button>
        <button id="removeGlb" type="button" class="delete">${label("Remove GLB")}</button>
      </div>
    </div>
    <div class="card gis-card">
      <div class="card-header">
        ${label("GIS settings", "card-title")}
        <qz-toggle id="gisToggle" noaction="true"></qz-toggle>
      </div>
      <div class="stat-row hidden">
        <div class="field">
          <label for="gisLng">${label("Longitude")}</label>
          <input id="gisLng" type="text" autocomplete="off" ${maxLength("numberTextLength")} />
        </div>
        <div class="field">
          <label for="gisLat">${label("Latitude")}</label>
          <input id="gisLat" type="text" autocomplete="off" ${maxLength("numberTextLength")} />
        </div>
        <div class="field">
          <label for="gisAngle">${label("Angle")}</label>
          <input id="gisAngle" type="text" autocomplete="off" ${maxLength("numberTextLength")} />
        </div>
      </div>
      <div class="stat-row hidden">
        <button id="saveGisBtn" type="button" class="submit">${label("Save GIS settings")}</button>
      </div>
    </div>
    <div class="card deploy-card">
      <div id="deployStatus" class="deploy-status"></div>
      <button id="deployBtn" type="button">${label("sidebar-item-deploy")}</button>
    </div>
  </div>
</div>
`;

// Placeholders: a key's text followed by an example. The server address's
// placeholder is translated whole (its texts hold `URL_EXAMPLE`); the GIS
// inputs' placeholders are fixed texts, which every language shows as written.
export const PLACEHOLDER_EXAMPLES: readonly (readonly [id: string, key: I18nKey, example: string])[] = [
  ["zrvUrl", "deploy-url-placeholder", ""],
  ["gisLng", "e.g. ", "123.456789"],
  ["gisLat", "e.g. ", "24.456789"],
  ["gisAngle", "e.g. ", "45"],
];
