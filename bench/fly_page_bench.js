// fly_page_bench.js - how the live page keeps up with a flight flown by
// hand (panelhost serve --fly c172p --from KMRY:28L), in Debian's chromium:
// from a key press (Page Up or Page Down, the throttle) to the frame that
// shows the tachometer changed (50th and 95th percentile), and, during a
// take-off at full throttle, the flight's time against the wall clock's
// (real time at 1x) and the page's frames a second.
//
// A running engine's tachometer is never still: its hour meter's digits
// roll and the engine speed wavers, so some pixel of it changes within a
// frame or two without any key (reported: how soon).
// The first frame with any pixel changed after a key thus measures how
// soon the page gets frames, not the key's effect. The key's own effect is
// measured too: the first frame in which more of the gauge's pixels
// changed (by more than a third of their range) than twice the most that
// changed without a key over two seconds; that includes the engine's own
// slow answer to the throttle (about a second). And the needle's first
// move: from the manifold pressure gauge still (no pixel changed for
// 0.6 s), the first frame with any pixel of it changed; it too changes a
// pixel now and then without a key (reported: how soon, from the same
// rest, and in how many of ten 2 s waits it did not), which can only make
// this figure lower.
//   node bench/fly_page_bench.js build/native/bin/panelhost   (or make bench-fly)
"use strict";

const path = require("node:path");
const os = require("node:os");
const lib = require(path.join(__dirname, "../tests/browser/lib.js"));

const panelhost = process.argv[2] || "build/native/bin/panelhost";
const PRESSES = 30;

// In the page: a gauge's pixels, and a hash of them.
const looks = (name) => {
  const p = window.panelhost;
  const g = p.layout.windows[0].gauges.find((x) => x.name === name);
  const c = document.getElementById("panel");
  const k = c.width / p.hello.screen[0];
  const [x, y, w, h] = g.box.map((v) => Math.round(v * k));
  const data = c.getContext("2d").getImageData(x, y, w, h).data;
  let hash = 0;
  for (let i = 0; i < data.length; i += 4) hash = (hash * 31 + data[i] + data[i + 1] * 3 + data[i + 2] * 7) >>> 0;
  return { data, hash };
};
// How many pixels changed by more than a third of their range.
const changed = (a, b) => {
  let n = 0;
  for (let i = 0; i < a.length; i += 4)
    if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 255) n++;
  return n;
};

// In the page: for `ms`, the most pixels of the gauge that changed from
// where they were, without a key.
async function wander(page, gauge, ms) {
  return page.evaluate(
    async ([looksText, changedText, name, ms]) => {
      const look = eval(looksText), differ = eval(changedText);
      const p = window.panelhost;
      const a = look(name).data;
      let most = 0, frames = p.frames;
      const t0 = performance.now();
      while (performance.now() - t0 < ms) {
        await new Promise((r) => setTimeout(r, 1));
        if (p.frames === frames) continue;
        frames = p.frames;
        most = Math.max(most, differ(a, look(name).data));
      }
      return most;
    },
    [`(${looks})`, `(${changed})`, gauge, ms]
  );
}

// In the page: presses the key (or nothing) and waits for the first frame
// that shows more than `beyond` of the gauge's pixels changed (or, with
// `beyond` null, any of them); its time after the press, -1 after 2 s.
async function pressToFrame(page, gauge, key, beyond) {
  return page.evaluate(
    async ([looksText, changedText, name, key, beyond]) => {
      const look = eval(looksText), differ = eval(changedText);
      const p = window.panelhost;
      const before = look(name);
      let frames = p.frames;
      const t0 = performance.now();
      if (key) window.dispatchEvent(new KeyboardEvent("keydown", { key, code: key, bubbles: true }));
      for (;;) {
        await new Promise((r) => setTimeout(r, 1));
        if (performance.now() - t0 > 2000) return -1;
        if (p.frames === frames) continue;
        frames = p.frames;
        const now = look(name);
        const moved = beyond === null ? now.hash !== before.hash : differ(before.data, now.data) > beyond;
        if (moved) return p.frameAt - t0;
      }
    },
    [`(${looks})`, `(${changed})`, gauge, key, beyond]
  );
}

// In the page: waits until no pixel of the gauge has changed for `ms`
// (false after 20 s).
async function still(page, gauge, ms) {
  return page.evaluate(
    async ([looksText, name, ms]) => {
      const look = eval(looksText);
      let hash = look(name).hash, since = performance.now();
      const t0 = since;
      while (performance.now() - since < ms) {
        await new Promise((r) => setTimeout(r, 5));
        if (performance.now() - t0 > 20000) return false;
        const now = look(name).hash;
        if (now !== hash) {
          hash = now;
          since = performance.now();
        }
      }
      return true;
    },
    [`(${looks})`, gauge, ms]
  );
}

// PRESSES throttle keys, up and down in turn, each once `rest` (async)
// says the gauge is at rest (false: that press counts as missed).
async function keyToNeedle(page, gauge, beyond, rest) {
  const times = [];
  for (let i = 0; i < PRESSES; i++)
    times.push((await rest()) ? await pressToFrame(page, gauge, i % 2 ? "PageDown" : "PageUp", beyond) : -1);
  return lib.percentiles(times);
}
// The engine settled since the last press.
const settled = (page) => () => page.waitForTimeout(1200).then(() => true);

(async () => {
  const server = await lib.startServer(panelhost, ["--fly", "c172p", "--from", "KMRY:28L"], 120000);
  const browser = await lib.launch();
  const out = {};
  try {
    const { page, context } = await lib.openPage(browser, server.url, { width: 1280 });
    await page.waitForFunction(() => window.panelhost.state && window.panelhost.state.hand && window.panelhost.fly &&
                                      window.panelhost.state.time > 4, null, { timeout: 120000 });
    // Brakes on, the throttle at 0.45: the engine runs steadily, the
    // aircraft stands, and the manifold pressure (about 11.7 inHg) is on
    // the gauge's scale. At a third of the throttle it settles just below
    // the scale's 10 inHg, where the needle rests on its stop: a key's
    // first steps then move the pressure and not the needle, and the
    // "first move" measured the pressure's climb back onto the scale.
    await page.evaluate(() => {
      window.panelhost.fly.set("brakes", 1);
      window.panelhost.fly.set("throttle", 0.45);
    });
    for (const gauge of ["Man", "Rpm"]) {
      // The engine's speed settles over some seconds (after the last
      // gauge's keys too).
      await page.waitForTimeout(8000);
      const jitter = await wander(page, gauge, 2000);
      const beyond = Math.max(2 * jitter, 4);
      out[`${gauge}_pixels_changed_without_a_key`] = jitter;
      out[`key_to_${gauge}_needle_ms`] = await keyToNeedle(page, gauge, beyond, settled(page));
    }
    // The needle's first move, however far it has yet to travel: from the
    // gauge at rest, the first frame with any pixel of it changed after a
    // key. The same wait without a key, from the gauge at rest the same
    // way, says how soon it changes on its own (missed: not within 2 s).
    await page.waitForTimeout(8000);
    const manStill = [];
    for (let i = 0; i < 10; i++) manStill.push((await still(page, "Man", 600)) ? await pressToFrame(page, "Man", null, null) : -1);
    out.Man_unchanged_for_2_s_without_a_key = `${manStill.filter((t) => t < 0).length} of ${manStill.length}`;
    out.Man_first_move_without_a_key_ms = lib.percentiles(manStill);
    out.key_to_Man_first_move_ms = await keyToNeedle(page, "Man", null, () => still(page, "Man", 600));
    const idle = [];
    for (let i = 0; i < 10; i++) idle.push(await pressToFrame(page, "Rpm", null, null));
    out.key_to_Rpm_any_pixel_ms = await keyToNeedle(page, "Rpm", null, settled(page));
    out.Rpm_any_pixel_without_a_key_ms = lib.percentiles(idle);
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
