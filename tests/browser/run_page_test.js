// run_page_test.js - the page `panelhost run` writes, in Debian's chromium:
// frames at --density 2 shown at --width's size and sharp in a window that
// wide, and the address following the moment shown after a click in the
// log, the plot or a step, so that a reload comes back to it.
//   node run_page_test.js PANELHOST OUT_DIR
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const lib = require("./lib.js");

const [panelhost, outDir] = process.argv.slice(2);
const run = path.join(outDir, "run");
let browser;

before(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const scenario = path.join(outDir, "short.scenario");
  fs.writeFileSync(
    scenario,
    "panelhost-scenario 1\nstart 38.5 -97.7 1000 90\nat 0 master on ; rpm 1000 over 1\nat 2 speed 40 rate 10\n" +
      "at 4 fail 6\nat 6 repair 6\nat 8 end\n"
  );
  execFileSync(panelhost, ["run", "--scenario", scenario, "--fps", "2", "--width", "400", "--density", "2", "--out", run], {
    stdio: "ignore",
  });
  browser = await lib.launch();
});

after(async () => {
  if (browser) await browser.close();
});

test("frames at density 2 hold twice the pixels of the size shown; the address follows clicks", async () => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(pathToFileURL(path.join(run, "index.html")).href);
  await page.waitForFunction(() => document.querySelector("#stage img") && document.querySelector("#stage img").complete);
  const img = await page.evaluate(() => {
    const i = document.querySelector("#stage img");
    return { width: i.width, natural: i.naturalWidth };
  });
  await page.selectOption("#zoom", "1");
  const shown = await page.evaluate(() => document.querySelector("#stage img").getBoundingClientRect().width);
  assert.strictEqual(Math.round(shown), 400, "at 100% the picture is --width wide");
  assert.strictEqual(img.natural, 800, "the frame holds twice the pixels across");
  assert.strictEqual(lib.readPng(path.join(run, "frame_00000.png")).width, 800);

  // A click on the log's line of the failure: the address names its moment.
  await page.click("#log div:has-text('airspeed indicator failed')");
  assert.strictEqual(await page.evaluate(() => location.hash), "#t=4.00");
  // The plot's right end: the last moment.
  const plot = await page.evaluate(() => document.getElementById("plot").getBoundingClientRect().toJSON());
  await page.mouse.click(plot.x + plot.width - 2, plot.y + 20);
  assert.strictEqual(await page.evaluate(() => location.hash), "#t=8.00");
  await page.click("#back");
  assert.strictEqual(await page.evaluate(() => location.hash), "#t=7.50");
  // A reload comes back to it.
  await page.reload();
  await page.waitForFunction(() => document.getElementById("time").textContent.startsWith("0:07.5"));
  assert.deepStrictEqual(errors, []);
  await context.close();
});
