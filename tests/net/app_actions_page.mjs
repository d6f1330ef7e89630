// The page's part of the locator and tag actions scenario (app_actions.py
// judges it): rows chosen and right-clicked in the lists, menu entries and
// dialog buttons clicked through WebKitWebDriver, fields typed, and each
// step's Status cells read back as the list shows them.
import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { WAIT_LIMIT_MS } from "../e2e/harness.mjs";

// Every wait for something that must happen ends when it happens, within the
// one generous limit of the real-window tests (a loaded two-core machine);
// the pauses the scenario makes by design stay as they are.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const HERE = dirname(fileURLToPath(import.meta.url));
const ELEMENT = "element-6066-11e4-a5e6-4d1fe3d3b4c0";

// Rows of a list by MAC: {mac: {cells, status key or text}}.
const READ = `async (list) => {
  const table = document.querySelector('qz-table[data-list="' + list + '"]');
  const part = (name) => Array.from(table.querySelectorAll('.table.' + name + ' .body .row'));
  const left = part('left'), middle = part('middle'), right = part('right');
  const rows = {};
  left.forEach((row, i) => {
    const cells = (r) => Array.from(r.querySelectorAll('.cell'));
    const status = cells(right[i])[0];
    const label = status.querySelector('qz-i18n');
    rows[row.textContent] = {
      cells: cells(middle[i]).map((c) => c.textContent),
      status: label ? label.getAttribute('key') : status.textContent,
      cls: label ? label.className : '',
    };
  });
  return rows;
}`;

// Selects the rows of these MACs (a plain click, then Control-clicks) and
// right-clicks the first of them.
const SELECT = `async (list, macs) => {
  const table = document.querySelector('qz-table[data-list="' + list + '"]');
  const cells = Array.from(table.querySelectorAll('.table.left .body .row .cell'));
  macs.forEach((mac, i) => {
    const cell = cells.find((c) => c.textContent === mac);
    if (!cell) throw new Error('no row ' + mac);
    cell.dispatchEvent(new MouseEvent('click', { bubbles: true, ctrlKey: i > 0 }));
  });
  const first = cells.find((c) => c.textContent === macs[0]);
  const box = first.getBoundingClientRect();
  first.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: box.left + 5, clientY: box.top + 5 }));
  return table.getSelectedRowIndices().length;
}`;

// Boxes of elements as {left, top, right, bottom, width, height}.
const BOX = `const box = (el) => { if (!el) return null; const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }; };`;

// The channel dialog's boxes: each one's check box, its label and the label's text.
const CHANNEL_BOXES = `async () => { ${BOX}
  return Array.from(document.querySelectorAll('qz-modal qz-checkbox')).map((el) => {
    const label = el.querySelector(':scope > :not(.qz-checkbox-content)');
    return { channel: el.dataset.channel, grid: el.parentElement.className, box: box(el.querySelector('.qz-checkbox-content')),
      label: box(label), text: label ? label.textContent : null,
      visible: label ? getComputedStyle(label).visibility === 'visible' && getComputedStyle(label).display !== 'none' : false };
  });
}`;

// The down-arrows of Configure's three value buttons.
const CONFIGURE_ARROWS = `async () => { ${BOX}
  return ['selected-channel', 'selected-frequency', 'selected-power'].map((id) => {
    const trigger = document.querySelector('qz-modal #' + id);
    return { id, trigger: box(trigger), arrow: box(trigger && trigger.querySelector('svg')) };
  });
}`;

// The title bar and the device-type and scan-channel menus' buttons in it.
const DEVICE_BAR = `async () => { ${BOX}
  const shown = (el) => !!el && el.getClientRects().length > 0;
  return { bar: box(document.querySelector('#titlebar')),
    type: box(document.querySelector('#selected-device-type')), scan: box(document.querySelector('#selected-scan-channel')),
    scanShown: shown(document.querySelector('#selected-scan-channel')),
    typeKey: document.querySelector('#selected-device-type qz-i18n')?.getAttribute('key') ?? null };
}`;

export async function runActions(app, run, config, report, log) {
  const shots = process.env.TARNWICK_SHOTS ?? join(HERE, "../../test-results/net");
  mkdirSync(shots, { recursive: true });
  // The window as it is now; the backdrop of a dialog fades in over 0.3 s, so
  // the caller waits that long after opening one.
  const screenshot = async (name) =>
    writeFileSync(join(shots, name), Buffer.from(await app.request("GET", "/screenshot"), "base64"));
  const waitModal = async () => {
    const end = Date.now() + WAIT_LIMIT_MS;
    while (!(await run(`async () => !!document.querySelector('qz-modal.showing .footer')`)) && Date.now() < end)
      await sleep(50);
    await sleep(400);
  };
  const click = async (selector, timeoutMs = WAIT_LIMIT_MS) => {
    const end = Date.now() + timeoutMs;
    for (;;) {
      try {
        const found = await app.request("POST", "/element", { using: "css selector", value: selector });
        await app.request("POST", `/element/${found[ELEMENT] ?? Object.values(found)[0]}/click`, {});
        return;
      } catch (error) {
        if (Date.now() > end) throw new Error(`cannot click ${selector}: ${error.message}`, { cause: error });
        await sleep(100);
      }
    }
  };
  const type = (selector, text) =>
    run(
      `async (selector, text) => {
      const input = document.querySelector('qz-modal ' + selector);
      input.value = text;
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }`,
      selector,
      text,
    );
  const read = (list) => run(READ, list);
  // The menu takes its place a frame after it opens: click it only then.
  const menu = async (list, macs, entry) => {
    await run(SELECT, list, macs);
    const end = Date.now() + WAIT_LIMIT_MS;
    while (
      !(await run(`async () => { const m = document.querySelector('qz-context-menu');
        return !!m && /(left|right):/.test(m.style.cssText); }`)) &&
      Date.now() < end
    )
      await sleep(50);
    await click(`qz-context-menu #${entry}`);
  };
  const waitRows = async (list, macs) => {
    const end = Date.now() + WAIT_LIMIT_MS;
    let rows = await read(list);
    while (!macs.every((mac) => mac in rows) && Date.now() < end) {
      await sleep(150);
      rows = await read(list);
    }
    return rows;
  };
  const waitStatus = async (list, want) => {
    const end = Date.now() + WAIT_LIMIT_MS;
    let rows = await read(list);
    while (!Object.entries(want).every(([mac, s]) => rows[mac]?.status === s) && Date.now() < end) {
      await sleep(150);
      rows = await read(list);
    }
    return rows;
  };
  const steps = (report.steps = {});
  const [a, b, c, d] = config.macs;

  await click("#sidebar-item-devices");
  steps.discovered = await waitRows("locators", [...config.macs, ...config.replies]);
  log("discovered");

  // Restart three, one of which never answers.
  await menu("locators", [a, b, c], "restart");
  steps.restart = await waitStatus("locators", { [a]: "Restarting", [b]: "Restarting", [c]: "Restart timeout" });
  steps.restarted = await waitStatus("locators", { [a]: "Restarted", [b]: "Restarted" });
  log("restart done");

  // Replies late, from another port, or to another command.
  await menu("locators", config.replies, "restart");
  steps.replies = await waitStatus(
    "locators",
    Object.fromEntries(config.replies.map((mac, i) => [mac, config.replyOutcomes[i]])),
  );

  // Channels of A: its row shows 2401,2426,2480; take 2480 away.
  await menu("locators", [a], "scan-channel");
  await waitModal();
  steps.channelBoxes = await run(CHANNEL_BOXES);
  await screenshot("channel-settings.png");
  await click('qz-modal qz-checkbox[data-channel="2480"]');
  await click("qz-modal #ok");
  steps.channel = await waitStatus("locators", { [a]: "Configured successfully" });

  // Network of B: an invalid address first, then a fixed one.
  await menu("locators", [b], "network");
  await type("#ip", "300.1.1.1");
  await click("qz-modal #ok");
  steps.networkRefusal = await run(
    `async () => document.querySelector('qz-modal .alarm qz-i18n')?.getAttribute('key') ?? null`,
  );
  await type("#ip", "10.77.1.33");
  await type("#subnet", "255.255.255.0");
  await type("#default-gateway", "10.77.1.254");
  await click("qz-modal #ok");
  steps.network = await waitStatus("locators", { [b]: "Configured successfully" });

  // Heartbeat of A.
  await menu("locators", [a], "heartbeat");
  await type("#heartbeat-address", "10.0.0.5:9000");
  await type("#heartbeat-interval", "12.5");
  await click("qz-modal #ok");
  steps.heartbeat = await waitStatus("locators", { [a]: "Configured successfully" });

  // Firmware of A (network 1) and D (network 2) from the file the dialog answers with.
  await menu("locators", [a, d], "dfu");
  steps.firmware = await waitStatus("locators", { [a]: "SUCCESS", [d]: "SUCCESS" });
  log("firmware done");

  // Copy MAC of B, read back from the display's clipboard. B alone: with
  // several rows selected the first in the list's order is copied, and the
  // list's order is the order in which the locators first answered, which
  // the network does not fix (the unit tests hold that rule).
  await menu("locators", [b], "copy-mac");
  await sleep(300);
  const reader = spawnSync("/usr/bin/python3", [join(HERE, "read_clipboard.py")], {
    env: { ...process.env, DISPLAY: config.display },
    encoding: "utf8",
    timeout: WAIT_LIMIT_MS,
  });
  // 77: GTK's Python bindings are missing (scripts/setup.sh --tests installs
  // them); any other failure is a failed read, not a skip.
  steps.clipboard =
    reader.status === 0
      ? JSON.parse(reader.stdout)
      : reader.status === 77
        ? { skipped: reader.status, err: reader.stderr }
        : { failed: reader.status, err: reader.stderr ?? String(reader.error) };

  // Factory reset of B, confirmed.
  await menu("locators", [b], "reset-factory");
  await click("qz-modal #ok");
  steps.reset = await waitStatus("locators", { [b]: "Reset successfully" });

  // The tags behind D: switch the view to the tag list. The device-type
  // menu is placed a frame after it opens and then slides in, and a click
  // computed before that lands beside its entry: the entry is clicked once
  // it rests, and the switch is tried again until the title bar shows it.
  const entryAt = () =>
    run(`async () => { const m = document.querySelector('#devices .qz-dropdown-menu.open');
      const r = m && m.style.position === 'fixed' && document.querySelector('#select-device-management-beacons').getBoundingClientRect();
      return r && r.width > 0 ? [r.left, r.top] : null; }`);
  const inTagsMode = () =>
    run(
      `async () => document.querySelector('#selected-device-type qz-i18n')?.getAttribute('key') === 'sidebar-item-beacons'`,
    );
  for (let attempt = 1; attempt <= 3 && !(await inTagsMode()); attempt++) {
    if (!(await entryAt())) await click("#selected-device-type");
    let resting = null;
    for (let end = Date.now() + 3000, last = null; Date.now() < end; await sleep(100)) {
      const now = await entryAt();
      if (now && last && now[0] === last[0] && now[1] === last[1]) {
        resting = now;
        break;
      }
      last = now;
    }
    if (resting) await click("#select-device-management-beacons");
    for (let end = Date.now() + 3000; Date.now() < end && !(await inTagsMode());) await sleep(100);
  }
  steps.tags = await waitRows("tags", config.tags);
  steps.deviceBar = await run(DEVICE_BAR);
  await screenshot("tags-titlebar.png");
  log("tags listed");
  // Configure the first tag: channel 2426 chosen from its menu, rate and power as prefilled.
  await menu("tags", [config.tags[0]], "configure");
  await waitModal();
  steps.configureArrows = await run(CONFIGURE_ARROWS);
  await screenshot("tag-configure.png");
  await click("qz-modal #selected-channel");
  await run(`async () => {
    const item = Array.from(document.querySelectorAll('qz-modal .qz-dropdown-menu-item')).find((i) => i.textContent === '2426');
    item.click();
  }`);
  steps.configureShown = await run(`async () => ['selected-channel', 'selected-frequency', 'selected-power']
    .map((id) => document.querySelector('qz-modal #' + id).textContent)`);
  await run(`async () => document.querySelector('qz-modal #ok').click()`);
  steps.configure = await waitStatus("tags", { [config.tags[0]]: "Success" });
  await sleep(5200); // its acknowledgement window closes before the next command

  await menu("tags", config.tags, "height");
  await type("#height", "15");
  await click("qz-modal #ok");
  steps.heightQueued = await read("tags");
  // While the height runs (its three attempts take 15 s), a Configure of the
  // tag that never acknowledges it waits in the queue; Cancel withdraws it.
  const [late] = config.queuedTags;
  const before = (await read("tags"))[late];
  await menu("tags", [late], "configure");
  await waitModal();
  await click("qz-modal #selected-channel");
  await run(`async () => {
    const item = Array.from(document.querySelectorAll('qz-modal .qz-dropdown-menu-item')).find((i) => i.textContent === '2480');
    item.click();
  }`);
  await click("qz-modal #ok");
  const queued = (await read("tags"))[late];
  const dialogWhileQueued = await run(`async () => !!document.querySelector('qz-modal .footer')`);
  await screenshot("configure-in-queue.png");
  await click("qz-modal #cancel");
  steps.queuedConfigure = {
    before: before?.status,
    queued: queued?.status,
    dialogWhileQueued,
    afterCancel: (await read("tags"))[late]?.status,
    dialogAfterCancel: await run(`async () => !!document.querySelector('qz-modal .footer')`),
  };
  const want = Object.fromEntries(config.tags.map((mac, i) => [mac, config.tagOutcomes[i]]));
  steps.height = await waitStatus("tags", want);
  log("height done");

  // 450 bytes of custom data, the first tag's progress sampled as it goes.
  await menu("tags", config.customTags, "send-custom-data");
  await type("#custom-data", "12 3");
  steps.customTyping = await run(
    `async () => document.querySelector('qz-modal #height-error qz-i18n')?.getAttribute('key') ?? null`,
  );
  await type("#custom-data", config.custom);
  // Every Status the first tag's row shows, as the list writes it.
  await run(
    `async (mac) => {
    const table = document.querySelector('qz-table[data-list="tags"]');
    const index = Array.from(table.querySelectorAll('.table.left .body .row')).findIndex((r) => r.textContent === mac);
    const cell = () => table.querySelectorAll('.table.right .body .row')[index].querySelector('.cell');
    const text = () => { const c = cell(); const l = c.querySelector('qz-i18n'); return l ? l.getAttribute('key') : c.textContent; };
    // The status it shows now (the height's outcome) comes first; redraws of
    // other cells record nothing new until the status itself changes.
    window.__seen = [text()];
    new MutationObserver(() => { const t = text(); if (window.__seen.at(-1) !== t) window.__seen.push(t); })
      .observe(table.querySelector('.table.right'), { subtree: true, childList: true, characterData: true });
  }`,
    config.customTags[0],
  );
  await click("qz-modal #ok");
  const end = Date.now() + WAIT_LIMIT_MS;
  const [first, second] = config.customTags;
  let rows = await read("tags");
  while (
    Date.now() < end &&
    !(rows[first]?.status === "Success" && rows[second]?.status === config.customOutcomes[1])
  ) {
    await sleep(200);
    rows = await read("tags");
  }
  const seen = (await run("async () => window.__seen"))
    .slice(1)
    .filter((s) => !["In queue", "Sending command"].includes(s));
  steps.customSeen = seen;
  steps.custom = rows;
  log("custom data done");
}
