/*
 * Defines the columns of the three practice views in one table and writes the matching cells for
 * two of them. Add picks and orders a view's columns by their place numbers, while PutCells writes
 * its cells in a fixed sequence written out by hand. The two must therefore change together: a
 * column added, dropped or moved in the table needs the same change in PutCells, or in
 * CPracticeInfoViewRow::FillCells for the info view.
 */
#include "server/views/PracticeColumns.h"

#include "server/results/PracticeRow.h"
#include "server/results/PracticeTransponderInfo.h"
#include "server/views/BaseView.h"
#include "server/views/BaseViewRow.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kDWord = CBaseViewRow::kTypeDWord;
constexpr uint8_t kInteger = CBaseViewRow::kTypeInteger;
constexpr uint8_t kText = CBaseViewRow::kTypeString;
constexpr uint8_t kTime = CBaseViewRow::kTypeTime;
constexpr uint8_t kRunning = CBaseViewRow::kTypeRunningTime;
constexpr uint8_t kDiff = CBaseViewRow::kTypeDiff;
// This and kImproved are the flags passed along with a cell's value to mark a last lap that equals
// the best and a best that beat an earlier one.
constexpr uint8_t kPersonalBest = 3;
constexpr uint8_t kImproved = 5;
constexpr int64_t kNoTime = CPracticeRow::kNoTime;

struct Column {
    const char* key;
    uint8_t type;
    int32_t width;
    uint8_t alignment;
    // Each view's place of the column, from 1; 0 where the view lacks it.
    int practice;
    int top;
    int info;
};

// The last three numbers are the places in the list, the top and the info view. The best time, for
// example, is column 11 of the list, 10 of the top and 3 of the info. Within one view the places
// must be distinct, because the sort gives equal places no defined order.
constexpr Column kColumns[] = {
    {"lgHeader_No", kText, 40, 1, 1, 1, 0},
    {"lgHeader_Class", kText, 80, 0, 2, 2, 0},
    {"lgHeader_First_Name", kText, 80, 0, 3, 3, 0},
    {"lgHeader_Last_Name", kText, 80, 0, 4, 4, 0},
    {"lgHeader_NickName", kText, 130, 0, 5, 5, 0},
    {"lgHeader_Name", kText, 130, 0, 6, 0, 0},
    {"lgHeader_PictureURL", kText, 80, 0, 7, 6, 0},
    {"lgHeader_DisplayName", kText, 100, 0, 8, 7, 0},
    {"lgHeader_Transponder", kDWord, 70, 1, 9, 8, 0},
    {"lgHeader_Color", kText, 70, 1, 10, 9, 0},
    {"lgHeader_BestTm", kTime, 75, 1, 11, 10, 3},
    {"lgHeader_LastTm", kTime, 85, 1, 12, 11, 0},
    {"lgHeader_2ndLastTm", kTime, 85, 1, 13, 12, 0},
    {"lgHeader_3thLastTm", kTime, 85, 1, 14, 13, 0},
    {"lgHeader_Laps", kInteger, 40, 1, 15, 14, 0},
    {"lgHeader_TotalTm", kTime, 75, 1, 16, 15, 0},
    {"lgHeader_LastPassingTime", kTime, 60, 1, 17, 16, 2},
    {"lgHeader_TimeOfDay", kTime, 60, 1, 18, 0, 1},
    {"lgHeader_PersBestDiff", kDiff, 60, 1, 19, 0, 0},
    {"lgHeader_BestLapBy", kText, 150, 0, 0, 0, 4},
};

int PlaceIn(const Column& column, PracticeColumns::Of which) {
    switch (which) {
        case PracticeColumns::Of::kPractice:
            return column.practice;
        case PracticeColumns::Of::kTop:
            return column.top;
        default:
            return column.info;
    }
}

// The personal-best difference: the last lap against the best, or a new best against the one
// it improved.
void PutPersonalBestDifference(CBaseViewRow& row, const CPracticeRow& practice) {
    // With a best of 60 and a last lap of 62 the cell shows 2. If the last lap is itself the best,
    // at 60 after an earlier best of 61, it shows -1 with the improved flag. A first best has
    // nothing to compare with and gives 0, as does a missing time.
    const int64_t best = practice.GetBestLap();
    const int64_t last = practice.GetLastLap();
    if (best == kNoTime || last == kNoTime) {
        row.PutDiffCell(0);
    } else if (last != best) {
        row.PutDiffCell(last - best);
    } else if (practice.GetPreviousBestLap() != kNoTime) {
        row.PutDiffCell(best - practice.GetPreviousBestLap(), kImproved);
    } else {
        row.PutDiffCell(0);
    }
}

}  // namespace

namespace PracticeColumns {

void Add(CBaseView& view, Of which) {
    std::vector<const Column*> columns;
    for (const Column& column : kColumns) {
        if (PlaceIn(column, which) != 0) {
            columns.push_back(&column);
        }
    }
    // The table is written in the list's order, which differs from the info view's: there the time
    // of day comes first and the best time third.
    std::sort(columns.begin(), columns.end(), [which](const Column* a, const Column* b) {
        return PlaceIn(*a, which) < PlaceIn(*b, which);
    });
    view.AddColumnGroup("lgLabel_General_Columns");
    for (const Column* column : columns) {
        const bool clock = which == Of::kInfo && column->type == kTime &&
                           std::string(column->key) == "lgHeader_TimeOfDay";
        // The info row's clock runs between updates, and it is the one column shown.
        view.AddColumn(clock ? kRunning : column->type, column->key, clock ? 150 : column->width,
                       column->alignment, clock);
    }
}

void PutCells(CBaseViewRow& row, const CPracticeRow* practice, Of which) {
    const bool list = which == Of::kPractice;
    if (practice == nullptr) {
        // An empty slot: no texts and no times.
        for (int text = 0; text < 7; ++text) {
            row.PutStringCell("");
        }
        // The number and the lap count are given an empty text, so that an unused slot does not
        // show a 0.
        row.PutDWordCell(0, 0, "");
        row.PutStringCell("");
        for (int time = 0; time < 4; ++time) {
            row.PutTimeCell(kNoTime);
        }
        row.PutIntegerCell(0, 0, "");
        // These two complete the sixteen cells of the top view's sixteen columns, so an empty slot
        // has as many cells as a filled one.
        row.PutTimeCell(kNoTime);
        row.PutTimeCell(kNoTime);
        return;
    }
    // A row without transponder info takes its texts from this one object, built at first use and
    // kept, so the cell sequence stays the same.
    static const CPracticeTransponderInfo kUnknown(0);
    const CPracticeTransponderInfo& info =
        practice->GetInfo() != nullptr ? *practice->GetInfo() : kUnknown;
    row.PutStringCell(info.GetNumber());
    row.PutStringCell(info.GetClass());
    row.PutStringCell(info.GetFirstName());
    row.PutStringCell(info.GetLastName());
    row.PutStringCell(info.GetNickname());
    // The list has both a nickname and a name column, and both show the nickname; the top view
    // lacks the second.
    if (list) {
        row.PutStringCell(info.GetNickname());
    }
    row.PutStringCell(info.GetPictureAddress());
    row.PutStringCell(practice->GetDisplayName());
    const uint32_t transponder = practice->GetTransponder();
    row.PutDWordCell(transponder, 0,
                     CBaseViewRow::GetTransponderText(nullptr, transponder, true).c_str());
    row.PutStringCell(info.GetColour());
    const int64_t best = practice->GetBestLap();
    const int64_t last = practice->GetLastLap();
    row.PutTimeCell(best);
    // The check for no time keeps two missing laps, which compare equal, from being marked as a
    // personal best. The top view shows this time with one decimal.
    row.PutTimeCell(last, last != kNoTime && last == best ? kPersonalBest : 0,
                    list ? CBaseViewRow::kDefaultDecimals : 1);
    row.PutTimeCell(practice->GetSecondLastLap());
    row.PutTimeCell(practice->GetThirdLastLap());
    row.PutDWordCell(practice->GetLaps());
    row.PutTimeCell(practice->GetTotalTime());
    row.PutTimeCell(practice->GetLastPassingTime());
    // Only the list has the time of day and the personal-best difference. The time of day repeats
    // the last passing time, which fills the column before it as well.
    if (list) {
        row.PutTimeCell(practice->GetLastPassingTime());
        PutPersonalBestDifference(row, *practice);
    }
}

}  // namespace PracticeColumns
