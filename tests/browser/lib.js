// lib.js - what the browser tests and the page benchmark share: starting
// panelhost serve on a free loopback port, Debian's chromium driven by
// playwright-core (no browser is ever downloaded), and reading pixels of
// the page's canvas and of PNG files.
"use strict";

const { spawn, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { PNG } = require("pngjs");

const CHROMIUM = process.env.PANEL_CHROMIUM || "/usr/bin/chromium";
const FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync"];

// Starts `panelhost serve --port 0 ARGS...` and resolves with its URL once it
// prints it. The caller stops it with stop().
function startServer(panelhost, args = [], timeout = 30000) {
  return new Promise((resolve, reject) => {
    const child = spawn(panelhost, ["serve", "--port", "0", ...args], { stdio: ["ignore", "pipe", "pipe"] });
    let out = "", err = "";
    const timer = setTimeout(() => reject(new Error(`panelhost serve did not start: ${out}${err}`)), timeout);
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/open (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[1], child, stderr: () => err, stop: () => stop(child) });
      }
    });
    child.stderr.on("data", (d) => (err += d));
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`panelhost serve exited with ${code}: ${err}`));
    });
  });
}

function stop(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null) return resolve(child.exitCode);
    child.once("exit", (code) => resolve(code));
    child.kill("SIGTERM");
  });
}

async function launch() {
  if (!fs.existsSync(CHROMIUM)) throw new Error(`no browser at ${CHROMIUM}: install Debian's chromium (tools/install-deps.sh)`);
  return chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
}

// Opens the page at a viewport whose canvas is `width` device pixels wide
// (the side panel takes 430 CSS pixels), and waits for the first full frame.
async function openPage(browser, url, { width = 1280, dpr = 1 } = {}) {
  const context = await browser.newContext({ viewport: { width: Math.round(width / dpr) + 430, height: 900 }, deviceScaleFactor: dpr });
  const page = await context.newPage();
  const problems = [];
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warning") problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => problems.push(`pageerror: ${e.message}`));
  await page.goto(url);
  await page.waitForFunction(() => window.panelhost.frames > 0);
  // The side panel and a scroll bar take what they take: widen the window
  // until the canvas is as wide as asked.
  const got = await page.evaluate(() => document.getElementById("screen").clientWidth * window.devicePixelRatio);
  if (got !== width) await page.setViewportSize({ width: Math.round((width - got) / dpr) + Math.round(width / dpr) + 430, height: 900 });
  await page.waitForFunction((w) => document.getElementById("panel").width === w, width);
  return { page, context, problems };
}

// Runs an action on the page, then waits until the server has answered it
// and sent nothing more (no frame, no state) for `quiet` ms and the page has
// drawn every frame it got: the frames that run after a change while the
// flight is paused have run out.
async function act(page, action, quiet = 500, timeout = 30000) {
  const since = await page.evaluate(() => window.panelhost.messages);
  await action();
  await page.waitForFunction(
    ([n, q]) => window.panelhost.messages > n && performance.now() - window.panelhost.messageAt > q && !window.panelhost.busy,
    [since, quiet],
    { polling: 50, timeout }
  );
}

async function settle(page, quiet = 500) {
  await page.waitForFunction((q) => window.panelhost.state && performance.now() - window.panelhost.messageAt > q && !window.panelhost.busy, quiet, {
    polling: 50,
    timeout: 30000,
  });
}

// From an action in the page to the drawing of the frame that shows it:
// `action(arg)` runs in the page, then each frame drawn after it is looked
// at until `changed` (run in the page before the action and after each
// frame) gives another value than before, or, without `changed`, until
// the first frame. Returns the milliseconds from the action to that
// frame's drawing, or -1 if none came within `limit` ms.
async function actionToFrame(page, action, { arg = null, changed = null, limit = 2000 } = {}) {
  return page.evaluate(
    async ([actionText, argument, changedText, bound]) => {
      const act = eval(actionText);
      const look = changedText ? eval(changedText) : null;
      const p = window.panelhost;
      const before = look ? look() : null;
      let frames = p.frames;
      const t0 = performance.now();
      act(argument);
      for (;;) {
        await new Promise((res) => setTimeout(res, 1));
        if (performance.now() - t0 > bound) return -1;
        if (p.frames === frames) continue;
        frames = p.frames;
        if (!look || look() !== before) return p.frameAt - t0;
      }
    },
    [`(${action})`, arg, changed ? `(${changed})` : null, limit]
  );
}

// The 50th and 95th percentiles and the largest of times (ms), and how
// many are missing (-1: nothing shown in time).
function percentiles(all) {
  const times = all.filter((t) => t >= 0).sort((x, y) => x - y);
  const at = (q) => (times.length ? Number(times[Math.min(times.length - 1, Math.ceil(times.length * q) - 1)].toFixed(1)) : null);
  return { count: all.length, missed: all.length - times.length, p50: at(0.5), p95: at(0.95), max: at(1) };
}

// The canvas's RGBA pixels: { width, height, data }.
async function canvasPixels(page) {
  const r = await page.evaluate(() => {
    const c = document.getElementById("panel");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let s = "";
    for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
    return { width: c.width, height: c.height, data: btoa(s) };
  });
  return { width: r.width, height: r.height, data: Buffer.from(r.data, "base64") };
}

function readPng(file) {
  const png = PNG.sync.read(fs.readFileSync(file));
  return { width: png.width, height: png.height, data: png.data };
}

function writePng(file, image) {
  const png = new PNG({ width: image.width, height: image.height });
  image.data.copy(png.data);
  fs.writeFileSync(file, PNG.sync.write(png));
}

// Pixels that differ within a box (image pixels; the whole image without)
// by more than `tolerance` levels in a channel.
function differing(a, b, box, tolerance = 0) {
  if (a.width !== b.width || a.height !== b.height) throw new Error(`sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  const [x0, y0, w, h] = box || [0, 0, a.width, a.height];
  let n = 0;
  for (let y = Math.max(0, y0); y < Math.min(a.height, y0 + h); y++)
    for (let x = Math.max(0, x0); x < Math.min(a.width, x0 + w); x++) {
      const i = (y * a.width + x) * 4;
      const d = Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]), Math.abs(a.data[i + 2] - b.data[i + 2]));
      if (d > tolerance) n++;
    }
  return n;
}

// `panelhost render` of the same panel, as a decoded image.
function render(panelhost, dir, name, args) {
  const file = path.join(dir, `${name}.png`);
  execFileSync(panelhost, ["render", ...args, "--out", file], { stdio: ["ignore", "ignore", "inherit"] });
  return readPng(file);
}

module.exports = {
  startServer, launch, openPage, act, settle, actionToFrame, percentiles, canvasPixels, readPng, writePng, differing, render,
};
