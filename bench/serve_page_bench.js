// serve_page_bench.js - how fast the live page of panelhost serve is, driven
// in Debian's chromium: with the default flight playing at 1280 and 2560
// pixels wide, the display refreshes a second that show a new picture (the
// page draws the frames that arrived since the last refresh together, so a
// refresh shows the newest; frames drawn a second and the refreshes a
// second beside it), the time from a click to its effect on the
// page (95th percentile), and the server's CPU while nothing changes.
//   node bench/serve_page_bench.js build/native/bin/panelhost   (or make bench-serve)
"use strict";

const path = require("node:path");
const fs = require("node:fs");
const os = require("node:os");
const lib = require(path.join(__dirname, "../tests/browser/lib.js"));

const panelhost = process.argv[2] || "build/native/bin/panelhost";
const CLICKS = 60;

function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;  // utime + stime, in clock ticks of 1/100 s
}

const send = (page, line) => page.evaluate((l) => window.panelhost.send(l), line);

async function fps(page, speed, seconds) {
  await lib.act(page, () => send(page, "seek 20"));
  await send(page, `speed ${speed}`);
  await send(page, "play");
  await page.waitForTimeout(1000);
  const counts = () =>
    page.evaluate(() => [window.panelhost.shown, window.panelhost.frames, window.panelhost.refreshes, performance.now()]);
  await page.evaluate(() => {
    // Every display refresh, counted while measuring.
    window.panelhost.refreshes = 0;
    const tick = () => {
      window.panelhost.refreshes++;
      if (!window.panelhost.stopCounting) requestAnimationFrame(tick);
    };
    window.panelhost.stopCounting = false;
    requestAnimationFrame(tick);
  });
  const a = await counts();
  await page.waitForTimeout(seconds * 1000);
  const b = await counts();
  await page.evaluate(() => (window.panelhost.stopCounting = true));
  await lib.act(page, () => send(page, "pause"));
  const rate = (i) => Number((((b[i] - a[i]) * 1000) / (b[3] - a[3])).toFixed(1));
  return { shown: rate(0), frames: rate(1), refreshes: rate(2) };
}

// A click on the Asi's lower face flips its readout, so every click shows:
// from the mouse event in the page to the frame that shows it drawn.
function clickAsiReadout() {
  const p = window.panelhost;
  const g = p.layout.windows[0].gauges.find((x) => x.name === "Asi");
  const a = g.areas.find((x) => x[0] === 2 && x[7].startsWith("ReadoutFlip"));
  const c = document.getElementById("panel");
  const r = c.getBoundingClientRect();
  const s = p.hello.screen;
  const opts = { clientX: r.left + ((a[1] + a[3] / 2) / s[0]) * r.width, clientY: r.top + ((a[2] + a[4] / 2) / s[1]) * r.height, button: 0, bubbles: true };
  c.dispatchEvent(new MouseEvent("mousedown", opts));
  window.dispatchEvent(new MouseEvent("mouseup", opts));
}

async function clickLatencies(page) {
  await lib.act(page, () => send(page, "seek 30"));
  const times = [];
  for (let i = 0; i < CLICKS; i++) {
    times.push(await lib.actionToFrame(page, clickAsiReadout.toString(), { limit: 10000 }));
    await page.waitForTimeout(150);
  }
  return lib.percentiles(times);
}

(async () => {
  const server = await lib.startServer(panelhost);
  const browser = await lib.launch();
  const out = {};
  try {
    for (const width of [1280, 2560]) {
      const { page, context } = await lib.openPage(browser, server.url, { width });
      await lib.settle(page);
      // The machine's load beside each figure: others may be busy on it.
      for (const speed of [1, 2, 8]) {
        const r = await fps(page, speed, 8);
        out[`new_pictures_per_s_${width}_speed_${speed}`] = r.shown;
        out[`frames_drawn_per_s_${width}_speed_${speed}`] = r.frames;
        out[`refreshes_per_s_${width}_speed_${speed}`] = r.refreshes;
        out[`load_after_fps_${width}_speed_${speed}`] = os.loadavg().map((l) => Number(l.toFixed(2)));
      }
      if (width === 1280) {
        out.click_to_visible_ms = await clickLatencies(page);
        out.load_after_clicks = os.loadavg().map((l) => Number(l.toFixed(2)));
        // Nothing changes: paused, no mouse. The frames after the last
        // change run out first.
        await lib.settle(page, 4000);
        const c0 = cpuSeconds(server.child.pid);
        const t0 = Date.now();
        await page.waitForTimeout(10000);
        out.idle_cpu_percent_of_a_core = Number((((cpuSeconds(server.child.pid) - c0) / ((Date.now() - t0) / 1000)) * 100).toFixed(2));
        out.load_after_idle = os.loadavg().map((l) => Number(l.toFixed(2)));
      }
      await context.close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
  console.log(JSON.stringify(out, null, 1));
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
