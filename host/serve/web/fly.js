// fly.js - the live page's controls for a flight flown by hand (serve
// --fly): the keys FlightGear pilots know, a gamepad through the browser's
// Gamepad API, and on-screen controls (a yoke pad, throttle, mixture, flaps,
// trim, brakes, the master switch and the ignition key), the autopilot's
// modes, pause, reset and save. Each control the pilot moves goes to the
// server as "control NAME VALUE", each switch as "switch NAME VALUE"
// (host/serve/protocol.h); the flight model takes it at its next step.
"use strict";

(() => {
  const page = window.panelhost;
  const $ = (id) => document.getElementById(id);
  const send = (line) => page.send && page.send(line);

  // Steps of the keys, as FlightGear's keyboard moves the controls.
  const STEP = { yoke: 0.05, rudder: 0.05, throttle: 0.05, trim: 0.02, mixture: 0.05 };
  const FLAP_NOTCHES = [0, 1 / 3, 2 / 3, 1];
  const RANGE = { elevator: [-1, 1], aileron: [-1, 1], rudder: [-1, 1], trim: [-1, 1], throttle: [0, 1], flaps: [0, 1], brakes: [0, 1], mixture: [0, 1] };
  // The ignition key's positions, as the server numbers them.
  const KEY = ["off", "right", "left", "both", "start"];
  const BOTH = 3, START = 4;
  // A gamepad's stick within this of its middle is in the middle.
  const DEAD_ZONE = 0.04;

  const ctl = { elevator: 0, aileron: 0, rudder: 0, trim: 0, throttle: 0, flaps: 0, brakes: 0, mixture: 1 };
  // The switches: the battery master (0 or 1) and the key (an index of KEY).
  const sw = { master: 0, magnetos: 0 };
  const sent = {};
  let box = null;
  // The start (hand.start, a count of resets) the controls were taken from.
  let start = null;

  const clamp = (name, v) => Math.min(RANGE[name][1], Math.max(RANGE[name][0], v));
  const rounded = (v) => Math.round(v * 1000) / 1000;

  // Sets a control and tells the server when it changed.
  function set(name, v) {
    v = rounded(clamp(name, v));
    ctl[name] = v;
    if (sent[name] === v) return;
    sent[name] = v;
    page.controlAt = performance.now();
    send(`control ${name} ${v}`);
    showControls();
  }
  function turn(name, v) {
    if (sw[name] === v) return;
    sw[name] = v;
    page.controlAt = performance.now();
    send(`switch ${name} ${v}`);
    showControls();
  }
  // `start`: the flight's start whose controls the page holds (null before
  // the first state): the keys act from then on.
  page.fly = { set, turn, controls: ctl, switches: sw, start: null };

  // ------------------------------------------------------------ the keys
  const held = new Set();
  window.addEventListener("keydown", (e) => {
    if (!box || page.editing) return;
    if (e.target.closest && e.target.closest("input, select, textarea")) return;
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    let done = true;
    switch (e.code === "NumpadEnter" || e.code === "Numpad0" || e.code === "Numpad5" ? e.code : e.key) {
      case "ArrowUp": set("elevator", ctl.elevator + STEP.yoke); break;  // nose down
      case "ArrowDown": set("elevator", ctl.elevator - STEP.yoke); break;
      case "ArrowLeft": set("aileron", ctl.aileron - STEP.yoke); break;
      case "ArrowRight": set("aileron", ctl.aileron + STEP.yoke); break;
      case "Numpad0": set("rudder", ctl.rudder - STEP.rudder); break;
      case "NumpadEnter": set("rudder", ctl.rudder + STEP.rudder); break;
      case "Numpad5": set("elevator", 0); set("aileron", 0); set("rudder", 0); break;
      case "PageUp": set("throttle", ctl.throttle + STEP.throttle); break;
      case "PageDown": set("throttle", ctl.throttle - STEP.throttle); break;
      case "Home": set("trim", ctl.trim + STEP.trim); break;
      case "End": set("trim", ctl.trim - STEP.trim); break;
      case "]": set("flaps", notch(+1)); break;
      case "[": set("flaps", notch(-1)); break;
      case "b": case "B": held.add("b"); set("brakes", 1); break;
      case "m": set("mixture", ctl.mixture - STEP.mixture); break;  // leaner
      case "M": set("mixture", ctl.mixture + STEP.mixture); break;
      case "{": turn("magnetos", Math.max(0, Math.min(BOTH, sw.magnetos) - 1)); break;
      case "}": turn("magnetos", Math.min(BOTH, sw.magnetos + 1)); break;
      case "s": case "S": if (!e.repeat) { held.add("s"); turn("magnetos", START); } break;
      case "p": case "P": if (!e.repeat) send(page.state && page.state.playing ? "pause" : "play"); break;
      default: done = false;
    }
    if (done) e.preventDefault();
  });
  window.addEventListener("keyup", (e) => {
    if ((e.key === "b" || e.key === "B") && held.delete("b")) set("brakes", 0);
    // The key springs back from start to both.
    if ((e.key === "s" || e.key === "S") && held.delete("s") && sw.magnetos === START) turn("magnetos", BOTH);
  });

  function notch(dir) {
    let i = FLAP_NOTCHES.findIndex((n) => Math.abs(n - ctl.flaps) < 0.01);
    if (i < 0) i = FLAP_NOTCHES.findIndex((n) => n > ctl.flaps) - (dir > 0 ? 1 : 0);
    return FLAP_NOTCHES[Math.max(0, Math.min(FLAP_NOTCHES.length - 1, i + dir))];
  }

  // ------------------------------------------------------------ a gamepad
  // Axes 0 and 1 the stick (ailerons; elevator, pulled back positive as
  // browsers count), 2 the rudder, 3 the throttle (forward is full).
  const axis = (v) => (Math.abs(v) < DEAD_ZONE ? 0 : v);
  let padWas = "";
  function pollGamepad() {
    if (!navigator.getGamepads) return;
    const pads = [...navigator.getGamepads()].filter((p) => p && p.connected && p.axes.length >= 2);
    const pad = pads[0];
    const name = pad ? pad.id : "";
    if (name !== padWas) {
      padWas = name;
      $("fly-pad").textContent = pad ? `gamepad: ${pad.id}` : "no gamepad";
    }
    if (!pad) return;
    const a = pad.axes;
    setNear("aileron", axis(a[0]));
    setNear("elevator", -axis(a[1]));
    if (a.length > 2) setNear("rudder", axis(a[2]));
    if (a.length > 3) setNear("throttle", (1 - a[3]) / 2);
  }
  // A stick's value goes when it moved more than its noise.
  function setNear(name, v) {
    if (Math.abs(rounded(clamp(name, v)) - ctl[name]) >= 0.01 || (v === 0 && ctl[name] !== 0)) set(name, v);
  }

  // ------------------------------------------------------------ on screen
  function build() {
    box = document.createElement("details");
    box.open = true;
    box.id = "fly";
    box.innerHTML = `<summary>Fly</summary>
      <div class="fly-row">
        <div id="fly-yoke" title="The yoke: drag to bank and to pitch (up: nose down); it springs back to the middle"><div id="fly-yoke-dot"></div></div>
        <div class="fly-levers">
          <label>throttle <input id="fly-throttle" type="range" min="0" max="1" step="0.01" value="0"></label>
          <label>mixture <input id="fly-mixture" type="range" min="0" max="1" step="0.01" value="1" title="Mixture: left idle cut-off, right full rich (m/M)"></label>
          <label>trim <input id="fly-trim" type="range" min="-1" max="1" step="0.01" value="0" title="Elevator trim (right: nose down)"></label>
          <label>rudder <input id="fly-rudder" type="range" min="-1" max="1" step="0.01" value="0"></label>
          <label>flaps <select id="fly-flaps"><option value="0">up</option><option value="0.333">10°</option><option value="0.667">20°</option><option value="1">30°</option></select></label>
          <button id="fly-brakes" title="Brakes while held (b)">brakes</button>
        </div>
      </div>
      <div class="fly-row" id="fly-switches">
        <button id="fly-master" title="Battery master switch">master</button>
        <span class="fly-key" title="Ignition key: the magnetos, and start (held) to turn the starter ({ } and s held)">${KEY.map(
          (k, i) => `<button id="fly-key-${k}" data-key="${i}">${k === "off" ? "OFF" : k === "right" ? "R" : k === "left" ? "L" : k.toUpperCase()}</button>`
        ).join("")}</span>
      </div>
      <div class="fly-row">
        <button id="fly-hdg">HDG</button><input id="fly-hdg-v" type="number" min="0" max="360" step="1" title="Heading to hold (magnetic)">
        <button id="fly-alt">ALT</button><input id="fly-alt-v" type="number" min="-1500" max="30000" step="100" title="Altitude to hold (ft)">
        <button id="fly-apr" title="Fly the localizer and the glideslope">APR</button>
        <button id="fly-lat-off" title="Ailerons and rudder back to the pilot">AP lat off</button>
        <button id="fly-vert-off" title="Elevator back to the pilot">AP vert off</button>
      </div>
      <div class="fly-row">
        <button id="fly-reset" title="Start the flight again">Reset</button>
        <button id="fly-save" title="Write the flight so far as a scenario (--record)">Save flight</button>
        <span id="fly-pad">no gamepad</span>
      </div>
      <div id="fly-readout"></div>
      <div class="fly-keys">Keys: arrows yoke, PgUp/PgDn throttle, keypad 0/Enter rudder (5 centres), [ ] flaps, b brakes, Home/End trim, m/M mixture, { } magnetos, s (held) starter, p pause.</div>`;
    const aside = document.querySelector("aside");
    aside.insertBefore(box, aside.firstChild);
    for (const name of ["throttle", "mixture", "trim", "rudder"])
      $(`fly-${name}`).addEventListener("input", (e) => set(name, Number(e.target.value)));
    $("fly-master").addEventListener("click", () => turn("master", sw.master ? 0 : 1));
    for (let i = 0; i < START; i++) $(`fly-key-${KEY[i]}`).addEventListener("click", () => turn("magnetos", i));
    // Start is held: let go, the key springs back to both.
    const start = $("fly-key-start");
    start.addEventListener("pointerdown", (e) => {
      start.setPointerCapture(e.pointerId);
      turn("magnetos", START);
    });
    for (const ev of ["pointerup", "pointercancel"]) start.addEventListener(ev, () => sw.magnetos === START && turn("magnetos", BOTH));
    $("fly-flaps").addEventListener("change", (e) => set("flaps", Number(e.target.value)));
    const brakes = $("fly-brakes");
    brakes.addEventListener("pointerdown", () => set("brakes", 1));
    for (const ev of ["pointerup", "pointerleave"]) brakes.addEventListener(ev, () => ctl.brakes && set("brakes", 0));
    const yoke = $("fly-yoke");
    const drag = (e) => {
      const r = yoke.getBoundingClientRect();
      set("aileron", ((e.clientX - r.left) / r.width) * 2 - 1);
      set("elevator", 1 - ((e.clientY - r.top) / r.height) * 2);
    };
    yoke.addEventListener("pointerdown", (e) => {
      yoke.setPointerCapture(e.pointerId);
      drag(e);
    });
    yoke.addEventListener("pointermove", (e) => yoke.hasPointerCapture(e.pointerId) && drag(e));
    yoke.addEventListener("pointerup", () => {
      set("aileron", 0);
      set("elevator", 0);
    });
    $("fly-hdg").addEventListener("click", () => {
      const h = page.state && page.state.hand;
      const v = $("fly-hdg-v").value !== "" ? Number($("fly-hdg-v").value) : h ? Math.round(h.heading) : 0;
      send(`autopilot heading ${((v % 360) + 360) % 360}`);
    });
    $("fly-alt").addEventListener("click", () => {
      const h = page.state && page.state.hand;
      const v = $("fly-alt-v").value !== "" ? Number($("fly-alt-v").value) : h ? Math.round(h.altitude / 100) * 100 : 0;
      send(`autopilot altitude ${v}`);
    });
    $("fly-apr").addEventListener("click", () => send("autopilot approach 0"));
    $("fly-lat-off").addEventListener("click", () => send("autopilot off 0"));
    $("fly-vert-off").addEventListener("click", () => send("autopilot off 1"));
    $("fly-reset").addEventListener("click", () => send("reset"));
    $("fly-save").addEventListener("click", () => send("save"));
  }

  function showControls() {
    if (!box) return;
    $("fly-yoke-dot").style.left = `${((ctl.aileron + 1) / 2) * 100}%`;
    $("fly-yoke-dot").style.top = `${((1 - ctl.elevator) / 2) * 100}%`;
    for (const name of ["throttle", "mixture", "trim", "rudder"]) if (document.activeElement !== $(`fly-${name}`)) $(`fly-${name}`).value = ctl[name];
    const flaps = $("fly-flaps");
    flaps.value = [...flaps.options].reduce((b, o) => (Math.abs(o.value - ctl.flaps) < Math.abs(b - ctl.flaps) ? o.value : b), "0");
    $("fly-brakes").classList.toggle("on", ctl.brakes > 0);
    $("fly-master").classList.toggle("on", sw.master === 1);
    for (let i = 0; i < KEY.length; i++) $(`fly-key-${KEY[i]}`).classList.toggle("on", sw.magnetos === i);
  }

  const f0 = (v) => (v === undefined ? "-" : Math.round(v).toString());
  function showState() {
    const s = page.state;
    if (!s || !s.hand) return;
    const h = s.hand;
    // The controls as the server has them: at the start, and after a reset
    // (the server counts the starts; the flight's time going back is no
    // sign of one: a state may be missed, and the new flight's first may
    // already be later than the last one seen).
    if (h.start !== start) {
      start = page.fly.start = h.start;
      for (const k in ctl) if (h.controls[k] !== undefined) ctl[k] = sent[k] = h.controls[k];
      for (const k in sw) if (h.controls[k] !== undefined) sw[k] = h.controls[k];
      showControls();
    }
    $("fly-hdg").classList.toggle("on", h.lateral);
    $("fly-alt").classList.toggle("on", h.vertical);
    $("fly-apr").disabled = !h.ils;
    $("fly-apr").title = h.ils ? `Fly ${h.ils}'s localizer and glideslope` : "No ILS at this place";
    $("fly-readout").textContent =
      `${f0(h.ias)} kt  ${f0(h.altitude)} ft (${f0(h.height)} above the ground)  heading ${f0(h.heading)}  ` +
      `${f0(h.vs)} ft/min  ${f0(h.rpm)} rpm${h.ground ? "  on the ground" : ""}` +
      `  |  elevator ${ctl.elevator} aileron ${ctl.aileron} rudder ${ctl.rudder} throttle ${ctl.throttle}`;
  }

  function loop() {
    const s = page.state;
    if (s && s.hand && !box) build();
    if (box) {
      pollGamepad();
      showState();
    }
    requestAnimationFrame(loop);
  }
  // Without frames drawn (a tab in the background) the gamepad and the
  // readout still go on, more slowly.
  setInterval(() => {
    if (document.hidden && box) {
      pollGamepad();
      showState();
    }
  }, 100);
  requestAnimationFrame(loop);
})();
