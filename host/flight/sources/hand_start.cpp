// hand_start.cpp - see hand_start.h.
#include "hand_start.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "arguments.h"
#include "numbers.h"
#include "ground.h"
#include "navdata.h"
#include "nav.h"

namespace flight {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180;
constexpr double kFtPerNm = 6076.12;

// Prints v with `digits` decimals, then trims trailing zeros and a bare point, so 70.0 with 6
// digits gives "70" and 3.5 with 2 digits gives "3.5". Text with no point is left as printed.
std::string num(double v, int digits = 6) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// On a sphere: good to metres over the few miles these are used for.
double distance_nm(double lat0, double lon0, double lat1, double lon1) {
    // The haversine form. Its central angle in radians times 3440.065 gives nautical miles.
    double dlat = (lat1 - lat0) * kRad, dlon = (lon1 - lon0) * kRad;
    double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
               std::cos(lat0 * kRad) * std::cos(lat1 * kRad) * std::sin(dlon / 2) * std::sin(dlon / 2);
    // The min keeps rounding from handing asin a value just above 1 when the two places are
    // antipodal.
    return 2 * std::asin(std::min(1.0, std::sqrt(a))) * 3440.065;
}

double bearing_true(double lat0, double lon0, double lat1, double lon1) {
    double y = std::sin((lon1 - lon0) * kRad) * std::cos(lat1 * kRad);
    double x = std::cos(lat0 * kRad) * std::sin(lat1 * kRad) -
               std::sin(lat0 * kRad) * std::cos(lat1 * kRad) * std::cos((lon1 - lon0) * kRad);
    return wrap360(std::atan2(y, x) / kRad);
}

// The place `nm` along a true course from a place.
std::pair<double, double> moved(double lat, double lon, double course, double nm) {
    // d is the distance as a central angle, using the same radius as distance_nm, so moving n nm
    // and then measuring back gives n.
    double d = nm / 3440.065, c = course * kRad, la = lat * kRad, lo = lon * kRad;
    double lat2 = std::asin(std::sin(la) * std::cos(d) + std::cos(la) * std::sin(d) * std::cos(c));
    double lon2 = lo + std::atan2(std::sin(c) * std::sin(d) * std::cos(la), std::cos(d) - std::sin(la) * std::sin(lat2));
    return {lat2 / kRad, lon2 / kRad};
}

struct Found {
    const NavRecord* record;
    double nm;
};

// Keeps the records whose type is in `types` and that lie within within_nm, nearest first, and at
// most at_most of them. The pointers are into `records` and live as long as it does; std::sort is
// not stable, so the order of equal distances is not fixed.
std::vector<Found> nearest(const std::vector<NavRecord>& records, std::initializer_list<int> types, double lat,
                           double lon, double within_nm, std::size_t at_most) {
    std::vector<Found> out;
    for (const NavRecord& r : records) {
        if (std::find(types.begin(), types.end(), r.type) == types.end()) continue;
        double d = distance_nm(lat, lon, r.lat, r.lon);
        if (d <= within_nm) out.push_back({&r, d});
    }
    std::sort(out.begin(), out.end(), [](const Found& a, const Found& b) { return a.nm < b.nm; });
    if (out.size() > at_most) out.resize(at_most);
    return out;
}

std::string frequency_text(const NavRecord& r) {
    // NDB frequencies are printed whole in kHz. Others are stored in hundredths of a MHz, so 11090
    // prints as "110.9 MHz" once num trims the zero.
    return r.type == static_cast<int>(NavType::kNdb) ? std::to_string(r.frequency) + " kHz"
                                                      : num(r.frequency / 100.0, 2) + " MHz";
}

// Everything the scenario text needs about the start. A nonzero airborne_kt marks an airborne
// (ILS) start; a zero one marks a runway start.
struct Start {
    double lat = 0, lon = 0, elevation_ft = 0, heading_true = 0;
    double airborne_kt = 0, path_deg = 0;
    std::string title, where;
    const NavRecord* ils = nullptr;  // the runway's localizer, if it has one
};

}  // namespace

std::string hand_start_scenario(const std::string& aircraft, const std::string& from, bool cold) {
    // Only the first colon splits. A colon at either end leaves an empty airport or second part
    // and is refused.
    auto colon = from.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= from.size())
        throw host::UsageError("--from " + from + ": expected AIRPORT:RUNWAY (KMRY:28L) or ILS:NM (IMRY:8)");
    std::string place = from.substr(0, colon), second = from.substr(colon + 1);
    for (char& ch : place) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (char& ch : second) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::vector<NavRecord>& records = installed_nav_data();
    Start st;
    // A second part made only of digits and points chooses the ILS form. "IMRY:8" goes here, and
    // "KMRY:28L" goes to the runway form because of its letter.
    bool miles = second.find_first_not_of("0123456789.") == std::string::npos;
    if (miles) {
        // ILS:NM: on the localizer and the glideslope, NM out from the
        // glideslope's antenna, at the approach speed.
        std::optional<double> out = host::parse_finite(second);
        if (!out || *out < 1 || *out > 30)
            throw host::UsageError("--from " + from + ": the miles out must be a number from 1 to 30");
        double nm = *out;
        const NavRecord* loc = nullptr;
        const NavRecord* gs = nullptr;
        // The first localizer, or localizer-only record, with this ident in data order is the one
        // used.
        for (const NavRecord& r : records) {
            if (r.ident != place) continue;
            if (loc == nullptr && (r.type == static_cast<int>(NavType::kLocalizer) ||
                                   r.type == static_cast<int>(NavType::kLocalizerOnly)))
                loc = &r;
        }
        if (loc == nullptr) throw host::UsageError("--from " + from + ": the navigation data has no localizer " + place);
        // A glideslope must share the localizer's ident and lie within 3 nm of it. If several
        // match, the last in data order wins.
        for (const NavRecord& r : records)
            if (r.type == static_cast<int>(NavType::kGlideslope) && r.ident == place &&
                distance_nm(r.lat, r.lon, loc->lat, loc->lon) < 3)
                gs = &r;
        if (gs == nullptr)
            throw host::UsageError("--from " + from + ": " + place + " has no glideslope in the navigation data");
        // The localizer's extra holds its true course. The start faces along it.
        double course = wrap360(loc->extra);
        // The record's angle in hundredths of a degree, before the course's
        // thousand: 300095.86 is 3.00 degrees on 95.86.
        double angle = std::floor(gs->extra / 1000) / 100;
        // When the coded angle is zero or negative, a 3-degree path is assumed.
        if (angle <= 0) angle = 3;
        // Moves back from the glideslope antenna along the reciprocal of the course, out onto the
        // approach.
        auto [lat, lon] = moved(gs->lat, gs->lon, course + 180, nm);
        st.lat = lat;
        st.lon = lon;
        st.heading_true = course;
        // The glideslope is a straight line from its antenna: over the
        // curved earth it stands higher by the distance squared over the
        // earth's diameter (56 ft at 8 nm).
        double out_m = nm * 1852.0;
        // For 8 nm on 3 degrees: 8 × 6076.12 × tan 3° ≈ 2547 ft above the antenna. 14816 m squared
        // over 2 × 6371000 m is about 17.2 m, or 56 ft, so the start is about 2604 ft above the
        // antenna's elevation.
        st.elevation_ft = gs->elevation_ft + nm * kFtPerNm * std::tan(angle * kRad) +
                          out_m * out_m / (2 * 6371000.0) / 0.3048;
        // A descending flight path, so the angle is negative.
        st.path_deg = -angle;
        st.airborne_kt = kApproachKt;
        st.ils = loc;
        st.title = place + ", " + num(nm) + " nm out on the ILS";
        st.where = "on " + place + "'s localizer and glideslope, " + num(nm) + " nm out, at " + num(kApproachKt) + " kt";
    } else {
        std::optional<Place> airport = installed_airport(place);
        if (!airport) throw host::UsageError("--from " + from + ": the airport data has no airport " + place);
        // The runway list is filtered to this airport below, because the call is not relied on to
        // return only its runways.
        std::vector<Runway> runways = installed_runways({*airport}, 5);
        const Runway* rw = nullptr;
        bool reverse = false;
        std::string names;
        for (const Runway& r : runways) {
            if (r.airport != place) continue;
            // Both ends' names are gathered for the error message. They are complete only when no
            // runway matched, which is the only case in which they are shown.
            names += (names.empty() ? "" : ", ") + r.name + "/" + r.other_name;
            if (r.name == second) rw = &r;
            // Naming the runway's other end puts the start at the far threshold (lat1/lon1),
            // facing back toward lat0/lon0.
            if (r.other_name == second) rw = &r, reverse = true;
            if (rw != nullptr) break;
        }
        if (rw == nullptr)
            throw host::UsageError("--from " + from + ": " + place + " has no runway " + second +
                                   (names.empty() ? std::string() : " (its runways: " + names + ")"));
        st.lat = reverse ? rw->lat1 : rw->lat0;
        st.lon = reverse ? rw->lon1 : rw->lon0;
        st.heading_true = reverse ? bearing_true(rw->lat1, rw->lon1, rw->lat0, rw->lon0)
                                  : bearing_true(rw->lat0, rw->lon0, rw->lat1, rw->lon1);
        // The ground elevation at the chosen threshold, from the runway's own terrain model rather
        // than one airport elevation.
        st.elevation_ft = runway_ground(*rw, records).elevation_at(st.lat, st.lon);
        st.title = place + " runway " + second;
        st.where = "lined up on " + place + " runway " + second;
        // Takes the nearest record of type 4 or 5 within 5 nm whose extra course lies within 10
        // degrees of the runway heading. The expression folds the difference into -180..180 first:
        // an extra of 275 against a heading of 283 gives 172 wrapped, minus 180, which is -8, and
        // so it matches.
        for (const Found& f : nearest(records, {4, 5}, st.lat, st.lon, 5, 8))
            if (std::fabs(wrap360(f.record->extra - st.heading_true + 180) - 180) < 10) {
                st.ils = f.record;
                break;
            }
    }
    // Magnetic: the nearest VOR's variation.
    auto vors = nearest(records, {3}, st.lat, st.lon, kHandVorNm, 3);
    auto ndbs = nearest(records, {2}, st.lat, st.lon, kHandNdbNm, 1);
    // A positive variation is subtracted from true. With no VOR within kHandVorNm the start is
    // given as true.
    double variation = vors.empty() ? 0 : vors.front().record->extra;
    std::string t = "panelhost-scenario 1\n";
    t += "# Flown by hand: panelhost serve --fly " + aircraft + " --from " + from + (cold ? " --cold" : "") + "\n";
    t += "# Started " + st.where + ".\n";
    t += "title " + st.title + ", flown by hand\n";
    t += "aircraft " + aircraft + "\nhand\n";
    // Airborne starts always have the engine running, even with `cold`.
    if (!cold || st.airborne_kt > 0) t += "engine running\n";
    if (st.airborne_kt > 0)
        t += "airborne " + num(st.airborne_kt) + " path " + num(st.path_deg, 2) + " alpha " + num(kApproachAlphaDeg) + "\n";
    t += "variation " + num(variation, 2) + "\n";
    // The start heading is written as magnetic: a true 283 with a variation of 14 is written as
    // 269.
    t += "start " + num(st.lat, 8) + " " + num(st.lon, 8) + " " + num(st.elevation_ft, 1) + " " +
         num(wrap360(st.heading_true - variation), 2) + "\n";
    std::string nav1, nav2, adf;
    if (st.ils != nullptr) {
        t += "ils " + st.ils->ident + " near " + num(st.ils->lat, 5) + " " + num(st.ils->lon, 5) + "   # " +
             frequency_text(*st.ils) + "\n";
        nav1 = st.ils->ident;
    }
    for (const Found& f : vors) {
        t += "vor " + f.record->ident + " near " + num(f.record->lat, 5) + " " + num(f.record->lon, 5) + "   # " +
             frequency_text(*f.record) + ", " + num(f.nm, 1) + " nm\n";
        // vors is sorted nearest first, so nav2 gets the nearest VOR.
        if (nav2.empty()) nav2 = f.record->ident;
    }
    for (const Found& f : ndbs) {
        t += "ndb " + f.record->ident + " near " + num(f.record->lat, 5) + " " + num(f.record->lon, 5) + "   # " +
             frequency_text(*f.record) + ", " + num(f.nm, 1) + " nm\n";
        // nearest was limited to one NDB, so this is that one if it exists.
        adf = f.record->ident;
    }
    // Without an ILS, nav1 also takes the nearest VOR, so both receivers and both course knobs
    // agree.
    if (nav1.empty()) nav1 = nav2;
    if (!nav1.empty()) t += "at 0 tune nav1 " + nav1 + "\n";
    if (!nav2.empty()) t += "at 0 tune nav2 " + nav2 + "\n";
    if (!adf.empty()) t += "at 0 tune adf " + adf + "\n";
    // Rounded before wrapping, so a course of 359.6 becomes 360 and then 0, never a written "360".
    double course_mag = wrap360(std::round(st.heading_true - variation));
    t += "at 0 altimeter 29.92 ; course1 " + num(course_mag, 0) + " ; course2 " + num(course_mag, 0) + " ; bug " +
         num(course_mag, 0) + "\n";
    if (!cold || st.airborne_kt > 0)
        t += "at 0 master on\n";
    else  // shut down: the master off, the key off, the mixture at idle cut-off
        t += "at 0 control mixture 0\n";
    if (st.airborne_kt > 0)
        t += "at 0 control throttle " + num(kApproachThrottle) + " ; control flaps 0.333 ; control trim " +
             num(kApproachTrim) + " ; control rudder " + num(kApproachRudder) + "\n";
    return t;
}

}  // namespace flight
