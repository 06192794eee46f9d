/*
 * Connects a signal analysis model to the widgets of a transponder matrix window. Passings go into
 * the model in batches, and the redraw that follows waits for a refresh timer; changes of mode,
 * threshold or check box go into the model and redraw at once. The list holds no cell data: it
 * asks the model for text and colours by row and column, so a change to the model shows only after
 * ShowRows. Choosing a run empties everything and lays out new columns, and the passings are added
 * afterwards by Reload or AddPassings.
 */
#include "console/decoders/AnalyzeDialog.h"

#include "console/decoders/CellSourceListCtrl.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/comm/CommMessages.h"
#include "core/comm/RMComm.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr char kListClass[] = "CAnalyzeMatrix";
constexpr char kSliderClass[] = "CAnalyzeSlider";
constexpr int kSliderMaximum = 255;
constexpr int kTimelineColumnWidth = 32;
constexpr int64_t kMicrosPerMs = 1000;

// Builds a whole control; the rectangles of the custom controls below come from
// ZDialogTemplate::At, which is another function.
constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

// Runs while the base constructor's arguments are evaluated, before m_model or any other member
// exists, so it is static and must not need the dialog. The two custom classes are registered here
// because the template refers to them by name.
unsigned CAnalyzeDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* list = new CCellSourceListCtrl(parent);
            list->verticalHeader()->hide();
            return list;
        });
    CZelDialog::RegisterControlClass(
        kSliderClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* slider = new QSlider(Qt::Horizontal, parent);
            // The range is set at creation, before OnInitDialog connects valueChanged, so it
            // cannot trigger a threshold update.
            slider->setRange(0, kSliderMaximum);
            return slider;
        });
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Analyse_Transponders";
    dialog.rect = ZDialogTemplate::At(0, 0, 406, 350);
    dialog.controls = {
        At(kHeadingId, Kind::kStatic, "lgLabel_Analyse_Transponders:", 7, 9, 250, 10),
        At(kModeId, Kind::kComboBox, "", 280, 7, 119, 14),
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(7, 25, 392, 248), 0, kListClass},
        At(kMinimumLabelId, Kind::kStatic, "Minimum:", 140, 280, 125, 10),
        {kMinimumSliderId, Kind::kCustom, "", ZDialogTemplate::At(140, 291, 125, 14), 0,
         kSliderClass},
        At(kMaximumLabelId, Kind::kStatic, "Maximum:", 274, 280, 125, 10),
        {kMaximumSliderId, Kind::kCustom, "", ZDialogTemplate::At(274, 291, 125, 14), 0,
         kSliderClass},
        At(kClearId, Kind::kButton, "lgButton_Clear", 7, 289, 60, 14),
        At(kShowValuesId, Kind::kCheckBox, "lgLabel_ShowValues", 140, 318, 125, 10),
        At(kBadOnlyId, Kind::kCheckBox, "lgLabel_ShowBadSignalsOnly", 274, 318, 125, 10),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CAnalyzeDialog::CAnalyzeDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_model(SignalAnalysisModel::LoadSettings()) {
    // A row names its transponder's competitor among the shown run's, looked up when the row
    // is drawn: the run's competitors change while the analysis runs.
    m_model.SetCompetitors([this](uint32_t transponder) -> const CBaseCompetitor* {
        // Run() may give null, as may GetCompetitors(); the row then simply has no competitor.
        const CRun* run = Run();
        const CCompetitorContainer* competitors = run != nullptr ? run->GetCompetitors() : nullptr;
        return competitors != nullptr ? competitors->FindByTransponder(transponder) : nullptr;
    });
}

CAnalyzeDialog::~CAnalyzeDialog() {
    KillTimer(kRefreshTimer);
    // The model still exists here, since members are destroyed after the destructor body; this is
    // the only place where the dialog saves the settings.
    SignalAnalysisModel::SaveSettings(m_model.GetSettings());
}

// This and the accessors down to BadOnly look the control up by id on each call and dereference
// the cast result. They need the controls to be created already, and the template must keep each
// id paired with this widget type.
CCellSourceListCtrl& CAnalyzeDialog::List() const {
    return *dynamic_cast<CCellSourceListCtrl*>(GetDlgItem(kListId));
}

CUTF8ComboBox& CAnalyzeDialog::ModeCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kModeId));
}

QSlider& CAnalyzeDialog::MinimumSlider() const {
    return *dynamic_cast<QSlider*>(GetDlgItem(kMinimumSliderId));
}

QSlider& CAnalyzeDialog::MaximumSlider() const {
    return *dynamic_cast<QSlider*>(GetDlgItem(kMaximumSliderId));
}

QLabel& CAnalyzeDialog::MinimumLabel() const {
    return *dynamic_cast<QLabel*>(GetDlgItem(kMinimumLabelId));
}

QLabel& CAnalyzeDialog::MaximumLabel() const {
    return *dynamic_cast<QLabel*>(GetDlgItem(kMaximumLabelId));
}

QCheckBox& CAnalyzeDialog::ShowValues() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kShowValuesId));
}

QCheckBox& CAnalyzeDialog::BadOnly() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kBadOnlyId));
}

void CAnalyzeDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    CCellSourceListCtrl& list = List();
    // Lays out the fixed columns alone, as no track is known yet; SetRun adds the timelines later.
    LoadTimelines(nullptr);
    list.SetSources([this](int row, int column) { return m_model.CellText(row, column); },
                    [this](int row, int column, COLORREF& text, COLORREF& back) {
                        const SignalMatrixModel::Colors colors = m_model.CellColors(row, column);
                        text = colors.text;
                        back = colors.background;
                    });
    const SignalAnalysisModel::Settings settings = m_model.GetSettings();
    // The box is the inverse of the stored flag: showAll true leaves it unchecked. Both boxes are
    // set before their toggled signals are connected, so restoring the settings does not write
    // them back to the model.
    BadOnly().setChecked(!settings.showAll);
    ShowValues().setChecked(settings.showValues);
    CUTF8ComboBox& mode = ModeCombo();
    // SetMode casts the combo's index to SignalMode, so the order of these three entries has to
    // match the enum's values.
    mode.AddStringUtf8(LanguageText("lgHeader_Strength"));
    mode.AddStringUtf8(LanguageText("lgHeader_StrengthNoise"));
    mode.AddStringUtf8(LanguageText("lgHeader_Hits"));
    mode.SetCurSel(0);
    // Called by hand because QComboBox::activated reports only the user's choices, not a selection
    // made in code. It also runs before the sliders are connected.
    SetMode(0);
    connect(&mode, &QComboBox::activated, this, [this](int index) { SetMode(index); });
    connect(&MinimumSlider(), &QSlider::valueChanged, this, [this] { UpdateThresholds(); });
    connect(&MaximumSlider(), &QSlider::valueChanged, this, [this] { UpdateThresholds(); });
    connect(&ShowValues(), &QCheckBox::toggled, this, [this](bool on) {
        m_model.SetShowValues(on);
        ShowRows();
    });
    connect(&BadOnly(), &QCheckBox::toggled, this, [this](bool on) {
        m_model.SetBadSignalsOnly(on);
        ShowRows();
    });
    if (auto* clear = dynamic_cast<QPushButton*>(GetDlgItem(kClearId))) {
        connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
    }
}

void CAnalyzeDialog::SetMode(int mode) {
    // The model switches first, because the thresholds read below belong to its current mode.
    m_model.SetMode(static_cast<SignalMode>(mode));
    const bool sliders = m_model.GetMode() != SignalMode::kStrengthNoise;
    for (QWidget* control :
         {static_cast<QWidget*>(&MinimumSlider()), static_cast<QWidget*>(&MaximumSlider()),
          static_cast<QWidget*>(&MinimumLabel()), static_cast<QWidget*>(&MaximumLabel())}) {
        control->setVisible(sliders);
    }
    if (sliders) {
        // The model's thresholds of the mode go on the sliders without being read back.
        const int minimum = m_model.GetMinimum();
        const int maximum = m_model.GetMaximum();
        // Without the blockers the first setValue would call UpdateThresholds with the new minimum
        // and the old maximum. Moving from a maximum of 200 to thresholds 10 and 50, for example,
        // would send the pair 10 and 200. The single call at the end sends both new values
        // together.
        const QSignalBlocker minimumBlocker(&MinimumSlider());
        const QSignalBlocker maximumBlocker(&MaximumSlider());
        MinimumSlider().setValue(minimum);
        MaximumSlider().setValue(maximum);
    }
    UpdateThresholds();
}

void CAnalyzeDialog::UpdateThresholds() {
    m_model.SetThresholds(MinimumSlider().value(), MaximumSlider().value());
    // The captions are asked for after the thresholds are set, since the model words them from its
    // current state.
    MinimumLabel().setText(QString::fromStdString(m_model.MinimumLabel()));
    MaximumLabel().setText(QString::fromStdString(m_model.MaximumLabel()));
    ShowRows();
}

void CAnalyzeDialog::ShowRows() {
    List().ShowRows(m_model.RowCount());
}

// Only the run's id is kept and the run is looked up on each use, so no run pointer is held
// between calls. Without a comm object, or with id 0, the result is null.
CRun* CAnalyzeDialog::Run() const {
    return m_comm != nullptr && m_runId != 0 ? m_comm->FindRun(m_runId) : nullptr;
}

void CAnalyzeDialog::SetRun(CRun* run) {
    // The controls must exist before Reset, which already empties the list and rebuilds its
    // columns.
    InitDialog();
    Reset();
    m_runId = run != nullptr ? run->GetId() : 0;
    if (run != nullptr) {
        LoadTimelines(run->GetTrack());
    }
}

void CAnalyzeDialog::LoadTimelines(CBaseTrack* track) {
    // The fixed columns, then one per timeline in the model's order.
    CCellSourceListCtrl& list = List();
    list.DeleteAllColumns();
    // Ids count up from 0 through the fixed columns and on into the timelines without a gap,
    // because id grows only when a column is really added.
    int id = 0;
    for (const SignalAnalysisModel::ColumnDef& column : SignalAnalysisModel::FixedColumns()) {
        // A key starting with '#' is shown as a plain "#" and not looked up as a language text.
        const std::string caption =
            column.captionKey[0] == '#' ? std::string("#") : LanguageText(column.captionKey);
        list.AddColumn(id, caption, column.captionKey, "",
                       column.align == 0 ? CZelListCtrl::LVCFMT_LEFT : CZelListCtrl::LVCFMT_RIGHT,
                       column.width, true);
        list.ShowColumn(id++);
    }
    std::vector<const CBaseTimeline*> timelines;
    if (track != nullptr) {
        CObjectVector<CBaseTimeline>& all = track->GetTimelines();
        for (size_t i = 0; i < all.GetCount(); ++i) {
            timelines.push_back(all.GetAt(i));
        }
    }
    m_model.SetTimelines(timelines);
    // The model returns only ids, so each is matched back to its timeline for the short name. An
    // id without a match gets no column, and the break stops a repeated id from adding a second
    // one.
    for (const uint32_t timelineId : m_model.GetTimelineColumns()) {
        for (const CBaseTimeline* timeline : timelines) {
            if (timeline != nullptr && timeline->GetId() == timelineId) {
                list.AddColumn(id, timeline->GetShortName(), timeline->GetShortName(), "",
                               CZelListCtrl::LVCFMT_CENTER, kTimelineColumnWidth, true);
                list.ShowColumn(id++);
                break;
            }
        }
    }
    ShowRows();
}

// Drops the rows and the timeline columns and hides the window, but leaves m_runId alone; SetRun
// assigns it afterwards.
void CAnalyzeDialog::Reset() {
    Clear();
    m_model.Reset();
    LoadTimelines(nullptr);
    hide();
}

void CAnalyzeDialog::Clear() {
    // Stops a refresh still pending for the passings that are about to be dropped. The columns
    // stay.
    KillTimer(kRefreshTimer);
    m_model.Clear();
    ShowRows();
}

// Adds to whatever the matrix holds and does not clear it, which is why SetStartTime calls Clear
// first.
void CAnalyzeDialog::Reload() {
    CRun* run = Run();
    if (run == nullptr) {
        return;
    }
    std::vector<const CBasePassing*> passings;
    // The run itself keeps the position of this walk, so the passings are collected before the
    // model handles any of them.
    for (const CBasePassing* passing = run->GetFirstPassing(); passing != nullptr;
         passing = run->GetNextPassing()) {
        passings.push_back(passing);
    }
    AddPassings(passings);
}

void CAnalyzeDialog::AddPassings(const std::vector<const CBasePassing*>& passings) {
    for (const CBasePassing* passing : passings) {
        if (passing != nullptr) {
            m_model.AddPassing(*passing);
        }
    }
    // The rows are not redrawn here: when the model asks for it, the timer is started and Refresh
    // shows the whole burst. The interval is converted from microseconds to milliseconds.
    if (m_model.EndBatch()) {
        SetTimer(kRefreshTimer,
                 static_cast<unsigned>(SignalAnalysisModel::kRefreshUs / kMicrosPerMs));
    }
}

void CAnalyzeDialog::SetStartTime(int64_t time) {
    const CRun* run = Run();
    if (run == nullptr || !m_model.SetStartTime(time, run->HasFlag(CBaseRun::kFlagStarted))) {
        return;
    }
    // The passings already in the matrix were judged by the old start time, so they are dropped
    // and the run's are added again.
    Clear();
    Reload();
}

void CAnalyzeDialog::OnTimer(uint32_t id) {
    if (id != kRefreshTimer) {
        CZelDialog::OnTimer(id);
        return;
    }
    Refresh();
}

void CAnalyzeDialog::Refresh() {
    // A positive result is the time still to wait, in microseconds. It is rounded up to whole
    // milliseconds: 1500 becomes (1500 + 999) / 1000 = 2, while plain division would give 1 and
    // fire too early again.
    const int64_t remaining = m_model.Poll();
    if (remaining > 0) {
        // The timer came before the burst's half second on the process clock: wait the rest.
        SetTimer(kRefreshTimer,
                 static_cast<unsigned>((remaining + kMicrosPerMs - 1) / kMicrosPerMs));
        return;
    }
    KillTimer(kRefreshTimer);
    ShowRows();
}

// Hides the window without calling the base class, so the matrix, the run and a pending refresh
// are all kept. OnCancel does the same.
void CAnalyzeDialog::OnOK() {
    hide();
}

void CAnalyzeDialog::OnCancel() {
    hide();
}
