// edit_page_test.js - the layout editor of panelhost serve in Debian's
// chromium, on copies of the default panel and of a CR LF panel with
// Latin-1 comments: gauges moved by drag and by keys, resized, aligned,
// added from the palette, removed with renumbering, undone and redone,
// saved and compared byte for byte; panel.cfg changed, emptied and deleted
// on disk while the server runs.
//   node edit_page_test.js PANELHOST OUT_DIR
"use strict";

const { test, after } = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const lib = require("./lib.js");

const [panelhost, outDir] = process.argv.slice(2);
const SOURCE = path.resolve(__dirname, "../..");
let browser;
const servers = [];

after(async () => {
  if (browser) await browser.close();
  for (const s of servers) await s.stop();
});

// A copy of a panel's folder, and a server and page on it.
async function open(name, from, files, { width = 1280, args = ["--scenario", "none"] } = {}) {
  const dir = path.join(outDir, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  for (const [src, dst] of files) fs.copyFileSync(path.join(from, src), path.join(dir, dst));
  const cfg = path.join(dir, "panel.cfg");
  const server = await lib.startServer(panelhost, [cfg, ...args]);
  servers.push(server);
  browser = browser || (await lib.launch());
  const { page, problems } = await lib.openPage(browser, server.url, { width });
  await page.waitForFunction(() => window.panelhost.edit);
  return { dir, cfg, server, page, problems, original: fs.readFileSync(cfg) };
}

const edit = (page) => page.evaluate(() => window.panelhost.edit);
const gaugeLine = async (page, key, window = 0) =>
  (await edit(page)).windows.find((w) => w.number === window).gauges.find((g) => g.key === key);

// Waits until the page's view of the file satisfies `ok` (given the edit message).
async function until(page, ok, what, arg = null) {
  await page.waitForFunction(ok, arg, { polling: 50, timeout: 20000 }).catch(async () => {
    const e = await edit(page);
    const summary = { rev: e.rev, dirty: e.dirty, conflict: e.conflict, undo: e.undo, redo: e.redo, problems: e.problems.filter((p) => p.disk) };
    const errors = await page.evaluate(() => window.panelhost.errors);
    throw new Error(`the page never showed ${what}: ${JSON.stringify(summary)} ${errors.join("; ")}`);
  });
}

// The CSS point at the centre of a gauge's outline.
async function centreOf(page, line) {
  const b = await page.evaluate((l) => document.querySelector(`.edit-gauge[data-line="${l}"]`).getBoundingClientRect().toJSON(), line);
  return { x: b.x + b.width / 2, y: b.y + b.height / 2, box: b };
}

// The text's lines with their ends, as the reader counts them.
function lines(bytes) {
  return bytes.toString("latin1").split(/(?<=\r\n|\n|\r(?!\n))/);
}

test("keys, remove and save on a CR LF file with Latin-1 comments keep every other byte", async () => {
  const fixture = path.join(SOURCE, "tests/fixtures/edit");
  const t = await open("latin1", fixture, [["latin1_crlf.cfg", "panel.cfg"]]);
  const { page, cfg, original } = t;
  await page.keyboard.press("e");
  await until(page, () => document.querySelectorAll(".edit-gauge").length > 0, "outlines");
  const labels = await page.$$eval(".edit-gauge span", (s) => s.map((x) => x.textContent));
  assert.ok(labels.includes("gauge00 Kestrum!Asi") && labels.includes("gauge03 Chronel!Clock"), labels.join("|"));

  // Every gauge of every module has its small picture: cut from the panel
  // where the panel shows it, drawn by the server where not.
  await until(page, () => [...document.querySelectorAll(".edit-item")].every((i) => i.dataset.picture), "every palette picture");
  const pictures = await page.$$eval(".edit-item", (items) => Object.fromEntries(items.map((i) => [i.dataset.gauge, i.dataset.picture])));
  assert.ok(Object.keys(pictures).length >= 13, JSON.stringify(pictures));
  assert.strictEqual(pictures["Kestrum!Asi"], "panel");
  assert.strictEqual(pictures["Navrel!Vor1"], "server");
  const colours = await page.evaluate(() => {
    const c = document.querySelector('.edit-item[data-gauge="Navrel!Vor1"] canvas');
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  });
  assert.ok(colours > 16, `the Vor1 picture has ${colours} colours`);
  const answers = [];
  for (const u of ["palette/Navrel/Vor1.png", "palette/Navrel/Nope.png", "palette/Navrel%2FVor1", "palette/..%2F..%2Fetc/passwd.png"]) {
    const r = await fetch(new URL(u, t.server.url));
    answers.push(`${r.status} ${r.headers.get("content-type")}`);
  }
  assert.deepStrictEqual(answers, ["200 image/png", "404 text/plain; charset=utf-8", "404 text/plain; charset=utf-8", "404 text/plain; charset=utf-8"]);

  const g0 = await gaugeLine(page, "gauge00"), g1 = await gaugeLine(page, "gauge01"), g2 = await gaugeLine(page, "gauge02");
  let p = await centreOf(page, g0.line);
  await page.mouse.click(p.x, p.y);
  await page.keyboard.press("ArrowRight");
  await until(page, () => window.panelhost.edit.dirty && window.panelhost.edit.windows[0].gauges[0].x === 21, "gauge00 one unit right");
  p = await centreOf(page, g1.line);
  await page.mouse.click(p.x, p.y);
  await page.keyboard.press("Shift+ArrowDown");
  await until(page, () => window.panelhost.edit.windows[0].gauges[1].y === 178.25, "gauge01 ten units down");
  p = await centreOf(page, g2.line);
  await page.mouse.click(p.x, p.y);
  await page.keyboard.press("Delete");
  await until(page, () => window.panelhost.edit.windows[0].gauges.length === 3, "gauge02 removed");
  assert.match(await page.textContent("#edit-status"), /renumbered/);
  await page.keyboard.press("Control+s");
  await until(page, () => !window.panelhost.edit.dirty, "the save");

  // The expected file: the original with exactly those lines rewritten.
  const want = lines(original);
  const at = (key) => want.findIndex((l) => l.startsWith(key));
  want[at("gauge00")] = want[at("gauge00")].replace("Asi,  20,", "Asi,  21,");
  want[at("gauge01")] = want[at("gauge01")].replace("275.5,168.25,", "275.5,178.25,");
  want.splice(at("Gauge02"), 1);
  want[at("gauge03")] = want[at("gauge03")].replace("gauge03", "gauge02");
  assert.deepStrictEqual(fs.readFileSync(cfg), Buffer.from(want.join(""), "latin1"));
  assert.deepStrictEqual(fs.readFileSync(cfg + ".bak"), original);

  // A second save of the unchanged panel changes nothing.
  const saved = fs.readFileSync(cfg), stat = fs.statSync(cfg);
  await page.keyboard.press("Control+s");
  await page.waitForTimeout(300);
  assert.deepStrictEqual(fs.readFileSync(cfg), saved);
  assert.strictEqual(fs.statSync(cfg).ino, stat.ino);

  // Undo goes back over the save to the text before the removal, redo forward.
  await page.keyboard.press("Control+z");
  await until(page, () => window.panelhost.edit.windows[0].gauges.length === 4 && window.panelhost.edit.dirty, "the removal undone");
  await page.keyboard.press("Control+Shift+z");
  await until(page, () => window.panelhost.edit.windows[0].gauges.length === 3 && !window.panelhost.edit.dirty, "the removal redone");
  assert.deepStrictEqual(t.problems, []);
});

test("drag, resize, align, palette, undo and redo on the default panel, with the flight playing", async () => {
  const t = await open("default", path.join(SOURCE, "panels/default"), [["panel.cfg", "panel.cfg"], ["panel_background.bmp", "panel_background.bmp"]], {
    args: [],
  });
  const { page, cfg, original } = t;
  await page.click("#play");
  await page.click("#edit");
  await until(page, () => document.querySelectorAll(".edit-gauge").length >= 13, "outlines");
  const before = await gaugeLine(page, "gauge03");
  const s = await page.evaluate(() => document.getElementById("panel").getBoundingClientRect().width / window.panelhost.hello.screen[0]);
  const w0 = (await edit(page)).windows[0];

  // Drag gauge03 right and down (Alt holds snapping off): its line moves by
  // the distance in window units.
  let p = await centreOf(page, before.line);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await page.keyboard.down("Alt");
  for (let i = 1; i <= 5; i++) await page.mouse.move(p.x + 8 * i, p.y + 4 * i);
  await page.mouse.up();
  await page.keyboard.up("Alt");
  const dx = 40 / s / w0.units[0], dy = 20 / s / w0.units[1];
  await until(page, () => !window.panelhost.editor.inflight && window.panelhost.edit.undo === 1, "one undo step for the drag");
  let moved = await gaugeLine(page, "gauge03");
  assert.ok(Math.abs(moved.x - (before.x + dx)) <= 1 && Math.abs(moved.y - (before.y + dy)) <= 1, `moved to ${moved.x},${moved.y}`);
  // The mouse areas follow the line: the layout's box of the gauge moved too.
  const box = await page.evaluate((name) => window.panelhost.layout.windows[0].gauges.find((g) => g.name === name).box, before.gauge);
  assert.ok(Math.abs(box[0] - moved.box[0]) < 1e-6 && Math.abs(box[1] - moved.box[1]) < 1e-6);

  // Resize by the bottom-right handle: the line had no size, so only a width is written.
  p = await centreOf(page, moved.line);
  const handle = await page.evaluate((l) => document.querySelector(`.edit-gauge[data-line="${l}"] .edit-handle.se`).getBoundingClientRect().toJSON(), moved.line);
  await page.mouse.move(handle.x + 4, handle.y + 4);
  await page.mouse.down();
  await page.mouse.move(handle.x + 24, handle.y + 14, { steps: 4 });
  await page.mouse.up();
  await until(page, () => window.panelhost.edit.undo === 2 && !window.panelhost.editor.inflight, "the resize");
  const resized = await gaugeLine(page, "gauge03");
  assert.ok(resized.w > 0 && resized.h === null, `width ${resized.w}, height ${resized.h}`);
  assert.ok(Math.abs(resized.box[3] / resized.box[2] - moved.box[3] / moved.box[2]) < 0.01, "proportions kept");

  // Align: gauge00 and gauge05's left edges to the leftmost.
  const a = await gaugeLine(page, "gauge00"), b = await gaugeLine(page, "gauge05");
  await page.mouse.click((await centreOf(page, a.line)).x, (await centreOf(page, a.line)).y);
  p = await centreOf(page, b.line);
  await page.keyboard.down("Shift");
  await page.mouse.click(p.x, p.y);
  await page.keyboard.up("Shift");
  await page.click("#edit-bar [data-align=left]");
  await until(page, () => window.panelhost.edit.undo === 3 && !window.panelhost.editor.inflight, "the alignment");
  assert.strictEqual((await gaugeLine(page, "gauge05")).x, Math.min(a.x, b.x));

  // Add a Vsi from the palette onto the main window: the next number.
  const count = w0.gauges.length;
  const item = await page.evaluate(() => document.querySelector('.edit-item[data-gauge="Kestrum!Vsi"]').getBoundingClientRect().toJSON());
  const canvas = await page.evaluate(() => document.getElementById("panel").getBoundingClientRect().toJSON());
  await page.mouse.move(item.x + 20, item.y + 20);
  await page.mouse.down();
  await page.mouse.move(canvas.x + canvas.width * 0.45, canvas.y + canvas.height * 0.5, { steps: 6 });
  await page.mouse.up();
  await until(page, (n) => window.panelhost.edit.windows[0].gauges.length === n + 1, "the added gauge", count);
  const added = (await edit(page)).windows[0].gauges[count];
  assert.strictEqual(added.key, `gauge${String(count).padStart(2, "0")}`);
  assert.ok(!added.missing && added.file === "Kestrum" && added.gauge === "Vsi");

  // Undo all four, redo one: the file's text again, then the drag.
  for (let i = 0; i < 4; i++) await page.keyboard.press("Control+z");
  await until(page, () => window.panelhost.edit.undo === 0 && !window.panelhost.edit.dirty && !window.panelhost.editor.inflight, "all undone");
  await page.keyboard.press("Control+Shift+z");
  await until(page, () => window.panelhost.edit.undo === 1 && !window.panelhost.editor.inflight, "the drag redone");
  await page.click("#edit-bar [data-do=save]");
  await until(page, () => !window.panelhost.edit.dirty, "the save");
  // Only gauge03's line changed.
  const got = lines(fs.readFileSync(cfg)), want = lines(original);
  assert.strictEqual(got.length, want.length);
  const changed = got.map((l, i) => (l === want[i] ? null : i)).filter((i) => i !== null);
  assert.deepStrictEqual(changed, [before.line - 1]);
  assert.ok(got[before.line - 1].startsWith(`gauge03=${before.file}!${before.gauge}, `), got[before.line - 1]);
  assert.match(got[before.line - 1], /^[^,]*, -?\d+, -?\d+(, \d+)?\n$/);
  // The flight played all along.
  assert.ok((await page.evaluate(() => window.panelhost.state.time)) > 0.5);

  // Look at edit mode at 1280 and 1920 wide.
  await page.screenshot({ path: path.join(outDir, "edit-1280.png") });
  await page.setViewportSize({ width: 1920 + 430, height: 1000 });
  await page.waitForTimeout(600);
  await page.screenshot({ path: path.join(outDir, "edit-1920.png") });
  // Leaving edit mode gives clicks back to the gauges.
  await page.keyboard.press("Escape");
  assert.strictEqual(await page.isVisible("#edit-layer"), false);
  const asi = await page.evaluate(() => window.panelhost.layout.windows[0].gauges.find((g) => g.name === "Asi").box);
  const clicks = (await page.evaluate(() => window.panelhost.log)).filter((l) => l.startsWith("click")).length;
  const at = await page.evaluate(() => document.getElementById("panel").getBoundingClientRect().toJSON());
  const k = at.width / (await page.evaluate(() => window.panelhost.hello.screen[0]));
  await page.mouse.click(at.x + (asi[0] + asi[2] / 2) * k, at.y + (asi[1] + asi[3] * 0.8) * k);
  await until(page, (n) => window.panelhost.log.filter((l) => l.startsWith("click")).length > n, "a click on the Asi", clicks);
  assert.deepStrictEqual(t.problems, []);
});

test("panel.cfg changed, emptied and deleted on disk; edits not saved against a change", async () => {
  const t = await open("disk", path.join(SOURCE, "panels/default"), [["panel.cfg", "panel.cfg"], ["panel_background.bmp", "panel_background.bmp"]], {
    args: [],
  });
  const { page, cfg, original, server } = t;
  const text = original.toString("latin1");
  const g0 = await gaugeLine(page, "gauge00");

  // An outside edit: the panel, its mouse areas and the page follow.
  const sixty = text.replace(/^gauge00=([^,]*), *\d+/m, "gauge00=$1, 60");
  fs.writeFileSync(cfg, sixty);
  await until(page, (x) => window.panelhost.edit.windows[0].gauges[0].x === x, "the outside edit", 60);
  const moved = await gaugeLine(page, "gauge00");
  assert.ok(moved.box[0] > g0.box[0]);
  const areas = await page.evaluate(() => window.panelhost.layout.windows[0].gauges[0].areas[0]);
  assert.ok(Math.abs(areas[1] - moved.box[0]) < 1e-6, "mouse areas moved with the gauge");

  // Emptied, then deleted: the server stays, the last panel stays, the problem shows.
  for (const spoil of [() => fs.writeFileSync(cfg, ""), () => fs.unlinkSync(cfg)]) {
    spoil();
    await until(page, () => window.panelhost.edit.problems.some((p) => p.disk), "the file's problem");
    assert.strictEqual((await gaugeLine(page, "gauge00")).x, 60);
    await page.evaluate(() => window.panelhost.send("press 5 5"));
    await page.evaluate(() => window.panelhost.send("seek 3"));
    await page.waitForTimeout(300);
    assert.strictEqual(server.child.exitCode, null, "the server runs");
    fs.writeFileSync(cfg, sixty);
    await until(page, () => !window.panelhost.edit.problems.some((p) => p.disk), "the file read again");
  }
  fs.writeFileSync(cfg, original);
  await until(page, (x) => window.panelhost.edit.windows[0].gauges[0].x === x, "the file as it was", g0.x);

  // Edits not saved while the file changes: the page asks; taking the
  // file's keeps the edit in undo.
  await page.keyboard.press("e");
  let p = await centreOf(page, g0.line);
  await page.mouse.click(p.x, p.y);
  await page.keyboard.press("ArrowDown");
  await until(page, () => window.panelhost.edit.dirty, "an edit");
  fs.writeFileSync(cfg, text.replace(/^gauge00=([^,]*), *\d+/m, "gauge00=$1, 70"));
  await until(page, () => window.panelhost.edit.conflict, "the conflict");
  assert.ok(await page.isVisible("#edit-conflict"));
  assert.strictEqual((await gaugeLine(page, "gauge00")).y, g0.y + 1, "the edit is still shown");
  await page.click("#edit-conflict [data-do=take]");
  await until(page, () => !window.panelhost.edit.conflict && window.panelhost.edit.windows[0].gauges[0].x === 70, "the file's text");
  await page.keyboard.press("Control+z");
  await until(page, (y) => window.panelhost.edit.windows[0].gauges[0].y === y, "the edit back", g0.y + 1);
  // Keep mine: saving then writes the edit over the file's change.
  fs.writeFileSync(cfg, text.replace(/^gauge00=([^,]*), *\d+/m, "gauge00=$1, 80"));
  await until(page, () => window.panelhost.edit.conflict, "the second conflict");
  await page.click("#edit-conflict [data-do=keep]");
  await until(page, () => !window.panelhost.edit.conflict, "kept");
  await page.keyboard.press("Control+s");
  await until(page, () => !window.panelhost.edit.dirty, "the save");
  const saved = fs.readFileSync(cfg, "latin1");
  assert.match(saved, new RegExp(`^gauge00=[^,]*, ${g0.x}, ${g0.y + 1}\r?$`, "m"));
  assert.strictEqual(server.child.exitCode, null);
  assert.deepStrictEqual(t.problems, []);
});

test("pop-ups of a real panel moved and resized in their own form; a hidden one shown for editing; titles set", async () => {
  const fixture = path.join(SOURCE, "tests/fixtures/panels/fs2004_tool");
  const t = await open("tool", fixture, [["panel.cfg", "panel.cfg"], ["main.bmp", "main.bmp"], ["main_1024.bmp", "main_1024.bmp"]]);
  const { page, cfg, original } = t;
  await page.keyboard.press("e");
  await until(page, () => document.querySelectorAll(".edit-window-title").length === 1, "the pop-up's title");
  const popup = (await edit(page)).windows.find((w) => w.number === 1);
  assert.strictEqual(popup.position, 0);

  // Dragged near the middle right: the nearest anchor, position=5.
  const title = await page.evaluate(() => document.querySelector(".edit-window-title").getBoundingClientRect().toJSON());
  const s = await page.evaluate(() => document.getElementById("panel").getBoundingClientRect().width / window.panelhost.hello.screen[0]);
  const [dw, dh] = (await edit(page)).display;
  const to = [(dw - popup.box[2]) * 0.9, (dh - popup.box[3]) * 0.6];
  await page.mouse.move(title.x + 10, title.y + 9);
  await page.mouse.down();
  await page.mouse.move(title.x + 10 + (to[0] - popup.box[0]) * s, title.y + 9 + (to[1] - popup.box[1]) * s, { steps: 5 });
  await page.mouse.up();
  await until(page, () => window.panelhost.edit.windows.find((w) => w.number === 1).position === 5 && !window.panelhost.editor.inflight, "position=5");

  // Its grip scales size_mm; both numbers, as the line gives both.
  const grip = await page.evaluate(() => document.querySelector(".edit-window-grip").getBoundingClientRect().toJSON());
  await page.mouse.move(grip.x + 6, grip.y + 6);
  await page.mouse.down();
  await page.mouse.move(grip.x + 46, grip.y + 46, { steps: 4 });
  await page.mouse.up();
  await until(page, () => window.panelhost.edit.windows.find((w) => w.number === 1).size_mm[0] > 200 && !window.panelhost.editor.inflight, "a larger size_mm");
  const size = (await edit(page)).windows.find((w) => w.number === 1).size_mm;
  assert.ok(Math.abs(size[0] - size[1]) < 0.02, `square kept: ${size}`);

  // A gauge whose line gives both sizes resizes freely: both are written.
  const vsi = await gaugeLine(page, "gauge01");
  await page.mouse.click((await centreOf(page, vsi.line)).x, (await centreOf(page, vsi.line)).y);
  const handle = await page.evaluate((l) => document.querySelector(`.edit-gauge[data-line="${l}"] .edit-handle.se`).getBoundingClientRect().toJSON(), vsi.line);
  await page.mouse.move(handle.x + 4, handle.y + 4);
  await page.mouse.down();
  await page.mouse.move(handle.x + 34, handle.y + 4, { steps: 3 });
  await page.mouse.up();
  await until(page, (h) => { const g = window.panelhost.edit.windows[0].gauges[1]; return g.w > 150 && g.h === h && !window.panelhost.editor.inflight; }, "a wider Vsi", vsi.h);

  // The title, through the side panel.
  await page.click(".edit-window-title");
  await page.fill("#edit-window input[name=title]", "Clock enlarged");
  await page.press("#edit-window input[name=title]", "Enter");
  await until(page, () => window.panelhost.edit.windows.find((w) => w.number === 1).title === "Clock enlarged", "the title");

  await page.keyboard.press("Control+s");
  await until(page, () => !window.panelhost.edit.dirty, "the save");
  const got = lines(fs.readFileSync(cfg)), want = lines(original);
  const changed = got.map((l, i) => (l === want[i] ? null : l)).filter((l) => l !== null);
  assert.strictEqual(got.length, want.length);
  assert.deepStrictEqual(changed.map((l) => l.replace(/[\d.]+/g, "N")), [
    "WindowN=Clock enlarged\r\n",
    "gaugeN=Kestrum!Vsi,N,N,N,N\r\n",
    "size_mm=N,N\r\n",
    "position=N\r\n",
  ]);
  assert.ok(fs.readFileSync(cfg).subarray(0, 3).equals(Buffer.from([0xef, 0xbb, 0xbf])), "the byte order mark stays");
  assert.deepStrictEqual(t.problems, []);
});

test("a hidden pop-up shown for editing, and a problem linked to its gauge", async () => {
  const dir = path.join(outDir, "hidden-src");
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(
    path.join(dir, "panel.cfg"),
    "[Window Titles]\nWindow00=Main\nWindow01=Compass\nWindow02=GPS\n[Window00]\nsize_mm=600,300\ngauge00=Kestrum!Asi, 10, 10, 120\n" +
      "gauge01=Nowhere!Thing, 300, 10, 100\n[Window01]\nsize_mm=200,200\nposition=4\nvisible=0\nident=1001\ngauge00=Kestrum!Asi, 0, 0, 200\n" +
      "[Window02]\nsize_mm=100,100\nwindow_pos=0.10,0.20\nwindow_size=0.25,0.5\nvisible=1\ngauge00=Kestrum!Vsi, 0, 0, 100\n"
  );
  const t = await open("hidden", dir, [["panel.cfg", "panel.cfg"]]);
  const { page } = t;
  await page.keyboard.press("e");
  // The missing module's problem selects its gauge's outline, drawn as missing.
  await page.click("#edit-problems li.error");
  const missing = await page.$eval(".edit-gauge.selected", (o) => [o.className, o.textContent]);
  assert.ok(missing[0].includes("missing") && missing[1] === "gauge01 Nowhere!Thing", missing.join(" "));
  // Shown for editing: the closed pop-up is drawn and outlined; leaving edit mode closes it again.
  const box = page.locator("#edit-windows li", { hasText: "Compass" }).locator("input");
  await box.check();
  await until(page, () => window.panelhost.edit.windows.find((w) => w.number === 1).open, "the pop-up shown");
  assert.strictEqual(await page.locator(".edit-window-title").count(), 2);
  // A window placed in fractions of the screen moves in fractions.
  const gps = page.locator(".edit-window-title", { hasText: "GPS" });
  // The outlines are drawn again once the pop-up shows: take the title's box once it stands.
  await gps.waitFor({ state: "visible", timeout: 30000 });
  let at = null;
  for (let i = 0; i < 300 && !at; i++) at = (await gps.boundingBox()) || (await page.waitForTimeout(100), null);
  assert.ok(at, "the GPS window's title has a place on the page");
  await page.mouse.move(at.x + 20, at.y + 8);
  await page.mouse.down();
  await page.mouse.move(at.x + 170, at.y + 8, { steps: 4 });
  await page.mouse.up();
  await until(page, () => { const w = window.panelhost.edit.windows.find((x) => x.number === 2); return w.window_pos[0] > 0.15 && w.window_pos[1] === 0.2 && !window.panelhost.editor.inflight; }, "window_pos moved across");
  // A window open in the flight hidden while editing, its gauge's outline with it.
  const gpsBox = page.locator("#edit-windows li", { hasText: "GPS" }).locator("input");
  await gpsBox.uncheck();
  await until(page, () => { const w = window.panelhost.edit.windows.find((x) => x.number === 2); return w.hidden && !w.open; }, "the GPS hidden");
  await until(page, () => ![...document.querySelectorAll(".edit-gauge span")].some((s) => s.textContent === "gauge00 Kestrum!Vsi"), "its outline gone");
  await gpsBox.check();
  await until(page, () => { const w = window.panelhost.edit.windows.find((x) => x.number === 2); return !w.hidden && w.open; }, "the GPS shown again");
  await gpsBox.uncheck();
  await until(page, () => window.panelhost.edit.windows.find((x) => x.number === 2).hidden, "the GPS hidden again");
  await page.keyboard.press("Escape");
  await until(page, () => !window.panelhost.edit.windows.find((w) => w.number === 1).open, "the pop-up closed again");
  await until(page, () => window.panelhost.edit.windows.find((w) => w.number === 2).open, "the GPS as the flight has it again");
  assert.deepStrictEqual(t.problems, []);
});

test("a virtual cockpit's sheet shown for editing: a gauge on it moved, its pixel_size set, every other byte kept", async () => {
  const fixture = path.join(SOURCE, "tests/fixtures/panels/fsx");
  const t = await open("vcockpit", fixture, [["panel.cfg", "panel.cfg"], ["panel.bmp", "panel.bmp"]]);
  const { page, cfg, original } = t;
  const screen = await page.evaluate(() => window.panelhost.hello.screen);
  await page.keyboard.press("e");
  // Not drawn without --virtual-cockpit: shown on request, below the screen.
  const sheet = page.locator("#edit-windows li", { hasText: "VCockpit01 texture $Panel_1" });
  await sheet.locator("input").check();
  await until(page, (h) => window.panelhost.hello.screen[1] > h && window.panelhost.edit.windows.find((w) => w.vc && w.number === 1).open, "the sheet shown", screen[1]);
  const adf = (await edit(page)).windows.find((w) => w.vc && w.number === 1).gauges.find((g) => g.gauge === "Adf");
  await until(page, (l) => document.querySelector(`.edit-gauge[data-line="${l}"]`), "the sheet's outlines", adf.line);
  await page.locator(".edit-gauge", { hasText: "gauge01 Chronel!Adf" }).scrollIntoViewIfNeeded();
  // Dragged 30 pixels right and 12 down: the sheet's size_mm is its pixel_size, so 30 and 12 units.
  const s = await page.evaluate(() => document.getElementById("panel").getBoundingClientRect().width / window.panelhost.hello.screen[0]);
  let p = await centreOf(page, adf.line);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await page.keyboard.down("Alt");
  for (let i = 1; i <= 3; i++) await page.mouse.move(p.x + 10 * s * i, p.y + 4 * s * i);
  await page.mouse.up();
  await page.keyboard.up("Alt");
  await until(page, (l) => { const g = window.panelhost.edit.windows.find((w) => w.vc && w.number === 1).gauges.find((x) => x.line === l); return g.x === 290 && g.y === 22 && !window.panelhost.editor.inflight; }, "the Adf moved on its sheet", adf.line);
  await page.screenshot({ path: path.join(outDir, "edit-vcockpit.png") });

  // The second sheet's texture twice as large: its gauge with it.
  await page.locator("#edit-windows li", { hasText: "VCockpit02" }).locator("span").click();
  await page.fill("#edit-window input[name=pixel_size]", "512,512");
  await page.press("#edit-window input[name=pixel_size]", "Enter");
  await until(page, () => { const w = window.panelhost.edit.windows.find((x) => x.vc && x.number === 2); return w.pixel_size[0] === 512 && w.gauges[0].box[2] === 512; }, "pixel_size 512,512");

  await page.keyboard.press("Control+s");
  await until(page, () => !window.panelhost.edit.dirty, "the save");
  const want = lines(original);
  want[adf.line - 1] = want[adf.line - 1].replace("Adf, 260, 10,", "Adf, 290, 22,");
  const second = want.findIndex((l) => l.startsWith("[Vcockpit02]"));
  const size = want.findIndex((l, i) => i > second && l.startsWith("pixel_size="));
  want[size] = want[size].replace(/=.*/, "=512,512");
  assert.deepStrictEqual(fs.readFileSync(cfg).toString("latin1"), want.join(""));
  // Leaving edit mode draws the screen alone again.
  await page.keyboard.press("Escape");
  await until(page, (h) => window.panelhost.hello.screen[1] === h, "the screen alone", screen[1]);
  assert.deepStrictEqual(t.problems, []);
});

// A designer's session from start to end, as a user works: the default
// panel playing, two gauges moved, one resized, both aligned, one replaced
// by another from the palette, a pop-up moved and that undone, saved; the
// saved file differs from the original in exactly those lines, `check`
// passes on it and `render` draws the new layout.
test("a designer's session: the saved file differs in exactly the lines edited, check passes, render draws it", async () => {
  const t = await open("designer", path.join(SOURCE, "panels/default"), [["panel.cfg", "panel.cfg"], ["panel_background.bmp", "panel_background.bmp"]], {
    args: [],
  });
  const { page, cfg, original, dir } = t;
  await page.click("#play");
  await page.click("#edit");
  await until(page, () => document.querySelectorAll(".edit-gauge").length >= 13, "outlines");
  const s = await page.evaluate(() => document.getElementById("panel").getBoundingClientRect().width / window.panelhost.hello.screen[0]);
  const start = Object.fromEntries((await edit(page)).windows[0].gauges.map((g) => [g.key, g]));
  let steps = 0;
  const step = async (what) => {
    steps++;
    await until(page, (n) => window.panelhost.edit.undo === n && !window.panelhost.editor.inflight && !window.panelhost.editor.queue.length, what, steps);
  };
  // Dragged by CSS pixels with snapping held off (Alt).
  const drag = async (line, dx, dy) => {
    const p = await centreOf(page, line);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.keyboard.down("Alt");
    for (let i = 1; i <= 4; i++) await page.mouse.move(p.x + (dx * i) / 4, p.y + (dy * i) / 4);
    await page.mouse.up();
    await page.keyboard.up("Alt");
  };

  // The tachometer right, the manifold gauge left and down.
  await drag(start.gauge09.line, 30, 0);
  await step("the tachometer moved");
  await drag(start.gauge10.line, -20, 6);
  await step("the manifold gauge moved");
  // The DME wider by its bottom right handle: its line gives a width alone.
  await page.mouse.click((await centreOf(page, start.gauge07.line)).x, (await centreOf(page, start.gauge07.line)).y);
  const handle = await page.evaluate((l) => document.querySelector(`.edit-gauge[data-line="${l}"] .edit-handle.se`).getBoundingClientRect().toJSON(), start.gauge07.line);
  await page.mouse.move(handle.x + 4, handle.y + 4);
  await page.mouse.down();
  await page.mouse.move(handle.x + 24, handle.y + 14, { steps: 4 });
  await page.mouse.up();
  await step("the DME resized");
  // Both engine gauges to the leftmost left edge.
  await page.mouse.click((await centreOf(page, start.gauge09.line)).x, (await centreOf(page, start.gauge09.line)).y);
  await page.keyboard.down("Shift");
  await page.mouse.click((await centreOf(page, start.gauge10.line)).x, (await centreOf(page, start.gauge10.line)).y);
  await page.keyboard.up("Shift");
  await page.click("#edit-bar [data-align=left]");
  await step("the alignment");
  // The second altimeter taken out (NAV 2 after it renumbered), a clock from the palette in its place.
  const altimeter = start.gauge11.box;
  await page.mouse.click((await centreOf(page, start.gauge11.line)).x, (await centreOf(page, start.gauge11.line)).y);
  await page.keyboard.press("Delete");
  await step("the removal");
  assert.match(await page.textContent("#edit-status"), /removed gauge11 from Window00; the 1 gauge line after was renumbered/);
  const item = await page.evaluate(() => document.querySelector('.edit-item[data-gauge="Chronel!Clock"]').getBoundingClientRect().toJSON());
  const canvas = await page.evaluate(() => document.getElementById("panel").getBoundingClientRect().toJSON());
  await page.mouse.move(item.x + 20, item.y + 20);
  await page.mouse.down();
  await page.mouse.move(canvas.x + (altimeter[0] + 4) * s, canvas.y + (altimeter[1] + 8) * s, { steps: 6 });
  await page.mouse.up();
  await step("the clock added");
  // The airspeed pop-up shown, moved by its title, and that move undone.
  await page.locator("#edit-windows li", { hasText: "Airspeed" }).locator("input").check();
  await until(page, () => window.panelhost.edit.windows.find((w) => w.number === 1).open, "the pop-up shown");
  const title = page.locator(".edit-window-title", { hasText: "Airspeed" });
  await title.waitFor({ state: "visible" });
  let at = null;
  for (let i = 0; i < 300 && !at; i++) at = (await title.boundingBox()) || (await page.waitForTimeout(100), null);
  await page.mouse.move(at.x + 20, at.y + 9);
  await page.mouse.down();
  await page.mouse.move(at.x - 400, at.y + 9 + 120, { steps: 5 });
  await page.mouse.up();
  await step("the pop-up moved");
  assert.notStrictEqual((await edit(page)).windows.find((w) => w.number === 1).position, 2);
  await page.screenshot({ path: path.join(outDir, "designer-editing.png") });
  await page.keyboard.press("Control+z");
  await until(page, (n) => window.panelhost.edit.undo === n && window.panelhost.edit.windows.find((w) => w.number === 1).position === 2, "the pop-up's move undone", steps - 1);
  await page.keyboard.press("Control+s");
  await until(page, () => !window.panelhost.edit.dirty, "the save");
  await page.keyboard.press("Escape");
  assert.ok((await page.evaluate(() => window.panelhost.state.time)) > 1, "the flight played all along");
  await page.screenshot({ path: path.join(outDir, "designer-saved.png") });

  // The file: the original with exactly the edited lines, each in its form.
  const end = (await edit(page)).windows[0].gauges;
  const byGauge = (name) => end.find((g) => g.gauge === name);
  const added = end.find((g) => g.key === "gauge12");
  assert.strictEqual(added.gauge, "Clock");
  const form = (key, g) => `${key}=${g.file}!${g.gauge}, ${g.x}, ${g.y}${g.w !== null ? `, ${g.w}` : ""}\n`;
  const want = lines(original);
  for (const key of ["gauge07", "gauge09", "gauge10"]) want[start[key].line - 1] = form(key, byGauge(start[key].gauge));
  want[start.gauge12.line - 1] = want[start.gauge12.line - 1].replace("gauge12", "gauge11") + form("gauge12", added);
  want.splice(start.gauge11.line - 1, 1);
  const saved = fs.readFileSync(cfg);
  assert.strictEqual(saved.toString("latin1"), want.join(""));
  assert.deepStrictEqual(fs.readFileSync(cfg + ".bak"), original);
  // What moved, by how much: the drags in window units, the alignment, the wider DME.
  const rpm = byGauge("Rpm"), man = byGauge("Man"), dme = byGauge("DME");
  assert.strictEqual(rpm.x, man.x);
  assert.ok(Math.abs(man.x - (start.gauge10.x - 20 / s)) <= 1 && Math.abs(man.y - (start.gauge10.y + 6 / s)) <= 1, `${man.x},${man.y}`);
  assert.ok(dme.w > start.gauge07.w && dme.h === null, `DME ${dme.w}`);
  // git's own view of the change: seven lines out, six in.
  fs.writeFileSync(path.join(dir, "panel.cfg.orig"), original);
  let diff = "";
  try {
    execFileSync("git", ["diff", "--no-index", "--no-color", "-U0", "panel.cfg.orig", "panel.cfg"], { cwd: dir });
  } catch (e) {
    diff = e.stdout.toString();
  }
  fs.writeFileSync(path.join(outDir, "designer.diff"), diff);
  const changed = diff.split("\n").filter((l) => /^[-+]gauge/.test(l));
  assert.strictEqual(changed.filter((l) => l[0] === "-").length, 5, diff);
  assert.strictEqual(changed.filter((l) => l[0] === "+").length, 5, diff);
  assert.strictEqual(diff.split("\n").filter((l) => /^[-+](?![-+])/.test(l)).length, 10, diff);

  // check passes on it; render draws the clock where the altimeter was.
  execFileSync(panelhost, ["check", cfg], { stdio: ["ignore", "ignore", "pipe"] });
  const picture = lib.render(panelhost, dir, "rendered", [cfg, "--width", "936"]);
  const before = lib.render(panelhost, dir, "original", [path.join(dir, "panel.cfg.bak"), "--width", "936"]);
  const clock = added.box.map((v) => Math.round(v));
  assert.ok(lib.differing(picture, before, clock, 24) > (clock[2] * clock[3]) / 4, "the clock drawn where the altimeter stood");
  assert.deepStrictEqual(t.problems, []);
});

test("a rubber band selects, equal spacing across, a drag snaps to another gauge's edge with a guide line", async () => {
  const t = await open("snap", path.join(SOURCE, "panels/default"), [["panel.cfg", "panel.cfg"], ["panel_background.bmp", "panel_background.bmp"]]);
  const { page } = t;
  await page.keyboard.press("e");
  await until(page, () => document.querySelectorAll(".edit-gauge").length >= 13, "outlines");
  const s = await page.evaluate(() => document.getElementById("panel").getBoundingClientRect().width / window.panelhost.hello.screen[0]);
  const canvas = await page.evaluate(() => document.getElementById("panel").getBoundingClientRect().toJSON());
  const start = Object.fromEntries((await edit(page)).windows[0].gauges.map((g) => [g.key, g]));
  // A band from the empty top left corner to just past NAV 1's left edge touches the three gauges of the top row there.
  await page.mouse.move(canvas.x + 4 * s, canvas.y + 4 * s);
  await page.mouse.down();
  await page.mouse.move(canvas.x + (start.gauge05.box[0] + 10) * s, canvas.y + 40 * s, { steps: 5 });
  await page.mouse.up();
  const selected = await page.$$eval(".edit-gauge.selected span", (s) => s.map((x) => x.textContent).sort());
  assert.deepStrictEqual(selected, ["gauge00 Kestrum!Asi", "gauge01 Kestrum!Altimetro", "gauge05 Navrel!Vor1"]);
  await page.click("#edit-bar [data-align=hspace]");
  await until(page, () => window.panelhost.edit.undo === 1 && !window.panelhost.editor.inflight, "equal spacing");
  const row = (await edit(page)).windows[0].gauges.filter((g) => ["gauge00", "gauge01", "gauge05"].includes(g.key)).map((g) => g.box);
  row.sort((a, b) => a[0] - b[0]);
  const gaps = [row[1][0] - row[0][0] - row[0][2], row[2][0] - row[1][0] - row[1][2]];
  assert.ok(Math.abs(gaps[0] - gaps[1]) <= 1, `gaps ${gaps}`);
  assert.strictEqual(row[0][0], start.gauge00.box[0]);
  assert.ok(Math.abs(row[2][0] + row[2][2] - (start.gauge05.box[0] + start.gauge05.box[2])) <= 1, "the outer edges stay");

  // The turn coordinator dragged to 3 CSS pixels right of the manifold gauge's left edge snaps onto it, a guide line drawn.
  const turn = start.gauge02, man = start.gauge10;
  const p = await centreOf(page, turn.line);
  const dx = (man.box[0] - turn.box[0]) * s + 3;
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  for (let i = 1; i <= 6; i++) await page.mouse.move(p.x + (dx * i) / 6, p.y);
  await until(page, () => document.querySelectorAll(".edit-guide.x").length > 0, "a guide line");
  await page.mouse.up();
  await until(page, (x) => window.panelhost.edit.undo === 2 && !window.panelhost.editor.inflight && window.panelhost.edit.windows[0].gauges[2].x === x, "the snap", man.x);
  assert.strictEqual(await page.locator(".edit-guide").count(), 0, "the guide goes with the drag");
  // Undo, and redo by Ctrl+Y.
  await page.keyboard.press("Control+z");
  await until(page, (x) => window.panelhost.edit.windows[0].gauges[2].x === x, "the snap undone", turn.x);
  await page.keyboard.press("Control+y");
  await until(page, (x) => window.panelhost.edit.windows[0].gauges[2].x === x, "the snap redone", man.x);
  assert.deepStrictEqual(t.problems, []);
});
