/*
 * Keeps a row of samples for each transponder and a separate list of pointers to the rows that are
 * shown. RecordPassing changes only the rows; Rebuild picks the shown ones, called by Tick at the
 * end of a burst and by the mode and option setters at once. Cells are read through the pointers,
 * so a shown row gives its new samples before the next rebuild, while a new transponder has to
 * wait for it. The mode and the scale together decide a sample's value, its colour and whether it
 * is bad.
 */
#include "console/decoders/SignalMatrixModel.h"

#include "core/comm/CommMessages.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BasePassing.h"

namespace {

// Covers bits 2, 3 and 4; a passing with one or more of them set is left out.
constexpr uint8_t kKindMask = 0x1C;
constexpr COLORREF kLabelText = RGB(23, 145, 217);
constexpr COLORREF kLabelBackground = RGB(230, 230, 230);

ZMenuItem Checked(uint32_t command, const char* key, bool checked) {
    ZMenuItem item = ZMenuItem::Command(command, LanguageText(key));
    item.checked = checked;
    return item;
}

}  // namespace

bool SignalMatrixModel::AddPassings(const std::vector<CBasePassing>& passings) {
    for (const CBasePassing& passing : passings) {
        // With overwrite set, the last passing in the vector wins for the same transponder and
        // timeline.
        RecordPassing(passing, true);
    }
    return EndBatch();
}

bool SignalMatrixModel::RecordPassing(const CBasePassing& passing, bool overwrite) {
    if ((passing.GetBits() & kKindMask) != 0) {
        return false;  // only transponder passings have a signal
    }
    const uint32_t transponder = passing.GetTransponder();
    // Creates the row on a transponder's first passing. A std::map leaves its other elements in
    // place on insertion, so the pointers in m_shown stay valid.
    Row& row = m_rows[transponder];
    row.transponder = transponder;
    // Leaves an existing sample alone; added tells whether the timeline was new to this row and
    // its sample still has to be filled.
    const auto [kept, added] = row.latest.try_emplace(passing.GetTimelineId());
    if (added || overwrite) {
        kept->second = {passing.GetHits(), passing.GetStrength(), passing.GetNoise()};
    }
    row.lastTimeline = passing.GetTimelineId();
    return true;
}

bool SignalMatrixModel::EndBatch() {
    // The flag stays set from the first batch of a burst until Tick, so the batches between start
    // no second timer.
    if (m_refreshPending) {
        return false;
    }
    m_refreshPending = true;
    return true;
}

void SignalMatrixModel::Tick() {
    if (!m_refreshPending) {
        return;
    }
    m_refreshPending = false;
    Rebuild();
}

int SignalMatrixModel::Value(const Sample& sample) const {
    switch (m_mode) {
        case SignalMode::kStrengthNoise:
            // Can be negative: strength 30 with noise 45 gives -15.
            return int{sample.strength} - int{sample.noise};
        case SignalMode::kHits:
            return sample.hits;
        case SignalMode::kStrength:
        default:
            return sample.strength;
    }
}

// The upper threshold decides, so a sample that is only part of the way to green is bad: with
// strengthHigh at 150, strength 149 is bad and 150 is not.
bool SignalMatrixModel::IsBad(const Sample& sample) const {
    switch (m_mode) {
        case SignalMode::kStrengthNoise:
            return Value(sample) < kBadStrengthNoise;
        case SignalMode::kHits:
            return sample.hits < m_scale.hitsHigh;
        case SignalMode::kStrength:
        default:
            return sample.strength < m_scale.strengthHigh;
    }
}

void SignalMatrixModel::Rebuild() {
    ++m_rebuilds;
    m_shown.clear();
    for (const auto& [transponder, row] : m_rows) {
        bool shown = m_showAll;
        // One bad sample is enough to show the row, so the loop stops there. Samples of timelines
        // that have no column count as well.
        for (auto it = row.latest.begin(); !shown && it != row.latest.end(); ++it) {
            shown = IsBad(it->second);
        }
        if (shown) {
            m_shown.push_back(&row);
        }
    }
}

void SignalMatrixModel::SetMode(SignalMode mode) {
    m_mode = mode;
    Rebuild();
}

void SignalMatrixModel::SetShowAll(bool showAll) {
    m_showAll = showAll;
    Rebuild();
}

void SignalMatrixModel::SetShowValues(bool showValues) {
    m_showValues = showValues;
    Rebuild();
}

// The shown list points into m_rows, so both must be emptied together. A pending refresh stays
// pending, and its Tick rebuilds from what has been recorded since.
void SignalMatrixModel::Clear() {
    m_shown.clear();
    m_rows.clear();
}

// The 64-bit result has room for -1 beside the full range of 32-bit transponder numbers.
int64_t SignalMatrixModel::RowTransponder(int row) const {
    return row >= 0 && row < RowCount() ? int64_t{m_shown[static_cast<size_t>(row)]->transponder}
                                        : -1;
}

const SignalMatrixModel::Sample* SignalMatrixModel::CellSample(int row, int column) const {
    // Column 5 becomes index 2; the fixed columns give a negative index and so no sample.
    const int index = column - kFirstTimelineColumn;
    if (row < 0 || row >= RowCount() || index < 0 || index >= static_cast<int>(m_columns.size())) {
        return nullptr;
    }
    const Row& r = *m_shown[static_cast<size_t>(row)];
    const auto it = r.latest.find(m_columns[static_cast<size_t>(index)]);
    return it != r.latest.end() ? &it->second : nullptr;
}

std::string SignalMatrixModel::CellText(int row, int column) const {
    if (row < 0 || row >= RowCount()) {
        return {};
    }
    // The matrix knows no competitors. SignalAnalysisModel answers columns 0 and 1 itself before
    // it asks here.
    if (column < 2) {
        return "-";
    }
    if (column == 2) {
        char buffer[64];
        return FormatTransponderCode(buffer, sizeof buffer,
                                     m_shown[static_cast<size_t>(row)]->transponder);
    }
    const Sample* sample = CellSample(row, column);
    return sample != nullptr && m_showValues ? std::to_string(Value(*sample)) : std::string();
}

SignalMatrixModel::Colors SignalMatrixModel::CellColors(int row, int column) const {
    if (column < kFirstTimelineColumn) {
        return {kLabelText, kLabelBackground};
    }
    Colors colors;
    // A cell without a sample keeps the default black on white.
    if (const Sample* sample = CellSample(row, column)) {
        // The strength-noise mode passes the strength bounds as well, but SignalColour ignores
        // them in that mode.
        const bool hits = m_mode == SignalMode::kHits;
        colors.background =
            SignalColour(m_mode, Value(*sample), hits ? m_scale.hitsLow : m_scale.strengthLow,
                         hits ? m_scale.hitsHigh : m_scale.strengthHigh);
    }
    return colors;
}

// The bad-signals entry is checked while m_showAll is off, the reverse of the flag. Export is
// listed, but RunCommand returns false for it, so whoever shows the menu has to carry it out.
std::vector<ZMenuItem> SignalMatrixModel::ContextMenu() const {
    return {
        Checked(kShowStrength, "lgLabel_Show_Strength", m_mode == SignalMode::kStrength),
        Checked(kShowStrengthNoise, "lgLabel_Show_StrengthNoise",
                m_mode == SignalMode::kStrengthNoise),
        Checked(kShowHits, "lgLabel_Show_Hits", m_mode == SignalMode::kHits),
        ZMenuItem::Separator(),
        Checked(kShowBadOnly, "lgMenu_Show_Bad_Signals_Only", !m_showAll),
        Checked(kShowValues, "lgMenu_Show_Values", m_showValues),
        ZMenuItem::Separator(),
        ZMenuItem::Command(kExport, LanguageText("lgMenu_Export")),
        ZMenuItem::Separator(),
        ZMenuItem::Command(kClear, LanguageText("lgMenu_Clear")),
    };
}

// The mode commands set a fixed mode, so picking the current one again only rebuilds; the two
// option commands flip their flag.
bool SignalMatrixModel::RunCommand(uint32_t command) {
    switch (command) {
        case kShowStrength:
            SetMode(SignalMode::kStrength);
            return true;
        case kShowStrengthNoise:
            SetMode(SignalMode::kStrengthNoise);
            return true;
        case kShowHits:
            SetMode(SignalMode::kHits);
            return true;
        case kShowBadOnly:
            SetShowAll(!m_showAll);
            return true;
        case kShowValues:
            SetShowValues(!m_showValues);
            return true;
        case kClear:
            Clear();
            return true;
        default:
            return false;
    }
}
