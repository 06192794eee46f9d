#pragma once

#include <string>

// The computer's time-zone name in the tz database ("Europe/Berlin"): TZ when it names a zone (a
// leading ':' dropped, a path reduced to the part below "zoneinfo/"), else the target of
// /etc/localtime below "zoneinfo/", else the first line of /etc/timezone; empty when none of
// them names one. Any thread may call it.
std::string GetComputerTimeZoneName();
