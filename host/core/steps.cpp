// steps.cpp - see steps.h.
#include "steps.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "arguments.h"
#include "json.h"
#include "numbers.h"

namespace host {

namespace {

// A click further from the gauge than this is no click on it.
constexpr std::int64_t kMaxClickPixels = 100000;

const char* kKindNames[] = {"static", "needle", "string", "slider", "icon", "moving", "sprite"};

// A whole number from lo to hi, or the problem with it for the message.
std::string parse_int(const std::string& text, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    Ranged r = read_whole(text, static_cast<double>(lo), static_cast<double>(hi));
    if (r.value) out = static_cast<std::int64_t>(*r.value);
    return r.problem;
}

bool parse_double(const std::string& text, double& out) {
    auto v = parse_real(text);
    if (v) out = *v;
    return v.has_value();
}

// TOKEN=VALUE, split at the first '='.
void split_assignment(const std::string& flag, const std::string& arg, std::uint32_t& token,
                      std::string& value) {
    auto eq = arg.find('=');
    std::int64_t t = 0;
    if (eq == std::string::npos) throw UsageError("malformed step " + flag + " " + arg + ": expected TOKEN=VALUE");
    std::string problem = parse_int(arg.substr(0, eq), 1, UINT32_MAX, t);
    if (!problem.empty()) throw UsageError("malformed step " + flag + " " + arg + ": TOKEN " + problem);
    token = static_cast<std::uint32_t>(t);
    value = arg.substr(eq + 1);
}

}  // namespace

namespace {

const OptionSpec kModule{"--module", "FILE", "the gauge module (.gau, or .so natively)"};
const OptionSpec kGauge{"--gauge", "NAME", "the gauge, by the name the panel gives it"};
const OptionSpec kResources{"--resources", "DIR", "the native modules' bitmaps (DIR/<module>/<id>.bmp)"};
const OptionSpec kOut{"--out", "FILE.png", "the picture written (required)"};
// The steps, run left to right.
const OptionSpec kSet{"--set", "TOKEN=VALUE", "step: a variable's FLOAT64 value (nan, inf, -inf or a number)", true};
const OptionSpec kSetInt{"--set-int", "TOKEN=N", "step: a variable's 32-bit integer value", true};
const OptionSpec kSetU16{"--set-u16", "TOKEN=N", "step: a variable's 16-bit unsigned value", true};
const OptionSpec kClick{"--click", "X,Y", "step: a left click at gauge pixels", true};
const OptionSpec kFrame{"--frame", "", "step: one frame (one runs at the end unless the last step is one)", true};
const OptionSpec kService{"--service", "N", "step: calls the gauge's callback with service N", true};
const OptionSpec kFail{"--fail", "KEY", "step: makes a host failure active", true};

const CommandSpec kProbe{"probe", "--module FILE --gauge NAME [STEP]...", "",
                         {kModule, kGauge, kResources, kSet, kSetInt, kSetU16, kClick, kFrame, kService, kFail}, ""};
const CommandSpec kRenderGauge{"render", "--module FILE --gauge NAME [STEP]... --out FILE.png", "",
                               {kModule, kGauge, kOut, kResources, kSet, kSetInt, kSetU16, kClick, kFrame,
                                kService, kFail},
                               "Options of one gauge (with --module):"};

}  // namespace

const CommandSpec& gauge_command_spec(bool with_out) { return with_out ? kRenderGauge : kProbe; }

GaugeCommand parse_gauge_command(const std::vector<std::string>& args, bool with_out) {
    GaugeCommand cmd;
    for (const Argument& a : read_arguments(args, gauge_command_spec(with_out))) {
        const std::string flag(a.option->name);  // this form takes no operand
        const std::string& arg = a.value;
        Step step{};
        if (flag == "--module") {
            cmd.module = arg;
        } else if (flag == "--gauge") {
            cmd.gauge = arg;
        } else if (flag == "--resources") {
            cmd.resources = arg;
        } else if (flag == "--out") {
            cmd.out = arg;
        } else if (flag == "--frame") {
            step.kind = Step::kFrame;
            cmd.steps.push_back(step);
        } else if (flag == "--set" || flag == "--set-int" || flag == "--set-u16") {
            std::string value;
            split_assignment(flag, arg, step.token, value);
            if (flag == "--set") {
                step.kind = Step::kSet;
                if (!parse_double(value, step.value))
                    throw UsageError("malformed step --set " + arg + ": " + (value.empty() ? "no value" : "'" + value + "' is not a number"));
            } else if (flag == "--set-int") {
                step.kind = Step::kSetInt;
                if (std::string problem = parse_int(value, INT32_MIN, INT32_MAX, step.integer); !problem.empty())
                    throw UsageError("malformed step --set-int " + arg + ": " + problem);
            } else {
                step.kind = Step::kSetU16;
                if (std::string problem = parse_int(value, 0, 65535, step.integer); !problem.empty())
                    throw UsageError("malformed step --set-u16 " + arg + ": " + problem);
            }
            cmd.steps.push_back(step);
        } else if (flag == "--click") {
            auto comma = arg.find(',');
            std::int64_t x = 0, y = 0;
            if (comma == std::string::npos) throw UsageError("malformed step --click " + arg + ": expected X,Y in gauge pixels");
            std::string problem = parse_int(arg.substr(0, comma), -kMaxClickPixels, kMaxClickPixels, x);
            if (problem.empty()) problem = parse_int(arg.substr(comma + 1), -kMaxClickPixels, kMaxClickPixels, y);
            if (!problem.empty()) throw UsageError("malformed step --click " + arg + ": " + problem);
            step.kind = Step::kClick;
            step.x = static_cast<int>(x);
            step.y = static_cast<int>(y);
            cmd.steps.push_back(step);
        } else if (flag == "--service") {
            if (std::string problem = parse_int(arg, INT32_MIN, INT32_MAX, step.integer); !problem.empty())
                throw UsageError("malformed step --service " + arg + ": " + problem);
            step.kind = Step::kService;
            cmd.steps.push_back(step);
        } else if (flag == "--fail") {
            std::int64_t key = 0;
            if (std::string problem = parse_int(arg, 1, UINT32_MAX, key); !problem.empty())
                throw UsageError("malformed step --fail " + arg + ": " + problem);
            step.kind = Step::kFail;
            step.token = static_cast<std::uint32_t>(key);
            cmd.steps.push_back(step);
        } else {
            throw std::logic_error("the option " + flag + " is listed but not read");
        }
    }
    if (cmd.module.empty()) throw UsageError("--module FILE is required");
    if (cmd.gauge.empty()) throw UsageError("--gauge NAME is required");
    if (with_out && cmd.out.empty()) throw UsageError("--out FILE.png is required");
    return cmd;
}

std::vector<std::optional<std::int32_t>> run_steps(Host& host, Gauge& gauge, const std::vector<Step>& steps) {
    std::vector<std::optional<std::int32_t>> clicks;
    for (const Step& s : steps) {
        switch (s.kind) {
        case Step::kSet:
            host.variables().set_f64(s.token, s.value);
            break;
        case Step::kSetInt:
            host.variables().set_i32(s.token, static_cast<std::int32_t>(s.integer));
            break;
        case Step::kSetU16:
            host.variables().set_u16(s.token, static_cast<std::uint16_t>(s.integer));
            break;
        case Step::kClick:
            clicks.push_back(gauge.click(s.x, s.y));
            break;
        case Step::kFrame:
            host.frame(kStepFrameSeconds);
            break;
        case Step::kService:
            gauge.call_gauge_callback(static_cast<std::int32_t>(s.integer), 0);
            break;
        case Step::kFail:
            host.set_failure(s.token, true);
            break;
        }
    }
    if (steps.empty() || steps.back().kind != Step::kFrame) host.frame(kStepFrameSeconds);
    return clicks;
}

std::string probe_json(const Host& host, const Gauge& gauge,
                       const std::vector<std::optional<std::int32_t>>& clicks) {
    std::string out = "{\"gauge\":" + json_bytes(gauge.header()->name) + ",\"elements\":[";
    bool first = true;
    for (const ElementState& s : gauge.elements()) {
        const frame::Element* e = s.element;
        out += first ? "{" : ",{";
        first = false;
        std::uint32_t kind = e->kind;
        out += "\"kind\":" + json_string(kind < 7 ? kKindNames[kind] : "unknown");
        out += ",\"bitmap\":" + std::to_string(e->bitmap);
        out += std::string(",\"hidden\":") + (s.hidden ? "true" : "false");
        switch (kind) {
        case frame::kNeedle:
            out += ",\"value\":" + json_number(s.value) + ",\"angle\":" + json_number(s.angle);
            break;
        case frame::kString:
            out += ",\"value\":" + json_number(s.value) + ",\"text\":" + json_bytes(s.text) +
                   ",\"highlight\":" + std::to_string(s.highlight);
            break;
        case frame::kSlider:
        case frame::kMovingImage:
            out += ",\"x\":" + json_number(s.x) + ",\"y\":" + json_number(s.y);
            break;
        case frame::kIcon:
            out += ",\"index\":" + std::to_string(s.index);
            break;
        case frame::kSprite:
            out += ",\"x\":" + json_number(s.x) + ",\"y\":" + json_number(s.y) +
                   ",\"rotation\":" + json_number(s.rotation);
            break;
        default:
            break;
        }
        out += "}";
    }
    out += "],\"windows\":{";
    first = true;
    for (auto& [ident, open] : host.windows()) {
        out += (first ? "\"" : ",\"") + std::to_string(ident) + "\":" + (open ? "true" : "false");
        first = false;
    }
    out += "},\"events\":[";
    first = true;
    for (auto& [event, value] : host.events()) {
        out += (first ? "[" : ",[") + std::to_string(event) + "," + std::to_string(value) + "]";
        first = false;
    }
    out += "],\"clicks\":[";
    first = true;
    for (auto& c : clicks) {
        out += first ? "" : ",";
        out += c ? std::to_string(*c) : "null";
        first = false;
    }
    out += "],\"lookups\":" + std::to_string(host.lookups()) + "}\n";
    return out;
}

}  // namespace host
