// fly_page_bench.js - how the live page keeps up with a flight flown by
// hand (panelhost serve --fly c172p --from KMRY:28L), in Debian's chromium:
// from a key press (Page Up or Page Down, the throttle) to the frame that
// shows the engine speed's needle moved (50th and 95th percentile), and,
// during a take-off at full throttle, the flight's time against the wall
// clock's (real time at 1x) and the page's frames a second.
//   node bench/fly_page_bench.js build/native/bin/panelhost   (or make bench-fly)
"use strict";

const path = require("node:path");
const os = require("node:os");
const lib = require(path.join(__dirname, "../tests/browser/lib.js"));

const panelhost = process.argv[2] || "build/native/bin/panelhost";
const PRESSES = 40;

// The pixels of a gauge on the canvas, as a string to compare.
const gaugePixels = () => {
  const p = window.panelhost;
  const g = p.layout.windows[0].gauges.find((x) => x.name === "Rpm");
  const c = document.getElementById("panel");
  const k = c.width / p.hello.screen[0];
  const [x, y, w, h] = g.box.map((v) => Math.round(v * k));
  const data = c.getContext("2d").getImageData(x, y, w, h).data;
  let sum = 0;
  for (let i = 0; i < data.length; i += 4) sum = (sum * 31 + data[i] + data[i + 1] * 3 + data[i + 2] * 7) >>> 0;
  return sum;
};

const pressKey = (key) => window.dispatchEvent(new KeyboardEvent("keydown", { key, code: key, bubbles: true }));

async function keyToNeedle(page) {
  const times = [];
  for (let i = 0; i < PRESSES; i++) {
    // The needle at rest: the engine's speed settled since the last press.
    await page.waitForTimeout(1200);
    times.push(await lib.actionToFrame(page, pressKey.toString(), { arg: i % 2 ? "PageDown" : "PageUp", changed: gaugePixels.toString() }));
  }
  return lib.percentiles(times);
}

(async () => {
  const server = await lib.startServer(panelhost, ["--fly", "c172p", "--from", "KMRY:28L"], 120000);
  const browser = await lib.launch();
  const out = {};
  try {
    const { page, context } = await lib.openPage(browser, server.url, { width: 1280 });
    await page.waitForFunction(() => window.panelhost.state && window.panelhost.state.hand && window.panelhost.fly &&
                                      window.panelhost.state.time > 4, null, { timeout: 120000 });
    // Brakes on, a third of the throttle: the engine runs steadily, the
    // aircraft stands.
    await page.evaluate(() => {
      window.panelhost.fly.set("brakes", 1);
      window.panelhost.fly.set("throttle", 0.3);
    });
    out.key_to_needle_ms = await keyToNeedle(page);
    out.load_after_keys = os.loadavg().map((l) => Number(l.toFixed(2)));

    // The take-off roll at full throttle: the flight's seconds against the
    // wall's, and the page's frames.
    await page.evaluate(() => {
      window.panelhost.fly.set("brakes", 0);
      window.panelhost.fly.set("throttle", 1);
    });
    await page.waitForTimeout(1000);
    const a = await page.evaluate(() => [window.panelhost.state.time, window.panelhost.frames, performance.now()]);
    await page.waitForTimeout(15000);
    const b = await page.evaluate(() => [window.panelhost.state.time, window.panelhost.frames, performance.now()]);
    const wall = (b[2] - a[2]) / 1000;
    out.flight_seconds_per_wall_second = Number(((b[0] - a[0]) / wall).toFixed(3));
    out.page_frames_per_second = Number(((b[1] - a[1]) / wall).toFixed(1));
    out.load_after_take_off = os.loadavg().map((l) => Number(l.toFixed(2)));
    await context.close();
  } finally {
    await browser.close();
    await server.stop();
  }
  console.log(JSON.stringify(out, null, 1));
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
