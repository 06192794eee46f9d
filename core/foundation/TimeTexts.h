#pragma once

#include <cstddef>
#include <cstdint>

// The process clock and the texts of times, dates and gaps. Times are signed 64-bit counts of
// microseconds; times of day count from 1970 in local time, so that a time of day broken down
// without any zone correction gives the local wall-clock date and time. The largest 64-bit value
// means no time. Formatting functions return their buffer and cut the text at its size.

// The current local time from the process clock (CClock::Current).
int64_t GetCurrentTimeUs();
int64_t GetCurrentTimeSeconds();
// Whole local days since 1970.
int64_t GetCurrentDayNumber();
// Universal time minus local time; add or subtract it to move between universal and system
// times.
int64_t GetTimeZoneBiasUs();
int64_t GetTimeZoneBiasSeconds();

// "%d-%02d-%02d" of the date of a time, broken down without zone correction.
char* FormatIsoDate(char* buffer, size_t size, int64_t time);
// Midnight in the machine's local zone of a "year-month-day" text, as universal microseconds
// since 1970; 0 when the text holds no such date or the date can't be converted.
int64_t ParseIsoDate(const char* text);
// A date number D × 1,000,000 + M × 10,000 + Y in the locale's date form ("%x").
bool FormatDateNumber(char* buffer, size_t size, int64_t dateNumber);
// strftime of seconds since 1970, broken down without zone correction when `universal` is set,
// else in the local zone.
char* FormatTimeStamp(char* buffer, size_t size, const char* format, int64_t seconds,
                      bool universal);
char16_t* FormatTimeStampW(char16_t* buffer, size_t size, const char16_t* format, int64_t seconds,
                           bool universal);
char* FormatCurrentTime(char* buffer, size_t size, const char* format, bool universal);
char16_t* FormatCurrentTimeW(char16_t* buffer, size_t size, const char16_t* format, bool universal);
// The wide twin of FormatTimeSpan.
char16_t* FormatTimeW(char16_t* buffer, size_t size, int64_t time, int compact, unsigned decimals,
                      bool totalSeconds);

// Microseconds of "H:MM:SS.f", "M:SS.f" or "S.f", the fraction scaled by its digit count and cut
// after six, and of "H:MM:SS" and "M:SS" without a fraction; a leading "-" negates the time; any
// other text gives what its leading seconds and fraction give ("12abc" 12 seconds), or 0.
int64_t ParseTimeText(const char* text);
// Microseconds of whole seconds with an optional fraction of up to six digits after a "." (more
// digits are cut); a minus sign counts for the fraction too. 0 for a text without a number or
// beyond the range of microseconds.
int64_t ParseSecondsText(const char* text);

// A gap as text: empty for no gap (0, the no-time value, 0x0000FFFFFFFFFFFF); a lap count N in
// bits 48 to 63 as "N Lap"/"N Laps" in the selected language; otherwise the time of the low 48
// bits ("+" first when asked) or, for a negative gap, "-" and the time of its absolute value.
char* FormatDiffTime(char* buffer, size_t size, int64_t gap, bool plus, int compact,
                     unsigned decimals);
char16_t* FormatDiffTimeW(char16_t* buffer, size_t size, int64_t gap, bool plus, int compact,
                          unsigned decimals);
