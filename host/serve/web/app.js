// app.js - the live page of panelhost serve. The host draws the panel; this
// page shows its frames at the window's own resolution, turns the mouse
// into the host's clicks, and offers the flight, the variables and the
// failures. Every change goes to the server as one text line (see
// host/serve/protocol.h); the server is the one state every tab shares.
"use strict";

const $ = (id) => document.getElementById(id);
const canvas = $("panel");
const ctx = canvas.getContext("2d");
const tip = $("tip");

// What tests and benchmarks read: the page's own view of the session.
const page = (window.panelhost = {
  hello: null, layout: null, state: null, errors: [], frames: 0, shown: 0, busy: false, frameAt: 0, log: [], ready: false,
  messages: 0, messageAt: 0,
});

const CURSOR = { 1: "up", 2: "down", 5: "hand" };
const arrow = (dir) =>
  `url("data:image/svg+xml,${encodeURIComponent(
    `<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'><path d='M12 2 L21 13 H15 V22 H9 V13 H3 Z' ` +
      `fill='white' stroke='black' stroke-width='1.5' ${dir === "down" ? "transform='rotate(180 12 12)'" : ""}/></svg>`
  )}") 12 12, ${dir === "down" ? "s-resize" : "n-resize"}`;
const CSS_CURSOR = { up: arrow("up"), down: arrow("down"), hand: "pointer" };

let ws = null;
let viewWidth = 0;
let overlay = false;
let pressed = false;
let wheelRest = 0;
let seeking = false;
let chart = null;
const plotted = new Set();
let series = { t: [] };
page.series = () => series;

function send(line) {
  if (ws && ws.readyState === WebSocket.OPEN) ws.send(line);
}
page.send = (data) => ws && ws.send(data);

// ------------------------------------------------------------ the picture

// The canvas fills the screen's width in device pixels, so the host draws
// every pixel the display shows.
function sendView() {
  if (!page.hello) return;
  const dpr = window.devicePixelRatio || 1;
  const css = $("screen").clientWidth;
  const width = Math.max(64, Math.min(8192, Math.round(css * dpr)));
  if (width === viewWidth) return;
  viewWidth = width;
  send(`view ${width} ${overlay ? 1 : 0}`);
}

// One frame as the server sends it: its number, the image's size and the
// changed rectangles, each a PNG.
function parseFrame(buffer) {
  const v = new DataView(buffer);
  const frame = { number: v.getUint32(0, true), w: v.getUint16(4, true), h: v.getUint16(6, true), pieces: [] };
  const n = v.getUint16(8, true);
  let at = 10;
  for (let i = 0; i < n; i++) {
    const x = v.getUint16(at, true), y = v.getUint16(at + 2, true);
    const pw = v.getUint16(at + 4, true), ph = v.getUint16(at + 6, true);
    const len = v.getUint32(at + 8, true);
    frame.pieces.push({ x, y, w: pw, h: ph, png: new Uint8Array(buffer, at + 12, len) });
    at += 12 + len;
  }
  return frame;
}

// The next display refresh, or a tenth of a second in a hidden tab, whose
// refreshes stop: the frames are still drawn and acknowledged.
const nextRefresh = () =>
  new Promise((resolve) => {
    const timer = setTimeout(resolve, 100);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      resolve();
    });
  });

// The frames that arrived since the last refresh are drawn together at the
// next one, so a refresh shows the newest of them: a rectangle that a later
// frame of the batch (of the same size) covers whole is not even decoded.
// `page.frames` counts the frames drawn, `page.shown` the refreshes that
// showed a new picture; `page.busy` says frames wait to be drawn.
let waiting = [];
let drawing = false;

async function drawWaiting() {
  if (drawing) return;
  drawing = true;
  try {
    while (waiting.length) {
      const batch = waiting.map(parseFrame);
      waiting = [];
      const last = batch[batch.length - 1];
      const pieces = [];
      batch.forEach((f, i) => {
        for (const p of f.pieces) {
          const covered = batch.slice(i + 1).some((later) =>
            later.w === f.w && later.h === f.h &&
            later.pieces.some((q) => q.x <= p.x && q.y <= p.y && q.x + q.w >= p.x + p.w && q.y + q.h >= p.y + p.h));
          if (!covered && f.w === last.w && f.h === last.h) pieces.push(p);
        }
      });
      const bitmaps = await Promise.all(
        pieces.map((p) => createImageBitmap(new Blob([p.png], { type: "image/png" })).then((bitmap) => ({ x: p.x, y: p.y, bitmap })))
      );
      await nextRefresh();
      if (canvas.width !== last.w || canvas.height !== last.h) {
        canvas.width = last.w;
        canvas.height = last.h;
      }
      const dpr = window.devicePixelRatio || 1;
      canvas.style.width = `${last.w / dpr}px`;
      canvas.style.height = `${last.h / dpr}px`;
      for (const p of bitmaps) {
        ctx.drawImage(p.bitmap, p.x, p.y);
        p.bitmap.close();
      }
      page.frames += batch.length;
      page.shown++;
      page.frameNumber = last.number;
      page.frameAt = page.messageAt = performance.now();
      send(`ack ${last.number}`);
      placeBars();
      if (page.onFrame) page.onFrame();
    }
  } catch (err) {
    page.errors.push(String(err));
  } finally {
    drawing = false;
    page.busy = waiting.length > 0;
  }
}

// Screen units of a mouse event on the canvas.
function screenPoint(e) {
  const r = canvas.getBoundingClientRect();
  const s = page.hello.screen;
  return { x: ((e.clientX - r.left) / r.width) * s[0], y: ((e.clientY - r.top) / r.height) * s[1], r };
}

const inside = (b, x, y) => x >= b[1] && y >= b[2] && x < b[1] + b[3] && y < b[2] + b[4];

// The area under a point as the host matches it: the topmost window, its
// topmost gauge, the first child holding the point, the innermost parent's
// help id.
function areaAt(x, y) {
  if (!page.layout) return null;
  const windows = page.layout.windows;
  for (let i = windows.length - 1; i >= 0; i--) {
    const w = windows[i];
    const [wx, wy, ww, wh] = w.box;
    for (let k = w.gauges.length - 1; k >= 0; k--) {
      const g = w.gauges[k];
      const [gx, gy, gw, gh] = g.box;
      if (x < gx || y < gy || x >= gx + gw || y >= gy + gh) continue;
      let child = null, help = 0, helpDepth = -1;
      for (const a of g.areas) {
        if (!inside(a, x, y)) continue;
        if (a[0] === 1 && a[9] >= helpDepth && a[6] !== 0) {
          help = a[6];
          helpDepth = a[9];
        }
        if (a[0] === 2 && !child) child = a;
      }
      return { window: w, gauge: g, child, help };
    }
    if (x >= wx && y >= wy && x < wx + ww && y < wy + wh) return { window: w, gauge: null, child: null, help: 0 };
  }
  return null;
}

function hover(e) {
  if (!page.hello) return;
  const p = screenPoint(e);
  const hit = areaAt(p.x, p.y);
  const child = hit && hit.child;
  const kind = child ? CURSOR[child[5]] : null;
  canvas.style.cursor = kind ? CSS_CURSOR[kind] : "default";
  for (const bar of document.querySelectorAll(".bar"))
    bar.classList.toggle("hot", !!(hit && hit.window && String(hit.window.index) === bar.dataset.index));
  if (!hit || !hit.gauge || (!child && !hit.help)) {
    tip.hidden = true;
    return;
  }
  const words = [hit.gauge.name];
  if (hit.help) words.push(`help ${hit.help}`);
  if (child) words.push(child[7] + (child[8] ? " (repeats while held)" : ""));
  tip.textContent = words.join(" \u2014 ");
  const host = $("screen").getBoundingClientRect();
  tip.style.left = `${e.clientX - host.left + 14}px`;
  tip.style.top = `${e.clientY - host.top + 16}px`;
  tip.hidden = false;
}

canvas.addEventListener("mousemove", hover);
canvas.addEventListener("mouseleave", () => {
  tip.hidden = true;
  if (pressed) release();
});
canvas.addEventListener("mousedown", (e) => {
  if (e.button !== 0 || !page.hello) return;
  e.preventDefault();
  const p = screenPoint(e);
  pressed = true;
  send(`press ${p.x.toFixed(3)} ${p.y.toFixed(3)}`);
});
function release() {
  pressed = false;
  send("release");
}
window.addEventListener("mouseup", (e) => {
  if (e.button === 0 && pressed) release();
});
window.addEventListener("blur", () => pressed && release());

// The wheel turns the knob under the pointer one event per notch.
canvas.addEventListener(
  "wheel",
  (e) => {
    if (!page.hello) return;
    const p = screenPoint(e);
    const hit = areaAt(p.x, p.y);
    if (!hit || !hit.child || (hit.child[5] !== 1 && hit.child[5] !== 2)) return;
    e.preventDefault();
    const perNotch = e.deltaMode === 1 ? 3 : e.deltaMode === 2 ? 1 : 100;
    wheelRest += -e.deltaY / perNotch;
    const notches = Math.trunc(wheelRest);
    if (notches === 0) return;
    wheelRest -= notches;
    send(`wheel ${p.x.toFixed(3)} ${p.y.toFixed(3)} ${Math.max(-20, Math.min(20, notches))}`);
  },
  { passive: false }
);

// ------------------------------------------------------------ pop-ups

// Each open pop-up gets a bar at its top: drag it to move the window, its
// button closes the window (the host toggles its ident).
function placeBars() {
  const holder = $("bars");
  if (!page.layout || !page.hello) return;
  const scale = canvas.getBoundingClientRect().width / page.hello.screen[0];
  const keep = new Set();
  for (const w of page.layout.windows) {
    if (w.index === 0) continue;
    keep.add(String(w.index));
    let bar = holder.querySelector(`.bar[data-index="${w.index}"]`);
    if (!bar) {
      bar = document.createElement("div");
      bar.className = "bar";
      bar.dataset.index = w.index;
      bar.innerHTML = "<span></span><button title='Close this window'>\u00d7</button>";
      bar.querySelector("button").addEventListener("click", (e) => {
        e.stopPropagation();
        if (bar.dataset.ident) send(`close ${bar.dataset.ident}`);
      });
      bar.addEventListener("mousedown", (e) => startDrag(e, bar));
      holder.appendChild(bar);
    }
    bar.dataset.ident = w.ident === null ? "" : w.ident;
    bar.querySelector("span").textContent = `${w.title || "Window"}${w.ident ? ` (${w.ident})` : ""}`;
    bar.querySelector("button").hidden = w.ident === null;
    bar.style.left = `${w.box[0] * scale}px`;
    bar.style.top = `${w.box[1] * scale}px`;
    bar.style.width = `${w.box[2] * scale}px`;
  }
  for (const bar of [...holder.children]) if (!keep.has(bar.dataset.index)) bar.remove();
}

function startDrag(e, bar) {
  if (e.button !== 0 || e.target.tagName === "BUTTON") return;
  e.preventDefault();
  const w = page.layout.windows.find((x) => String(x.index) === bar.dataset.index);
  if (!w) return;
  const scale = canvas.getBoundingClientRect().width / page.hello.screen[0];
  const start = { x: e.clientX, y: e.clientY, wx: w.box[0], wy: w.box[1] };
  let pending = null;
  const move = (m) => {
    const s = page.hello.screen;
    const x = Math.max(-s[0] + 1, Math.min(s[0] - 1, start.wx + (m.clientX - start.x) / scale));
    const y = Math.max(-s[1] + 1, Math.min(s[1] - 1, start.wy + (m.clientY - start.y) / scale));
    bar.style.left = `${x * scale}px`;
    bar.style.top = `${y * scale}px`;
    if (!pending)
      pending = requestAnimationFrame(() => {
        pending = null;
        send(`move ${bar.dataset.index} ${x.toFixed(2)} ${y.toFixed(2)}`);
      });
  };
  const up = () => {
    window.removeEventListener("mousemove", move);
    window.removeEventListener("mouseup", up);
  };
  window.addEventListener("mousemove", move);
  window.addEventListener("mouseup", up);
}

// ------------------------------------------------------------ the flight

const clockText = (t) => `${Math.floor(t / 60)}:${(t % 60).toFixed(1).padStart(4, "0")}`;

$("play").addEventListener("click", () => send(page.state && page.state.playing ? "pause" : "play"));
$("speed").addEventListener("change", (e) => send(`speed ${e.target.value}`));
$("overlay").addEventListener("change", (e) => {
  overlay = e.target.checked;
  viewWidth = 0;
  sendView();
});
const slider = $("time");
let seekTimer = null;
slider.addEventListener("input", () => {
  seeking = true;
  $("clock").textContent = clockText(Number(slider.value));
  clearTimeout(seekTimer);
  seekTimer = setTimeout(() => send(`seek ${slider.value}`), 120);
});
slider.addEventListener("change", () => {
  clearTimeout(seekTimer);
  send(`seek ${slider.value}`);
  seeking = false;
});

// ------------------------------------------------------------ variables

function fmt(v) {
  if (typeof v !== "number") return String(v);
  const a = Math.abs(v);
  return a >= 1000 || a === 0 ? v.toFixed(a >= 100000 ? 0 : 1) : v.toPrecision(5);
}

function buildVariables() {
  const body = $("vars").querySelector("tbody");
  body.textContent = "";
  for (const t of page.hello.tokens) {
    const tr = document.createElement("tr");
    tr.dataset.token = t.token;
    const step = t.integer ? 1 : (t.high - t.low) / 1000;
    tr.innerHTML =
      `<td>${t.token}</td><td></td><td class="value">-</td>` +
      `<td class="pin"><input type="number" step="any" title="Type a value and press Enter to pin it">` +
      `<input type="range" min="${t.low}" max="${t.high}" step="${step}" title="Drag to pin">` +
      `<button title="Unpin: let the flight drive it again">\u00d7</button></td>` +
      `<td><input type="checkbox" title="Plot it in the chart"></td>`;
    tr.children[1].innerHTML = "<span></span> <span class='unit'></span>";
    tr.children[1].children[0].textContent = t.meaning;
    tr.children[1].children[1].textContent = t.unit ? `(${t.unit})` : "";
    const [num, range, unpin] = tr.children[3].children;
    num.addEventListener("keydown", (e) => {
      if (e.key === "Enter" && num.value.trim() !== "") send(`pin ${t.token} ${num.value.trim()}`);
    });
    let pending = null;
    range.addEventListener("input", () => {
      num.value = range.value;
      if (!pending)
        pending = setTimeout(() => {
          pending = null;
          send(`pin ${t.token} ${range.value}`);
        }, 50);
    });
    unpin.addEventListener("click", () => send(`unpin ${t.token}`));
    tr.children[4].firstChild.addEventListener("change", (e) => {
      if (e.target.checked) plotted.add(t.token);
      else plotted.delete(t.token);
      buildChart();
    });
    body.appendChild(tr);
  }
}

function showState(s) {
  page.state = s;
  $("play").textContent = s.playing ? "Pause" : "Play";
  // Flown by hand the flight is made as it goes: nothing to seek in.
  slider.hidden = Boolean(s.hand);
  if (!seeking) {
    slider.value = s.time;
    $("clock").textContent = clockText(s.time);
  }
  $("speed").value = String(s.speed);
  // A live feed: its health in words, and its counts.
  const feed = $("feed");
  feed.hidden = !s.feed;
  if (s.feed) {
    let text = `FlightGear ${s.feed.words}`;
    if (s.feed.dropped) text += `, ${s.feed.dropped} dropped`;
    if (s.feed.malformed) text += `, ${s.feed.malformed} malformed (${s.feed.problem})`;
    feed.textContent = text;
    feed.className = s.feed.state;
  }
  for (const tr of $("vars").querySelectorAll("tbody tr")) {
    const token = tr.dataset.token;
    tr.children[2].textContent = fmt(s.values[token]);
    const pinned = token in s.pins;
    tr.classList.toggle("pinned", pinned);
    tr.children[3].children[2].disabled = !pinned;
  }
  for (const li of $("failures").children) li.querySelector("input").checked = s.failed.includes(Number(li.dataset.key));
  // The chart follows the flight over the last three minutes.
  // Back in time (a seek): the points after the new time go, those before
  // it stay, so the line follows the flight's time.
  let keep = series.t.length;
  while (keep > 0 && series.t[keep - 1] > s.time) keep--;
  if (keep < series.t.length) for (const k in series) series[k].length = Math.min(series[k].length, keep);
  series.t.push(s.time);
  for (const t of page.hello.tokens) (series[t.token] = series[t.token] || []).push(s.values[t.token]);
  while (series.t.length && series.t[0] < s.time - 180) for (const k in series) series[k].shift();
  if (chart) chart.setData([series.t, ...[...plotted].map((k) => series[k] || [])]);
}

const COLOURS = ["#d32f2f", "#1976d2", "#388e3c", "#f57c00", "#7b1fa2", "#00838f"];

function buildChart() {
  const holder = $("chart");
  if (chart) chart.destroy();
  chart = null;
  holder.textContent = plotted.size ? "" : "Tick a variable's plot box to chart it.";
  if (!plotted.size) return;
  const tokens = [...plotted];
  const opts = {
    width: Math.max(200, holder.clientWidth || 400),
    height: 200,
    scales: { x: { time: false } },
    axes: [{ label: "flight time (s)" }, ...tokens.slice(0, 2).map((k, i) => ({ scale: `s${k}`, side: i ? 1 : 3, stroke: COLOURS[i] }))],
    series: [{ label: "t" }, ...tokens.map((k, i) => ({ label: String(k), scale: `s${k}`, stroke: COLOURS[i % COLOURS.length], width: 1.5 }))],
  };
  chart = new uPlot(opts, [series.t, ...tokens.map((k) => series[k] || [])], holder);
}

function buildFailures() {
  const list = $("failures");
  list.textContent = "";
  for (const f of page.hello.failures) {
    const li = document.createElement("li");
    li.dataset.key = f.key;
    li.innerHTML = `<label><input type="checkbox"> <b class="name"></b> <span class="key"></span></label><div class="what"></div>`;
    // A key that stands for a radio or instrument: the flight takes its signal away.
    li.querySelector(".name").textContent = f.unit ? `${f.unit}, no signal` : f.name || `failure ${f.key}`;
    li.querySelector(".key").textContent = `key ${f.key}`;
    li.querySelector(".what").textContent = f.targets.join("; ");
    li.querySelector("input").addEventListener("change", (e) => send(`fail ${f.key} ${e.target.checked ? 1 : 0}`));
    list.appendChild(li);
  }
}

function addLog(msg) {
  const list = $("log");
  if (msg.reset) {
    list.textContent = "";
    page.log = [];
    // The server keeps the newest lines only.
    if (msg.left_out) {
      const li = document.createElement("li");
      li.className = "left-out";
      li.textContent = `${msg.left_out} earlier lines left out`;
      list.appendChild(li);
    }
  }
  for (const [t, text] of msg.lines) {
    page.log.push(text);
    const li = document.createElement("li");
    li.innerHTML = "<span class='t'></span><span></span>";
    li.children[0].textContent = clockText(t);
    li.children[1].textContent = text;
    list.appendChild(li);
  }
  while (list.children.length > 500) list.firstChild.remove();
  list.scrollTop = list.scrollHeight;
}

// ------------------------------------------------------------ connection

// What of a hello the page builds on: all but the screen boxes of the readouts
// a failure blanks.
const helloKey = (h) => JSON.stringify({ ...h, failures: h.failures.map((f) => ({ ...f, blanks: null })) });

function connect() {
  ws = new WebSocket(`ws://${location.host}/ws`);
  ws.binaryType = "arraybuffer";
  ws.onopen = () => {
    $("status").textContent = "live";
    $("status").className = "";
  };
  ws.onclose = (e) => {
    // The server says why it let a page go; without a word, it has stopped.
    $("status").textContent = e.reason
      ? `disconnected: ${e.reason}`
      : "disconnected: reload the page once panelhost serve runs again";
    $("status").className = "bad";
    page.ready = false;
  };
  ws.onmessage = (e) => {
    page.messages++;
    page.messageAt = performance.now();
    if (typeof e.data !== "string") {
      waiting.push(e.data);
      page.busy = true;
      drawWaiting();
      return;
    }
    const msg = JSON.parse(e.data);
    switch (msg.type) {
      case "hello": {
        // A panel placed anew (a gauge moved) may tell only where its
        // readouts stand now: the page keeps what it built, and its view.
        const same = page.ready && page.hello && helloKey(page.hello) === helloKey(msg);
        page.hello = msg;
        if (same) break;
        document.title = `panelhost - ${msg.title}`;
        $("title").textContent = msg.title;
        slider.max = msg.end;
        slider.disabled = !msg.flight;
        $("play").disabled = !msg.flight;
        buildVariables();
        buildFailures();
        buildChart();
        viewWidth = 0;
        sendView();
        page.ready = true;
        break;
      }
      case "layout":
        page.layout = msg;
        placeBars();
        if (page.onLayout) page.onLayout(msg);
        break;
      case "edit":
        page.edit = msg;
        if (page.onEdit) page.onEdit(msg);
        break;
      case "state":
        showState(msg);
        break;
      case "log":
        addLog(msg);
        break;
      case "error":
        page.errors.push(msg.message);
        $("status").textContent = msg.message;
        $("status").className = "bad";
        setTimeout(() => {
          if (ws.readyState === WebSocket.OPEN) {
            $("status").textContent = "live";
            $("status").className = "";
          }
        }, 4000);
        break;
    }
  };
}

window.addEventListener("resize", () => {
  sendView();
  placeBars();
});
// The chart takes its holder's width whenever the layout changes it.
new ResizeObserver(() => {
  const width = Math.max(200, $("chart").clientWidth);
  if (chart && Math.abs(chart.width - width) > 1) chart.setSize({ width, height: 200 });
}).observe($("chart"));
connect();
