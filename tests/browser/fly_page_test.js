// fly_page_test.js - panelhost serve --fly c172p --from KMRY:28L in
// Debian's chromium: the flight model flown by hand, live. A reset takes
// the flight back to the runway; full throttle (Page Up) and back pressure
// (the down arrow) take the c172p off, airspeed and altitude rising on the
// gauges; a gamepad (the Gamepad API, simulated in the page) moves the
// ailerons and the throttle; pause holds the flight. The flight recorded
// (--record) is flown again by run, which writes the same flight.csv.
// Started --cold, the Fly box's switches alone start the engine.
//   node fly_page_test.js PANELHOST OUT_DIR
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const lib = require("./lib.js");

const [panelhost, outDir] = process.argv.slice(2);
const record = path.join(outDir, "record");
// Every wait is for a state of the flight or the page, never for a time;
// this bound only ends a test that would otherwise hang (a loaded machine
// flies slower than real time and the page draws late).
const LONG = 600000;

let server, browser, page, problems;
// Every state the server sent, in order: a state the page replaced before
// a wait looked at it is still here.
const states = [];

const state = () => page.evaluate(() => window.panelhost.state);
const hand = async () => (await state()).hand;
const until = (fn, arg) => page.waitForFunction(fn, arg, { timeout: LONG, polling: 100 });
// Presses a key and checks that the page took it: the control it moves
// has its new value in the page at once.
async function keys(key, times, control, step) {
  for (let i = 0; i < times; i++) {
    const was = await page.evaluate((c) => window.panelhost.fly.controls[c], control);
    await page.keyboard.press(key);
    const now = await page.evaluate((c) => window.panelhost.fly.controls[c], control);
    assert.strictEqual(now, Math.round((was + step) * 1000) / 1000, `${key} moved ${control} from ${was} to ${now}`);
  }
}

before(async () => {
  fs.rmSync(outDir, { recursive: true, force: true });
  fs.mkdirSync(outDir, { recursive: true });
  server = await lib.startServer(panelhost, ["--fly", "c172p", "--from", "KMRY:28L", "--record", record], 120000);
  browser = await lib.launch();
  const context = await browser.newContext({ viewport: { width: 1700, height: 1000 } });
  // A gamepad the test moves: the page reads it through the Gamepad API.
  await context.addInitScript(() => {
    window.testPad = null;
    navigator.getGamepads = () =>
      window.testPad ? [{ id: "test stick", index: 0, connected: true, axes: window.testPad, buttons: [] }] : [];
  });
  page = await context.newPage();
  problems = [];
  page.on("pageerror", (e) => problems.push(`pageerror: ${e.message}`));
  page.on("console", (m) => m.type() === "error" && problems.push(`console: ${m.text()}`));
  page.on("websocket", (ws) =>
    ws.on("framereceived", (f) => {
      if (typeof f.payload === "string" && f.payload.startsWith('{"type":"state"')) states.push(JSON.parse(f.payload));
    })
  );
  await page.goto(server.url);
  // The keys act once the page holds the flight's controls (the first
  // state read) and the page has the keyboard.
  await until(() => window.panelhost.fly && window.panelhost.fly.start !== null && document.getElementById("fly"));
  assert.ok(await page.evaluate(() => document.hasFocus()), "the page has the keyboard");
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

test("a reset takes the flight back to the runway's end, the controls as at the start", async () => {
  await until(() => window.panelhost.state.time > 1);
  await keys("PageUp", 10, "throttle", 0.05);
  await until(() => window.panelhost.state.hand.controls.throttle === 0.5 && window.panelhost.state.hand.ias > 3);
  const start = await page.evaluate(() => window.panelhost.fly.start);
  const seen = states.length;
  const last = states[seen - 1];
  await page.click("#fly-reset");
  // The page takes the new start's controls.
  await until((s) => window.panelhost.fly.start === s + 1, start);
  assert.strictEqual(await page.evaluate(() => window.panelhost.fly.controls.throttle), 0);
  // The server's first state of the new start: at its beginning, at rest.
  const first = states.slice(seen).find((s) => s.hand.start === start + 1);
  assert.ok(first.time < last.time, `the flight's time went back: ${last.time} s before the reset, ${first.time} s after`);
  assert.ok(first.hand.ias < 5, `standing still after the reset: ${first.hand.ias} kt`);
  assert.strictEqual(first.hand.controls.throttle, 0);
  // The model's wheels tell it touches the ground once its first steps
  // settle the gear: a second into the new start it stands on them.
  await until((s) => window.panelhost.state.hand.start === s + 1 && window.panelhost.state.time >= 1, start);
  const settled = states.slice(seen).find((s) => s.hand.start === start + 1 && s.time >= 1);
  assert.ok(settled.hand.ground, `on the ground after the reset (${settled.hand.height} ft at ${settled.time} s)`);
  assert.ok(settled.hand.ias < 5, `standing still after the reset: ${settled.hand.ias} kt`);
  await until(() => window.panelhost.log.includes("reset: the flight starts again"));
});

test("full throttle and back pressure take the c172p off: airspeed and altitude rise", async () => {
  // The engine runs after the first seconds' start.
  await until(() => window.panelhost.state.time > 3.5 && window.panelhost.state.hand.rpm > 500);
  const start = await state();
  await keys("PageUp", 20, "throttle", 0.05);
  await until(() => window.panelhost.state.hand.controls.throttle === 1);
  await until(() => window.panelhost.state.hand.ias > 50);
  // Back pressure, and right rudder against the engine's torque.
  await keys("ArrowDown", 4, "elevator", -0.05);
  await keys("NumpadEnter", 4, "rudder", 0.05);
  await until(() => window.panelhost.state.hand.height > 15);
  await keys("ArrowUp", 1, "elevator", 0.05);
  await until(() => window.panelhost.state.hand.height > 60);
  const up = await state();
  // The gauges show it: the airspeed indicator's and the altimeter's variables.
  assert.ok(up.values["61"] > 50, `airspeed on the gauge ${up.values["61"]} kt`);
  assert.ok(up.values["74"] > start.values["74"] + 20, `altitude ${start.values["74"]} -> ${up.values["74"]} ft`);
  assert.ok(up.hand.vs > 200, `climbing at ${up.hand.vs} ft/min`);
  assert.ok(!up.hand.ground);
  await page.screenshot({ path: path.join(outDir, "flying.png") });
});

test("a gamepad's stick and throttle move the controls, and the aircraft answers", async () => {
  const before = await hand();
  await page.evaluate(() => (window.testPad = [0.5, 0, 0, 0.2]));  // right aileron; throttle 0.4
  await until(() => window.panelhost.state.hand.controls.aileron === 0.5 && window.panelhost.state.hand.controls.throttle === 0.4);
  await page.waitForFunction(
    (h0) => Math.abs(((window.panelhost.state.hand.heading - h0 + 540) % 360) - 180) > 5,
    before.heading,
    { timeout: LONG, polling: 100 }
  );
  await page.evaluate(() => (window.testPad = [0, 0, 0, -1]));  // centred, full throttle
  await until(() => window.panelhost.state.hand.controls.aileron === 0 && window.panelhost.state.hand.controls.throttle === 1);
  await page.evaluate(() => (window.testPad = null));
  await until(() => document.getElementById("fly-pad").textContent === "no gamepad");
});

test("pause holds the flight, play goes on", async () => {
  // A flight made as it goes has nothing to seek in: no time slider.
  assert.ok(await page.isHidden("#time"), "the time slider is hidden in a flight flown by hand");
  await page.click("#play");  // Pause
  await until(() => window.panelhost.state.playing === false);
  const t0 = (await state()).time;
  await page.waitForTimeout(1500);
  assert.strictEqual((await state()).time, t0);
  await page.click("#play");
  await until((t) => window.panelhost.state.playing && window.panelhost.state.time > t + 1, t0);
  assert.deepStrictEqual(problems, []);
});

test("the flight recorded is flown again by run: the same flight.csv", async () => {
  await server.stop();
  server = null;
  const scenario = path.join(record, "flight.scenario");
  assert.ok(fs.existsSync(scenario), "flight.scenario written on leaving");
  const text = fs.readFileSync(scenario, "utf8");
  assert.match(text, /control throttle 1\n/);
  assert.match(text, /control elevator -0\.2000/);
  assert.match(text, /control rudder 0\.2000/);
  const replay = path.join(outDir, "replay");
  // A frame a step, as small as run draws them: the rows are what is compared.
  execFileSync(panelhost, ["run", "--scenario", scenario, "--out", replay, "--fps", "18", "--width", "64"], { stdio: "pipe" });
  const live = fs.readFileSync(path.join(record, "flight.csv"), "utf8");
  const again = fs.readFileSync(path.join(replay, "flight.csv"), "utf8");
  assert.ok(live.split("\n").length > 200, "a flight of some length");
  assert.strictEqual(again, live);
});

test("started cold, the Fly box's master, mixture, throttle and key start the engine", async () => {
  const cold = await lib.startServer(panelhost, ["--fly", "c172p", "--from", "KMRY:28L", "--cold"], 120000);
  const context = await browser.newContext({ viewport: { width: 1700, height: 1000 } });
  try {
    const p = await context.newPage();
    const errors = [];
    p.on("pageerror", (e) => errors.push(`pageerror: ${e.message}`));
    const wait = (fn, arg) => p.waitForFunction(fn, arg, { timeout: LONG, polling: 100 });
    await p.goto(cold.url);
    await wait(() => window.panelhost.fly && window.panelhost.fly.start !== null && window.panelhost.state.time > 1);
    // Shut down: master off, key off, mixture at idle cut-off, the engine still.
    const at = (await p.evaluate(() => window.panelhost.state)).hand;
    assert.deepStrictEqual([at.controls.master, at.controls.magnetos, at.controls.mixture], [0, 0, 0]);
    assert.ok(at.rpm < 1, `the engine stands: ${at.rpm} rpm`);
    await p.click("#fly-master");
    await p.locator("#fly-mixture").fill("1");
    await p.locator("#fly-throttle").fill("0.1");
    await p.click("#fly-key-both");
    await wait(() => {
      const c = window.panelhost.state.hand.controls;
      return c.master === 1 && c.mixture === 1 && c.throttle === 0.1 && c.magnetos === 3;
    });
    // The key held at start: the starter turns the engine over; let go,
    // it springs back to both and the engine runs on its own.
    const key = p.locator("#fly-key-start");
    await key.hover();
    await p.mouse.down();
    await wait(() => window.panelhost.state.hand.controls.magnetos === 4 && window.panelhost.state.hand.rpm > 100);
    const held = await p.evaluate(() => window.panelhost.state.time);
    await wait((t) => window.panelhost.state.time > t + 3, held);
    await p.screenshot({ path: path.join(outDir, "cold-start.png") });
    await p.mouse.up();
    await wait(() => window.panelhost.state.hand.controls.magnetos === 3);
    const let_go = await p.evaluate(() => window.panelhost.state.time);
    await wait((t) => window.panelhost.state.time > t + 5, let_go);
    const running = (await p.evaluate(() => window.panelhost.state)).hand;
    assert.ok(running.rpm > 500, `running on its own, the key let go: ${running.rpm} rpm`);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
    await cold.stop();
  }
});
