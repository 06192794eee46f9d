#pragma once

// Whether the process's time locale writes times of day on the 12-hour clock: its time format
// holds the hour of the 12-hour clock ("%I") or the whole 12-hour time ("%r"). The kernel selects
// the locale once at its start; views and exports read it and never select one.
bool UsesTwelveHourClock();
