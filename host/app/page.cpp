// page.cpp - see page.h. One self-contained file: the frames' list (or the
// video) and the flight's values are written into it as JSON, and a few
// lines of script play them.
//
// Every text from outside (titles, station names, log lines, file names)
// reaches the page escaped for where it lands: HTML text, or a JSON string
// inside the script, where "<" and "&" are escaped too so that no text can
// close the script. The template is filled in one pass, so that a text
// that looks like a placeholder stays text.
#include "page.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "files.h"
#include "host.h"
#include "json.h"
#include "utf8.h"

namespace app {

namespace {

// The page. @NAME@ marks where a value goes; every other character is
// copied as it stands. Further panels beside the picture go into #side.
constexpr const char* kPage = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>@TITLE@</title>
<style>
  body { background: #15171a; color: #d8dadc; font: 14px/1.4 system-ui, sans-serif; margin: 16px; }
  h1 { font-size: 17px; font-weight: 600; margin: 0 0 10px; }
  a { color: #9fc7ff; }
  #stage { overflow: auto; max-width: 100%; max-height: 85vh; background: #000; }
  #stage.fit > * { width: 100%; height: auto; }
  #stage > * { display: block; }
  #controls { display: flex; gap: 10px; align-items: center; margin: 10px 0; flex-wrap: wrap; }
  #slider { flex: 1; min-width: 240px; }
  button, select { background: #2a2e33; color: #e8e8e8; border: 1px solid #444a50; border-radius: 4px; padding: 4px 10px; font: inherit; }
  #time { font-variant-numeric: tabular-nums; min-width: 7em; }
  #side { display: flex; gap: 24px; flex-wrap: wrap; align-items: flex-start; }
  table { border-collapse: collapse; font-variant-numeric: tabular-nums; }
  td { padding: 1px 10px 1px 0; }
  td.v { text-align: right; color: #fff; min-width: 5em; }
  #log { max-height: 300px; overflow-y: auto; min-width: 360px; flex: 1; position: relative; }
  #log div { cursor: pointer; padding: 0 4px 0 calc(4.5em + 4px); text-indent: -4.5em; }
  #log div:hover { background: #2a2e33; }
  #log div.past { color: #8d9196; }
  #log div.now { background: #263447; color: #fff; }
  #log a { display: inline-block; width: 4.5em; text-indent: 0; text-decoration: none; }
  .hint { color: #80858a; font-size: 12px; }
  .partial { background: #4a3212; color: #ffd9a0; padding: 6px 10px; border-radius: 4px; margin: 0 0 10px; }
</style>
</head>
<body>
<h1>@TITLE@</h1>
@PARTIAL@<div id="stage" class="fit"></div>
<div id="controls">
  <button id="play">&#9654; Play</button>
  <button id="back" title="previous frame (left arrow)">&#9664;</button>
  <button id="next" title="next frame (right arrow)">&#9654;</button>
  <input id="slider" type="range" min="0" value="0" aria-label="time">
  <span id="time"></span>
  <select id="speed" aria-label="speed">
    <option value="0.5">0.5x</option><option value="1" selected>1x</option><option value="2">2x</option>
    <option value="4">4x</option><option value="8">8x</option>
  </select>
  <select id="zoom" aria-label="size">
    <option value="fit" selected>fit</option><option value="1">100%</option><option value="1.5">150%</option>
    <option value="2">200%</option><option value="3">300%</option>
  </select>
  <a id="moment" href="#">link to this moment</a>
  <span id="files"></span>
</div>
<div id="side">
  <canvas id="plot" width="520" height="330" title="click: that moment"></canvas>
  <table id="values"></table>
  <div id="log"></div>
</div>
<p class="hint">Space plays and pauses; the arrow keys step a frame; a line of the log jumps to its moment;
the link above points at the moment shown.</p>
<script>
const data = @DATA@;
)html"
                               R"html(
const stage = document.getElementById('stage'), slider = document.getElementById('slider');
const timeLabel = document.getElementById('time'), playButton = document.getElementById('play');
const speed = document.getElementById('speed'), zoom = document.getElementById('zoom');
const table = document.getElementById('values'), log = document.getElementById('log');
const moment = document.getElementById('moment');
const frames = data.frames, last = frames.length - 1;
// A relative path of the run's folder as a URL: each part percent-encoded.
const url = path => path.split('/').map(encodeURIComponent).join('/');
const video = data.video ? document.createElement('video') : null;
const img = video ? null : document.createElement('img');
const picture = video || img;
picture.width = data.width; picture.height = data.height;
if (video) { video.src = url(data.video); video.preload = 'auto'; video.muted = true; video.playsInline = true; }
else img.alt = 'panel frame';
stage.appendChild(picture);
slider.max = last;
for (const f of data.files) {
  const a = document.createElement('a'); a.href = url(f.file); a.textContent = f.label;
  document.getElementById('files').append(a, ' ');
}
const cache = [];
function load(i) {
  if (video || i < 0 || i > last || cache[i]) return;
  cache[i] = new Image(); cache[i].src = url(frames[i].file);
}
function clock(t) {
  const m = Math.floor(t / 60), s = t - 60 * m;
  return m + ':' + (s < 10 ? '0' : '') + s.toFixed(1);
}
const cells = data.columns.map(name => {
  const row = table.insertRow(); row.insertCell().textContent = name;
  const cell = row.insertCell(); cell.className = 'v'; return cell;
});
const lines = data.events.map(e => {
  const div = document.createElement('div'), a = document.createElement('a');
  a.href = '#t=' + e.time.toFixed(2); a.textContent = clock(e.time);
  div.append(a, e.text);
  div.onclick = ev => { ev.preventDefault(); pause(); show(frameAt(e.time)); };
  log.appendChild(div); return div;
});
function frameAt(t) {
  let lo = 0, hi = last;
  while (lo < hi) { const mid = (lo + hi + 1) >> 1; if (frames[mid].time <= t + 1e-6) lo = mid; else hi = mid - 1; }
  return lo;
}
let current = -1, nowLine = -1;
// Shows frame i: the picture (unless the video plays it), the values, the log.
function show(i, playing) {
  i = Math.max(0, Math.min(last, i));
  const f = frames[i];
  if (!playing) {
    if (video) video.currentTime = f.time; else img.src = url(f.file);
  }
  if (i === current) return;
  // Paused, the address names the moment shown, so a reload comes back to it.
  if (current >= 0 && timer === null) history.replaceState(null, '', '#t=' + f.time.toFixed(2));
  current = i; slider.value = i;
  drawPlot();
  timeLabel.textContent = clock(f.time) + ' / ' + clock(frames[last].time);
  f.values.forEach((v, k) => { cells[k].textContent = v === null ? '\u2013' : v; });
  let now = -1;
  data.events.forEach((e, k) => { const past = e.time <= f.time + 1e-6; lines[k].classList.toggle('past', past); if (past) now = k; });
  if (now !== nowLine) {
    if (nowLine >= 0) lines[nowLine].classList.remove('now');
    nowLine = now;
    if (now >= 0) {
      const line = lines[now]; line.classList.add('now');
      // The log follows: its current line kept in view, the page left where it is.
      if (line.offsetTop < log.scrollTop || line.offsetTop + line.offsetHeight > log.scrollTop + log.clientHeight)
        log.scrollTop = line.offsetTop - log.clientHeight / 2;
    }
  }
  moment.href = '#t=' + f.time.toFixed(2);
  for (let k = 1; k <= 24; ++k) load(i + k);
}
let timer = null, started = 0, startFrame = 0;
function tick() {
  let t;
  if (video) t = video.currentTime;
  else t = frames[startFrame].time + (performance.now() - started) / 1000 * parseFloat(speed.value);
  const i = frameAt(t);
  show(i, !!video);
  if (i >= last && (!video || video.ended)) { pause(); return; }
  timer = requestAnimationFrame(tick);
}
function play() {
  if (current >= last) show(0);
  started = performance.now(); startFrame = current;
  if (video) { video.playbackRate = parseFloat(speed.value); video.play(); }
  playButton.innerHTML = '&#10074;&#10074; Pause'; timer = requestAnimationFrame(tick);
}
function pause() {
  if (timer !== null) cancelAnimationFrame(timer);
  if (video) video.pause();
  timer = null; playButton.innerHTML = '&#9654; Play';
  if (current >= 0) history.replaceState(null, '', '#t=' + frames[current].time.toFixed(2));
}
function fromHash() {
  const m = /^#t=([0-9.]+)$/.exec(location.hash);
  if (m) { pause(); show(frameAt(parseFloat(m[1]))); return true; }
  return false;
}
playButton.onclick = () => (timer === null ? play() : pause());
speed.onchange = () => { if (timer !== null) { pause(); play(); } };
zoom.onchange = () => {
  stage.classList.toggle('fit', zoom.value === 'fit');
  const z = parseFloat(zoom.value) || 1;
  picture.style.width = zoom.value === 'fit' ? '' : data.width * z + 'px';
  picture.style.height = zoom.value === 'fit' ? '' : data.height * z + 'px';
};
slider.oninput = () => { pause(); show(parseInt(slider.value)); };
document.getElementById('back').onclick = () => { pause(); show(current - 1); };
document.getElementById('next').onclick = () => { pause(); show(current + 1); };
window.addEventListener('hashchange', fromHash);
document.addEventListener('keydown', e => {
  if (e.target.tagName === 'SELECT' || e.target.tagName === 'INPUT') return;
  if (e.key === ' ') { e.preventDefault(); timer === null ? play() : pause(); }
  if (e.key === 'ArrowLeft') { pause(); show(current - 1); }
  if (e.key === 'ArrowRight') { pause(); show(current + 1); }
});
// The flight's main numbers over the whole run, a strip each, with a line
// at the moment shown; a click goes to the moment under it.
const plot = document.getElementById('plot'), pen = plot.getContext('2d');
const strips = ['airspeed (kt)', 'altitude (ft, indicated)', 'vertical speed (ft/min)', 'heading (mag)', 'engine (rpm)']
  .map(name => ({ name, k: data.columns.indexOf(name) })).filter(s => s.k >= 0);
const t0 = frames[0].time, t1 = Math.max(frames[last].time, t0 + 1e-9), plotX = t => 4 + (t - t0) / (t1 - t0) * (plot.width - 8);
function drawPlot() {
  pen.clearRect(0, 0, plot.width, plot.height);
  const h = plot.height / strips.length;
  strips.forEach((s, n) => {
    const vs = frames.map(f => f.values[s.k]).filter(v => v !== null);
    const lo = Math.min(...vs), hi = Math.max(...vs), y = v => n * h + h - 4 - (v - lo) / (hi - lo || 1) * (h - 18);
    pen.strokeStyle = '#2a2e33'; pen.beginPath(); pen.moveTo(0, n * h + h - 0.5); pen.lineTo(plot.width, n * h + h - 0.5); pen.stroke();
    pen.strokeStyle = '#9fc7ff'; pen.beginPath();
    let drawing = false;
    for (const f of frames) {
      const v = f.values[s.k];
      if (v === null) { drawing = false; continue; }
      drawing ? pen.lineTo(plotX(f.time), y(v)) : pen.moveTo(plotX(f.time), y(v)); drawing = true;
    }
    pen.stroke();
    pen.fillStyle = '#80858a'; pen.font = '11px system-ui, sans-serif';
    pen.fillText(s.name + '  ' + lo.toFixed(0) + ' to ' + hi.toFixed(0), 6, n * h + 11);
  });
  if (current >= 0) { pen.fillStyle = '#ffb347'; pen.fillRect(plotX(frames[current].time) - 0.5, 0, 1, plot.height); }
}
plot.onclick = e => { pause(); show(frameAt(t0 + (e.offsetX - 4) / (plot.width - 8) * (t1 - t0))); };
if (!fromHash()) show(0);
</script>
</body>
</html>
)html";

}  // namespace

// Each character is first passed through host::shown_text, then the five characters that can end
// HTML text or a quoted attribute (< > & and both quotes) become entities, so the result fits
// between tags and inside either kind of quoted attribute. For example, a title of Tom's <run>
// comes out as Tom&#39;s &lt;run&gt;.
std::string html_text(const std::string& s) {
    std::string out;
    // Escaping runs on the shown text, after non-UTF-8 bytes and control characters have become
    // \xNN, so the entities are applied to exactly what the reader sees.
    for (char c : host::shown_text(s)) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else if (c == '\'') out += "&#39;";
        else out += c;
    }
    return out;
}

// This adds no escaping of its own. Whatever quoting the script element needs comes from
// host::json_string, and page_html passes every outside text in the JSON through here.
std::string script_string(const std::string& s) { return host::json_string(s); }

// Works left to right in a single pass. It copies the text up to each '@', looks up the text up to
// the next '@' as a name, and either puts the value in place of the whole @NAME@ or copies the '@'
// alone.
std::string fill_template(std::string_view text, const std::map<std::string, std::string>& values) {
    std::string out;
    // The output is usually longer than the template, so this reservation is only a starting size.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = text.find('@', i);
        // When no '@' remains, the rest of the template is copied as it stands and the loop ends.
        if (at == std::string_view::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, at - i);
        // An '@' with no later '@' gets end npos and is taken as an unknown name. The substring
        // between the two '@' is looked up as it is, and an empty name is looked up like any
        // other.
        std::size_t end = text.find('@', at + 1);
        auto it = end == std::string_view::npos ? values.end() : values.find(std::string(text.substr(at + 1, end - at - 1)));
        // A trace with TITLE mapped to T turns a@b@TITLE@ into a@bT. The first '@' pairs with the
        // second, and "b" is unknown, so only that first '@' is copied.
        if (it == values.end()) {
            out += '@';
            // Scanning resumes just after the unmatched '@' rather than after its partner. The
            // partner can therefore open the next placeholder, as the second '@' in the trace
            // above does.
            i = at + 1;
        } else {
            out += it->second;
            // Scanning resumes after the closing '@' in the template, never inside the value just
            // inserted. A title that reads @DATA@ therefore stays text.
            i = end + 1;
        }
    }
    return out;
}

namespace {

// NaN, the value that values_of gives a reading with no signal, and infinities become JSON null.
// The script shows null as a dash and leaves a gap at it in the plot.
std::string value_json(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[32];
    // %.6g keeps six significant digits: 12345.678 gives 12345.7 and 1234567 gives 1.23457e+06,
    // both valid JSON numbers. The longest such text, about 13 characters, fits in the 32-byte
    // buffer.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

}  // namespace

// Builds the object assigned to the script's data constant by concatenating strings. Every string
// goes through script_string and every number through value_json, and the result fills the page's
// TITLE, PARTIAL and DATA placeholders.
std::string page_html(const PageData& d) {
    // Video is null when the run wrote frames. The script tests data.video and then makes an img
    // that loads each frame's file instead of a video element.
    std::string json = "{\"width\":" + std::to_string(d.width) + ",\"height\":" + std::to_string(d.height) +
                       ",\"video\":" + (d.video.empty() ? std::string("null") : script_string(d.video)) + ",\"files\":[";
    // Files are the extra links, each shown under its label in the controls row.
    for (std::size_t i = 0; i < d.files.size(); ++i)
        json += (i ? "," : "") + std::string("{\"file\":") + script_string(d.files[i].file) +
                ",\"label\":" + script_string(d.files[i].label) + "}";
    json += "],\"columns\":[";
    // The columns give the names of the table rows. The script puts each frame's values into the
    // cells by position, so values[k] belongs to columns[k].
    for (std::size_t i = 0; i < d.columns.size(); ++i) json += (i ? "," : "") + script_string(d.columns[i]);
    json += "],\"frames\":[";
    // Each frame and each event starts on a new line, so the page source can be read and compared
    // line by line. The separator is ",\n" after the first item and "\n" before it.
    for (std::size_t i = 0; i < d.frames.size(); ++i) {
        const PageFrame& f = d.frames[i];
        // An empty file name is still written as a string. For a video run the script seeks the
        // video to the frame's time and never loads the file.
        json += (i ? ",\n" : "\n") + std::string("{\"file\":") + script_string(f.file) + ",\"time\":" + value_json(f.time) +
                ",\"values\":[";
        for (std::size_t k = 0; k < f.values.size(); ++k) json += (k ? "," : "") + value_json(f.values[k]);
        json += "]}";
    }
    // The script walks the events in order and marks as past every event whose time is at or
    // before the frame shown. It takes the last such event as the current line, so events are
    // expected in time order.
    json += "],\"events\":[";
    for (std::size_t i = 0; i < d.events.size(); ++i)
        json += (i ? ",\n" : "\n") + std::string("{\"time\":") + value_json(d.events[i].time) + ",\"text\":" +
                script_string(d.events[i].text) + "}";
    json += "]}";
    // An empty reason leaves PARTIAL empty, and no banner appears above the stage. Otherwise the
    // escaped reason becomes one paragraph of class partial.
    std::string partial = d.partial.empty() ? "" : "<p class=\"partial\">" + html_text(d.partial) + "</p>\n";
    // TITLE occurs twice in the page, in the head's title and in the h1, and both are replaced.
    // DATA is inserted unquoted because it is the script's object literal itself.
    return fill_template(kPage, {{"TITLE", html_text(d.title)}, {"PARTIAL", partial}, {"DATA", json}});
}

// Writes the page as index.html in the run's folder.
void write_page(const std::string& dir, const PageData& d) {
    try {
        host::write_file(dir + "/index.html", page_html(d));
    } catch (const host::FileError& e) {
        // A host::FileError is turned into a host::HostError carrying the same message, so callers
        // catch one kind of error for a page that could not be written. Other exceptions pass
        // through unchanged.
        throw host::HostError(e.what());
    }
}

}  // namespace app
