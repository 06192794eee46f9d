/*
 * Ranks the drivers of a run in one list and decides which of them count as classified. BuildRows
 * lets the base create the rows, sorts them by SortKey, numbers them from 1 and then calls
 * Classify, which relies on the finished order and places. The caption key of a row carries the
 * outcome: 1 for classified, 0 for the group under the heading text that Classify composes. The
 * run's settings pick the rule; with a missing or unknown type, only the bottom rows with status 4
 * to 7 lose their classification.
 */
#include "server/views/DriverResultView.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseRun.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/results/DriverResult.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/DriverResultViewRow.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t kDefaultRunProperties = 0x40000000;
constexpr uint32_t kNotClassifiedKey = 0;

bool IsOut(uint8_t status) {
    return status == 4 || status == 6 || status == 7;
}

// The tuple is compared from left to right. Drivers still in the race start with (0, 0), a status
// 4 driver with (1, 4) and a status 6 driver with (1, 6), so they follow in that order. The total
// is negated to put the larger one first, and an unset total counts as 0. The row id comes last so
// that equal drivers get a fixed order, which std::sort alone does not give.
auto SortKey(const CBaseViewRow& row) {
    const CDriverResult& driver = static_cast<const CBaseDriverViewRow&>(row).GetDriver();
    const CBaseCompetitor* competitor = driver.GetCompetitor();
    const uint8_t status = competitor != nullptr ? competitor->GetStatus() : 0;
    const uint16_t start = competitor != nullptr ? competitor->GetStartPosition() : 0;
    const int64_t total = driver.GetTotalTime() != CDriverResult::kNoTime ? driver.GetTotalTime() : 0;
    return std::make_tuple(IsOut(status) ? 1 : 0, IsOut(status) ? status : 0,
                           driver.GetBestLapTime(), driver.GetSecondBestLapTime(),
                           driver.GetBestLapNumber(), driver.GetSecondBestLapNumber(), -total,
                           start, row.GetRowId());
}

// A number with decimals as a settings file writes it, the same under every locale; 0 when the
// text holds none.
double ReadNumber(const std::string& text) {
    // std::from_chars skips neither blanks nor a plus sign, so both are passed over by hand: "
    // +107.5" gives 107.5. It stops at the first character that does not fit, so "107,5" gives
    // 107.
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return 0.0;
    }
    double value = 0.0;
    const char* first = text.data() + start;
    if (*first == '+') {
        ++first;
    }
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

std::string TimeText(int64_t time) {
    char text[64] = "";
    FormatTimeSpan(text, sizeof text, time, 1, static_cast<unsigned>(GetDefaultTimeDecimals(1)),
                   false);
    return text;
}

}  // namespace

CDriverResultView::CDriverResultView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseDriverView(owner, data) {}

CDriverResultView::~CDriverResultView() = default;

bool CDriverResultView::DefineColumns() {
    if (!CBaseDriverView::DefineColumns()) {
        return false;
    }
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Pos", 45, 1, true);
    AddDriverCellColumns();
    BuildFirstRows();
    return true;
}

// BuildRows and Classify cast the rows to CDriverResultViewRow, so no other row type may be
// created here.
std::unique_ptr<CBaseDriverViewRow> CDriverResultView::CreateRow(uint32_t number,
                                                                 CDriverResult& driver) {
    return std::make_unique<CDriverResultViewRow>(number, GetDriverOrderKind(), driver);
}

bool CDriverResultView::CompareRows(const CBaseViewRow& a, const CBaseViewRow& b) {
    return SortKey(a) < SortKey(b);
}

bool CDriverResultView::BuildRows() {
    if (!CBaseDriverView::BuildRows()) {
        return false;
    }
    std::sort(Rows().begin(), Rows().end(),
              [](const auto& a, const auto& b) { return CompareRows(*a, *b); });
    // Places follow the sorted order. Classify must come after this loop: it reads the places, and
    // FillCellsAt sets each row back to classified.
    uint32_t place = 1;
    for (CBaseViewRow* row : GetRowOrder()) {
        static_cast<CDriverResultViewRow*>(row)->FillCellsAt(GetData(), place++);
    }
    Classify();
    return true;
}

std::string CDriverResultView::GetRecordText(CBaseRun* record, const std::string& key) {
    std::string text;
    if (record != nullptr) {
        record->GetExtraSettings().GetString(key, text);
    }
    return text;
}

void CDriverResultView::Classify() {
    const std::vector<CBaseViewRow*> rows = GetRowOrder();
    // The rules below measure against the first row, so there must be one.
    if (rows.empty()) {
        return;
    }
    const auto driverOf = [](const CBaseViewRow* row) -> const CDriverResult& {
        return static_cast<const CBaseDriverViewRow*>(row)->GetDriver();
    };
    const auto classify = [](CBaseViewRow* row, bool classified) {
        row->SetCaptionKey(classified ? 1 : 0);
    };
    CBaseRun* defaults = GetData() != nullptr ? GetData()->FindRun(kDefaultRunProperties) : nullptr;
    const std::string setting = GetRecordText(defaults, "ClassifiedText");
    const std::string text = CLanguages::CurrentText(
        setting.empty() ? std::string("lgLabel_NotClassified") : setting);
    CBaseRun* run = GetTable();
    const std::string type = GetRecordText(run, "type");
    std::string result = text;
    if (!type.empty()) {
        const double percentage = ReadNumber(GetRecordText(run, "percentage"));
        const std::string percentText = FormatDouble(percentage);
        if (type == "bestlaptime" || type == "bestlaptime_topx") {
            int64_t reference = 0;
            int64_t n = 1;
            if (type == "bestlaptime") {
                const int64_t best = driverOf(rows.front()).GetBestLapTime();
                reference = best != CDriverResult::kNoTime ? best : 0;
            } else {
                // Text without digits gives 0, which the bounds below raise to 1; a topx of 10
                // with 6 rows becomes 6.
                const int64_t topx = std::strtoll(GetRecordText(run, "topx").c_str(), nullptr, 10);
                n = std::max<int64_t>(
                    std::min<int64_t>(static_cast<int32_t>(topx), static_cast<int64_t>(rows.size())),
                    1);
                int64_t sum = 0;
                int64_t counted = 0;
                for (int64_t i = 0; i < n; ++i) {
                    const int64_t best = driverOf(rows[static_cast<size_t>(i)]).GetBestLapTime();
                    if (best != CDriverResult::kNoTime) {
                        sum += best;
                        ++counted;
                    }
                }
                // Only drivers with a best lap enter the average, and the heading names their
                // number: topx 3 with best laps of 60000, 62000 and none gives n = 2 and a
                // reference of 61000.
                n = counted;
                reference = counted > 0 ? sum / counted : 0;
            }
            // The division is done in whole numbers before the percentage is applied: a reference
            // of 65432 at 107% gives 654 * 107 = 69978. Without a reference or a percentage the
            // limit is 0, so this rule touches no row and the heading stays without figures.
            const auto limit =
                static_cast<int64_t>(static_cast<double>(reference / 100) * percentage);
            if (limit > 0) {
                result = type == "bestlaptime"
                             ? text + " (" + percentText + "% = " + TimeText(limit) + ")"
                             : text + " (" + percentText + "% " +
                                   CLanguages::CurrentText("lgLabel_Top_X") + " " +
                                   std::to_string(n) + " = " + TimeText(limit) + ")";
                for (CBaseViewRow* row : rows) {
                    const int64_t best = driverOf(row).GetBestLapTime();
                    classify(row, best != CDriverResult::kNoTime && best <= limit);
                }
            }
        } else if (type == "laps" || type == "lapsdown") {
            // Rounded up; a share that is a whole number of laps but for the binary fraction
            // stays that number.
            const double share =
                static_cast<double>(driverOf(rows.front()).GetLaps()) * percentage / 100.0;
            // If the first driver has 21 laps, 75% is 15.75 and 16 laps are required; with 20 laps
            // it is exactly 15.
            const auto required = static_cast<int64_t>(std::ceil(share - 1e-9));
            result = text + " (" + percentText + "% = " + std::to_string(required) + " " +
                     CLanguages::CurrentText("lgHeader_Laps") + ")";
            for (CBaseViewRow* row : rows) {
                classify(row, static_cast<int64_t>(driverOf(row).GetLaps()) >= required);
            }
        } else if (type == "position") {
            const std::string maxposText = GetRecordText(run, "maxpos");
            // Without a maxpos the limit is 65535. The limit is the first place not classified:
            // with maxpos 10, places 1 to 9 are classified.
            const uint16_t maxpos =
                maxposText.empty()
                    ? 0xFFFF
                    : static_cast<uint16_t>(std::strtoll(maxposText.c_str(), nullptr, 10));
            result = text + " (" + CLanguages::CurrentText("lgLabel_From_Pos") + " " +
                     std::to_string(maxpos) + ")";
            for (CBaseViewRow* row : rows) {
                classify(row, static_cast<CDriverResultViewRow*>(row)->GetPlace() < maxpos);
            }
        }
    }
    // Drivers of competitors out of the race at the bottom are not classified.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const CBaseCompetitor* competitor = driverOf(*it).GetCompetitor();
        const uint8_t status = competitor != nullptr ? competitor->GetStatus() : 0;
        // The sort puts statuses 4, 6 and 7 last, so the walk from the bottom can stop at the
        // first driver outside 4 to 7. It runs after the rule above and overrides it.
        if (status < 4 || status > 7) {
            break;
        }
        classify(*it, false);
    }
    m_classificationText = result;
    // Only key 0 gets a text here; classified rows, with key 1, have none.
    ClearTexts();
    if (!m_classificationText.empty()) {
        SetText(kNotClassifiedKey, m_classificationText);
    }
}
