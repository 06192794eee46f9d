/*
 * Lists the pairs of passings in one run that are out of time order, compared per timeline or per
 * competitor, with a summary beside the controls. SetRun stores the run's id, refills both combo
 * boxes and calls Compute, which hands the run's passings, m_filter and a threshold to
 * OutOfSequence and keeps the answer in m_result. The list gets its cell text through a callback
 * that reads m_result, so the result and the row count have to change together. The radio buttons,
 * combo boxes and check box change the filter or the threshold and end in Compute again.
 */
#include "console/decoders/OutOfSequenceDialog.h"

#include "console/decoders/CellSourceListCtrl.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/comm/CommMessages.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>

#include <cstdio>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr char kListClass[] = "COutOfSequenceList";
// A competitor entry holds at most this many characters.
constexpr size_t kEntryLength = 127;

constexpr auto At = &ZDialogTemplate::ControlAt;

// The timeline's name with its id, as the track's choice lists show it.
std::string DisplayName(const CBaseTimeline& timeline) {
    // Five blanks, two brackets, up to eleven characters of number and the terminator make 19, so
    // 32 holds any int. Id 12 gives the name, five blanks and "(12)".
    char id[32];
    std::snprintf(id, sizeof id, "     (%d)", static_cast<int>(timeline.GetId()));
    return timeline.GetName() + id;
}

}  // namespace

// Runs in the constructor's initialiser list, before the base class is built, so it has to stay
// static. It registers the control class kListClass as well as the template whose list entry
// refers to it.
unsigned COutOfSequenceDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* list = new CCellSourceListCtrl(parent);
            list->verticalHeader()->hide();
            return list;
        });
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_OutOfSequenceOverview";
    dialog.rect = ZDialogTemplate::At(0, 0, 407, 290);
    dialog.controls = {
        At(kTitleId, Kind::kStatic, "lgTitle_OutOfSequenceOverview", 7, 7, 393, 12),
        At(kTimelineRadioId, Kind::kRadioButton, "lgLabel_Timeline", 7, 27, 66, 10),
        At(kTimelineComboId, Kind::kComboBox, "", 76, 25, 150, 14),
        At(kCompetitorRadioId, Kind::kRadioButton, "lgLabel_Competitor", 7, 45, 66, 10),
        At(kCompetitorComboId, Kind::kComboBox, "", 76, 43, 150, 14),
        At(kSkipSmallId, Kind::kCheckBox, "lgLabel_SkipTimeDifferences", 7, 63, 219, 10),
        At(kSummaryId, Kind::kStatic, "lgLabel_OutOfSequenceSummaryEmpty", 240, 25, 160, 48),
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(7, 78, 393, 186), 0, kListClass},
        At(IDOK, Kind::kDefaultButton, "lgButton_Close", 346, 270, 54, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

COutOfSequenceDialog::COutOfSequenceDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

// This accessor and those below need the controls to exist already, and the control behind the id
// must be of the type named in the cast. Changing a control's kind in the template means changing
// its accessor too.
CCellSourceListCtrl& COutOfSequenceDialog::List() const {
    return *dynamic_cast<CCellSourceListCtrl*>(GetDlgItem(kListId));
}

CUTF8ComboBox& COutOfSequenceDialog::TimelineCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kTimelineComboId));
}

CUTF8ComboBox& COutOfSequenceDialog::CompetitorCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kCompetitorComboId));
}

QRadioButton& COutOfSequenceDialog::TimelineRadio() const {
    return *dynamic_cast<QRadioButton*>(GetDlgItem(kTimelineRadioId));
}

QRadioButton& COutOfSequenceDialog::CompetitorRadio() const {
    return *dynamic_cast<QRadioButton*>(GetDlgItem(kCompetitorRadioId));
}

QCheckBox& COutOfSequenceDialog::SkipSmall() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kSkipSmallId));
}

QLabel& COutOfSequenceDialog::Summary() const {
    return *dynamic_cast<QLabel*>(GetDlgItem(kSummaryId));
}

// Sets the state that the handlers build on: comparison per competitor, small differences skipped,
// and the list wired to m_result. No passings are read here; SetRun does that afterwards.
void COutOfSequenceDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    if (QLabel* title = dynamic_cast<QLabel*>(GetDlgItem(kTitleId))) {
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
    }
    // The summary's line breaks are CR LF.
    Summary().setText(QString::fromStdString(OutOfSequence::EmptySummary()).remove('\r'));
    Summary().setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CCellSourceListCtrl& list = List();
    int id = 0;
    for (const OutOfSequence::ColumnDef& column : OutOfSequence::Columns()) {
        // A key beginning with '#' becomes a plain "#" caption and is not looked up in the
        // language texts.
        const std::string caption =
            column.captionKey[0] == '#' ? std::string("#") : LanguageText(column.captionKey);
        // Column ids count from 0 in the order of OutOfSequence::Columns(), so a column inserted
        // there shifts the ids of those behind it.
        list.AddColumn(id++, caption, column.captionKey, "", CZelListCtrl::LVCFMT_RIGHT,
                       column.width, true);
    }
    for (const CZelHeaderColumn* column : list.Columns().GetColumns()) {
        list.ShowColumn(column->m_id);
    }
    list.SetSources(
        [this](int row, int column) {
            return OutOfSequence::CellText(
                m_result, static_cast<size_t>(row), column,
                [this](uint32_t timelineId, std::string& name) {
                    // The name is looked up in the run's track at the moment a cell is asked for.
                    // Without a run, a track or a timeline of that id the answer is false and name
                    // stays untouched.
                    const CRun* run = Run();
                    CBaseTrack* track = run != nullptr ? run->GetTrack() : nullptr;
                    if (track == nullptr) {
                        return false;
                    }
                    CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
                    for (size_t i = 0; i < timelines.GetCount(); ++i) {
                        const CBaseTimeline* timeline = timelines.GetAt(i);
                        if (timeline != nullptr && timeline->GetId() == timelineId) {
                            name = timeline->GetName();
                            return true;
                        }
                    }
                    return false;
                });
        },
        [](int row, int column, COLORREF& text, COLORREF& back) {
            const OutOfSequence::Colors colors =
                OutOfSequence::CellColors(static_cast<size_t>(row), column);
            text = colors.text;
            back = colors.background;
        });
    CompetitorRadio().setChecked(true);
    TimelineCombo().setEnabled(false);
    SkipSmall().setChecked(true);
    // Qt sends clicked and activated for user actions, not for changes made by code. Checking a
    // button above or refilling a combo box therefore does not start a computation; code that does
    // so calls Compute itself where it is wanted.
    connect(&TimelineRadio(), &QRadioButton::clicked, this, [this] { OnComparison(true); });
    connect(&CompetitorRadio(), &QRadioButton::clicked, this, [this] { OnComparison(false); });
    connect(&TimelineCombo(), &QComboBox::activated, this, [this] { OnTimelineChange(); });
    connect(&CompetitorCombo(), &QComboBox::activated, this, [this] { OnCompetitorChange(); });
    connect(&SkipSmall(), &QCheckBox::clicked, this, [this] { Compute(); });
}

// The run is found by id at each use and no pointer is kept, so callers must expect null. Id 0
// stands for no run.
CRun* COutOfSequenceDialog::Run() const {
    return m_comm != nullptr && m_runId != 0 ? m_comm->FindRun(m_runId) : nullptr;
}

// InitDialog comes first because the steps after it reach into the controls. The window is left
// hidden, and showing it is up to the caller. With a null run the combo boxes keep their entries,
// but Compute returns early while the id is 0, so using them leaves the list empty.
void COutOfSequenceDialog::SetRun(CRun* run) {
    InitDialog();
    hide();
    m_runId = run != nullptr ? run->GetId() : 0;
    m_result = {};
    if (run == nullptr) {
        List().ShowRows(0);
        Summary().setText(QString::fromStdString(OutOfSequence::EmptySummary()).remove('\r'));
        return;
    }
    // Both fills put their half of m_filter back to kAll, so Compute has to come last to see the
    // new filter.
    FillCompetitors();
    FillTimelines();
    Compute();
}

// Rebuilds the choices and falls back to "all", dropping the earlier selection. The rows are not
// computed again here. Without a run the "all" entry is the sole one.
void COutOfSequenceDialog::FillCompetitors() {
    CUTF8ComboBox& combo = CompetitorCombo();
    combo.clear();
    combo.SetItemData(combo.AddStringUtf8(LanguageText("lgCombo_All_Competitors")),
                      OutOfSequence::kAll);
    combo.SetCurSel(0);
    m_filter.transponder = OutOfSequence::kAll;
    if (m_comm == nullptr || Run() == nullptr) {
        return;
    }
    for (CBaseCompetitor* competitor = m_comm->GetFirstCompetitor(m_runId); competitor != nullptr;
         competitor = m_comm->GetNextCompetitor(m_runId)) {
        // The first transponder stands for the competitor, both in the text and as the filter
        // value. The text shows it signed, so 4294967295 reads "(-1)", while the item data keeps
        // the unsigned number.
        const uint32_t transponder = competitor->GetTransponderAt(0);
        std::string entry = competitor->GetNumber() + ": " +
                            competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName) + " (" +
                            std::to_string(static_cast<int32_t>(transponder)) + ")";
        if (entry.size() > kEntryLength) {
            entry.resize(kEntryLength);
        }
        // OnCompetitorChange reads the item data and not the text, so an entry cut to kEntryLength
        // still selects the right transponder.
        combo.SetItemData(combo.AddStringUtf8(entry), transponder);
    }
}

void COutOfSequenceDialog::FillTimelines() {
    const CRun* run = Run();
    CBaseTrack* track = run != nullptr ? run->GetTrack() : nullptr;
    CUTF8ComboBox& combo = TimelineCombo();
    combo.clear();
    combo.SetItemData(combo.AddStringUtf8(LanguageText("lgLabel_All_Timelines")),
                      OutOfSequence::kAll);
    combo.SetCurSel(0);
    m_filter.timeline = OutOfSequence::kAll;
    if (track == nullptr) {
        return;
    }
    CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
    for (size_t i = 0; i < timelines.GetCount(); ++i) {
        // Empty slots are skipped; the id travels as item data, independent of the entry's
        // position.
        if (const CBaseTimeline* timeline = timelines.GetAt(i)) {
            combo.SetItemData(combo.AddStringUtf8(DisplayName(*timeline)), timeline->GetId());
        }
    }
}

// Without a run it leaves the rows and the summary as they are. Otherwise the result is replaced
// first, then the row count and the summary are taken from it.
void COutOfSequenceDialog::Compute() {
    CRun* run = Run();
    if (run == nullptr) {
        return;
    }
    std::vector<const CBasePassing*> passings;
    passings.reserve(run->GetPassingCount());
    for (const CBasePassing* passing = run->GetFirstPassing(); passing != nullptr;
         passing = run->GetNextPassing()) {
        passings.push_back(passing);
    }
    // An unchecked box passes 0 as the threshold in place of kSmallDifferenceUs.
    const int64_t threshold = SkipSmall().isChecked() ? OutOfSequence::kSmallDifferenceUs : 0;
    m_result = OutOfSequence::Compute(passings, m_filter, threshold);
    List().ShowRows(static_cast<int>(m_result.rows.size()));
    Summary().setText(QString::fromStdString(OutOfSequence::Summary(m_result)).remove('\r'));
}

// The box being enabled was put back to "all" by the other box's handler, so switching sides
// starts with the whole run. Clicking the button that is already chosen keeps the selection and
// computes again.
void COutOfSequenceDialog::OnComparison(bool perTimeline) {
    TimelineCombo().setEnabled(perTimeline);
    CompetitorCombo().setEnabled(!perTimeline);
    if (perTimeline) {
        OnTimelineChange();
    } else {
        OnCompetitorChange();
    }
}

// One criterion holds at a time: choosing a timeline clears the transponder filter and shows "all"
// in the other box, so that m_filter and the controls agree. OnCompetitorChange mirrors this.
void COutOfSequenceDialog::OnTimelineChange() {
    CUTF8ComboBox& combo = TimelineCombo();
    m_filter.timeline = static_cast<uint32_t>(combo.GetItemData(combo.GetCurSel()));
    m_filter.transponder = OutOfSequence::kAll;
    CompetitorCombo().SetCurSel(0);
    Compute();
}

void COutOfSequenceDialog::OnCompetitorChange() {
    CUTF8ComboBox& combo = CompetitorCombo();
    m_filter.transponder = static_cast<uint32_t>(combo.GetItemData(combo.GetCurSel()));
    m_filter.timeline = OutOfSequence::kAll;
    TimelineCombo().SetCurSel(0);
    Compute();
}

// Hides the window without going through the base class, so the controls and the result stay for
// the next showing.
void COutOfSequenceDialog::OnOK() {
    hide();
}

void COutOfSequenceDialog::OnCancel() {
    hide();
}
