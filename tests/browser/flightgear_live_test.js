// flightgear_live_test.js - a real FlightGear beside panelhost serve --feed:
// FlightGear's c172p in the air, headless (Xvfb, software rendering, no
// scenery, terrain, models or clouds drawn), sends panelhost's protocol both
// to panelhost and to this test. For a minute the page's variables are
// compared with FlightGear's own numbers of the same moment; the OBS is
// turned in the page and FlightGear's is seen to turn; flight.csv is read.
// It needs 1-2 GB of memory and minutes of CPU: `make test-flightgear` runs
// it, `make test` does not.
//   node flightgear_live_test.js PANELHOST OUT_DIR
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { spawn } = require("node:child_process");
const dgram = require("node:dgram");
const fs = require("node:fs");
const path = require("node:path");
const lib = require("./lib.js");

const [panelhost, outDir] = process.argv.slice(2);
const FGFS = process.env.PANEL_FGFS || "/usr/games/fgfs";
const FG_ROOT = process.env.PANELHOST_FG_ROOT || "/usr/share/games/flightgear";
const DATA = path.resolve(__dirname, "../../flightgear");
const FLIGHT_SECONDS = 60;

// FlightGear's numbers as the page's variables hold them (docs/host.md, "A
// live FlightGear"): [token, field of the packet (the mark is 0), unit
// conversion, what the gauge shows, whether it is an angle: FlightGear
// lets its headings and bearings run past 360 or below 0, the feed takes
// them round to 0-360, so angles are compared round the circle].
const KPSF = 70.7264, FPM = (0.3048 * 256) / 60;
const clamp = (x, lo, hi) => Math.max(lo, Math.min(hi, x));
const COMPARED = [
  [61, 2, (x) => x, "Asi airspeed (kt)"],
  [74, 3, (x) => x, "Altimetro altitude (ft)"],
  [76, 4, (x) => x, "Altimetro setting (inHg)"],
  [65, 5, (x) => clamp(x, -10000, 10000) * FPM, "Vsi vertical speed (1/256 m/s)"],
  [84, 6, (x) => x, "hsi heading (deg)", true],
  [70, 8, (x) => clamp(x, -5, 5) * 546, "Turn rate (546 a standard rate)"],
  [69, 10, (x) => Math.max(-1, Math.min(1, -x / 10 / 0.25)) * 115, "Turn ball (115 full scale)"],
  [390, 11, (x) => x, "Rpm engine (rpm)"],
  [391, 12, (x) => x * KPSF, "Man manifold (psf)"],
  [137, 13, (x) => x, "Man fuel flow (gal/h)"],
  [350, 14, (x) => x / 256, "Clock air temperature (256 C)"],
  [752, 15, (x) => x, "Clock bus (V)"],
  [854, 19, (x) => x, "Vor1 course (deg)", true],
  [54, 30, (x) => x, "Vor2 course (deg)", true],
  [22, 45, (x) => x, "Adf card (deg)", true],
  // Needles that read a station: compared while FlightGear receives it
  // (the converter sees the whole packet; null is a moment not compared).
  [849, 20, (x, f) => (f[28] && f[23] ? x : null), "Vor1 deviation (1 full scale)"],
  [40, 20, (x, f) => (f[28] && f[23] ? (-51.0 / 0.632813) * x : null), "hsi deviation (80.6 full scale)"],
  [50, 31, (x, f) => (f[35] && f[34] ? 127 * x : null), "Vor2 deviation (127 full scale)"],
  [31, 37, (x, f) => (f[40] && f[39] && Math.abs(f[41] - f[29]) < 0.005 ? x : null), "Dme NAV1 distance (nm)"],
  [39, 42, (x, f) => (f[44] && f[43] ? x : null), "Adf bearing (deg)", true],
];

let server, browser, page, problems, fg, xvfb, listener;
const packets = []; // [FlightGear time, fields] as this test received them
const fgHome = path.join(outDir, "fg-home");
const record = path.join(outDir, "record");

function freeUdpPort() {
  return new Promise((resolve, reject) => {
    const s = dgram.createSocket("udp4");
    s.once("error", reject);
    s.bind(0, "127.0.0.1", () => {
      const p = s.address().port;
      s.close(() => resolve(p));
    });
  });
}

// A free display for Xvfb: it says which through -displayfd.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    let out = "";
    child.stdio[3].on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve({ child, display: `:${out.trim()}` });
    });
    child.on("error", (e) => reject(new Error(`Xvfb did not start (is the xvfb package installed?): ${e.message}`)));
    child.on("exit", (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
}

function stopChild(child) {
  return new Promise((resolve) => {
    if (!child || child.exitCode !== null || child.signalCode !== null) return resolve();
    const timer = setTimeout(() => child.kill("SIGKILL"), 20000);
    child.once("exit", () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

const state = () => page.evaluate(() => window.panelhost.state);

before(async () => {
  fs.rmSync(outDir, { recursive: true, force: true });
  fs.mkdirSync(fgHome, { recursive: true });
  fs.mkdirSync(path.join(outDir, "scenery"), { recursive: true });
  // Two neighbouring ports for panelhost (its feed, FlightGear's input on
  // the next), one for this test's own copy of the feed.
  let feed;
  for (;;) {
    feed = await freeUdpPort();
    const probe = dgram.createSocket("udp4");
    const ok = await new Promise((r) => {
      probe.once("error", () => r(false));
      probe.bind(feed + 1, "127.0.0.1", () => r(true));
    });
    await new Promise((r) => probe.close(r));
    if (ok && feed < 65534) break;
  }
  listener = dgram.createSocket("udp4");
  await new Promise((r) => listener.bind(0, "127.0.0.1", r));
  listener.on("message", (m) => {
    const f = m.toString("latin1").trim().split(",");
    if (f[0] === "PH1" && f.length === 55) packets.push([Number(f[1]), f.map(Number)]);
  });
  server = await lib.startServer(panelhost, ["--feed", `flightgear:${feed}`, "--record", record]);
  xvfb = await startXvfb();
  const env = { ...process.env, DISPLAY: xvfb.display, LIBGL_ALWAYS_SOFTWARE: "1", DBUS_FATAL_WARNINGS: "0", FG_HOME: fgHome };
  const args = [
    `--fg-root=${FG_ROOT}`, `--data=${DATA}`, `--fg-scenery=${path.join(outDir, "scenery")}`,
    "--aircraft=c172p", "--disable-terrasync", "--disable-sound", "--disable-real-weather-fetch",
    "--disable-splash-screen", "--geometry=640x480",
    "--prop:/sim/rendering/draw-mask/terrain=false", "--prop:/sim/rendering/draw-mask/models=false",
    "--prop:/sim/rendering/draw-mask/aircraft=false", "--prop:/sim/rendering/draw-mask/clouds=false",
    // In the air near San Francisco, its VOR on NAV1 and the DME.
    "--airport=KSFO", "--offset-distance=8", "--altitude=3000", "--vc=100", "--heading=280",
    // The ADF switched on and tuned to the KANAN beacon (335 kHz) north-east
    // of it; its bearing is compared only while FlightGear says it receives.
    // The aircraft's own start sets its ADF to ANT (no bearing): ADF is
    // pressed once its flight model runs (flightgear_adf_mode.xml).
    "--nav1=280:115.8", "--nav2=90:116.8", "--dme=nav1", "--adf1=335",
    "--prop:/instrumentation/adf/power-btn=true", `--config=${path.join(__dirname, "flightgear_adf_mode.xml")}`,
    `--generic=socket,out,30,127.0.0.1,${feed},udp,panelhost`,
    `--generic=socket,out,30,127.0.0.1,${listener.address().port},udp,panelhost`,
    `--generic=socket,in,30,127.0.0.1,${feed + 1},udp,panelhost-input`,
  ];
  const log = fs.openSync(path.join(outDir, "fgfs.log"), "w");
  fg = spawn(FGFS, args, { env, stdio: ["ignore", log, log] });
  browser = await lib.launch();
  ({ page, problems } = await lib.openPage(browser, server.url, { width: 1280 }));
});

after(async () => {
  if (browser) await browser.close();
  await stopChild(fg);
  await stopChild(xvfb && xvfb.child);
  if (server) await server.stop();
  if (listener) listener.close();
});

test("the page follows FlightGear for a minute", { timeout: 900000 }, async () => {
  // FlightGear takes 20 s to minutes to send its first packet, and its
  // clock starts once its flight model runs.
  await page.waitForFunction(() => window.panelhost.state && window.panelhost.state.time > 5, null, { polling: 250, timeout: 600000 });
  const start = (await state()).time;
  const worst = new Map(COMPARED.map(([t, , , name]) => [t, { name, diff: 0, n: 0 }]));
  let samples = 0, deadSeen = false;
  while ((await state()).time < start + FLIGHT_SECONDS) {
    await page.waitForTimeout(1000);
    const s = await state();
    if (s.feed.state !== "live") deadSeen = true;
    // The packet of the moment the page shows: the page counts from
    // FlightGear's first packet, this test from its first too.
    const first = packets[0][0];
    const p = packets.find(([t]) => Math.abs(t - first - s.time) < 1e-3);
    if (!p) continue;
    samples++;
    for (const [token, fieldIndex, convert, , angle] of COMPARED) {
      const want = convert(p[1][fieldIndex], p[1]);
      if (want === null) continue;
      const w = worst.get(token);
      w.n++;
      let diff = Math.abs(s.values[token] - want);
      if (angle) diff = Math.min(diff % 360, 360 - (diff % 360));
      w.diff = Math.max(w.diff, diff);
    }
  }
  await page.screenshot({ path: path.join(outDir, "page.png") });
  const table = [...worst.values()].map((w) => `${w.name}: ${w.diff.toExponential(2)} over ${w.n}`).join("\n");
  // Which receivers FlightGear ran and heard, over the whole stream.
  const heard = [[28, 23, "NAV1"], [35, 34, "NAV2"], [40, 39, "DME"], [44, 43, "ADF"]]
    .map(([op, range, name]) => `${name} operable in ${packets.filter(([, f]) => f[op]).length}, receiving in ${packets.filter(([, f]) => f[op] && f[range]).length}`)
    .join("; ");
  fs.writeFileSync(path.join(outDir, "differences.txt"), `${samples} samples\n${table}\n${packets.length} packets: ${heard}\n`);
  console.log(`# ${packets.length} packets: ${heard}`);
  console.log(`# ${samples} samples, worst differences between the page and FlightGear:\n# ${table.replace(/\n/g, "\n# ")}`);
  assert.ok(samples >= FLIGHT_SECONDS / 4, `${samples} moments of the page matched a packet`);
  for (const w of worst.values()) assert.ok(w.diff < 0.01, `${w.name} differs by ${w.diff}`);
  assert.ok(worst.get(849).n > 0, "NAV1 received the station at some moment");
  assert.ok(worst.get(39).n > 0, "the ADF received the beacon at some moment");
  if (deadSeen) console.log("# the feed was dead for a moment (FlightGear stalled on this machine)");
  assert.strictEqual((await state()).feed.malformed, 0);
});

test("the OBS turned in the page turns FlightGear's", { timeout: 120000 }, async () => {
  const area = await page.evaluate(() => {
    for (const w of window.panelhost.layout.windows)
      for (const g of w.gauges) if (g.name === "Vor1") return g.areas.find((a) => a[0] === 2 && /\b65663\b/.test(a[7]));
  });
  assert.ok(area, "the OBS knob's up half");
  const before = packets[packets.length - 1][1][19];
  const r = await page.evaluate(() => document.getElementById("panel").getBoundingClientRect());
  const screen = await page.evaluate(() => window.panelhost.hello.screen);
  const x = r.left + ((area[1] + area[3] / 2) / screen[0]) * r.width;
  const y = r.top + ((area[2] + area[4] / 2) / screen[1]) * r.height;
  for (let i = 0; i < 3; i++) await page.mouse.click(x, y);
  const want = (before + 3) % 360;
  const deadline = Date.now() + 60000;
  while (Date.now() < deadline && Math.abs(packets[packets.length - 1][1][19] - want) > 1e-6)
    await new Promise((res) => setTimeout(res, 200));
  assert.strictEqual(packets[packets.length - 1][1][19], want, "FlightGear's NAV1 course");
  assert.strictEqual((await state()).values[854], want, "the page's");
});

test("flight.csv holds the minute flown", async () => {
  await server.stop();
  server = null;
  const rows = fs.readFileSync(path.join(record, "flight.csv"), "latin1").trim().split("\n");
  const last = Number(rows[rows.length - 1].split(",")[0]);
  assert.ok(last >= FLIGHT_SECONDS, `the last row at ${last} s`);
  // A row for each packet a step or more after the row before: FlightGear
  // sends 3 to 30 a second, as the machine lets it.
  assert.ok(rows.length > FLIGHT_SECONDS, `${rows.length} rows`);
  assert.deepStrictEqual(problems, []);
});
