/*
 * Wraps a signal matrix with the operator's settings, a start time and a refresh deadline.
 * AddPassing filters by the start time and hands passings to the matrix, EndBatch sets the
 * deadline and Poll rebuilds the shown rows once it is reached, so a caller adds passings, ends
 * the batch and polls until it gets 0. The mode, the thresholds and the display options live in
 * the matrix, and the getters read them from there. Cell texts come from the matrix too, except in
 * the first two columns, which go through the competitor lookup.
 */
#include "console/decoders/SignalAnalysisModel.h"

#include "console/ui/ZProfile.h"
#include "core/comm/CommMessages.h"
#include "core/foundation/Clock.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTimeline.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* const kSection = "TimelineManager";
// Timelines with this flag come after the others.
constexpr uint8_t kLateTimelineFlag = 4;

std::string SliderLabel(const char* key, int value) {
    const std::string text = LanguageText(key);
    char buffer[256];
    // A translation too long for the buffer is cut at its end, so the value and the colon are lost
    // first.
    std::snprintf(buffer, sizeof buffer, "%s (%d):", text.c_str(), value);
    return buffer;
}

}  // namespace

// The values a new Settings starts with are passed as the fallbacks, so without a profile the
// thresholds are 50, 150, 20 and 40.
SignalAnalysisModel::Settings SignalAnalysisModel::LoadSettings() {
    Settings settings;
    if (ZProfile* profile = ZProfile::Current()) {
        SignalScale& scale = settings.scale;
        scale.strengthLow = profile->GetProfileInt(kSection, "MinStrength", scale.strengthLow);
        scale.strengthHigh = profile->GetProfileInt(kSection, "MaxStrength", scale.strengthHigh);
        scale.hitsLow = profile->GetProfileInt(kSection, "MinHits", scale.hitsLow);
        scale.hitsHigh = profile->GetProfileInt(kSection, "MaxHits", scale.hitsHigh);
        settings.showValues = profile->GetProfileInt(kSection, "ShowValues", 0) != 0;
        settings.showAll = profile->GetProfileInt(kSection, "ShowAll", 0) != 0;
    }
    return settings;
}

void SignalAnalysisModel::SaveSettings(const Settings& settings) {
    ZProfile* profile = ZProfile::Current();
    if (profile == nullptr) {
        return;
    }
    profile->WriteProfileInt(kSection, "MinStrength", settings.scale.strengthLow);
    profile->WriteProfileInt(kSection, "MaxStrength", settings.scale.strengthHigh);
    profile->WriteProfileInt(kSection, "MinHits", settings.scale.hitsLow);
    profile->WriteProfileInt(kSection, "MaxHits", settings.scale.hitsHigh);
    profile->WriteProfileInt(kSection, "ShowValues", settings.showValues ? 1 : 0);
    profile->WriteProfileInt(kSection, "ShowAll", settings.showAll ? 1 : 0);
}

SignalAnalysisModel::SignalAnalysisModel(const Settings& settings) : m_matrix(settings.scale) {
    // Both setters rebuild the shown rows, so the rebuild count is already 2 before the first
    // passing.
    m_matrix.SetShowValues(settings.showValues);
    m_matrix.SetShowAll(settings.showAll);
}

void SignalAnalysisModel::SetTimelines(std::vector<const CBaseTimeline*> timelines) {
    // The comparison below calls through both pointers, so null entries must go first.
    std::erase(timelines, nullptr);
    std::stable_sort(timelines.begin(), timelines.end(),
                     [](const CBaseTimeline* a, const CBaseTimeline* b) {
                         const bool aLate = (a->GetFlags() & kLateTimelineFlag) != 0;
                         const bool bLate = (b->GetFlags() & kLateTimelineFlag) != 0;
                         // With the flag on just one of them, a goes first exactly when b has it:
                         // order 3 without the flag comes before order 1 with it.
                         if (aLate != bLate) {
                             return bLate;
                         }
                         return a->GetOrder() < b->GetOrder();
                     });
    std::vector<uint32_t> ids;
    for (const CBaseTimeline* timeline : timelines) {
        // A repeated id keeps its first place, so no timeline fills two columns.
        if (std::find(ids.begin(), ids.end(), timeline->GetId()) == ids.end()) {
            ids.push_back(timeline->GetId());
        }
    }
    // No rebuild is needed: the choice of shown rows does not depend on the columns, and a cell
    // looks up its column's id when it is read.
    m_matrix.SetTimelineColumns(std::move(ids));
}

void SignalAnalysisModel::AddPassing(const CBasePassing& passing) {
    if (passing.GetTimeOfDay() < m_startTime) {
        return;
    }
    // A start time of 0 means none is set, and later passings replace earlier ones. Otherwise the
    // first one handed in stays, so it is the earliest only if the caller adds passings in time
    // order.
    m_matrix.RecordPassing(passing, m_startTime == 0);
}

bool SignalAnalysisModel::EndBatch() {
    if (!m_matrix.EndBatch()) {
        return false;
    }
    // Only the batch that begins a burst gets here. Later batches do not push the deadline back,
    // so a steady stream cannot hold up the rebuild.
    m_refreshDue = CClock::Current().GetCounterTimeUs() + kRefreshUs;
    return true;
}

int64_t SignalAnalysisModel::Poll() {
    if (!m_matrix.IsRefreshPending()) {
        return 0;
    }
    const int64_t now = CClock::Current().GetCounterTimeUs();
    // With the deadline at 1,500,000 and the clock at 1,200,000 the caller is told to wait another
    // 300,000.
    if (now < m_refreshDue) {
        return m_refreshDue - now;
    }
    m_matrix.Tick();
    return 0;
}

bool SignalAnalysisModel::SetStartTime(int64_t time, bool runRunning) {
    if (runRunning) {
        return false;
    }
    m_startTime = time;
    // Once a start time is set, kept samples are not overwritten, so those from before must go or
    // they would block the passings added again.
    m_matrix.Clear();
    return true;
}

void SignalAnalysisModel::Reset() {
    m_startTime = 0;
    m_matrix.Clear();
}

void SignalAnalysisModel::SetMode(SignalMode mode) {
    m_matrix.SetMode(mode);
}

void SignalAnalysisModel::SetThresholds(int minimum, int maximum) {
    // Changes a copy of the whole scale, so the other mode's pair of thresholds stays as it was.
    SignalScale scale = m_matrix.GetScale();
    switch (GetMode()) {
        case SignalMode::kStrength:
            scale.strengthLow = minimum;
            scale.strengthHigh = maximum;
            break;
        case SignalMode::kHits:
            scale.hitsLow = minimum;
            scale.hitsHigh = maximum;
            break;
        case SignalMode::kStrengthNoise:
            return;
    }
    // SetScale only stores the values; the rebuild then judges again which rows have a bad sample.
    m_matrix.SetScale(scale);
    m_matrix.Rebuild();
}

// The strength-noise mode gets the strength thresholds here, although its colours do not use them.
int SignalAnalysisModel::GetMinimum() const {
    return GetMode() == SignalMode::kHits ? m_matrix.GetScale().hitsLow
                                          : m_matrix.GetScale().strengthLow;
}

int SignalAnalysisModel::GetMaximum() const {
    return GetMode() == SignalMode::kHits ? m_matrix.GetScale().hitsHigh
                                          : m_matrix.GetScale().strengthHigh;
}

std::string SignalAnalysisModel::MinimumLabel() const {
    return SliderLabel(
        GetMode() == SignalMode::kHits ? "lgLabel_MinimumHits" : "lgLabel_MinimumStrength",
        GetMinimum());
}

std::string SignalAnalysisModel::MaximumLabel() const {
    return SliderLabel(
        GetMode() == SignalMode::kHits ? "lgLabel_MaximumHits" : "lgLabel_MaximumStrength",
        GetMaximum());
}

SignalAnalysisModel::Settings SignalAnalysisModel::GetSettings() const {
    return {m_matrix.GetScale(), m_matrix.GetShowValues(), m_matrix.GetShowAll()};
}

const std::vector<SignalAnalysisModel::ColumnDef>& SignalAnalysisModel::FixedColumns() {
    // These entries stand before the timeline columns: their count must equal kFirstTimelineColumn
    // and their order must match CellText.
    static const std::vector<ColumnDef> columns = {
        {"#", 30, 0},
        {"lgHeader_Name", 85, 0},
        {"lgHeader_TxNo", 60, 1},
    };
    return columns;
}

const CBaseCompetitor* SignalAnalysisModel::RowCompetitor(int row) const {
    const int64_t transponder = m_matrix.RowTransponder(row);
    // A row out of range comes back as -1, which the cast below would turn into a large number.
    // The lookup is tested because calling an empty std::function throws.
    if (transponder < 0 || transponder == CBasePassing::kNoTransponder || !m_competitors) {
        return nullptr;
    }
    return m_competitors(static_cast<uint32_t>(transponder));
}

std::string SignalAnalysisModel::CellText(int row, int column) const {
    // Tested first, so that a row out of range gives an empty text and not the "-" of a row
    // without competitor.
    if (row < 0 || row >= RowCount()) {
        return {};
    }
    if (column == 0 || column == 1) {
        const CBaseCompetitor* competitor = RowCompetitor(row);
        if (competitor == nullptr) {
            return "-";
        }
        return column == 0 ? competitor->GetNumber()
                           : competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName);
    }
    return m_matrix.CellText(row, column);
}
