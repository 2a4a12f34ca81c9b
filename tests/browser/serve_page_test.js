// serve_page_test.js - panelhost serve's page in Debian's chromium: what a
// panel designer does with the mouse, checked in the page's own pixels and
// against `panelhost render`, plus requests a hostile page or client sends.
//   node serve_page_test.js PANELHOST OUT_DIR
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const lib = require("./lib.js");

const [panelhost, outDir] = process.argv.slice(2);
const WIDTH = 1280;
let server, browser, page, problems;

before(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  server = await lib.startServer(panelhost);
  browser = await lib.launch();
  ({ page, problems } = await lib.openPage(browser, server.url, { width: WIDTH }));
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

const state = () => page.evaluate(() => window.panelhost.state);
const scale = () => page.evaluate(() => document.getElementById("panel").width / window.panelhost.hello.screen[0]);

const act = (action) => lib.act(page, action);

// Waits, up to 30 s, until `check` (async, in node) holds: a loaded machine
// may show an action's effect after the quiet moment `act` waits for. The
// assertion that follows says what was wrong if it never held.
async function eventually(check) {
  const deadline = Date.now() + 30000;
  while (!(await check()) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 200));
}
const pixels = () => lib.canvasPixels(page);

async function seek(t) {
  await act(() => page.evaluate((s) => window.panelhost.send(`seek ${s}`), t));
  await page.waitForFunction((s) => Math.abs(window.panelhost.state.time - s) < 0.06, t, { timeout: 30000 }).catch(() => {});
  await lib.settle(page);
  assert.ok(Math.abs((await state()).time - t) < 0.06, `at ${t}`);
}

// The first area of a gauge in the main window whose action starts so.
async function area(gauge, action, windowIndex = 0) {
  const a = await page.evaluate(
    ([g, act, wi]) => {
      const w = window.panelhost.layout.windows.find((x) => x.index === wi);
      const gg = w && w.gauges.find((x) => x.name === g);
      return gg && gg.areas.find((x) => x[0] === 2 && x[7].startsWith(act));
    },
    [gauge, action, windowIndex]
  );
  assert.ok(a, `no area ${action} on ${gauge}`);
  return a;
}

// Where a point of the screen is on the page, in CSS pixels.
async function cssPoint(x, y) {
  return page.evaluate(
    ([sx, sy]) => {
      const r = document.getElementById("panel").getBoundingClientRect();
      const s = window.panelhost.hello.screen;
      return { x: r.left + (sx / s[0]) * r.width, y: r.top + (sy / s[1]) * r.height };
    },
    [x, y]
  );
}

async function clickArea(a) {
  const p = await cssPoint(a[1] + a[3] / 2, a[2] + a[4] / 2);
  await page.mouse.click(p.x, p.y);
}

// A screen box in the canvas's device pixels, a pixel inside its edges.
async function deviceBox(box) {
  const k = await scale();
  return [Math.ceil(box[0] * k) + 1, Math.ceil(box[1] * k) + 1, Math.floor(box[2] * k) - 2, Math.floor(box[3] * k) - 2];
}

async function gaugeBox(name, windowIndex = 0) {
  const box = await page.evaluate(
    ([g, wi]) => window.panelhost.layout.windows.find((x) => x.index === wi).gauges.find((x) => x.name === g).box,
    [name, windowIndex]
  );
  return deviceBox(box);
}

test("the page loads with no console error and shows the panel", async () => {
  await lib.settle(page);
  assert.deepStrictEqual(problems, []);
  assert.deepStrictEqual(await page.evaluate(() => window.panelhost.errors), []);
  assert.ok(await page.isVisible("#time"), "a scenario's flight has its time slider");
  await page.screenshot({ path: `${outDir}/page.png` });
});

// Between two steps of the flight too: forward, back to within a step, back
// further, and where playing stopped.
test("seeking or playing to T shows the pixels of render --at T", async () => {
  const same = async (t, what) => {
    const want = lib.render(panelhost, outDir, `render_at_${t}`, ["--at", String(t), "--width", String(WIDTH)]);
    // The live frames are drawn only where something changed; where a pop-up
    // overlaps a changed gauge its rectangle is composed again, which may
    // round an edge pixel a level off a full composition (the renderer's
    // own test allows 2).
    assert.strictEqual(lib.differing(await lib.canvasPixels(page), want, null, 2), 0, `${what} ${t}`);
  };
  for (const t of [40, 40.02, 150.333, 12.5, 12.47]) {
    await seek(t);
    await same(t, "seek");
  }
  // The strip chart's history after seeking back: nothing after the time,
  // everything before it.
  const times = await page.evaluate(() => window.panelhost.series().t);
  assert.ok(times.every((x, i) => i === 0 || x >= times[i - 1]), `chart times in order: ${times}`);
  assert.strictEqual(times[times.length - 1], 12.47);
  assert.ok(times[0] < 12, `the history before it stays: ${times}`);
  await page.evaluate(() => window.panelhost.send("play"));
  await page.waitForFunction(() => window.panelhost.state.time > 12.8, null, { timeout: 30000 }).catch(() => {});
  await act(() => page.evaluate(() => window.panelhost.send("pause")));
  const t = (await state()).time;
  assert.ok(t > 12.8, `played to ${t}`);
  await same(t, "played to");
});

test("a click on the Asi's lower face shows its digits, a second click clears them", async () => {
  await seek(10);  // before the flight turns the readout on
  const flip = await area("Asi", "ReadoutFlip AsiReadoutToggle");
  const box = await gaugeBox("Asi");
  const before = await lib.canvasPixels(page);
  await act(() => clickArea(flip));
  await eventually(async () => lib.differing(before, await pixels(), box) > 30);
  assert.ok(lib.differing(before, await pixels(), box) > 30, "the digits appear");
  await act(() => clickArea(flip));
  const flips = () => page.evaluate(() => window.panelhost.log.filter((l) => l.includes("ReadoutFlip AsiReadoutToggle")).length);
  await eventually(async () => (await flips()) === 2 && lib.differing(before, await pixels(), box) === 0);
  assert.strictEqual(await flips(), 2);
  assert.strictEqual(lib.differing(before, await pixels(), box), 0, "the face is as before");
});

test("the Vsi's zoom area opens window 1007 and closing it on the page closes it", async () => {
  await seek(0);
  const before = await lib.canvasPixels(page);
  const area1007 = await area("Vsi", "ZoomWindowAction 1007");
  await act(() => clickArea(area1007));
  const open = () => window.panelhost.layout.windows.some((w) => w.ident === 1007);
  await page.waitForFunction(open, null, { polling: 50, timeout: 30000 }).catch(() => {});
  assert.ok(await page.evaluate(open), "the zoom area opens 1007");
  await lib.settle(page);
  const box = await deviceBox(await page.evaluate(() => window.panelhost.layout.windows.find((w) => w.ident === 1007).box));
  assert.ok(lib.differing(before, await lib.canvasPixels(page), box) > 1000, "the window shows");
  await act(() => page.click('.bar[data-ident="1007"] button'));
  await page.waitForFunction(() => !window.panelhost.layout.windows.some((w) => w.ident === 1007), null, { polling: 50, timeout: 30000 }).catch(() => {});
  assert.ok(await page.evaluate(open) === false, "the bar's button closes 1007");
  await lib.settle(page);
  assert.strictEqual(lib.differing(before, await lib.canvasPixels(page)), 0, "the panel is as before");
});

test("a pop-up dragged by its bar moves, and clicks on it follow it", async () => {
  await seek(0);
  const before = await lib.canvasPixels(page);
  await act(async () => clickArea(await area("Vsi", "ZoomWindowAction 1007")));
  const win = () => page.evaluate(() => window.panelhost.layout.windows.find((w) => w.ident === 1007));
  const from = (await win()).box;
  const bar = await page.locator('.bar[data-ident="1007"] span').boundingBox();
  await act(async () => {
    await page.mouse.move(bar.x + 20, bar.y + 5);
    await page.mouse.down();
    await page.mouse.move(bar.x - 180, bar.y + 45, { steps: 5 });
    await page.mouse.up();
  });
  // A loaded machine may answer the drag's last move after a pause: wait on the layout.
  const moved = ([fx, fy]) => {
    const w = window.panelhost.layout.windows.find((x) => x.ident === 1007);
    return w && w.box[0] < fx - 100 && w.box[1] > fy + 20;
  };
  await page.waitForFunction(moved, from, { polling: 50, timeout: 30000 }).catch(() => {});
  const to = (await win()).box;
  assert.ok(to[0] < from[0] - 100 && to[1] > from[1] + 20, `moved from ${from} to ${to}`);
  const index = await page.evaluate(() => window.panelhost.layout.windows.find((w) => w.ident === 1007).index);
  // The zoom area of the enlarged Vsi, where the window now stands, closes it.
  await act(async () => clickArea(await area("Vsi", "ZoomWindowAction 1007", index)));
  const closed = () => !window.panelhost.layout.windows.some((w) => w.ident === 1007);
  await page.waitForFunction(closed, null, { polling: 50, timeout: 30000 }).catch(() => {});
  assert.ok(await page.evaluate(closed), "the zoom area where the window now stands closes it");
  await lib.settle(page);
  assert.strictEqual(lib.differing(before, await lib.canvasPixels(page)), 0);
});

test("holding an altimeter knob half turns the setting card while held; the wheel turns it a step a notch", async () => {
  await seek(0);
  const up = await area("Altimetro", "event 65883");
  assert.strictEqual(up[8], 1, "the knob half repeats");
  const box = await gaugeBox("Altimetro");
  const start = (await state()).values["76"];
  const before = await lib.canvasPixels(page);
  const p = await cssPoint(up[1] + up[3] / 2, up[2] + up[4] / 2);
  await page.mouse.move(p.x, p.y);
  await act(async () => {
    await page.mouse.down();
    await page.waitForTimeout(1500);
    await page.mouse.up();
  });
  const held = (await state()).values["76"];
  // One step on the press, then repeats: far more than one step.
  assert.ok(held - start > 0.05, `76 went from ${start} to ${held}`);
  assert.ok(lib.differing(before, await lib.canvasPixels(page), box) > 50, "the card moved");
  await page.mouse.wheel(0, -300);  // three notches up
  await page.waitForFunction((h) => Math.abs(window.panelhost.state.values["76"] - h - 0.03) < 1e-9, held);
});

test("pinning token 61 to 120 puts the Asi needle on the 120 mark", async () => {
  await seek(0);
  await page.fill('#vars tr[data-token="61"] input[type=number]', "120");
  await act(() => page.press('#vars tr[data-token="61"] input[type=number]', "Enter"));
  const pinned = () => window.panelhost.state.pins["61"] === 120 && window.panelhost.state.values["61"] === 120;
  await page.waitForFunction(pinned, null, { polling: 50, timeout: 30000 }).catch(() => {});
  assert.ok(await page.evaluate(pinned));
  const want = lib.render(panelhost, outDir, "render_pin_61", ["--at", "0", "--pin", "61=120", "--width", String(WIDTH)]);
  const asi = await gaugeBox("Asi");
  await eventually(async () => lib.differing(await pixels(), want, asi) === 0);
  assert.strictEqual(lib.differing(await pixels(), want, asi), 0);
  await page.click('#vars tr[data-token="61"] button');
  await page.waitForFunction(() => !("61" in window.panelhost.state.pins));
});

test("a failure toggle blanks the readouts its action blanks", async () => {
  await seek(27);  // the airspeed, tachometer and manifold readouts are on
  const key = 21;
  const blanks = await page.evaluate((k) => window.panelhost.hello.failures.find((f) => f.key === k).blanks, key);
  assert.ok(blanks.length >= 4, "key 21 blanks the readouts");
  // A key that stands for a radio names it and its lost signal; one that acts
  // only on the gauges is named after what its actions do.
  assert.strictEqual(await page.textContent('#failures li[data-key="14"] .name'), "NAV1 receiver, no signal");
  assert.strictEqual(await page.textContent(`#failures li[data-key="${key}"] .name`), "avionics bus");
  const unnamed = await page.$$eval("#failures li .name", (l) => l.map((n) => n.textContent).filter((t) => t.startsWith("failure ")));
  assert.deepStrictEqual(unnamed, [], "every key of the default panel has a name");
  const failed = lib.render(panelhost, outDir, "render_fail_21", ["--at", "27", "--fail", `${key}@0`, "--width", String(WIDTH)]);
  const boxes = await Promise.all(blanks.map(deviceBox));
  const before = await lib.canvasPixels(page);
  assert.ok(boxes.some((b) => lib.differing(before, failed, b) > 0), "the readouts show before the failure");
  await act(() => page.check(`#failures li[data-key="${key}"] input`));
  await page.waitForFunction((k) => window.panelhost.state.failed.includes(k), key, { polling: 50, timeout: 30000 }).catch(() => {});
  assert.ok(await page.evaluate((k) => window.panelhost.state.failed.includes(k), key));
  await eventually(async () => {
    const now = await pixels();
    return boxes.every((b) => lib.differing(now, failed, b) === 0);
  });
  const after = await pixels();
  for (const b of boxes) assert.strictEqual(lib.differing(after, failed, b), 0, `box ${b}`);
  await page.uncheck(`#failures li[data-key="${key}"] input`);
  await page.waitForFunction((k) => !window.panelhost.state.failed.includes(k), key);
});

test("a failure set or repaired while paused shows at once", async () => {
  await seek(100);
  const box = await gaugeBox("Vor1");
  const working = await lib.canvasPixels(page);
  const failed = lib.render(panelhost, outDir, "render_fail_14", ["--at", "100.5", "--fail", "14@100", "--width", String(WIDTH)]);
  assert.ok(lib.differing(working, failed, box) > 0, "NAV1 works before the failure");
  await act(() => page.check('#failures li[data-key="14"] input'));
  await eventually(async () => lib.differing(await pixels(), failed, box) === 0);
  assert.strictEqual(lib.differing(await pixels(), failed, box), 0, "NAV and GS flags, needles at rest");
  assert.ok((await page.evaluate(() => window.panelhost.log)).some((l) => l.startsWith("NAV1 receiver failed")));
  await act(() => page.uncheck('#failures li[data-key="14"] input'));
  await eventually(async () => lib.differing(await pixels(), working, box) === 0);
  assert.strictEqual(lib.differing(await pixels(), working, box), 0, "working again once repaired");
});

// The flight opens the airspeed pop-up at 0:28 and closes it at 0:44.
test("a pop-up the user closed stays closed at the flight's later close", async () => {
  const open = () => page.evaluate(() => window.panelhost.layout.windows.some((w) => w.ident === 1001));
  await seek(30);
  assert.ok(await open(), "the flight opened it");
  await act(() => page.evaluate(() => window.panelhost.send("close 1001")));
  await eventually(async () => !(await open()));
  assert.ok(!(await open()));
  await act(() => page.evaluate(() => window.panelhost.send("speed 8")));
  await page.evaluate(() => window.panelhost.send("play"));
  await page.waitForFunction(() => window.panelhost.state.time > 46, null, { timeout: 30000 });
  await page.evaluate(() => window.panelhost.send("pause"));
  await lib.settle(page);
  assert.ok(!(await open()), "playing past the flight's close");
  await seek(50);
  assert.ok(!(await open()), "seeking past it");
  await act(() => page.evaluate(() => window.panelhost.send("speed 1")));
});

// A narrow window gives the panel the room; the chart takes its holder's width;
// the failures never push the variables out of view.
test("the page lays out at 800, 1280 and 1920 pixels wide", async () => {
  for (const width of [800, 1280, 1920]) {
    const context = await browser.newContext({ viewport: { width, height: 800 } });
    const p = await context.newPage();
    await p.goto(server.url);
    await p.waitForFunction(() => window.panelhost.frames > 0);
    await p.click('#vars tr[data-token="61"] input[type=checkbox]');
    await p.waitForFunction(() => document.querySelector("#chart .uplot"));
    await p.waitForTimeout(300);
    const m = await p.evaluate(() => ({
      screen: document.getElementById("screen").clientWidth,
      aside: document.querySelector("aside").getBoundingClientRect().width,
      holder: document.getElementById("chart").clientWidth,
      chart: document.querySelector("#chart .uplot").getBoundingClientRect().width,
      // Nothing in the side panel is cut off at its right edge.
      asideOver: document.querySelector("aside").scrollWidth - document.querySelector("aside").clientWidth,
      // At 800 by 800 the variables begin within the window.
      varsTop: document.getElementById("vars").getBoundingClientRect().top,
    }));
    assert.ok(m.asideOver <= 1, `${width} wide: the side panel's content is ${m.asideOver} pixels wider than it`);
    assert.ok(m.varsTop < 800 * 0.6, `the variables begin at ${m.varsTop}`);
    assert.ok(m.screen >= 0.6 * width, `the panel gets ${m.screen} of ${width}`);
    assert.ok(m.aside <= 0.35 * width || m.aside <= 430, `the side panel takes ${m.aside}`);
    assert.ok(Math.abs(m.chart - m.holder) <= 2, `chart ${m.chart} in a holder ${m.holder} wide`);
    await p.screenshot({ path: `${outDir}/page_${width}.png` });
    await context.close();
  }
});

test("malformed and hostile requests get an error reply and change nothing", async () => {
  const before = await page.evaluate(() => window.panelhost.errors.length);
  const bad = ["pin 61 nan", "press 99999 1", "x".repeat(1000), "fail 999 1", "close 1", "seek -5", "speed 100", "view 1 0"];
  for (const m of bad) await page.evaluate((s) => window.panelhost.send(s), m);
  await page.evaluate(() => window.panelhost.send(new Uint8Array([1, 2, 3])));
  await page.waitForFunction((n) => window.panelhost.errors.length >= n, before + bad.length + 1);
  // The page still works: a seek answers.
  await seek(5);
  // A message beyond the read bound closes that page's socket, not the server.
  await page.evaluate(() => window.panelhost.send("press " + "1".repeat(70000)));
  await page.waitForFunction(() => !window.panelhost.ready);
  const again = await lib.openPage(browser, server.url, { width: WIDTH });
  await again.context.close();
});

// Names from outside reach the page as the UTF-8 they are: a panel in a
// folder with accents, flown through a scenario whose title has them and a
// dash; bytes that are not UTF-8 show as \xNN, as on the terminal.
test("a panel in Café Zürich/ flying 'Vol démo — KSV' reads right on the page", async () => {
  const folder = path.join(outDir, "Café Zürich");
  fs.mkdirSync(folder, { recursive: true });
  for (const f of fs.readdirSync(path.join(__dirname, "../../panels/default")))
    fs.copyFileSync(path.join(__dirname, "../../panels/default", f), path.join(folder, f));
  const flight = fs.readFileSync(path.join(__dirname, "../../scenarios/default.scenario"), "utf8");
  const cases = [
    ["Vol démo — KSV", "Café Zürich/panel.cfg - Vol démo — KSV"],
    [Buffer.from([0x56, 0x6f, 0x6c, 0x20, 0xe9, 0x1b]), "Café Zürich/panel.cfg - Vol \\xE9\\x1B"],
  ];
  for (const [i, [title, shown]] of cases.entries()) {
    const scenario = path.join(folder, `vol${i}.scenario`);
    const [before, after] = flight.split(/^title .*$/m);
    fs.writeFileSync(scenario, Buffer.concat([Buffer.from(before + "title "), Buffer.from(title), Buffer.from(after)]));
    const s = await lib.startServer(panelhost, [path.join(folder, "panel.cfg"), "--scenario", scenario]);
    const { page: p, context } = await lib.openPage(browser, s.url, { width: 800 });
    try {
      assert.strictEqual(await p.evaluate(() => document.getElementById("title").textContent), shown);
      assert.strictEqual(await p.title(), `panelhost - ${shown}`);
    } finally {
      await context.close();
      await s.stop();
    }
  }
});

// The flight model's flight (JSBSim flying FlightGear's c172p) seeks as
// the kinematic one does: forward by flying on, back by flying again from
// the start, which runs the model again.
test("in the JSBSim flight, seeking to T shows the pixels of render --at T", async () => {
  const scenario = path.join(__dirname, "../../scenarios/kmry-ils10r.scenario");
  const slow = 180000;  // each load runs the flight model through the whole flight
  const jsb = await lib.startServer(panelhost, ["--scenario", scenario], slow);
  const { page: p, context } = await lib.openPage(browser, jsb.url, { width: WIDTH });
  try {
    for (const t of [300.03, 95.5]) {
      await lib.act(p, () => p.evaluate((s) => window.panelhost.send(`seek ${s}`), t), 500, slow);
      // A quiet moment is not the end of a seek that flies the model again
      // on a loaded machine: wait for the time asked, then for the frames.
      await p.waitForFunction((s) => window.panelhost.state.time === s, t, { polling: 50, timeout: slow }).catch(() => {});
      await lib.settle(p);
      assert.strictEqual(await p.evaluate(() => window.panelhost.state.time), t);
      const want = lib.render(panelhost, outDir, `render_kmry_${t}`, ["--scenario", scenario, "--at", String(t), "--width", String(WIDTH)]);
      assert.strictEqual(lib.differing(await lib.canvasPixels(p), want), 0, `seek ${t}`);
    }
  } finally {
    await context.close();
    await jsb.stop();
  }
});

function request(path, headers) {
  const url = new URL(server.url);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port: url.port, path, headers }, (res) => {
      res.resume();
      resolve(res.statusCode);
    });
    req.on("upgrade", (res, socket) => {
      socket.destroy();
      resolve(res.statusCode);
    });
    req.on("error", reject);
    req.end();
  });
}

test("the server serves its own files only, to its own address and origin", async () => {
  const host = new URL(server.url).host;
  const ws = { Connection: "Upgrade", Upgrade: "websocket", "Sec-WebSocket-Version": "13", "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==" };
  const cases = [
    ["/", { Host: host }, 200],
    ["/app.js", { Host: host }, 200],
    ["/../../etc/passwd", { Host: host }, 404],
    ["/%2e%2e/CMakeLists.txt", { Host: host }, 404],
    ["/index.html?x=1", { Host: host }, 404],
    ["/", { Host: "attacker.example:80" }, 421],
    ["/ws", { ...ws, Host: host, Origin: "http://attacker.example" }, 403],
    ["/ws", { ...ws, Host: host }, 403],
    ["/ws", { ...ws, Host: "attacker.example", Origin: "http://attacker.example" }, 421],
    ["/ws", { ...ws, Host: host, Origin: `http://${host}` }, 101],
  ];
  for (const [path, headers, want] of cases) assert.strictEqual(await request(path, headers), want, `${path} ${JSON.stringify(headers)}`);
});
