// ground.cpp - see ground.h.
#include "ground.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "nav.h"
#include "numbers.h"

namespace flight {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<double> number_of(std::string_view s) {
    return host::parse_finite(std::string(s));
}

bool near_any(const std::vector<Place>& near, double within_nm, double mid_lat, double mid_lon) {
    for (const Place& p : near)
        if (std::fabs(p.lat - mid_lat) * 60 <= within_nm + 5 &&
            inverse(p.lat, p.lon, mid_lat, mid_lon).distance_m / kMetresPerNm <= within_nm)
            return true;
    return false;
}

// Reads apt.dat line by line: airport headers and land runways (those near
// the places given, or all), and each airport code's first land runway.
class RunwayReader {
public:
    RunwayReader(const std::vector<Place>& near, double within_nm, bool all = false)
        : near_(near), within_nm_(within_nm), all_(all) {}

    void line(std::string_view text) {
        if (text.size() < 3) return;
        // Cheap test first: most lines are neither.
        bool header = (text[0] == '1' && (text[1] == ' ' || text[1] == '\t')) ||
                      ((text.substr(0, 3) == "16 " || text.substr(0, 3) == "17 "));
        bool runway = text.substr(0, 4) == "100 ";
        if (!header && !runway) return;
        auto f = fields(text);
        if (header) {
            // 1 (land), 16 (sea), 17 (heliport): elevation, two old fields, code, name.
            code_ = f.size() > 4 ? std::string(f[4]) : std::string();
            first_ = f.size() > 4 && airports.emplace(code_, std::nullopt).second;
            land_ = f[0] == "1" && f.size() > 4;
            if (!land_) return;
            auto e = number_of(f[1]);
            elevation_ = e ? *e : 0;
            icao_ = std::string(f[4]);
            return;
        }
        // width, surface, shoulder, smoothness, centre lights, edge lights,
        // signs; then each end: name, latitude, longitude, and six more.
        if (f.size() < 20) return;
        auto la = number_of(f[9]), lo = number_of(f[10]), lb = number_of(f[18]), lob = number_of(f[19]);
        if (!la || !lo || !lb || !lob) return;
        double mid_lat = (*la + *lb) / 2, mid_lon = (*lo + *lob) / 2;
        if (first_) {
            // The airport's place: the middle of its first land runway.
            airports[code_] = Place{mid_lat, mid_lon};
            first_ = false;
        }
        auto w = number_of(f[1]);
        if (!land_ || !w) return;
        if (std::fabs(*la) > 90 || std::fabs(*lb) > 90 || std::fabs(*lo) > 180 || std::fabs(*lob) > 180) return;
        if (!all_ && !near_any(near_, within_nm_, mid_lat, mid_lon)) return;
        out.push_back({icao_, std::string(f[8]), std::string(f[17]), *la, *lo, *lb, *lob, *w, elevation_});
    }

    std::vector<Runway> out;
    std::unordered_map<std::string, std::optional<Place>> airports;

private:
    const std::vector<Place>& near_;
    double within_nm_;
    bool all_;
    std::string code_;
    bool first_ = false;  // the first airport of its code: its place is to be had
    bool land_ = false;
    double elevation_ = 0;
    std::string icao_;
};

// The place against a runway's axis: metres along from its first end and
// across (right of the way from the first end to the other positive).
struct Axis {
    double along = 0, across = 0;
};
Axis on_axis(double lat0, double lon0, double course, double lat, double lon) {
    Geodesic g = inverse(lat0, lon0, lat, lon);
    double off = (g.azimuth_a - course) * kPi / 180;
    return {g.distance_m * std::cos(off), g.distance_m * std::sin(off)};
}

}  // namespace

std::vector<Runway> parse_runways(std::string_view text, const std::vector<Place>& near, double within_nm) {
    RunwayReader reader(near, within_nm);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        reader.line(text.substr(at, end - at));
        at = end + 1;
    }
    return reader.out;
}

namespace {

// The installed airport data, read through once for the process (it is a
// hundred megabytes of text): every land runway and every airport's place.
struct AirportData {
    std::vector<Runway> runways;
    std::unordered_map<std::string, std::optional<Place>> airports;
};

const AirportData& installed_airport_data() {
    static const AirportData data = [] {
        AirportData d;
        std::string path = flightgear_root() + "/Airports/apt.dat.gz";
        std::unique_ptr<std::remove_pointer_t<gzFile>, int (*)(gzFile)> f(gzopen(path.c_str(), "rb"), gzclose);
        if (!f) return d;
        gzbuffer(f.get(), 1 << 20);
        std::vector<Place> none;
        RunwayReader reader(none, 0, true);
        // Read in large pieces and cut into lines here: a call per line
        // costs more than the reading.
        std::vector<char> buf(1 << 20);
        std::string rest;
        for (;;) {
            int n = gzread(f.get(), buf.data(), static_cast<unsigned>(buf.size()));
            if (n <= 0) break;
            std::string_view piece(buf.data(), static_cast<std::size_t>(n));
            std::size_t at = 0;
            for (std::size_t end; (end = piece.find('\n', at)) != std::string_view::npos; at = end + 1) {
                if (!rest.empty()) {
                    rest.append(piece.substr(at, end - at));
                    reader.line(rest);
                    rest.clear();
                } else {
                    reader.line(piece.substr(at, end - at));
                }
            }
            rest.append(piece.substr(at));
        }
        if (!rest.empty()) reader.line(rest);
        d.runways = std::move(reader.out);
        d.airports = std::move(reader.airports);
        return d;
    }();
    return data;
}

}  // namespace

std::vector<Runway> installed_runways(const std::vector<Place>& near, double within_nm) {
    std::vector<Runway> out;
    for (const Runway& r : installed_airport_data().runways)
        if (near_any(near, within_nm, (r.lat0 + r.lat1) / 2, (r.lon0 + r.lon1) / 2)) out.push_back(r);
    return out;
}

std::optional<Place> installed_airport_place(const std::string& icao) {
    const auto& airports = installed_airport_data().airports;
    auto it = airports.find(icao);
    return it == airports.end() ? std::nullopt : it->second;
}

double GroundProfile::along_m(double at_lat, double at_lon) const {
    return on_axis(lat, lon, course_true, at_lat, at_lon).along;
}

double GroundProfile::elevation_at(double at_lat, double at_lon) const {
    double a = along_m(at_lat, at_lon);
    if (a <= points.front().first) return points.front().second;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (a <= points[i].first) {
            const auto& [a0, e0] = points[i - 1];
            const auto& [a1, e1] = points[i];
            return a1 > a0 ? e0 + (e1 - e0) * (a - a0) / (a1 - a0) : e1;
        }
    return points.back().second;
}

namespace {

// A localizer's or glideslope's record names its airport and runway
// ("KSFO 28L GS"): one that names another airport or another runway is
// not this runway's, however near it stands (parallel runways stand closer
// than the antennas are looked for).
bool of_another_runway(const NavRecord& n, const Runway& r) {
    std::istringstream words(n.name);
    std::string airport, runway;
    if (!(words >> airport >> runway)) return false;
    return airport != r.airport || (runway != r.name && runway != r.other_name);
}

}  // namespace

GroundProfile runway_ground(const Runway& r, const std::vector<NavRecord>& records) {
    GroundProfile p;
    p.lat = r.lat0;
    p.lon = r.lon0;
    Geodesic g = inverse(r.lat0, r.lon0, r.lat1, r.lon1);
    p.course_true = g.azimuth_a;
    p.length_m = g.distance_m;
    std::vector<std::string> used;
    for (const NavRecord& n : records) {
        bool ground_antenna = n.type == static_cast<int>(NavType::kLocalizer) ||
                              n.type == static_cast<int>(NavType::kLocalizerOnly) ||
                              n.type == static_cast<int>(NavType::kGlideslope);
        if (!ground_antenna || std::fabs(n.lat - r.lat0) > 0.1 || of_another_runway(n, r)) continue;
        Axis a = on_axis(r.lat0, r.lon0, p.course_true, n.lat, n.lon);
        if (std::fabs(a.across) > kGroundAntennaAcrossM || a.along < -kGroundAntennaBeyondM ||
            a.along > p.length_m + kGroundAntennaBeyondM)
            continue;
        p.points.emplace_back(a.along, n.elevation_ft);
        used.push_back(n.ident + (n.type == static_cast<int>(NavType::kGlideslope) ? " glideslope" : " localizer"));
    }
    std::sort(p.points.begin(), p.points.end());
    std::string name = r.airport + " " + r.name + "/" + r.other_name;
    if (p.points.empty()) {
        p.points.emplace_back(0.0, r.field_elevation_ft);
        p.source = name + ": level at the field elevation";
    } else {
        p.source = name + ": from the antennas";
        for (const std::string& u : used) p.source += " " + u;
    }
    return p;
}

const Runway* runway_under(const std::vector<Runway>& runways, double lat, double lon) {
    for (const Runway& r : runways) {
        Geodesic g = inverse(r.lat0, r.lon0, r.lat1, r.lon1);
        Axis a = on_axis(r.lat0, r.lon0, g.azimuth_a, lat, lon);
        if (std::fabs(a.across) <= r.width_m / 2 + 10 && a.along >= -100 && a.along <= g.distance_m + 100) return &r;
    }
    return nullptr;
}

const Runway* runway_of_ils(const std::vector<Runway>& runways, double lat, double lon, double course_true) {
    const Runway* best = nullptr;
    double best_across = 300;
    for (const Runway& r : runways) {
        Geodesic g = inverse(r.lat0, r.lon0, r.lat1, r.lon1);
        double off = std::fabs(wrap180(g.azimuth_a - course_true));
        if (off > 10 && off < 170) continue;
        Axis a = on_axis(r.lat0, r.lon0, g.azimuth_a, lat, lon);
        if (std::fabs(a.across) < best_across) best_across = std::fabs(a.across), best = &r;
    }
    return best;
}

}  // namespace flight
