// editor.js - the layout editor of the live page. "Edit layout" (or the key
// E) lays outlines over the panel: gauges are selected, dragged, resized,
// nudged, aligned, added from the palette and removed; pop-ups are moved
// and resized in the form their section gives their place. Every change is
// an "edit" line to the server (host/serve/editing.h), which rewrites the
// lines of panel.cfg it changes and loads the panel again: the picture the
// page shows is always the file's text. The flight keeps playing.
"use strict";

(() => {
  const page = window.panelhost;
  const $ = (id) => document.getElementById(id);
  const canvas = $("panel");
  const SNAP_PX = 6; // CSS pixels within which an edge or centre snaps

  const ed = (page.editor = {
    on: false, msg: null, selected: new Set(), window: null, inflight: false, queue: [], notice: "", sent: 0,
    sentAt: 0, appliedAt: 0, framesAfterEdit: 0,
  });

  // ---------------------------------------------------------------- DOM

  const layer = document.createElement("div");
  layer.id = "edit-layer";
  layer.hidden = true;
  $("screen").appendChild(layer);

  const bar = document.createElement("div");
  bar.id = "edit-bar";
  bar.hidden = true;
  bar.innerHTML =
    "<button data-do='save' title='Save panel.cfg (Ctrl+S)'>Save</button>" +
    "<button data-do='undo' title='Undo (Ctrl+Z)'>Undo</button><button data-do='redo' title='Redo (Ctrl+Shift+Z)'>Redo</button>" +
    "<span class='sep'></span>" +
    "<button data-align='left' title='Align left edges'>\u21e4</button><button data-align='hcentre' title='Align centres across'>\u2194</button>" +
    "<button data-align='right' title='Align right edges'>\u21e5</button><button data-align='top' title='Align top edges'>\u2912</button>" +
    "<button data-align='vcentre' title='Align centres down'>\u2195</button><button data-align='bottom' title='Align bottom edges'>\u2913</button>" +
    "<button data-align='hspace' title='Equal spacing across'>\u2225</button><button data-align='vspace' title='Equal spacing down'>\u2261</button>" +
    "<button data-do='remove' title='Remove the selected gauges (Delete)'>Remove</button>" +
    "<span class='sep'></span><span id='edit-status'></span>" +
    "<span id='edit-conflict' hidden>panel.cfg changed on disk while your edits are not saved: " +
    "<button data-do='keep'>Keep mine</button> <button data-do='take'>Take the file's</button></span>";
  document.querySelector("header").after(bar);

  const side = document.createElement("details");
  side.id = "edit-side";
  side.open = true;
  side.hidden = true;
  side.innerHTML =
    "<summary>Layout</summary><div id='edit-window'></div>" +
    "<h4>Windows</h4><ul id='edit-windows'></ul>" +
    "<h4>Problems</h4><ul id='edit-problems'></ul>" +
    "<h4>Palette <span class='hint'>drag onto a window</span></h4><div id='edit-palette'></div>";
  document.querySelector("aside").prepend(side);

  const button = $("edit");

  // ---------------------------------------------------------------- geometry

  const scale = () => canvas.getBoundingClientRect().width / page.hello.screen[0];
  // Windows and virtual-cockpit sheets drawn now, where a palette gauge may be dropped.
  const windowsShown = () => (ed.msg ? ed.msg.windows.filter((w) => w.open) : []);
  // How the file names a window's section: Window01, or VCockpit01 for a sheet.
  const sectionName = (w) => `${w.vc ? "VCockpit" : "Window"}${String(w.number).padStart(2, "0")}`;
  const pixels = (w) => (w.pixel_size ? w.pixel_size.join("\u00d7") : `${Math.round(w.box[2])}\u00d7${Math.round(w.box[3])}`);
  const allGauges = () => {
    const out = [];
    if (!ed.msg) return out;
    for (const w of ed.msg.windows) if (w.open) for (const g of w.gauges) if (g.box) out.push({ w, g });
    return out;
  };
  const findGauge = (line) => allGauges().find((x) => x.g.line === line);
  // Whether a window drawn above the gauge's window hides the gauge's centre.
  const covered = (w, g) => {
    const cx = g.box[0] + g.box[2] / 2, cy = g.box[1] + g.box[3] / 2;
    return ed.msg.windows.some(
      (x) => x.index > w.index && x.open && !x.vc && cx >= x.box[0] && cx < x.box[0] + x.box[2] && cy >= x.box[1] && cy < x.box[1] + x.box[3]
    );
  };

  // A gauge's line fields after moving its screen box to b: window units.
  function placeOf(w, g, b, resized) {
    const [ux, uy] = w.units;
    const x = (b[0] - w.box[0]) / ux, y = (b[1] - w.box[1]) / uy;
    let W = "-", H = "-";
    if (resized) {
      // Without both sizes on its line a gauge keeps its proportions: the width alone is written.
      W = (b[2] / ux).toFixed(3);
      if (g.w !== null && g.h !== null) H = (b[3] / uy).toFixed(3);
    }
    return `place ${g.line} ${x.toFixed(3)} ${y.toFixed(3)} ${W} ${H}`;
  }

  // ---------------------------------------------------------------- talking

  // Edits go one at a time, each made on the revision the last one gave;
  // the others wait. A drag's live step replaces the one waiting before it,
  // and its last step the live ones still waiting.
  function push(line, live, notice = "") {
    if (!ed.msg) return;
    if (!live) ed.notice = notice;
    while (ed.queue.length && ed.queue[ed.queue.length - 1].live) ed.queue.pop();
    ed.queue.push({ line, live });
    pump();
  }
  function pump() {
    if (ed.inflight || !ed.queue.length || !ed.msg) return;
    const q = ed.queue.shift();
    ed.inflight = true;
    ed.sent++;
    ed.sentAt = performance.now();
    page.send(`edit ${ed.msg.rev} ${q.line}`);
  }
  const send = (ops, live, notice) => push(`${live ? "live " : ""}${ops}`, live, notice);
  const command = (what) => push(what, false);
  ed.send = send;
  ed.command = command;

  function answered() {
    ed.inflight = false;
    pump();
  }

  page.onEdit = (msg) => {
    ed.msg = msg;
    ed.appliedAt = performance.now();
    ed.framesAfterEdit = page.frames;
    if (ed.inflight && msg.answered >= ed.sent) answered();
    // Selections follow their lines; a line that went is dropped.
    for (const line of [...ed.selected]) if (!findGauge(line)) ed.selected.delete(line);
    render();
  };
  page.onLayout = () => ed.on && render();

  // ---------------------------------------------------------------- drawing

  function render() {
    const msg = ed.msg;
    if (!msg || !page.hello) return;
    $("edit-status").textContent =
      (msg.dirty ? "edits not saved" : "saved as on disk") + (ed.notice ? ` \u2014 ${ed.notice}` : "");
    $("edit-status").className = msg.dirty ? "dirty" : "";
    $("edit-conflict").hidden = !msg.conflict;
    bar.querySelector("[data-do=undo]").disabled = !msg.undo;
    bar.querySelector("[data-do=redo]").disabled = !msg.redo;
    bar.querySelector("[data-do=save]").disabled = !msg.dirty || msg.conflict;
    button.classList.toggle("dirty", msg.dirty);
    renderSide();
    if (!ed.on) return;
    const s = scale();
    layer.style.width = `${canvas.getBoundingClientRect().width}px`;
    layer.style.height = `${canvas.getBoundingClientRect().height}px`;
    layer.textContent = "";
    const px = (b) => `left:${b[0] * s}px;top:${b[1] * s}px;width:${b[2] * s}px;height:${b[3] * s}px`;
    for (const w of msg.windows) {
      if (!w.open) continue;
      const frame = document.createElement("div");
      frame.className = "edit-window" + (w.main ? " main" : "") + (ed.window === w.index ? " chosen" : "") + (w.shown ? " shown" : "");
      frame.style.cssText = px(w.box);
      frame.dataset.index = w.index;
      if (w.vc) {
        // A sheet is a texture: it has no place on the screen to drag, and
        // its size is set as pixel_size in the side panel.
        const title = document.createElement("div");
        title.className = "edit-window-title sheet";
        title.textContent = `${sectionName(w)} texture ${w.texture || "(none)"} \u00b7 ${pixels(w)} pixels`;
        if (w.box[1] * s < 18) title.classList.add("inside");
        title.addEventListener("mousedown", (e) => {
          e.preventDefault();
          e.stopPropagation();
          ed.window = w.index;
          render();
        });
        frame.appendChild(title);
      } else if (!w.main) {
        const title = document.createElement("div");
        title.className = "edit-window-title";
        title.textContent = `${sectionName(w)} ${w.title}${w.window_pos ? " (window_pos)" : ` (position=${w.position})`}`;
        // Above the window, or inside its top where the screen ends above it.
        if (w.box[1] * s < 18) title.classList.add("inside");
        title.addEventListener("mousedown", (e) => dragWindow(e, w, false));
        frame.appendChild(title);
        const grip = document.createElement("div");
        grip.className = "edit-window-grip";
        grip.title = w.window_size ? "Resize (window_size)" : "Resize (size_mm)";
        grip.addEventListener("mousedown", (e) => dragWindow(e, w, true));
        frame.appendChild(grip);
      }
      layer.appendChild(frame);
      for (const g of w.gauges) {
        if (!g.box) continue;
        const o = document.createElement("div");
        // A gauge a window drawn above it hides is outlined faintly and takes no click there.
        o.className = "edit-gauge" + (ed.selected.has(g.line) ? " selected" : "") + (g.missing ? " missing" : "") + (covered(w, g) ? " covered" : "");
        const base = ed.drag && ed.drag.base.get(g.line);
        o.style.cssText = px(base ? [base[0] + ed.drag.dx, base[1] + ed.drag.dy, base[2], base[3]] : g.box);
        o.dataset.line = g.line;
        const label = document.createElement("span");
        label.textContent = `${g.key} ${g.file}!${g.gauge}`;
        o.appendChild(label);
        if (ed.selected.has(g.line))
          for (const corner of ["nw", "ne", "sw", "se"]) {
            const h = document.createElement("div");
            h.className = `edit-handle ${corner}`;
            h.addEventListener("mousedown", (e) => dragResize(e, w, g, corner));
            o.appendChild(h);
          }
        o.addEventListener("mousedown", (e) => pressGauge(e, w, g));
        layer.appendChild(o);
      }
    }
    drawGuides();
  }

  function renderSide() {
    const msg = ed.msg;
    // The window chosen: its keys to set.
    const holder = $("edit-window");
    const w = msg.windows.find((x) => x.index === ed.window);
    if (!w) holder.textContent = "Click a window's frame or a gauge to choose its window.";
    else if (w.vc && holder.dataset.for !== `${w.index}:${msg.rev}`) {
      // A sheet: its texture's size in pixels; its gauges are placed in its size_mm units scaled to it.
      holder.dataset.for = `${w.index}:${msg.rev}`;
      holder.innerHTML =
        "<div class='sheet-name'></div><label>pixel_size <input name='pixel_size' size='11'></label>";
      holder.querySelector(".sheet-name").textContent =
        `${sectionName(w)}: texture ${w.texture || "(none)"}${w.size_mm ? `, gauges in size_mm ${w.size_mm.join(",")}` : ""}`;
      const f = holder.querySelector("[name=pixel_size]");
      f.value = w.pixel_size ? w.pixel_size.join(",") : "";
      f.title = "The sheet's texture in pixels: WIDTH,HEIGHT (or WIDTH, the height following size_mm)";
      f.addEventListener("change", (e) => {
        const v = e.target.value.replace(/\s+/g, "");
        if (/^\d+(,\d+)?$/.test(v)) send(`set ${w.line} pixel_size ${v}`);
      });
    } else if (!w.vc && holder.dataset.for !== `${w.index}:${msg.rev}`) {
      holder.dataset.for = `${w.index}:${msg.rev}`;
      holder.innerHTML =
        "<label>title <input name='title'></label> <label>ident <input name='ident' size='12'></label> " +
        "<label><input type='checkbox' name='visible'> visible at load</label> <label>zorder <input type='number' name='zorder' step='1'></label>";
      const f = (n) => holder.querySelector(`[name=${n}]`);
      f("title").value = w.title;
      f("ident").value = w.ident === null ? "" : w.ident;
      f("visible").checked = w.visible;
      f("zorder").value = w.zorder;
      const enc = (t) => [...new TextEncoder().encode(t)].map((b) => (b > 32 && b < 127 && b !== 37 && b !== 59 ? String.fromCharCode(b) : `%${b.toString(16).padStart(2, "0")}`)).join("");
      f("title").addEventListener("change", (e) => send(`title ${w.line} ${enc(e.target.value)}`));
      f("ident").addEventListener("change", (e) => e.target.value.trim() && send(`set ${w.line} ident ${e.target.value.trim()}`));
      f("visible").addEventListener("change", (e) => send(`set ${w.line} visible ${e.target.checked ? 1 : 0}`));
      f("zorder").addEventListener("change", (e) => send(`set ${w.line} zorder ${Math.round(Number(e.target.value))}`));
    }
    // Every window, the closed pop-ups shown for editing on request.
    const list = $("edit-windows");
    list.textContent = "";
    for (const x of msg.windows) {
      const li = document.createElement("li");
      li.innerHTML = "<label><input type='checkbox'> <span></span></label>";
      const box = li.querySelector("input");
      box.checked = x.open;
      // A closed window is shown while editing; one open in the flight (a
      // pop-up over the gauges to place) is hidden while editing.
      const inFlight = (x.open && !x.shown) || x.hidden;
      box.disabled = x.main;
      box.title = x.hidden ? "hidden while editing (open in the flight)" : inFlight ? "open in the flight: untick to hide it while editing" : x.vc ? "show below the screen while editing" : "show while editing";
      box.addEventListener("change", () => command(inFlight ? `hide ${x.index} ${box.checked ? 0 : 1}` : `show ${x.index} ${box.checked ? 1 : 0}`));
      li.querySelector("span").textContent = x.vc
        ? `${sectionName(x)} texture ${x.texture || "(none)"} (${pixels(x)} pixels)`
        : `${sectionName(x)} ${x.title}${x.ident !== null ? ` (ident ${x.ident})` : ""}`;
      li.addEventListener("click", (e) => {
        if (e.target.tagName === "INPUT") return;
        ed.window = x.index;
        render();
      });
      list.appendChild(li);
    }
    // Problems, each linked to its gauge or window.
    const problems = $("edit-problems");
    problems.textContent = "";
    for (const p of msg.problems) {
      const li = document.createElement("li");
      li.className = p.level + (p.disk ? " disk" : "");
      li.textContent = p.text;
      li.addEventListener("click", () => selectLine(p.line));
      problems.appendChild(li);
    }
    if (!msg.problems.length) problems.innerHTML = "<li class='none'>none</li>";
    renderPalette();
  }

  // The gauge on a line, or the window whose section holds it.
  function selectLine(line) {
    if (!line) return;
    const hit = ed.msg.windows.flatMap((w) => w.gauges.map((g) => ({ w, g }))).find((x) => x.g.line === line);
    if (hit) {
      ed.selected = new Set([line]);
      ed.window = hit.w.index;
    } else {
      const owner = [...ed.msg.windows].filter((w) => w.line <= line).sort((a, b) => b.line - a.line)[0];
      if (owner) ed.window = owner.index;
    }
    if (!ed.on) setOn(true);
    render();
  }
  ed.selectLine = selectLine;

  // ---------------------------------------------------------------- palette

  let paletteKey = "";
  function renderPalette() {
    const holder = $("edit-palette");
    const key = JSON.stringify(ed.msg.palette);
    if (key === paletteKey) return;
    paletteKey = key;
    holder.textContent = "";
    for (const p of ed.msg.palette) {
      const item = document.createElement("div");
      item.className = "edit-item";
      item.dataset.gauge = `${p.file}!${p.gauge}`;
      item.innerHTML = "<canvas width='56' height='56'></canvas><span></span>";
      item.querySelector("span").textContent = `${p.file}!${p.gauge} \u00b7 ${p.size}`;
      item.addEventListener("mousedown", (e) => dragNew(e, p));
      holder.appendChild(item);
    }
    pictures();
  }

  // The small pictures are the gauges as they show now: cut from the panel's
  // picture where the panel shows the gauge, redrawn with the frames; else
  // drawn by the server (/palette/FILE/GAUGE.png, an instance of the gauge
  // running with the flight), fetched again every PALETTE_REFRESH_MS.
  const PALETTE_REFRESH_MS = 1000;
  function pictures() {
    if (side.hidden || !ed.msg) return;
    const s = canvas.width / page.hello.screen[0];
    const now = performance.now();
    for (const item of $("edit-palette").children) {
      const [file, gauge] = item.dataset.gauge.split("!");
      const hit = allGauges().find(
        (x) =>
          !x.g.missing && x.g.box[2] > 0 && x.g.box[3] > 0 && x.g.file.toLowerCase() === file.toLowerCase() && x.g.gauge === gauge && !covered(x.w, x.g)
      );
      const c = item.querySelector("canvas");
      const cx = c.getContext("2d");
      if (!hit) {
        if (item.loading || now - (item.fetched || -Infinity) < PALETTE_REFRESH_MS) continue;
        item.loading = true;
        const img = new Image();
        img.onload = img.onerror = () => {
          item.loading = false;
          item.fetched = performance.now();
          if (!img.naturalWidth) return;
          const k = Math.min(c.width / img.naturalWidth, c.height / img.naturalHeight);
          cx.clearRect(0, 0, c.width, c.height);
          cx.drawImage(img, (c.width - img.naturalWidth * k) / 2, (c.height - img.naturalHeight * k) / 2, img.naturalWidth * k, img.naturalHeight * k);
          item.dataset.picture = "server";
        };
        img.src = `/palette/${encodeURIComponent(file)}/${encodeURIComponent(gauge)}.png?${Math.round(now)}`;
        continue;
      }
      const b = hit.g.box;
      const k = Math.min(c.width / b[2], c.height / b[3]);
      cx.clearRect(0, 0, c.width, c.height);
      cx.drawImage(canvas, b[0] * s, b[1] * s, b[2] * s, b[3] * s, (c.width - b[2] * k) / 2, (c.height - b[3] * k) / 2, b[2] * k, b[3] * k);
      item.dataset.picture = "panel";
    }
  }
  let pictureTimer = null;
  page.onFrame = () => {
    // The canvas takes its new size with the first frame drawn at it.
    if (ed.on && Math.abs(parseFloat(layer.style.width) - canvas.getBoundingClientRect().width) > 0.5) render();
    if (pictureTimer) return;
    pictureTimer = setTimeout(() => {
      pictureTimer = null;
      pictures();
    }, 250);
  };

  // ---------------------------------------------------------------- selecting and dragging

  function layerPoint(e) {
    const r = layer.getBoundingClientRect();
    const s = scale();
    return { x: (e.clientX - r.left) / s, y: (e.clientY - r.top) / s };
  }

  function pressGauge(e, w, g) {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    ed.window = w.index;
    if (e.shiftKey) {
      if (ed.selected.has(g.line)) ed.selected.delete(g.line);
      else ed.selected.add(g.line);
      render();
      return;
    }
    if (!ed.selected.has(g.line)) ed.selected = new Set([g.line]);
    render();
    dragMove(e);
  }

  // The edges and centres of the gauges not moving: where a moving edge or
  // centre snaps, with a guide line drawn.
  function snapTargets(moving) {
    const xs = [], ys = [];
    for (const { g } of allGauges()) {
      if (moving.has(g.line)) continue;
      const [x, y, w, h] = g.box;
      xs.push(x, x + w / 2, x + w);
      ys.push(y, y + h / 2, y + h);
    }
    return { xs, ys };
  }

  function snap(value, edges, targets, limit) {
    let best = null;
    for (const e of edges)
      for (const t of targets) {
        const d = t - (value + e);
        if (Math.abs(d) <= limit && (best === null || Math.abs(d) < Math.abs(best.d))) best = { d, at: t };
      }
    return best;
  }

  // The guide lines of the drag under way; drawn again with the outlines,
  // which the server's answers to the drag's own steps draw anew.
  function guides(list) {
    ed.guides = list;
    drawGuides();
  }
  function drawGuides() {
    for (const old of layer.querySelectorAll(".edit-guide")) old.remove();
    const s = scale();
    for (const g of ed.guides || []) {
      const d = document.createElement("div");
      d.className = "edit-guide " + g.axis;
      if (g.axis === "x") d.style.left = `${g.at * s}px`;
      else d.style.top = `${g.at * s}px`;
      layer.appendChild(d);
    }
  }

  function dragMove(e) {
    const start = layerPoint(e);
    const moving = allGauges().filter((x) => ed.selected.has(x.g.line));
    if (!moving.length) return;
    const targets = snapTargets(ed.selected);
    const left = Math.min(...moving.map((m) => m.g.box[0])), top = Math.min(...moving.map((m) => m.g.box[1]));
    const right = Math.max(...moving.map((m) => m.g.box[0] + m.g.box[2])), bottom = Math.max(...moving.map((m) => m.g.box[1] + m.g.box[3]));
    let dx = 0, dy = 0, moved = false;
    const ops = () =>
      moving.map((m) => placeOf(m.w, m.g, [m.g.box[0] + dx, m.g.box[1] + dy, m.g.box[2], m.g.box[3]], false)).join(" ; ");
    // Where the outlines stand while dragged: from their boxes at the start,
    // whatever the answers to the live steps say meanwhile.
    ed.drag = { base: new Map(moving.map((m) => [m.g.line, m.g.box])), dx: 0, dy: 0 };
    const move = (m) => {
      const p = layerPoint(m);
      dx = p.x - start.x;
      dy = p.y - start.y;
      if (!moved && Math.hypot(dx, dy) * scale() < 3) return;
      moved = true;
      const limit = SNAP_PX / scale();
      const shown = [];
      if (!m.altKey) {
        const sx = snap(left + dx, [0, (right - left) / 2, right - left], targets.xs, limit);
        const sy = snap(top + dy, [0, (bottom - top) / 2, bottom - top], targets.ys, limit);
        if (sx) (dx += sx.d), shown.push({ axis: "x", at: sx.at });
        if (sy) (dy += sy.d), shown.push({ axis: "y", at: sy.at });
      }
      ed.drag.dx = dx;
      ed.drag.dy = dy;
      const s = scale();
      for (const o of layer.querySelectorAll(".edit-gauge.selected")) {
        const b = ed.drag.base.get(Number(o.dataset.line));
        if (b) o.style.cssText = `left:${(b[0] + dx) * s}px;top:${(b[1] + dy) * s}px;width:${b[2] * s}px;height:${b[3] * s}px`;
      }
      guides(shown);
      send(ops(), true);
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
      ed.drag = null;
      guides([]);
      if (moved) send(ops(), false);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  }

  function dragResize(e, w, g, corner) {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    const start = layerPoint(e);
    const [x0, y0, w0, h0] = g.box;
    const free = g.w !== null && g.h !== null;
    let box = g.box;
    const move = (m) => {
      const p = layerPoint(m);
      let dx = p.x - start.x, dy = p.y - start.y;
      if (corner.includes("w")) dx = -dx;
      if (corner.includes("n")) dy = -dy;
      let nw = Math.max(4, w0 + dx), nh = Math.max(4, h0 + dy);
      // Kept proportions follow the larger pull.
      if (!free) {
        const k = Math.max(nw / w0, nh / h0);
        nw = w0 * k;
        nh = h0 * k;
      }
      const nx = corner.includes("w") ? x0 + w0 - nw : x0, ny = corner.includes("n") ? y0 + h0 - nh : y0;
      box = [nx, ny, nw, nh];
      const s = scale();
      const o = layer.querySelector(`.edit-gauge[data-line="${g.line}"]`);
      if (o) o.style.cssText = `left:${nx * s}px;top:${ny * s}px;width:${nw * s}px;height:${nh * s}px`;
      send(placeOf(w, g, box, true), true);
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
      if (box !== g.box) send(placeOf(w, g, box, true), false);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  }

  // A rubber band from an empty place selects the gauges it touches.
  layer.addEventListener("mousedown", (e) => {
    if (e.button !== 0 || e.target.closest(".edit-gauge") || e.target.closest(".edit-window-title")) return;
    e.preventDefault();
    const frame = e.target.closest(".edit-window");
    if (frame) ed.window = Number(frame.dataset.index);
    const start = layerPoint(e);
    const band = document.createElement("div");
    band.className = "edit-band";
    layer.appendChild(band);
    const keep = e.shiftKey ? new Set(ed.selected) : new Set();
    let rect = [start.x, start.y, 0, 0];
    const move = (m) => {
      const p = layerPoint(m);
      rect = [Math.min(p.x, start.x), Math.min(p.y, start.y), Math.abs(p.x - start.x), Math.abs(p.y - start.y)];
      const s = scale();
      band.style.cssText = `left:${rect[0] * s}px;top:${rect[1] * s}px;width:${rect[2] * s}px;height:${rect[3] * s}px`;
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
      ed.selected = keep;
      for (const { g } of allGauges()) {
        const b = g.box;
        if (b[0] < rect[0] + rect[2] && b[0] + b[2] > rect[0] && b[1] < rect[1] + rect[3] && b[1] + b[3] > rect[1]) ed.selected.add(g.line);
      }
      render();
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  });

  // A pop-up moved by its title or resized by its grip, in its own form:
  // window_pos/window_size as fractions of the screen, or else the nearest
  // position= anchor and size_mm.
  function dragWindow(e, w, resize) {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    ed.window = w.index;
    render();
    const start = layerPoint(e);
    const frame = layer.querySelector(`.edit-window[data-index="${w.index}"]`);
    let box = w.box;
    const [dw, dh] = ed.msg.display;
    const ops = () => {
      if (resize) {
        if (w.window_size) return `set ${w.line} window_size ${(box[2] / dw).toFixed(4)},${(box[3] / dh).toFixed(4)}`;
        const k = box[2] / w.box[2];
        // Whole millimetres stay whole.
        const scaled = (v) => (Number.isInteger(v) ? String(Math.max(1, Math.round(v * k))) : (v * k).toFixed(2));
        const size = (w.size_mm || [w.box[2] / w.units[0], w.box[3] / w.units[1]].map(Math.round)).map(scaled);
        return `set ${w.line} size_mm ${size.join(",")}`;
      }
      if (w.window_pos) return `set ${w.line} window_pos ${(box[0] / dw).toFixed(4)},${(box[1] / dh).toFixed(4)}`;
      // The anchor whose place is nearest: anchors stand at 0, a half and
      // all of the room the screen leaves beside the window.
      const nearest = (at, room) => (room <= 0 ? 1 : Math.max(0, Math.min(2, Math.round((at / room) * 2))));
      return `set ${w.line} position ${nearest(box[1], dh - box[3]) * 3 + nearest(box[0], dw - box[2])}`;
    };
    let last = "";
    const move = (m) => {
      const p = layerPoint(m);
      const dx = p.x - start.x, dy = p.y - start.y;
      if (resize) {
        const k = Math.max(0.1, Math.max((w.box[2] + dx) / w.box[2], (w.box[3] + dy) / w.box[3]));
        box = [w.box[0], w.box[1], w.box[2] * k, w.box[3] * k];
      } else box = [w.box[0] + dx, w.box[1] + dy, w.box[2], w.box[3]];
      const s = scale();
      if (frame) frame.style.cssText = `left:${box[0] * s}px;top:${box[1] * s}px;width:${box[2] * s}px;height:${box[3] * s}px`;
      const now = ops();
      if (now !== last) send(now, true);
      last = now;
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
      if (box !== w.box) send(ops(), false);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  }

  // A palette gauge dragged onto a window: its line is added there.
  function dragNew(e, p) {
    if (e.button !== 0 || !ed.msg) return;
    e.preventDefault();
    if (!ed.on) setOn(true);
    const ghost = document.createElement("div");
    ghost.className = "edit-ghost";
    ghost.textContent = `${p.file}!${p.gauge}`;
    document.body.appendChild(ghost);
    const place = (m) => {
      ghost.style.left = `${m.clientX + 8}px`;
      ghost.style.top = `${m.clientY + 8}px`;
    };
    place(e);
    const up = (m) => {
      window.removeEventListener("mousemove", place);
      window.removeEventListener("mouseup", up);
      ghost.remove();
      const r = layer.getBoundingClientRect();
      if (m.clientX < r.left || m.clientY < r.top || m.clientX >= r.right || m.clientY >= r.bottom) return;
      const at = layerPoint(m);
      const target = [...windowsShown()].reverse().find((w) => at.x >= w.box[0] && at.y >= w.box[1] && at.x < w.box[0] + w.box[2] && at.y < w.box[1] + w.box[3]);
      if (!target) return;
      const x = (at.x - target.box[0]) / target.units[0], y = (at.y - target.box[1]) / target.units[1];
      ed.window = target.index;
      const next = target.gauges.length;
      send(`add ${target.line} ${p.file}!${p.gauge} ${Math.round(x)} ${Math.round(y)} ${p.size}`, false,
        `added gauge${String(next).padStart(2, "0")} ${p.file}!${p.gauge}`);
    };
    window.addEventListener("mousemove", place);
    window.addEventListener("mouseup", up);
  }

  // ---------------------------------------------------------------- commands

  function selection() {
    return allGauges().filter((x) => ed.selected.has(x.g.line));
  }

  function align(how) {
    const sel = selection();
    if (sel.length < 2) return;
    const boxes = sel.map((x) => [...x.g.box]);
    const L = Math.min(...boxes.map((b) => b[0])), R = Math.max(...boxes.map((b) => b[0] + b[2]));
    const T = Math.min(...boxes.map((b) => b[1])), B = Math.max(...boxes.map((b) => b[1] + b[3]));
    if (how === "hspace" || how === "vspace") {
      if (sel.length < 3) return;
      const across = how === "hspace";
      const order = sel.map((x, i) => i).sort((a, b) => boxes[a][across ? 0 : 1] - boxes[b][across ? 0 : 1]);
      const total = order.reduce((n, i) => n + boxes[i][across ? 2 : 3], 0);
      const gap = ((across ? R - L : B - T) - total) / (sel.length - 1);
      let at = across ? L : T;
      for (const i of order) {
        boxes[i][across ? 0 : 1] = at;
        at += boxes[i][across ? 2 : 3] + gap;
      }
    } else
      for (const b of boxes) {
        if (how === "left") b[0] = L;
        if (how === "right") b[0] = R - b[2];
        if (how === "hcentre") b[0] = (L + R) / 2 - b[2] / 2;
        if (how === "top") b[1] = T;
        if (how === "bottom") b[1] = B - b[3];
        if (how === "vcentre") b[1] = (T + B) / 2 - b[3] / 2;
      }
    send(sel.map((x, i) => placeOf(x.w, x.g, boxes[i], false)).join(" ; "), false);
  }

  function nudge(dx, dy) {
    const sel = selection();
    if (!sel.length) return;
    // One unit of the window's own measure (its size_mm), in screen units.
    send(sel.map((x) => placeOf(x.w, x.g, [x.g.box[0] + dx * x.w.units[0], x.g.box[1] + dy * x.w.units[1], x.g.box[2], x.g.box[3]], false)).join(" ; "), false);
  }

  function remove() {
    const sel = selection();
    if (!sel.length) return;
    const words = [];
    for (const w of new Set(sel.map((x) => x.w))) {
      const gone = sel.filter((x) => x.w === w).map((x) => w.gauges.indexOf(x.g));
      const first = Math.min(...gone);
      const later = w.gauges.length - 1 - first - (gone.length - 1);
      words.push(
        `removed ${sel.filter((x) => x.w === w).map((x) => x.g.key).join(", ")} from ${sectionName(w)}` +
          (later > 0 ? `; the ${later} gauge line${later > 1 ? "s" : ""} after ${later > 1 ? "were" : "was"} renumbered, since the simulator stops reading at a missing number` : "")
      );
    }
    send(sel.map((x) => `remove ${x.g.line}`).join(" ; "), false, words.join("; "));
    ed.selected.clear();
  }

  bar.addEventListener("click", (e) => {
    const b = e.target.closest("button");
    if (!b) return;
    if (b.dataset.align) align(b.dataset.align);
    else if (b.dataset.do === "remove") remove();
    else if (b.dataset.do) command(b.dataset.do);
  });

  function setOn(on) {
    ed.on = on;
    page.editing = on;
    layer.hidden = !on;
    bar.hidden = !on;
    side.hidden = !on;
    button.classList.toggle("on", on);
    button.textContent = on ? "Done editing" : "Edit layout";
    // Pop-ups shown for editing close again.
    if (!on && ed.msg)
      for (const w of ed.msg.windows) {
        if (w.shown) command(`show ${w.index} 0`);
        if (w.hidden) command(`hide ${w.index} 0`);
      }
    render();
    // The server's pictures are fetched again while the palette shows, with
    // frames or without (a panel with no flight sends none).
    clearInterval(pictureClock);
    pictureClock = on ? setInterval(pictures, PALETTE_REFRESH_MS) : null;
    pictures();
  }
  let pictureClock = null;
  ed.setOn = setOn;
  button.addEventListener("click", () => setOn(!ed.on));

  window.addEventListener("keydown", (e) => {
    const typing = e.target.closest && e.target.closest("input, select, textarea");
    const ctrl = e.ctrlKey || e.metaKey;
    if (ctrl && (e.key === "s" || e.key === "S")) {
      e.preventDefault();
      command("save");
      return;
    }
    if (typing) return;
    if (ctrl && (e.key === "z" || e.key === "Z")) {
      e.preventDefault();
      command(e.shiftKey ? "redo" : "undo");
      return;
    }
    if (ctrl && (e.key === "y" || e.key === "Y")) {
      e.preventDefault();
      command("redo");
      return;
    }
    if (ctrl || e.altKey) return;
    if (e.key === "e" || e.key === "E") {
      setOn(!ed.on);
      return;
    }
    if (!ed.on) return;
    const step = e.shiftKey ? 10 : 1;
    const arrows = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
    if (e.key === "Escape") setOn(false);
    else if (arrows[e.key]) {
      e.preventDefault();
      nudge(...arrows[e.key]);
    } else if (e.key === "Delete" || e.key === "Backspace") {
      e.preventDefault();
      remove();
    }
  });

  window.addEventListener("resize", () => ed.on && render());
})();
