#include "kit/foundation/Calendar.h"

#include <sys/stat.h>
#include <time.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "kit/foundation/Files.h"

namespace kit {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;
constexpr char kLocaltime[] = "/etc/localtime";

// How a zone is computed: by ICU for a zone it knows by name, by the C
// library for what only it understands (a POSIX rule string in TZ such as
// "CET-1CEST,M3.5.0,M10.5.0/3", or a local time file that names no zone).
struct Zone {
    std::string id;
    std::unique_ptr<icu::Calendar> calendar;  // null: the C library's local time
};

bool isSystemZone(const std::string& id) {
    if (id.empty()) return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool isSystem = false;
    icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(id), canonical, isSystem, status);
    return U_SUCCESS(status) && isSystem;
}

std::unique_ptr<icu::Calendar> makeCalendar(const std::string& id) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return nullptr;
    calendar->setGregorianChange(std::numeric_limits<double>::lowest(), status);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    return calendar;
}

std::unique_ptr<Zone> icuZone(const std::string& id) {
    auto calendar = makeCalendar(id);
    if (!calendar) return nullptr;
    return std::make_unique<Zone>(Zone{id, std::move(calendar)});
}

std::unique_ptr<Zone> libcZone(const std::string& id) {
    return std::make_unique<Zone>(Zone{id, nullptr});
}

std::string zoneinfoFolder() {
    const char* tzdir = std::getenv("TZDIR");
    return tzdir != nullptr && tzdir[0] == '/' ? tzdir : "/usr/share/zoneinfo";
}

std::string resolvedPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string result(real);
    std::free(real);
    return result;
}

// The zone a local time file holds: the zoneinfo name it resolves to, else,
// for a copy rather than a link, the name in Debian's /etc/timezone, trusted
// only when that zone's file has the very same bytes.
std::unique_ptr<Zone> zoneOfFile(const std::string& path) {
    const std::string fromLink = Calendar::zoneIDFromZoneinfoPath(resolvedPath(path));
    if (isSystemZone(fromLink)) return icuZone(fromLink);
    if (auto named = readFile("/etc/timezone")) {
        std::string id = *named;
        id.erase(std::remove_if(id.begin(), id.end(),
                                [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                 id.end());
        if (isSystemZone(id)) {
            const auto bytes = readFile(path);
            if (bytes && bytes == readFile(zoneinfoFolder() + "/" + id)) return icuZone(id);
        }
    }
    return nullptr;
}

// Where a local time file points, else the identity of that file.
std::string fileKey(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length > 0) return "L" + std::string(target, static_cast<size_t>(length));
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        return "F" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
               std::to_string(st.st_size);
    }
    return "U";
}

// Follows the C library's reading of TZ: a leading ':' is dropped, an empty
// value is UTC, a path names a zone file, a name is looked up in the zoneinfo
// database, and anything else is a POSIX rule.
std::unique_ptr<Zone> zoneForKey(const std::string& key) {
    // A TZ naming a file is followed by that file's own key.
    const std::string value = key.substr(1, key.find('\0') - 1);
    switch (key.front()) {
        case 'T': {
            const std::string tz = !value.empty() && value.front() == ':' ? value.substr(1) : value;
            if (tz.empty()) return icuZone("UTC");
            if (tz.front() == '/') {
                // The link as the key read it, as for /etc/localtime below.
                const size_t file = key.find('\0');
                if (file != std::string::npos && key.compare(file + 1, 1, "L") == 0) {
                    const std::string named = Calendar::zoneIDFromZoneinfoPath(key.substr(file + 2));
                    if (isSystemZone(named)) {
                        if (auto zone = icuZone(named)) return zone;
                    }
                }
                if (auto zone = zoneOfFile(tz)) return zone;
                return libcZone(tz);
            }
            if (isSystemZone(tz)) {
                if (auto zone = icuZone(tz)) return zone;
            }
            return libcZone(tz);
        }
        case 'L': {
            // The link text itself, so that a link into a missing database
            // still names its zone.
            const std::string named = Calendar::zoneIDFromZoneinfoPath(value);
            if (isSystemZone(named)) {
                if (auto zone = icuZone(named)) return zone;
            }
            [[fallthrough]];
        }
        case 'F':
            if (auto zone = zoneOfFile(kLocaltime)) return zone;
            return libcZone("localtime");
        default:
            return icuZone("UTC");  // no local time file: the C library uses UTC too
    }
}

// Calendars are costly to build and not thread-safe, so one per zone is kept
// and used under the lock. Keys only ever name a zone; the system's current
// zone is found afresh at each call and only its calendar is reused.
class ZoneCache {
public:
    template <typename Work>
    auto with(const std::string& fixedZone, Work work) {
        std::lock_guard lock(mutex_);
        const std::string key = fixedZone.empty() ? currentZoneKey() : "Z" + fixedZone;
        auto found = zones_.find(key);
        if (found == zones_.end()) {
            if (zones_.size() >= maxZones) zones_.clear();
            std::unique_ptr<Zone> zone = key.front() == 'Z' ? icuZone(fixedZone) : zoneForKey(key);
            if (!zone) zone = icuZone("UTC");
            found = zones_.emplace(key, std::move(zone)).first;
        }
        return work(*found->second);
    }

private:
    // A key that changes whenever the system's zone may have: the TZ text,
    // and what fileKey() read of the local time file, /etc/localtime or the
    // one TZ names (":/etc/localtime" is a common setting). A frame asks
    // several times; the file is looked at again once a second, so a change
    // of the system's zone shows within a second without a system call in
    // every frame.
    std::string currentZoneKey() {
        const char* tz = std::getenv("TZ");
        std::string file = kLocaltime;
        if (tz != nullptr) {
            const std::string_view value = tz[0] == ':' ? tz + 1 : tz;
            if (value.empty() || value.front() != '/') return std::string("T") + tz;
            file = value;
        }
        // A new TZ reads its file at once.
        const std::string_view tzText = tz != nullptr ? tz : "";
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (fileKey_.empty() || now.tv_sec != fileRead_ || tzText != keyedTZ_) {
            fileKey_ = fileKey(file);
            keyedTZ_ = tzText;
            fileRead_ = now.tv_sec;
        }
        if (tz == nullptr) return fileKey_;
        return std::string("T") + tz + '\0' + fileKey_;
    }

    static constexpr size_t maxZones = 64;
    std::string keyedTZ_;
    std::string fileKey_;
    time_t fileRead_ = 0;
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<Zone>> zones_;
};

ZoneCache& zoneCache() {
    static ZoneCache* cache = new ZoneCache;  // used until the very end of the process
    return *cache;
}

int clampToInt(double value, double limit) {
    return static_cast<int>(std::clamp(value, -limit, limit));
}

DateComponents componentsIn(Zone& zone, Date date) {
    const double seconds = date.secondsSince1970;
    if (!std::isfinite(seconds)) return {};
    // Split off the fraction with floor so that a moment before 1970 keeps a
    // positive nanosecond count under the second it belongs to.
    const double whole = std::floor(seconds);
    DateComponents c;
    c.nanosecond =
        std::clamp(static_cast<int>(std::floor((seconds - whole) * kNanosecondsPerSecond)), 0, 999'999'999);
    if (zone.calendar) {
        icu::Calendar& cal = *zone.calendar;
        UErrorCode status = U_ZERO_ERROR;
        cal.setTime(whole * 1000.0, status);
        c.year = cal.get(UCAL_EXTENDED_YEAR, status);
        c.month = cal.get(UCAL_MONTH, status) + 1;
        c.day = cal.get(UCAL_DATE, status);
        c.hour = cal.get(UCAL_HOUR_OF_DAY, status);
        c.minute = cal.get(UCAL_MINUTE, status);
        c.second = cal.get(UCAL_SECOND, status);
        c.weekday = cal.get(UCAL_DAY_OF_WEEK, status);
        if (U_FAILURE(status)) return {};
        return c;
    }
    if (whole < static_cast<double>(std::numeric_limits<time_t>::min()) ||
        whole > static_cast<double>(std::numeric_limits<time_t>::max())) {
        return {};
    }
    tzset();  // the C library only rereads TZ when asked
    const time_t t = static_cast<time_t>(whole);
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return {};
    c.year = local.tm_year + 1900;
    c.month = local.tm_mon + 1;
    c.day = local.tm_mday;
    c.hour = local.tm_hour;
    c.minute = local.tm_min;
    c.second = local.tm_sec;
    c.weekday = local.tm_wday + 1;
    return c;
}

Date dateIn(Zone& zone, const DateComponents& c) {
    // Bounded so that any mix of fields stays inside the calendar's range
    // (about five million years) instead of overflowing.
    const int year = clampToInt(c.year, 1e6);
    const int month = clampToInt(static_cast<double>(c.month) - 1, 1.2e7);
    const int day = clampToInt(c.day, 4e8);
    const double fraction = c.nanosecond / kNanosecondsPerSecond;
    if (zone.calendar) {
        icu::Calendar& cal = *zone.calendar;
        cal.clear();
        cal.set(UCAL_EXTENDED_YEAR, year);
        cal.set(UCAL_MONTH, month);
        cal.set(UCAL_DATE, day);
        cal.set(UCAL_HOUR_OF_DAY, c.hour);
        cal.set(UCAL_MINUTE, c.minute);
        cal.set(UCAL_SECOND, c.second);
        cal.set(UCAL_MILLISECOND, 0);
        UErrorCode status = U_ZERO_ERROR;
        const UDate ms = cal.getTime(status);
        if (U_FAILURE(status)) return Date{std::numeric_limits<double>::quiet_NaN()};
        return Date{ms / 1000.0 + fraction};
    }
    tzset();
    tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month;
    local.tm_mday = day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    local.tm_isdst = -1;
    const time_t t = mktime(&local);
    return Date{static_cast<double>(t) + fraction};
}

}  // namespace

Calendar Calendar::current() {
    return Calendar(std::string());
}

std::optional<Calendar> Calendar::inTimeZone(const std::string& zoneID) {
    if (zoneID.empty() || !makeCalendar(zoneID)) return std::nullopt;
    return Calendar(zoneID);
}

std::string Calendar::timeZoneID() const {
    return zoneCache().with(zone_, [](Zone& zone) { return zone.id; });
}

DateComponents Calendar::components(Date date) const {
    return zoneCache().with(zone_, [date](Zone& zone) { return componentsIn(zone, date); });
}

int Calendar::hour(Date date) const {
    return components(date).hour;
}

double Calendar::secondsOfDay(Date date) const {
    const DateComponents c = components(date);
    return c.hour * 3600.0 + c.minute * 60.0 + c.second + c.nanosecond / kNanosecondsPerSecond;
}

Date Calendar::date(const DateComponents& c) const {
    return zoneCache().with(zone_, [&c](Zone& zone) { return dateIn(zone, c); });
}

Date Calendar::startOfDay(Date date) const {
    if (!std::isfinite(date.secondsSince1970)) return date;
    return zoneCache().with(zone_, [date](Zone& zone) {
        const DateComponents c = componentsIn(zone, date);
        return dateIn(zone, DateComponents{c.year, c.month, c.day, 0, 0, 0, 0, 0});
    });
}

int Calendar::daysInMonth(int year, int month) const {
    // Normalise in 64 bits so that extreme arguments cannot overflow.
    const long long zeroBased = static_cast<long long>(month) - 1;
    const long long carry = zeroBased >= 0 ? zeroBased / 12 : -((-zeroBased + 11) / 12);
    const int monthIndex = static_cast<int>(zeroBased - carry * 12);
    const long long y = static_cast<long long>(year) + carry;
    static constexpr int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (monthIndex != 1) return monthDays[monthIndex];
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return leap ? 29 : 28;
}

std::string Calendar::zoneIDFromZoneinfoPath(const std::string& path) {
    static constexpr std::string_view marker = "zoneinfo/";
    const auto at = path.rfind(marker);
    if (at == std::string::npos) return {};
    std::string id = path.substr(at + marker.size());
    // Debian's posix/ and right/ trees hold the same zones under the same names.
    for (std::string_view tree : {"posix/", "right/"}) {
        if (id.rfind(tree, 0) == 0) id.erase(0, tree.size());
    }
    return id;
}

}  // namespace kit
