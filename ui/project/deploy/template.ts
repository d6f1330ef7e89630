// The deployment panel's fixed markup. It holds only the program's own texts
// (translation keys and examples); everything from the document is written
// into it afterwards as text.

export const URL_EXAMPLE = "http://192.168.1.100:8880";

export const deployPanelHtml = `
<div class="deploy-columns">
  <div id="allFloorsContainer" class="card-container scroll-y"></div>
  <div class="card-container scroll-y">
    <div class="card server-card">
      <div class="card-header"><qz-i18n class="card-title" key="ZRV Service Address"></qz-i18n></div>
      <div class="form-row">
        <label for="zrvUrl"><qz-i18n key="URL:"></qz-i18n></label>
        <input id="zrvUrl" type="text" autocomplete="off" spellcheck="false" />
      </div>
      <div class="form-row">
        <label for="password"><qz-i18n key="Password"></qz-i18n>:</label>
        <input id="password" type="password" autocomplete="off" />
      </div>
      <div class="button-row">
        <button id="checkBtn" type="button" class="secondary"><qz-i18n key="Check Connection"></qz-i18n></button>
        <button id="saveBtn" type="button" class="submit"><qz-i18n key="Save Settings"></qz-i18n></button>
      </div>
    </div>
    <div class="card mode-card">
      <div class="card-header">
        <qz-i18n class="card-title" key="3D Mode"></qz-i18n>
        <span id="glbSize" class="file-size hidden"></span>
        <qz-toggle id="modeToggle" noaction="true"></qz-toggle>
      </div>
      <div id="glbContent" class="button-row hidden">
        <button id="uploadGlb" type="button"><qz-i18n key="Upload GLB"></qz-i18n></button>
        <button id="removeGlb" type="button" class="delete"><qz-i18n key="Remove GLB"></qz-i18n></button>
      </div>
    </div>
    <div class="card gis-card">
      <div class="card-header">
        <qz-i18n class="card-title" key="GIS settings"></qz-i18n>
        <qz-toggle id="gisToggle" noaction="true"></qz-toggle>
      </div>
      <div class="stat-row hidden">
        <div class="field">
          <label for="gisLng"><qz-i18n key="Longitude"></qz-i18n></label>
          <input id="gisLng" type="text" autocomplete="off" />
        </div>
        <div class="field">
          <label for="gisLat"><qz-i18n key="Latitude"></qz-i18n></label>
          <input id="gisLat" type="text" autocomplete="off" />
        </div>
        <div class="field">
          <label for="gisAngle"><qz-i18n key="Angle"></qz-i18n></label>
          <input id="gisAngle" type="text" autocomplete="off" />
        </div>
      </div>
      <div class="stat-row hidden">
        <button id="saveGisBtn" type="button" class="submit"><qz-i18n key="Save GIS settings"></qz-i18n></button>
      </div>
    </div>
    <div class="card deploy-card">
      <div id="deployStatus" class="deploy-status"></div>
      <button id="deployBtn" type="button"><qz-i18n key="sidebar-item-deploy"></qz-i18n></button>
    </div>
  </div>
</div>
`;

// Placeholders: "e.g. " (a translation key) followed by the example.
export const PLACEHOLDER_EXAMPLES: readonly (readonly [id: string, example: string])[] = [
  ["zrvUrl", URL_EXAMPLE],
  ["gisLng", "123.456789"],
  ["gisLat", "24.456789"],
  ["gisAngle", "45"],
];
