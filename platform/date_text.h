#pragma once
// Dates and times written as the user's locale writes them.
#include <cstdint>
#include <string>

namespace ly {

// The local calendar date of SECONDS (since 1970) in the locale's long form, as "Wednesday,
// 16 December 2026" in English.
std::string LongDateText(std::int64_t seconds);
// Its local time of day with seconds, in the locale's form (without the time zone).
std::string TimeText(std::int64_t seconds);

}  // namespace ly
