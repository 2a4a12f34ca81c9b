// fly_pattern.js - a newcomer's flight by hand, with the keys alone:
// panelhost serve --fly c172p --from KMRY:28L in Debian's chromium, flown
// once around Monterey's left-hand traffic pattern and back onto 28L.
// The pilot sees what the page shows (the state's readings and the
// gauges' variables: airspeed, altitude, heading, vertical speed, turn
// rate, ball, the ILS's needles and its DME) and does what a student is
// taught, a key press at a time, at most a few presses a control a tenth
// of a second: full power and right rudder on the roll, rotation at 55 kt,
// the climb at 74 kt, crosswind at 700 ft above the field, level at 1,000
// ft at 2,300 rpm, flaps 10 on downwind, base when the DME reads 3 nm,
// flaps 20 and down to 75 kt, final on the localizer at 68 kt with flaps
// 30 (28L's localizer has no glideslope: a 3-degree path by the DME), the
// flare, the nose held off, the brakes once slow.
//
// Writes OUT_DIR/record (flight.csv, flight.scenario: --record), pictures
// of the page at each leg, and OUT_DIR/pattern.json: when each leg began
// and what the aircraft did (lift-off, heights, speeds, touchdown, where it
// stopped against the runway's line).
//   node tools/fly_pattern.js PANELHOST OUT_DIR   (or make fly-pattern)
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const lib = require(path.join(__dirname, "../tests/browser/lib.js"));

const [panelhost = "build/native/bin/panelhost", outDir = "out/pattern"] = process.argv.slice(2);
const CYCLE_MS = 100;     // how often the pilot looks and acts
const MAX_PRESSES = 2;    // presses of one control's key in one look
const STEP = { elevator: 0.05, aileron: 0.05, rudder: 0.05, throttle: 0.05 };
const KEYS = {
  elevator: ["ArrowUp", "ArrowDown"],  // up: nose down (the elevator's positive)
  aileron: ["ArrowRight", "ArrowLeft"],
  rudder: ["NumpadEnter", "Numpad0"],
  throttle: ["PageUp", "PageDown"],
};

const diff = (a, b) => ((a - b + 540) % 360) - 180;  // a - b, the short way
const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));

(async () => {
  fs.rmSync(outDir, { recursive: true, force: true });
  fs.mkdirSync(outDir, { recursive: true });
  const record = path.join(outDir, "record");
  const server = await lib.startServer(panelhost, ["--fly", "c172p", "--from", "KMRY:28L", "--record", record], 120000);
  const browser = await lib.launch();
  const report = { legs: [], samples: [] };
  try {
    const context = await browser.newContext({ viewport: { width: 1700, height: 1000 } });
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (e) => problems.push(`pageerror: ${e.message}`));
    page.on("console", (m) => m.type() === "error" && problems.push(`console: ${m.text()}`));
    await page.goto(server.url);
    await page.waitForFunction(() => window.panelhost.fly && window.panelhost.fly.start !== null &&
                                      window.panelhost.state && window.panelhost.state.hand, null, { timeout: 120000 });
    const look = () => page.evaluate(() => ({ s: window.panelhost.state, c: { ...window.panelhost.fly.controls } }));

    let { s } = await look();
    const runway = s.hand.heading;             // lined up on 28L
    const field = s.hand.altitude - s.hand.height;
    const dmeStart = s.values["31"];          // the DME at 28L's threshold
    let leg = "", legAt = 0, shots = 0;
    const to = async (name) => {
      leg = name;
      legAt = s.time;
      report.legs.push({ leg: name, time: Number(s.time.toFixed(1)), ias: Math.round(s.hand.ias),
                         height: Math.round(s.hand.height), heading: Math.round(s.hand.heading) });
      console.log(`${s.time.toFixed(1)} s  ${name}: ${Math.round(s.hand.ias)} kt, ${Math.round(s.hand.height)} ft, heading ${Math.round(s.hand.heading)}`);
      await page.screenshot({ path: path.join(outDir, `${String(++shots).padStart(2, "0")}-${name}.png`) });
    };
    // Moves a control toward `target` by key presses, a few at most.
    const move = async (c, name, target) => {
      let n = Math.round((target - c[name]) / STEP[name]);
      n = clamp(n, -MAX_PRESSES, MAX_PRESSES);
      for (let i = 0; i < Math.abs(n); i++) await page.keyboard.press(KEYS[name][n > 0 ? 0 : 1]);
    };
    const notches = async (c, want) => {  // flaps, a notch a look
      const now = Math.round(c.flaps * 3);
      if (now < want) await page.keyboard.press("]");
      else if (now > want) await page.keyboard.press("[");
    };
    let pitch = -0.05, vsRate = 0, rateSeen = 0, rollHand = 0, locRate = 0, locWas = null, throttleAt = 0, power = 1, last = s, brakes = false;
    const wheelsDown = { time: null, ias: null, localizer: null, vs: null };
    await to("roll");
    for (;;) {
      await new Promise((r) => setTimeout(r, CYCLE_MS));
      let c;
      ({ s, c } = await look());
      const dt = Math.max(s.time - last.time, 1e-3);
      if (s.time === last.time) continue;
      const h = s.hand, v = s.values;
      const rate = (v["70"] / 546) * 3;           // turn rate, deg/s right
      const ball = v["69"] / 115;                 // -1..1, right positive
      const loc = v["831"] > 0 ? v["849"] : null; // course lies right: positive
      const gs = v["44"] ? v["850"] : null;       // above the path: positive
      const dme = v["31"];
      // Pitch by the vertical speed indicator (the panel has no attitude
      // indicator): the elevator eased toward the climb or descent wanted,
      // against how fast the needle already moves; the airspeed through it.
      const accel = (h.vs - last.hand.vs) / dt;
      vsRate = 0.7 * vsRate + 0.3 * accel;
      const holdVs = (vs, gain = 1) => {
        pitch = clamp(pitch - 0.00003 * gain * (vs - h.vs) * dt, -0.4, 0.2);
        return clamp(pitch - 0.00025 * gain * (vs - h.vs) + 0.00025 * gain * vsRate, -0.6, 0.4);
      };
      const climbToward = (ias) => holdVs(clamp(700 + 60 * (h.ias - ias), 0, 1100));
      // The wings by the turn coordinator, read calmly (its needle swings
      // with every yaw) and with a hand that learns the aileron the
      // engine's pull needs, toward a standard-rate turn at most.
      rateSeen += (rate - rateSeen) * Math.min(1, dt / 0.6);
      const headFor = (heading) => {
        const want = clamp(0.5 * diff(heading, h.heading), -3, 3);
        rollHand = clamp(rollHand + 0.006 * (want - rateSeen) * dt, -0.2, 0.2);
        return clamp(rollHand + 0.03 * (want - rateSeen), -0.3, 0.3);
      };
      if (s.time - (report.samples.at(-1)?.t ?? -9) >= 5) {
        if (process.env.PATTERN_TRACE) console.log(JSON.stringify({ t: s.time.toFixed(1), leg, ias: Math.round(h.ias), h: Math.round(h.height),
                                                                    hdg: Math.round(h.heading), vs: Math.round(h.vs), c }));
        report.samples.push({ t: Number(s.time.toFixed(1)), leg, ias: Math.round(h.ias), alt: Math.round(h.altitude),
                              height: Math.round(h.height), hdg: Math.round(h.heading), vs: Math.round(h.vs), rpm: Math.round(h.rpm),
                              loc: loc === null ? null : Number(loc.toFixed(2)), gs: gs === null ? null : Number(gs.toFixed(2)),
                              dme: Number(dme.toFixed(2)), ball: Number(ball.toFixed(2)) });
      }
      let elevator = 0, aileron = 0, rudder = 0;
      switch (leg) {
        case "roll": {
          if (s.time < 4 || h.rpm < 600) break;  // the engine's start
          power = 1;
          rudder = clamp(0.1 + 0.05 * diff(runway, h.heading), -0.5, 0.5);
          elevator = h.ias > 55 ? -0.2 : 0;
          if (!h.ground && h.height > 5) await to("climb");
          break;
        }
        case "climb":
        case "crosswind": {
          power = 1;
          elevator = climbToward(74);
          rudder = 0.1;  // right rudder against the engine's pull
          aileron = headFor(leg === "climb" ? runway : runway - 90);
          if (leg === "climb" && h.height > 700) await to("crosswind");
          if (leg === "crosswind" && h.height > 950) await to("level");
          break;
        }
        case "level":
        case "downwind": {
          power = h.rpm > 2350 ? c.throttle - 0.05 : h.rpm < 2250 ? c.throttle + 0.05 : c.throttle;
          elevator = holdVs(clamp(3 * (field + 1000 - h.altitude), -500, 500));
          rudder = 0;
          aileron = headFor(leg === "level" ? runway - 90 : runway + 180);
          if (leg === "level" && s.time - legAt > 20) await to("downwind");
          if (leg === "downwind") await notches(c, h.ias < 95 ? 1 : 0);
          if (leg === "downwind" && Math.abs(diff(runway + 180, h.heading)) < 10 && dme > 3.0) await to("base");
          break;
        }
        case "base":
        case "final": {
          const onFinal = leg === "final";
          await notches(c, onFinal && h.ias < 80 ? 3 : h.ias < 90 ? 2 : 1);
          const ias = onFinal ? 68 : 75;
          // The throttle a press every half second, as the speed asks.
          if (s.time - throttleAt >= 0.5) {
            throttleAt = s.time;
            power = clamp(c.throttle + (h.ias < ias - 3 ? 0.05 : h.ias > ias + 3 ? -0.05 : 0), 0.05, 1);
          }
          // Down the glideslope where there is one; else (28L's localizer has
          // none) a 3-degree path by the DME to the threshold, where it read
          // at the start: 318 ft a mile.
          const path = (dme - dmeStart + 0.1) * 318;
          let vs = onFinal ? clamp(-350 - 2 * (h.height - path), -800, 0) : -300;
          if (onFinal && gs !== null) vs = clamp(-380 - 900 * gs, -900, 0);
          if (!onFinal && h.height < 700) vs = 0;
          elevator = holdVs(vs);
          rudder = 0;
          let heading = runway + 90;
          if (loc !== null) locRate += ((loc - (locWas ?? loc)) / dt - locRate) * Math.min(1, dt / 0.5);
          locWas = loc;
          if (loc !== null && (onFinal || Math.abs(loc) < 0.9)) heading = runway + clamp(25 * loc + 60 * locRate, -30, 30);
          aileron = headFor(heading);
          if (!onFinal && loc !== null && Math.abs(loc) < 0.9) await to("final");
          if (onFinal && h.height < 45) await to("flare");
          break;
        }
        case "flare": {
          power = 0;
          // The sink eased off as the runway comes up: the wheels (the
          // state's height stands 4 ft on them) meet it at 50 ft/min.
          elevator = holdVs(-clamp(8 * (h.height - 4), 50, 500), 2);
          aileron = headFor(runway + clamp(45 * (loc ?? 0), -10, 10));
          rudder = clamp(0.5 * diff(runway, h.heading) / 5, -0.3, 0.3);
          if (h.ground) {
            Object.assign(wheelsDown, { time: s.time, ias: h.ias, localizer: loc, vs: h.vs });
            await to("rollout");
          }
          break;
        }
        case "rollout": {
          power = 0;
          elevator = h.ias > 40 ? -0.15 : 0;  // the nose held off, then lowered
          rudder = clamp(0.1 * diff(runway, h.heading), -0.5, 0.5);
          if (h.ias < 45 && !brakes) {
            await page.keyboard.down("b");
            brakes = true;
          }
          if (h.ias < 1) {
            await page.keyboard.up("b");
            await to("stopped");
          }
          break;
        }
      }
      if (leg === "stopped") break;
      if (s.time > 1500) throw new Error(`still flying after 1,500 s (${leg})`);
      await move(c, "elevator", elevator);
      await move(c, "aileron", aileron);
      await move(c, "rudder", rudder);
      await move(c, "throttle", clamp(power, 0, 1));
      last = s;
    }
    report.touchdown = wheelsDown;
    report.stopped = { time: s.time, heading: s.hand.heading, localizer: s.values["849"], dme: s.values["31"] };
    report.problems = problems;
    await context.close();
  } finally {
    await browser.close();
    await server.stop();
  }
  fs.writeFileSync(path.join(outDir, "pattern.json"), JSON.stringify(report, null, 1));
  console.log(JSON.stringify({ legs: report.legs, touchdown: report.touchdown, stopped: report.stopped, problems: report.problems }, null, 1));
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
