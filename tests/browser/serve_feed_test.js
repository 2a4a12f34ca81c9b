// serve_feed_test.js - panelhost serve --feed flightgear in Debian's
// chromium, fed by a sender of our own that plays packets FlightGear sent
// (tests/fixtures/flightgear/c172p.packets) as they came, and as a feed
// that stops, garbles and reorders them; the test stands in for
// FlightGear's input protocol too, and reads what a knob turned in the
// page sends it.
//   node serve_feed_test.js PANELHOST OUT_DIR
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const dgram = require("node:dgram");
const fs = require("node:fs");
const path = require("node:path");
const lib = require("./lib.js");

const [panelhost, outDir] = process.argv.slice(2);
const WIDTH = 1280;
const packets = fs
  .readFileSync(path.join(__dirname, "../fixtures/flightgear/c172p.packets"), "latin1")
  .split("\n")
  .filter((l) => l.length > 0);
// Field n of a packet (the mark is field 0), as the protocol file orders them.
const F = { time: 1, airspeed: 2, altitude: 3, setting: 4, vsi: 5, heading: 6, rpm: 11, manifold: 12, fuel: 13, oat: 14,
  volts: 15, nav1Course: 19, dmeNm: 37 };
const field = (line, n) => Number(line.split(",")[n]);
const withField = (line, n, v) => {
  const f = line.split(",");
  f[n] = String(v);
  return f.join(",");
};

let server, browser, page, problems, sender, input, feedPort;
const received = [];
const record = path.join(outDir, "record");

// Two neighbouring free UDP ports on 127.0.0.1: the feed's and, above it,
// FlightGear's input, where this test listens.
async function inputSocket() {
  for (let i = 0; i < 50; i++) {
    const s = dgram.createSocket("udp4");
    const port = await new Promise((resolve) => {
      s.once("error", () => resolve(0));
      s.bind(0, "127.0.0.1", () => resolve(s.address().port));
    });
    if (port > 1024) {
      const probe = dgram.createSocket("udp4");
      const free = await new Promise((resolve) => {
        probe.once("error", () => resolve(false));
        probe.bind(port - 1, "127.0.0.1", () => resolve(true));
      });
      probe.close();
      if (free) return { socket: s, feed: port - 1 };
    }
    s.close();
  }
  throw new Error("no two neighbouring free UDP ports");
}

const send = (lines) =>
  Promise.all(lines.map((l) => new Promise((resolve) => sender.send(l + "\n", feedPort, "127.0.0.1", resolve))));

// Sends lines one by one, each after the one before has gone, so that they
// arrive in the order given.
async function play(lines) {
  for (const l of lines) await send([l]);
}

const state = () => page.evaluate(() => window.panelhost.state);
const until = (fn, arg) => page.waitForFunction(fn, arg, { polling: 50, timeout: 30000 });

before(async () => {
  fs.rmSync(outDir, { recursive: true, force: true });
  fs.mkdirSync(outDir, { recursive: true });
  const s = await inputSocket();
  input = s.socket;
  feedPort = s.feed;
  input.on("message", (m) => received.push(m.toString("latin1")));
  sender = dgram.createSocket("udp4");
  server = await lib.startServer(panelhost, ["--feed", `flightgear:${feedPort}`, "--record", record]);
  browser = await lib.launch();
  ({ page, problems } = await lib.openPage(browser, server.url, { width: WIDTH }));
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  if (sender) sender.close();
  if (input) input.close();
});

test("a recorded stream flies the page's gauges: their variables and their pixels", async () => {
  assert.match(await page.textContent("#feed"), /waiting for FlightGear's first packet/);
  await play(packets);
  const last = packets[packets.length - 1];
  await until((n) => window.panelhost.state.feed && window.panelhost.state.feed.packets === n, packets.length);
  const v = (await state()).values;
  const near = (token, want, what) => assert.ok(Math.abs(v[token] - want) < 1e-6, `${what}: ${v[token]} for ${want}`);
  near(61, field(last, F.airspeed), "airspeed");
  near(74, field(last, F.altitude), "altitude");
  near(76, field(last, F.setting), "altimeter setting");
  near(65, (field(last, F.vsi) * 0.3048 * 256) / 60, "vertical speed");
  near(84, field(last, F.heading), "heading");
  near(390, field(last, F.rpm), "rpm");
  near(391, field(last, F.manifold) * 70.7264, "manifold");
  near(137, field(last, F.fuel), "fuel flow");
  near(350, field(last, F.oat) / 256, "air temperature");
  near(752, field(last, F.volts), "bus");
  near(854, field(last, F.nav1Course), "NAV1 course");
  near(31, field(last, F.dmeNm), "DME");
  assert.strictEqual(v[831], 1, "NAV1 receives");
  assert.strictEqual(v[43], 1, "TO");

  // The stream stopped: dead within a second and a bit, flags showing.
  await until(() => window.panelhost.state.feed.state === "dead");
  assert.match(await page.textContent("#feed"), /FlightGear dead: no packet for \d/);
  const dead = (await state()).values;
  assert.strictEqual(dead[831], -1, "NAV flag");
  assert.strictEqual(dead[279], 1, "turn coordinator flag");
  assert.strictEqual(dead[31], -1, "DME ---");
  assert.strictEqual(dead[39], 90, "ADF parked");
  assert.strictEqual(dead[61], v[61], "the airspeed holds");

  // The gauges that read no integer variable show exactly what `render`
  // draws with the same variables pinned, once the needles have settled.
  const values = (await state()).values;
  const integer = new Set([43, 52, 279]);
  const pins = Object.entries(values)
    .filter(([t]) => !integer.has(Number(t)))
    .flatMap(([t, x]) => ["--pin", `${t}=${x}`]);
  // A flight that does nothing: the pins hold every variable these gauges read.
  const still = path.join(outDir, "still.scenario");
  fs.writeFileSync(still, "panelhost-scenario 1\nstart 36.58 -121.83 165 280\nat 1 end\n");
  const want = lib.render(panelhost, outDir, "render_fed", ["--scenario", still, "--width", String(WIDTH), ...pins]);
  const k = WIDTH / (await page.evaluate(() => window.panelhost.hello.screen[0]));
  const gauges = await page.evaluate(() => window.panelhost.layout.windows.find((w) => w.index === 0).gauges);
  const boxes = ["Asi", "Vsi", "Rpm", "Man", "Altimetro", "Adf", "Clock"].map((name) => {
    const b = gauges.find((g) => g.name === name).box;
    return [name, [Math.ceil(b[0] * k) + 1, Math.ceil(b[1] * k) + 1, Math.floor(b[2] * k) - 2, Math.floor(b[3] * k) - 2]];
  });
  let shown, wrong;
  for (let i = 0; i < 150; i++) {
    shown = await lib.canvasPixels(page);
    wrong = boxes.filter(([, box]) => lib.differing(shown, want, box) !== 0).map(([name]) => name);
    if (wrong.length === 0) break;
    await page.waitForTimeout(200);
  }
  lib.writePng(path.join(outDir, "page_fed.png"), shown);
  assert.deepStrictEqual(wrong, [], "gauges unlike render's");
});

test("a garbled stream is counted and shown, and changes nothing", async () => {
  const before = (await state()).values;
  const good = packets[packets.length - 1];
  await play([
    "PH1,1,2,3",
    withField(good, F.airspeed, "fast"),
    "PH2" + good.slice(3),
    "\u0000\u0001binary",
    "x".repeat(5000),
  ]);
  await until(() => window.panelhost.state.feed.malformed === 5);
  const s = await state();
  assert.strictEqual(s.values[61], before[61]);
  assert.strictEqual(s.feed.state, "dead", "malformed packets do not make the feed live");
  assert.match(await page.textContent("#feed"), /5 malformed \(4097 bytes, above the 4096 a packet may have\)/);
  const log = await page.textContent("#log");
  assert.match(log, /FlightGear packet refused: field 2 \(\/instrumentation\/airspeed-indicator\/indicated-speed-kt\) is not a number/);
});

test("a reordered stream shows the newest packet; late and repeated ones are dropped", async () => {
  const base = packets[packets.length - 1];
  const t0 = field(base, F.time);
  const at = (dt, airspeed) => withField(withField(base, F.time, (t0 + dt).toFixed(4)), F.airspeed, airspeed);
  const dropped = (await state()).feed.dropped;
  await play([at(1.0, 81), at(1.2, 83), at(1.1, 82), at(1.2, 99), at(0.9, 79)]);
  await until((d) => window.panelhost.state.feed.dropped === d + 3, dropped);
  assert.strictEqual((await state()).values[61], 83);
  assert.match(await page.textContent("#log"), /FlightGear feed live again/);
});

test("a knob turned in the page sends FlightGear the setting, and the feed shows it back", async () => {
  const base = packets[packets.length - 1];
  const t0 = field(base, F.time) + 2;
  // FlightGear goes on sending while the knob turns.
  let n = 0;
  const timer = setInterval(() => send([withField(base, F.time, (t0 + 0.05 * n++).toFixed(4))]), 50);
  try {
    const course = (await state()).values[854];
    const area = await page.evaluate(() => {
      for (const w of window.panelhost.layout.windows)
        for (const g of w.gauges) if (g.name === "Vor1") return g.areas.find((a) => a[0] === 2 && / 65663 /.test(` ${a[7]} `.replace(/[()]/g, " ")));
    });
    assert.ok(area, "the OBS knob's up half");
    const r = await page.evaluate(() => document.getElementById("panel").getBoundingClientRect());
    const screen = await page.evaluate(() => window.panelhost.hello.screen);
    const x = r.left + ((area[1] + area[3] / 2) / screen[0]) * r.width;
    const y = r.top + ((area[2] + area[4] / 2) / screen[1]) * r.height;
    const sentBefore = received.length;
    await page.mouse.click(x, y);
    await until((c) => window.panelhost.state.values[854] === c + 1, course);
    const deadline = Date.now() + 30000;
    while (received.length === sentBefore && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    const sent = received[received.length - 1].trim().split(",");
    assert.strictEqual(sent.length, 6);
    assert.strictEqual(Number(sent[0]), course + 1, `NAV1 course in ${received[received.length - 1]}`);
    assert.strictEqual(sent[3], field(base, F.setting).toFixed(2), "the other settings as FlightGear has them");
    // FlightGear has not taken it yet: its packets do not turn the knob back.
    await page.waitForTimeout(300);
    assert.strictEqual((await state()).values[854], course + 1);
    // Now it has: the course it sends is the page's.
    const echoed = withField(base, F.nav1Course, (course + 1).toFixed(4));
    clearInterval(timer);
    await play([withField(echoed, F.time, (t0 + 0.05 * n++ + 1).toFixed(4))]);
    await page.waitForTimeout(1200);
    await play([withField(echoed, F.time, (t0 + 0.05 * n++ + 2).toFixed(4))]);
    await until((c) => window.panelhost.state.values[854] === c + 1 && window.panelhost.state.feed.state === "live", course);
    assert.strictEqual(received.length, sentBefore + 1, "sent once");
  } finally {
    clearInterval(timer);
  }
  assert.deepStrictEqual(problems, []);
});

test("flight.csv of the fed flight holds the values sent", async () => {
  await server.stop();
  server = null;
  const rows = fs.readFileSync(path.join(record, "flight.csv"), "latin1").trim().split("\n");
  const head = rows[0].split(",");
  const col = (name) => head.indexOf(`"${name}"`);
  assert.ok(col("61 airspeed (kt)") > 0 && col("854 NAV1 course (deg)") > 0, rows[0]);
  // A row a step or more apart, in order, each the packet of its time as
  // the page's time counts from the first packet.
  const t0 = field(packets[0], F.time);
  const sent = new Map(packets.map((p) => [(field(p, F.time) - t0).toFixed(4), p]));
  let t = -1, matched = 0;
  for (const r of rows.slice(1)) {
    const f = r.split(",");
    const now = Number(f[0]);
    assert.ok(now >= t + 1 / 18 - 1e-6 || t < 0, `${now} after ${t}`);
    t = now;
    const p = sent.get(now.toFixed(4));
    if (now > field(packets[packets.length - 1], F.time) - t0) continue;
    assert.ok(p, `no packet of time ${now}`);
    assert.strictEqual(Number(f[col("61 airspeed (kt)")]), field(p, F.airspeed), `airspeed at ${now}`);
    assert.strictEqual(Number(f[col("74 altitude (ft)")]), field(p, F.altitude), `altitude at ${now}`);
    matched++;
  }
  assert.ok(matched >= 1, "rows of the recorded stream");
  const lastRow = rows[rows.length - 1].split(",");
  assert.strictEqual(Number(lastRow[col("854 NAV1 course (deg)")]), field(packets[0], F.nav1Course) + 1);
});
