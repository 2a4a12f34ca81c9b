// navdata.cpp - see navdata.h.
#include "navdata.h"

#include "ground.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "nav.h"
#include "numbers.h"

namespace flight {

namespace {

// The uncompressed navigation data is a few megabytes; anything far larger
// is not that file.
constexpr std::size_t kMaxNavDataBytes = 64u << 20;
// A tuning by frequency takes the stations on it within this distance of
// the start; the receivers then take the one in range.
constexpr double kTunableWithinNm = 300.0;
// A DME belongs to a VOR or ILS of its ident and frequency within this
// distance.
constexpr double kPairedDmeNm = 2.0;

using Gz = std::unique_ptr<std::remove_pointer_t<gzFile>, int (*)(gzFile)>;

Gz open_gzip(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr)
        throw ScenarioError(
            "cannot read " + path +
            ": the navigation data comes with FlightGear's data; install it with "
            "'apt-get install --no-install-recommends flightgear' (or tools/install-deps.sh)");
    return Gz(f, gzclose);
}

std::vector<std::string_view> words(std::string_view line, std::size_t at_most) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size() && out.size() < at_most) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        std::size_t start = i;
        if (out.size() + 1 == at_most) {
            std::size_t end = line.find_last_not_of(" \t\r");
            out.push_back(line.substr(start, end + 1 - start));
            break;
        }
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        out.push_back(line.substr(start, i - start));
    }
    return out;
}

double distance_nm(double lat_a, double lon_a, double lat_b, double lon_b) {
    return inverse(lat_a, lon_a, lat_b, lon_b).distance_m / kMetresPerNm;
}

std::string frequency_text(const NavRecord& r) {
    char buf[32];
    if (r.type == static_cast<int>(NavType::kNdb))
        std::snprintf(buf, sizeof buf, "%d kHz", r.frequency);
    else
        std::snprintf(buf, sizeof buf, "%.2f MHz", r.frequency / 100.0);
    return buf;
}

bool of_kind(const NavRecord& r, StationKind kind) {
    switch (kind) {
        case StationKind::kVor:
            return r.type == static_cast<int>(NavType::kVor);
        case StationKind::kIls:
            return r.type == static_cast<int>(NavType::kLocalizer) ||
                   r.type == static_cast<int>(NavType::kLocalizerOnly);
        case StationKind::kNdb:
            return r.type == static_cast<int>(NavType::kNdb);
    }
    return false;
}

// The station from its record, with its DME and (an ILS) its glideslope.
void fill(Station& st, const NavRecord& r, const std::vector<NavRecord>& all) {
    st.from_data = true;
    st.lat = r.lat;
    st.lon = r.lon;
    st.elevation_ft = r.elevation_ft;
    st.range_nm = r.range_nm;
    bool ndb = st.kind == StationKind::kNdb;
    st.frequency = ndb ? r.frequency : r.frequency / 100.0;
    if (st.kind == StationKind::kVor) st.variation = r.extra;
    for (const NavRecord& o : all) {
        if (o.ident != r.ident || o.frequency != r.frequency || ndb) continue;
        bool dme = o.type == static_cast<int>(NavType::kDme) || o.type == static_cast<int>(NavType::kDmeOnly);
        if (!dme || distance_nm(o.lat, o.lon, r.lat, r.lon) > kPairedDmeNm) continue;
        // The DME's own antenna: an ILS's stands apart from its localizer.
        if (st.dme && distance_nm(o.lat, o.lon, r.lat, r.lon) >=
                          distance_nm(st.dme_lat, st.dme_lon, r.lat, r.lon))
            continue;
        st.dme = true;
        st.dme_placed = true;
        st.dme_lat = o.lat;
        st.dme_lon = o.lon;
        st.dme_elevation_ft = o.elevation_ft;
    }
    if (st.kind != StationKind::kIls) return;
    st.course_true = wrap360(r.extra);
    st.localizer_lat = r.lat;
    st.localizer_lon = r.lon;
    st.has_glideslope = false;
    for (const NavRecord& o : all) {
        if (o.type != static_cast<int>(NavType::kGlideslope) || o.ident != r.ident ||
            o.frequency != r.frequency)
            continue;
        if (distance_nm(o.lat, o.lon, r.lat, r.lon) > 5) continue;
        st.has_glideslope = true;
        st.glideslope_lat = o.lat;
        st.glideslope_lon = o.lon;
        st.glideslope_elevation_ft = o.elevation_ft;
        st.glideslope_deg = std::floor(o.extra / 1000.0) / 100.0;
    }
    // The ILS's runway: its threshold stands abeam the glideslope antenna,
    // at its elevation (the data places no threshold of its own).
    st.elevation_ft = st.has_glideslope ? st.glideslope_elevation_ft : r.elevation_ft;
}

}  // namespace

std::string flightgear_root() {
    const char* env = std::getenv("PANELHOST_FG_ROOT");
    return env != nullptr && *env != '\0' ? env : kFlightGearRoot;
}

std::string read_gzip(const std::string& path) {
    Gz f = open_gzip(path);
    std::string out;
    char buf[1 << 16];
    for (;;) {
        int n = gzread(f.get(), buf, sizeof buf);
        if (n < 0) throw ScenarioError("cannot read " + path + ": not a complete gzip file");
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > kMaxNavDataBytes) throw ScenarioError(path + " is larger than any navigation data");
    }
    return out;
}

std::vector<NavRecord> parse_nav_data(std::string_view text) {
    std::vector<NavRecord> out;
    std::size_t pos = 0;
    for (int n = 1; pos < text.size(); ++n) {
        auto end = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        auto w = words(line, 9);
        if (w.empty()) continue;
        auto type = host::parse_finite(std::string(w[0]));
        // The header ("I", the version line) and the end marker (99).
        if (!type || *type == 99 || n <= 2) continue;
        // Only the stations the receivers take; the data's marker beacons
        // are not among them. The installed data has a few station lines
        // with a field missing: those stations are left out.
        // A type outside the record kinds is no station (and no int to convert).
        if (!(*type >= 0 && *type <= 99)) continue;
        int t = static_cast<int>(*type);
        if (t != 2 && t != 3 && t != 4 && t != 5 && t != 6 && t != 12 && t != 13) continue;
        if (w.size() < 8) continue;
        double v[6];
        bool ok = true;
        for (int i = 0; i < 6 && ok; ++i) {
            auto x = host::parse_finite(std::string(w[i + 1]));
            ok = x.has_value();
            if (ok) v[i] = *x;
        }
        // Frequencies are kHz (NDB) or MHz x 100: anything past a million is no station.
        if (!ok || !(v[3] >= 0 && v[3] < 1e6)) continue;
        NavRecord r;
        r.type = t;
        r.lat = v[0];
        r.lon = v[1];
        r.elevation_ft = v[2];
        r.frequency = static_cast<int>(std::lround(v[3]));
        r.range_nm = v[4];
        r.extra = v[5];
        r.ident = std::string(w[7]);
        if (w.size() > 8) r.name = std::string(w[8]);
        if (!(std::fabs(r.lat) <= 90 && std::fabs(r.lon) <= 180)) continue;
        out.push_back(std::move(r));
    }
    return out;
}

const std::vector<NavRecord>& installed_nav_data() {
    static const std::vector<NavRecord> data = [] {
        std::string path = flightgear_root() + "/Navaids/nav.dat.gz";
        return parse_nav_data(read_gzip(path));
    }();
    return data;
}

std::optional<Place> installed_airport(const std::string& icao) { return installed_airport_place(icao); }

void resolve_stations(Scenario& s, const std::vector<NavRecord>& records,
                      std::optional<Place> (*airport)(const std::string&)) {
    std::vector<std::string> errors;
    auto error = [&](int line, const std::string& text) {
        errors.push_back(s.name + ":" + std::to_string(line) + ": " + text);
    };
    for (Station& st : s.stations) {
        if (!st.from_data || st.tunable_only) continue;
        std::vector<const NavRecord*> found;
        for (const NavRecord& r : records)
            if (r.ident == st.id && of_kind(r, st.kind)) found.push_back(&r);
        const char* kind = st.kind == StationKind::kVor   ? "VOR"
                           : st.kind == StationKind::kIls ? "ILS"
                                                          : "NDB";
        if (found.empty()) {
            error(st.line, std::string("no ") + kind + " " + st.id + " in the navigation data");
            continue;
        }
        double lat = 0, lon = 0;
        if (!st.near_airport.empty()) {
            auto p = airport(st.near_airport);
            if (!p) {
                error(st.line, "no airport " + st.near_airport + " in the airport data");
                continue;
            }
            lat = p->lat;
            lon = p->lon;
        } else if (st.near_given) {
            lat = st.near_lat;
            lon = st.near_lon;
        } else if (found.size() > 1) {
            std::string list;
            for (const NavRecord* r : found) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "%s%.3f %.3f (%s)", list.empty() ? "" : ", ", r->lat, r->lon,
                              r->name.c_str());
                list += buf;
            }
            error(st.line, std::to_string(found.size()) + " " + kind + "s are called " + st.id + " (" + list +
                               "): say which with 'near LAT LON' or 'near AIRPORT'");
            continue;
        }
        const NavRecord* best = found.front();
        if (st.near_given || !st.near_airport.empty()) {
            double nearest = std::numeric_limits<double>::infinity();
            for (const NavRecord* r : found) {
                double d = distance_nm(lat, lon, r->lat, r->lon);
                if (d < nearest) nearest = d, best = r;
            }
        }
        fill(st, *best, records);
    }
    // The stations a tuning by frequency may take: those on it near the start.
    for (const Command& c : s.commands) {
        if (c.kind != CommandKind::kTune || c.value == 0) continue;
        bool adf = c.radio == Radio::kAdf;
        int frequency = static_cast<int>(std::lround(adf ? c.value : c.value * 100));
        for (const NavRecord& r : records) {
            if (r.frequency != frequency) continue;
            StationKind kind = adf ? StationKind::kNdb : StationKind::kVor;
            if (!adf && of_kind(r, StationKind::kIls)) kind = StationKind::kIls;
            if (!of_kind(r, kind)) continue;
            if (distance_nm(s.start_lat, s.start_lon, r.lat, r.lon) > kTunableWithinNm) continue;
            std::string id = r.ident + " " + frequency_text(r);
            if (s.find(id) != nullptr) continue;
            Station st;
            st.id = id;
            st.kind = kind;
            st.line = c.line;
            st.tunable_only = true;
            fill(st, r, records);
            s.stations.push_back(st);
        }
    }
    if (errors.empty()) return;
    std::string all;
    for (const std::string& e : errors) all += (all.empty() ? "" : "\n") + e;
    throw ScenarioError(all);
}

}  // namespace flight
