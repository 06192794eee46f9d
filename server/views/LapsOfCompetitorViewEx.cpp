/*
 * Lays out each listed competitor's laps as driver blocks and collects what decides whether rows
 * already written may stay. DefineColumns reads the filter, adds eight fixed columns and one or
 * two per result section, then has the first rows built. AddCompetitorRows walks the competitor's
 * laps once and adds the heading, lap, best-lap and blank rows as it goes. AppendBuildKey and
 * AppendRowsKey put every text those rows take from the language or the competitor into the keys,
 * so a text shown by a row but absent from both could go stale.
 */
#include "server/views/LapsOfCompetitorViewEx.h"

#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseSection.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/views/LapsOfCompetitorViewExRow.h"

#include <memory>
#include <string>

namespace {

constexpr uint8_t kText = CBaseViewRow::kTypeString;
constexpr uint8_t kTimeAndSpeed = 0x10;
// Marks that no driver block is open yet, so the first block is opened without closing one before
// it.
constexpr uint8_t kNoDriver = 255;

}  // namespace

CLapsOfCompetitorViewEx::CLapsOfCompetitorViewEx(CBaseModule* owner, CBaseDataCommInterface* data)
    : CLapsOfCompetitorView(owner, data) {}

CLapsOfCompetitorViewEx::~CLapsOfCompetitorViewEx() = default;

bool CLapsOfCompetitorViewEx::DefineColumns() {
    // Goes past CLapsOfCompetitorView::DefineColumns, because this view has columns of its own;
    // the filter therefore has to be read here too.
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    ReadFilter();
    AddColumn(kText, "lgHeader_Lap", 40, 1, false);
    // Empty on lap rows; the driver's name and the best-lap text are written into this second
    // column.
    AddColumn(kText, "lgHeader_Space", 10, 0, false, true, std::string());
    AddColumn(kText, "lgHeader_Laptime", 60, 1, false);
    AddColumn(kText, "lgHeader_Diff", 60, 1, false);
    AddColumn(kText, "lgHeader_Gap", 60, 1, false);
    AddColumn(kText, "lgHeader_TimeOfDay", 80, 1, false);
    AddColumn(kText, "lgHeader_Speed", 70, 1, false);
    AddColumn(kText, "lgHeader_Flag", 70, 1, false);
    // Every section of the track, keyed by its place in the track's list, as texts.
    AddColumnGroup("lgLabel_Track_Section_Columns");
    const std::string timeText = " " + CLanguages::CurrentText("lgHeader_Tm");
    const size_t count = GetSectionCount(SectionList::kResult);
    for (size_t index = 0; index < count; ++index) {
        const CBaseSection* section = GetSection(SectionList::kResult, index);
        // A missing section is skipped but the numbering goes on: with section 1 missing, the keys
        // end in 0 and 2. The rows put no cell for it either.
        if (section == nullptr) {
            continue;
        }
        const std::string number = std::to_string(index);
        AddColumn(kText, "lgHeader_Sec_" + number, 55, 1, false, false, section->GetName());
        // Cells are placed by order alone, so the columns added for a section must match in number
        // and order the cells PutSectionTexts writes for it.
        if ((section->GetFlags() & kTimeAndSpeed) != 0) {
            AddColumn(kText, "lgHeader_Sec_Tm_" + number, 55, 1, false, false,
                      section->GetName() + timeText);
        }
    }
    BuildFirstRows();
    return true;
}

void CLapsOfCompetitorViewEx::AppendBuildKey(std::string& key) const {
    CLapsOfCompetitorView::AppendBuildKey(key);
    // Every kind a lap's flag bits can hold, and the text of the kinds beyond the known ones.
    for (uint32_t kind = 0; kind <= (CLapRow::kFlagKindMask >> CLapRow::kFlagKindShift); ++kind) {
        const std::string text = CBaseViewRow::GetRunFlagText(kind);
        // The length goes in front of each text so that neighbours cannot run together: "ab" and
        // "c" give a different key from "a" and "bc".
        AppendKey(key, text.size());
        key += text;
    }
    // The best-lap rows' heading.
    const std::string best = CLanguages::CurrentText("lgHeader_BestTm");
    AppendKey(key, best.size());
    key += best;
}

void CLapsOfCompetitorViewEx::AppendRowsKey(std::string& key, const CResultRow& row,
                                            uint32_t groupKey) const {
    CLapsOfCompetitorView::AppendRowsKey(key, row, groupKey);
    const CBaseCompetitor* competitor = row.GetCompetitor();
    // Keeps a row without a competitor apart from a competitor without driver names.
    AppendKey(key, competitor != nullptr);
    if (competitor != nullptr) {
        for (const std::string& name : competitor->GetDriverNames()) {
            AppendKey(key, name.size());
            key += name;
        }
    }
}

void CLapsOfCompetitorViewEx::AddCompetitorRows(CResultRow& resultRow, uint32_t groupKey,
                                                const CLapValuesMemo::Laps* memo, bool keep) {
    using Kind = CLapsOfCompetitorViewExRow::Kind;
    // `place`: the lap's place among the competitor's lap rows, for a lap row.
    const auto add = [&](Kind kind, const CLapRow* lap, const CLapRow* previous, uint8_t driver,
                         size_t place = 0) {
        // Taken before the row is added, so the id equals the row's position in the view.
        const auto rowId = static_cast<uint32_t>(GetRowCount());
        CLapsOfCompetitorViewExRow& row = AddReusedRow<CLapsOfCompetitorViewExRow>(
            *this, rowId, &resultRow, kind, groupKey, lap, previous, driver);
        // Only lap rows read sections through the memo. It must be set before KeepOrFill, which
        // may read from it at once.
        row.SetLapMemo(kind == Kind::kLap ? memo : nullptr, place);
        row.KeepOrFill(GetData(), keep);
    };
    uint8_t driver = kNoDriver;
    const CLapRow* fastest = nullptr;
    const CLapRow* previous = nullptr;
    bool hasLaps = false;
    const CLapRowStore& laps = resultRow.GetLapRows();
    int64_t fastestTime = 0;
    for (size_t index = 0; index < laps.size(); ++index) {
        // The memo has the lap's fields at hand; the lap itself lies far away.
        const CLapRow& lap = laps[index];
        const CLapValuesMemo::Laps::LapFields* fields =
            memo != nullptr ? &memo->GetLapFields(index) : nullptr;
        // The lap under construction is no lap yet.
        if (fields != nullptr ? fields->underConstruction
                              : &lap == resultRow.GetLapUnderConstruction()) {
            continue;
        }
        // Set before the listing test: a competitor whose laps are all unlisted still gets a
        // best-lap row without a time and a blank row.
        hasLaps = true;
        if (fields != nullptr ? !IsListed(*fields) : !IsListed(lap)) {
            continue;
        }
        const uint8_t lapDriver = fields != nullptr ? fields->GetDriver() : lap.GetDriver();
        const int64_t lapTime = fields != nullptr ? fields->GetLapTime() : lap.GetLapTime();
        // Only neighbouring laps share a block: drivers 1, 1, 2, 1 give three blocks, the last
        // under a second heading for driver 1.
        if (lapDriver != driver) {
            if (driver != kNoDriver) {
                add(Kind::kBestLap, fastest, nullptr, driver);
                add(Kind::kBlank, nullptr, nullptr, driver);
                fastest = nullptr;
            }
            add(Kind::kDriverHeader, nullptr, nullptr, lapDriver);
            driver = lapDriver;
        }
        // The first lap of a block is taken whatever its time, and a tie keeps the earlier lap: of
        // 61, 60, 60 the second wins.
        if (fastest == nullptr || lapTime < fastestTime) {
            fastest = &lap;
            fastestTime = lapTime;
        }
        add(Kind::kLap, &lap, previous, driver, index);
        // Not reset when the driver changes, so a block's first lap has its gap to the last listed
        // lap of the driver before.
        previous = &lap;
    }
    // Closes the last block, which no change of driver has closed.
    if (hasLaps) {
        add(Kind::kBestLap, fastest, nullptr, driver);
        add(Kind::kBlank, nullptr, nullptr, driver);
    }
}
