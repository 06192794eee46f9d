/*
 * Prepares what the run defaults page shows and stores the operator's choice of text. Read starts
 * from nothing, takes the default run's id, the stored text and the summary rows, then attaches to
 * the data store; from then on OnRunsChanged refills the rows when that run is modified. The
 * choice is written back by Apply alone, so calling Read before it drops what was not applied.
 */
#include "console/setup/RunDefaultsPageModel.h"

#include "core/comm/RMComm.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseRun.h"
#include "core/model/ChangeKinds.h"
#include "core/model/Run.h"

#include <cstdint>
#include <limits>

namespace {

constexpr const char* kFinishKeys[] = {"lgCombo_Finish_None",
                                       "lgCombo_Finish_Time",
                                       "lgCombo_Finish_Laps",
                                       "lgCombo_Finish_Time_and_Laps",
                                       "lgCombo_Finish_Time_or_Laps",
                                       "lgCombo_Finish_Individual_On_Laps",
                                       "lgCombo_Finish_Individual_On_Time"};

}  // namespace

RunDefaultsPageModel::RunDefaultsPageModel(CRMComm& comm) : m_comm(comm) {}

RunDefaultsPageModel::~RunDefaultsPageModel() = default;

void RunDefaultsPageModel::Read() {
    m_rows = {};
    m_choices.clear();
    m_selection = -1;
    m_shownText.clear();
    CRun* run = m_comm.GetDefaultRun();
    if (run == nullptr) {
        m_runId = kNoRun;
        return;
    }
    m_runId = run->GetId();
    m_choices = {kNotClassified, kNotQualified};
    std::string stored;
    m_comm.GetSetting(kClassifiedTextKey, stored);
    // The two fixed choices are stored as language keys, so they are recognised whatever language
    // is shown; anything else is the operator's own text and becomes the third entry.
    if (stored.empty() || stored == kNotClassified) {
        m_selection = 0;
    } else if (stored == kNotQualified) {
        m_selection = 1;
    } else {
        m_choices.push_back(stored);
        m_selection = 2;
        m_shownText = stored;
    }
    Fill(*run);
    if (CBaseDataCommInterface* store = m_comm.GetDataStore()) {
        CRunsObserver::Attach(store);
    }
}

void RunDefaultsPageModel::Fill(const CBaseRun& run) {
    m_rows[0] = {"lgLabel_Timing_and_Scoring", "", "", true};
    const uint32_t flags = run.GetFlags();
    const char* start = "lgCombo_FirstPassing";
    // The staggered start is tested first and wins when both start flags are set; with neither,
    // the first-passing text stays.
    if ((flags & CBaseRun::kFlagStartStaggered) != 0) {
        start = "lgCombo_StaggeredStart";
    } else if ((flags & CBaseRun::kFlagStartOnFlag) != 0) {
        start = "lgCombo_GreenFlag";
    }
    m_rows[1] = {"lgLabel_Start_Method", start, "", false};
    m_rows[2] = {"lgLabel_Count_First",
                 (flags & CBaseRun::kFlagFirstPassingIsLap) != 0 ? "lgCombo_Yes" : "lgCombo_No", "",
                 false};
    // Rows 3 and 5 stay empty and set the groups apart.
    m_rows[3] = {};
    int64_t minimum = run.GetMinimumLapTime();
    if (minimum == std::numeric_limits<int64_t>::max() || minimum < 0) {
        minimum = 0;  // unset shows as zero
    }
    char text[64] = {};
    FormatTimeSpan(text, sizeof text, minimum, 0, 0, false);
    m_rows[4] = {"lgLabel_Minimum_Laptime", "", text, false};
    m_rows[5] = {};
    m_rows[6] = {"lgLabel_Finish", "", "", true};
    const uint8_t method = run.GetFinishMethod();
    // The method indexes seven names, 0 to 6; a higher one leaves the value empty.
    m_rows[7] = {"lgLabel_Auto_Finish", method < std::size(kFinishKeys) ? kFinishKeys[method] : "",
                 "", false};
}

void RunDefaultsPageModel::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t) {
    // Other runs and other kinds of change are ignored. The choice of text is not touched below,
    // so an edit under way survives.
    if (kind != kChangeModified || run == nullptr || run->GetId() != m_runId) {
        return;
    }
    Fill(*run);
    if (m_changed) {
        m_changed();
    }
}

void RunDefaultsPageModel::Apply() {
    // Without a default run the page showed no choice: the stored text is left as it is rather
    // than overwritten with nothing.
    if (!HasDefaultRun()) {
        return;
    }
    std::string text;
    if (m_selection == 0) {
        text = kNotClassified;
    } else if (m_selection == 1) {
        text = kNotQualified;
    } else {
        // The operator's own text is stored as it stands. If it is empty, the next Read selects
        // the first choice.
        text = m_shownText;
    }
    m_comm.SetSetting(kClassifiedTextKey, text);
}
