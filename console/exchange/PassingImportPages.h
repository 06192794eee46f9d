#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <utility>

class CBasePassing;

// The passing import wizard's rules, without windows: what each page answers the wizard, the
// date and time pickers of the selection page and the window they make, and the cells of the
// passing list.
class PassingImportPages {
public:
    enum Page { kGeneral, kProgress, kSelect, kFinish, kPageCount };

    // A page's answers to the wizard's questions.
    struct Answers {
        bool back;
        bool next;
        bool cancel;
        bool finishPage;
        // The wizard's poll moves on by itself.
        bool timerMovesOn;
    };
    // Busy: the importer's worker is reading.
    static Answers AnswersOf(Page page, bool busy);

    // The progress page's own timer, and the bar's range.
    static constexpr uint32_t kProgressTimerId = 0xF00D0000;
    static constexpr unsigned kProgressTimerMs = 100;
    static constexpr int kProgressRange = 1000;
    static int ProgressPosition(double progress);

    // A picker's calendar date and wall-clock time.
    struct Date {
        int year;
        int month;
        int day;
        auto operator<=>(const Date&) const = default;
    };
    struct Time {
        int hour;
        int minute;
    };
    // The selection page's four pickers.
    struct Range {
        Date startDate;
        Time startTime;
        Date endDate;
        Time endTime;
    };
    // The earliest date the date pickers offer.
    static constexpr Date kEarliestDate{2008, 1, 1};
    // A start date after the end date takes the end date along.
    static void StartDateChanged(Range& range);
    // A start time changed while the start date lies after the end date pulls the start date
    // back to the end date.
    static void StartTimeChanged(Range& range);
    // The pickers' fields as a local time of day (microseconds since 1970, seconds 0): local
    // times count wall-clock time, so the fields give it exactly, summer time or not.
    static int64_t WallClockUs(const Date& date, const Time& time);
    // From and to of the window the pickers show.
    static std::pair<int64_t, int64_t> Window(const Range& range);
    // The time pickers' display format in Qt's letters.
    static std::string TimeFormat(bool twelveHourClock);

    // The passing list's columns, by id.
    enum Column { kNumber, kDate, kTimeOfDay, kTransponder, kQuality, kHits, kStrength };
    static constexpr int kColumnCount = 7;
    struct ColumnSpec {
        const char* name;  // the internal name and caption key
        int width;
        int format;  // LVCFMT_*
    };
    static const ColumnSpec& ColumnOf(int column);
    // The name the shown columns are saved under.
    static constexpr const char* kColumnSet = "imported_passings";
    // A cell's text; the time of day with that many decimals.
    static std::string CellText(const CBasePassing& passing, int column, unsigned decimals);
    // The quality column's picture: 5, 4, 3, 2 for the levels 0 to 3.
    static int QualityImage(const CBasePassing& passing);
    // Text colour 0x00BBGGRR: black inside the window, light grey outside; white background.
    static uint32_t TextColor(bool inWindow);
    static constexpr uint32_t kBackground = 0xFFFFFF;
};
