#pragma once
// The one place that turns the clock into text. Everything stamped "now" uses
// local time.
#include <chrono>
#include <optional>
#include <string>

namespace clock_text {

using TimePoint = std::chrono::system_clock::time_point;

// "YYYY-MM-DD HH:MM:SS" local time: the form stored in the database.
std::string now();
std::string format(TimePoint t);

// "YYYY-MM-DD" local date of today.
std::string today();

// "YYYY/MM/DD HH:MM:SS" for log lines.
std::string logStamp();

// RFC 3339 with seconds and the local offset ("Z" for UTC); the zero time
// (a default-constructed TimePoint here means "never") prints as 0001-01-01T00:00:00Z.
std::string rfc3339(std::optional<TimePoint> t);

// HTTP date (RFC 7231), e.g. "Thu, 01 Jan 1970 00:00:00 GMT".
std::string httpDate(TimePoint t);

}  // namespace clock_text
