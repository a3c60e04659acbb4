// A file's modification time set from a date and time as a person writes
// it, "YYYY-MM-DD HH:MM:SS", in local time or in UTC. Needs nothing but the
// C library and POSIX, so the tests of pc/ use it as well as the program's.
#pragma once
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

// False when when is not such a time or the file's time cannot be set.
inline bool set_file_time(const std::string& path, const std::string& when, bool utc = false) {
    std::tm t{};
    char rest = 0;
    if (std::sscanf(when.c_str(), "%d-%d-%d %d:%d:%d%c", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, &rest) != 6)
        return false;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    const time_t seconds = utc ? timegm(&t) : std::mktime(&t);
    if (seconds == static_cast<time_t>(-1)) return false;
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}
