// edit_page_bench.js - how fast the layout editor of panelhost serve answers,
// in Debian's chromium on a copy of the default panel: from a gauge moved in
// the page to the first frame that shows it moved, and from panel.cfg saved
// by another program to the page's new panel, early and late in the flight
// (an edit loads the panel again and flies it to the present time).
//   node bench/edit_page_bench.js build/native/bin/panelhost   (or make bench-edit)
"use strict";

const path = require("node:path");
const fs = require("node:fs");
const os = require("node:os");
const lib = require(path.join(__dirname, "../tests/browser/lib.js"));

const panelhost = process.argv[2] || "build/native/bin/panelhost";
const REPEATS = 8;
const source = path.join(__dirname, "../panels/default");

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

// A move of gauge00 by one unit, from the edit sent to the frame after the
// page learnt of it.
async function moveToPicture(page, step) {
  return page.evaluate(async (dx) => {
    const p = window.panelhost, ed = p.editor;
    const g = p.edit.windows.find((w) => w.index === 0).gauges[0];
    const answered = ed.sent;
    const t0 = performance.now();
    ed.send(`place ${g.line} ${g.x + dx} ${g.y} - -`, false);
    while (!(p.edit.answered > answered)) await new Promise((r) => setTimeout(r, 1));
    const frames = p.frames;
    while (p.frames === frames) await new Promise((r) => setTimeout(r, 1));
    return p.frameAt - t0;
  }, step);
}

async function outsideSave(page, cfg, text, x) {
  const t0 = Date.now();
  fs.writeFileSync(cfg, text.replace(/^gauge00=([^,]*), *-?\d+/m, `gauge00=$1, ${x}`));
  await page.waitForFunction((v) => window.panelhost.edit.windows.find((w) => w.index === 0).gauges[0].x === v, x, { polling: 5, timeout: 30000 });
  return Date.now() - t0;
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "edit-bench-"));
  for (const f of fs.readdirSync(source)) fs.copyFileSync(path.join(source, f), path.join(dir, f));
  const cfg = path.join(dir, "panel.cfg");
  const server = await lib.startServer(panelhost, [cfg]);
  const browser = await lib.launch();
  try {
    const { page } = await lib.openPage(browser, server.url, { width: 1280 });
    await page.waitForFunction(() => window.panelhost.edit);
    const end = await page.evaluate(() => window.panelhost.hello.end);
    console.log(`machine: ${os.cpus().length} cores, load ${os.loadavg().map((l) => l.toFixed(1)).join(" ")}`);
    for (const t of [10, Math.round(end / 2), Math.floor(end - 1)]) {
      await lib.act(page, () => page.evaluate((s) => window.panelhost.send(`seek ${s}`), t));
      const moves = [];
      for (let i = 0; i < REPEATS; i++) moves.push(await moveToPicture(page, i % 2 ? -1 : 1));
      await page.evaluate(() => window.panelhost.editor.command("save"));
      await page.waitForFunction(() => !window.panelhost.edit.dirty);
      const text = fs.readFileSync(cfg, "latin1");
      const saves = [];
      for (let i = 0; i < REPEATS / 2; i++) saves.push(await outsideSave(page, cfg, text, 30 + i));
      console.log(
        `at ${t} s of flight: move to picture median ${median(moves).toFixed(0)} ms (max ${Math.max(...moves).toFixed(0)}), ` +
          `outside save to the page's panel median ${median(saves)} ms (max ${Math.max(...saves)})`
      );
    }
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
