/*
 * Shows a track's timelines as two lists, one for the track and one for the pit, over a shared
 * order model. Commands end in RunCommand or RunTimelineDialog, which change the model or open a
 * dialog; the model's listener then refreshes the list concerned. SetLinks supplies the data and
 * SetTrack the track, without which commands do nothing. StartBlink brings up the apply button,
 * which blinks until the order is applied, the track is set, or a timeline is added or removed.
 * Selection changes, additions and removals are posted to the notify window.
 */
#include "console/setup/DMTimelinesDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/setup/SectionDialog.h"
#include "console/setup/TimelineDialog.h"
#include "console/setup/TimelineListCtrl.h"
#include "console/ui/ListPrinter.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelButton.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseTimeline.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QCursor>
#include <QResizeEvent>

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The template has no controls: the constructor creates the children itself and Layout places
// them.
unsigned RegisterPanelTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(CDMTimelinesDialog::kTemplateId);
    dialog.rect = ZDialogTemplate::At(0, 0, 300, 260);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return CDMTimelinesDialog::kTemplateId;
}

}  // namespace

CDMTimelinesDialog::CDMTimelinesDialog(QWidget* parent)
    : CZelDialog(RegisterPanelTemplate(), parent),
      m_timelineDialog(std::make_unique<CTimelineDialog>(this)) {
    // Makes the dialog an ordinary child widget, so that it lies inside its parent instead of
    // opening as a window.
    setWindowFlags(Qt::Widget);
    m_trackLabel = new CUTF8Static(this);
    m_trackLabel->SetWindowTextUtf8(Text("lgLabel_Track_Timeline_Sequence"));
    m_pitLabel = new CUTF8Static(this);
    m_pitLabel->SetWindowTextUtf8(Text("lgLabel_Pit_Timeline_Sequence"));
    ConsoleDialogLook::SetStyleFont(m_trackLabel, &CZelStyleTable::GetBoldFont);
    ConsoleDialogLook::SetStyleFont(m_pitLabel, &CZelStyleTable::GetBoldFont);
    SetControlId(m_trackLabel, kTrackLabelId);
    SetControlId(m_pitLabel, kPitLabelId);
    m_lists[TimelineOrderModel::kTrackList] =
        new CTimelineListCtrl(*this, TimelineOrderModel::kTrackList, this);
    m_lists[TimelineOrderModel::kPitList] =
        new CTimelineListCtrl(*this, TimelineOrderModel::kPitList, this);
    // Takes index 0 for the track list and 1 for the pit list, as Layout does, so the values of
    // kTrackList and kPitList must not be swapped.
    SetControlId(m_lists[0], kTrackListId);
    SetControlId(m_lists[1], kPitListId);
    m_apply = new CZelButton(this);
    m_apply->SetWindowTextUtf8(Text("lgButton_Apply_Changes"));
    m_apply->SetColor(0, kHover);
    m_apply->SetColor(2, kSilver);
    m_apply->hide();
    SetControlId(m_apply, kApplyId);
    connect(m_apply, &QAbstractButton::clicked, this, [this] { ApplyOrder(); });
    for (CTimelineListCtrl* list : m_lists) {
        // This connects to the selection model the list has now. A later setModel on the list
        // would give it another one, which Notify would not hear.
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { Notify(); });
    }
    m_model.SetListener([this](TimelineOrderModel::List list) {
        if (m_lists[list] != nullptr) {
            m_lists[list]->Refresh();
        }
    });
    // By default both dialogs run modally; SetDialogRunners replaces these functions. A
    // replacement for the section runner must return IDOK for acceptance, since deletion compares
    // the result with it.
    m_runTimeline = [](CTimelineDialog& dialog) { return dialog.DoModal(); };
    m_runSection = [](CSectionDialog& dialog) { return dialog.DoModal(); };
    Layout();
}

// The listener captures this and touches the lists, so it is removed before the members are
// destroyed.
CDMTimelinesDialog::~CDMTimelinesDialog() {
    m_model.SetListener({});
}

// Passes the data and the read-only state on to the model and the timeline dialog, so that all
// three agree. notify may be null, in which case nothing is posted.
void CDMTimelinesDialog::SetLinks(CData* data, bool readOnly, QWidget* notify) {
    m_data = data;
    m_readOnly = readOnly;
    m_notify = notify;
    m_model.SetLinks(data, readOnly, this);
    m_timelineDialog->SetLinks(data, readOnly);
}

void CDMTimelinesDialog::SetDialogRunners(TimelineRunner timeline, SectionRunner section) {
    m_runTimeline = std::move(timeline);
    m_runSection = std::move(section);
}

CTimelineListCtrl& CDMTimelinesDialog::GetList(TimelineOrderModel::List list) {
    return *m_lists[list];
}

// Null is allowed and means no track; the apply button is then disabled as well as hidden.
void CDMTimelinesDialog::SetTrack(CTrack* track) {
    m_model.SetTrack(track);
    StopBlink();
    m_apply->setEnabled(track != nullptr);
}

void CDMTimelinesDialog::ClearLists() {
    SetTrack(nullptr);
}

void CDMTimelinesDialog::Notify() {
    // The cast yields null both for a missing window and for a widget that is not a ZWnd, and the
    // message is then dropped.
    if (auto* parent = dynamic_cast<ZWnd*>(m_notify)) {
        parent->PostMessage(kSelectionMessage);
    }
}

// A running timer is left alone, so repeated calls do not disturb its rhythm. The button is not
// shown here but by the first tick in OnTimer, after kBlinkMs.
void CDMTimelinesDialog::StartBlink() {
    if (!HasTimer(kBlinkTimer)) {
        SetTimer(kBlinkTimer, kBlinkMs);
    }
}

// Restores the starting state whether or not the timer runs. With m_amber false, the first tick of
// the next blinking turns the button amber.
void CDMTimelinesDialog::StopBlink() {
    KillTimer(kBlinkTimer);
    m_amber = false;
    m_apply->SetColor(2, kSilver);
    m_apply->hide();
}

void CDMTimelinesDialog::OnTimer(uint32_t id) {
    if (id != kBlinkTimer) {
        CZelDialog::OnTimer(id);
        return;
    }
    m_apply->show();
    m_amber = !m_amber;
    m_apply->SetColor(2, m_amber ? kAmber : kSilver);
}

// The blinking is stopped first, so that a StartBlink made while the order is being applied stays
// in force.
void CDMTimelinesDialog::ApplyOrder() {
    StopBlink();
    m_model.ApplyOrder();
}

// Looks the id up in the current track. Without a track, or when the timeline is not in it, the
// call has no effect and any blinking goes on.
void CDMTimelinesDialog::OnTimelineAdded(uint32_t timelineId) {
    CTrack* track = m_model.GetTrack();
    const CTimeline* timeline = track != nullptr ? track->FindTimeline(timelineId) : nullptr;
    if (timeline == nullptr) {
        return;
    }
    StopBlink();
    m_model.OnTimelineAdded(*timeline);
    Notify();
}

// Unlike an addition or removal, a modification neither stops the blinking nor notifies the
// parent.
void CDMTimelinesDialog::OnTimelineModified(uint32_t timelineId) {
    CTrack* track = m_model.GetTrack();
    if (const CTimeline* timeline = track != nullptr ? track->FindTimeline(timelineId) : nullptr) {
        m_model.OnTimelineModified(*timeline);
    }
}

// Works with the id alone and does not look the timeline up, as it may already be gone from the
// track.
void CDMTimelinesDialog::OnTimelineRemoved(uint32_t timelineId) {
    StopBlink();
    m_model.OnTimelineRemoved(timelineId);
    Notify();
}

// One dialog object serves every run, so these inputs are set anew each time; otherwise the values
// of the previous timeline would remain.
void CDMTimelinesDialog::RunTimelineDialog(TimelineOrderModel::List list, uint32_t timelineId,
                                           uint8_t order, double x, double y) {
    TimelineModel::Input& input = m_timelineDialog->GetInput();
    input.track = m_model.GetTrack();
    input.timelineId = timelineId;
    input.pit = list == TimelineOrderModel::kPitList;
    input.order = order;
    input.x = x;
    input.y = y;
    input.readOnly = m_readOnly;
    m_runTimeline(*m_timelineDialog);
}

// Returns false without a track, for an unknown command, when a needed selection is missing, or
// for adding while read-only. Add, edit and print return true once started, whatever the user does
// in the dialog; delete and the flag commands return the model's answer.
bool CDMTimelinesDialog::RunCommand(TimelineOrderModel::List list, uint32_t command) {
    CTrack* track = m_model.GetTrack();
    if (track == nullptr) {
        return false;
    }
    // A negative row means no selection and leaves timeline null. The cases below test timeline
    // before converting row, because -1 as a size_t would be a huge index.
    const int row = m_lists[list]->SelectedRow();
    const CTimeline* timeline = row >= 0 ? m_model.At(list, static_cast<size_t>(row)) : nullptr;
    switch (command) {
        case kAdd:
            if (m_readOnly) {
                return false;
            }
            // Id 0 goes with adding, a timeline's own id with editing. Both commands pass 255 as
            // the order, a value ShowTrackPictureMenu never passes.
            RunTimelineDialog(list, 0, 255, 0, 0);
            return true;
        // There is no read-only check here: the dialog still opens and learns of the state through
        // its input.
        case kEdit:
            if (timeline == nullptr) {
                return false;
            }
            RunTimelineDialog(list, timeline->GetId(), 255, 0, 0);
            return true;
        case kDelete:
            // The callback lets the model have a section edited as part of the deletion. It opens
            // the section dialog for the given section, tells it which timeline is leaving, and
            // returns true only if the dialog ends with IDOK.
            return timeline != nullptr &&
                   m_model.Delete(list, static_cast<size_t>(row),
                                  [this, track](uint32_t sectionId, uint32_t leaving) {
                                      CSectionDialog dialog(this);
                                      dialog.SetData(m_data, track, sectionId, m_readOnly);
                                      dialog.SetLeavingTimeline(leaving);
                                      return m_runSection(dialog) == IDOK;
                                  });
        case kFirstAfterPitOut:
            return timeline != nullptr && m_model.ToggleFlag(list, static_cast<size_t>(row),
                                                             CBaseTimeline::kFirstAfterPitOut);
        case kPitIn:
            return timeline != nullptr &&
                   m_model.ToggleFlag(list, static_cast<size_t>(row), CBaseTimeline::kPitIn);
        case kPitOut:
            return timeline != nullptr &&
                   m_model.ToggleFlag(list, static_cast<size_t>(row), CBaseTimeline::kPitOut);
        case kPrint:
            ListPrinter::Print(*m_lists[list], this);
            return true;
        default:
            return false;
    }
}

void CDMTimelinesDialog::EditSelectedTrackTimeline() {
    RunCommand(TimelineOrderModel::kTrackList, kEdit);
}

void CDMTimelinesDialog::DeleteSelectedTrackTimeline() {
    RunCommand(TimelineOrderModel::kTrackList, kDelete);
}

void CDMTimelinesDialog::DeleteSelectedPitTimeline() {
    RunCommand(TimelineOrderModel::kPitList, kDelete);
}

// On a timeline of the track this opens the menu of its row in the list, so picture and list offer
// the same commands. With an id the track does not know, it offers to add a timeline at x, y
// instead.
void CDMTimelinesDialog::ShowTrackPictureMenu(uint32_t timelineId, double x, double y) {
    CTrack* track = m_model.GetTrack();
    if (track == nullptr) {
        return;
    }
    if (const CTimeline* timeline = track->FindTimeline(timelineId)) {
        const TimelineOrderModel::List list = TimelineOrderModel::ListOf(*timeline);
        CTimelineListCtrl& view = *m_lists[list];
        const auto& ids = m_model.Ids(list);
        for (size_t row = 0; row < ids.size(); ++row) {
            if (ids[row] == timelineId) {
                const QRect rect = view.visualRect(view.model()->index(static_cast<int>(row), 0));
                view.ShowMenu(rect.center());
                return;
            }
        }
        // The track has the timeline but the list has no row for it: no menu appears, not even the
        // one for adding.
        return;
    }
    ZMenuItem trackEntry = ZMenuItem::Command(kAddTrackTimeline, Text("lgMenu_Add_Track_Timeline"));
    ZMenuItem pitEntry = ZMenuItem::Command(kAddPitTimeline, Text("lgMenu_Add_Pit_Timeline"));
    trackEntry.enabled = !m_readOnly;
    pitEntry.enabled = !m_readOnly;
    const QPoint cursor = QCursor::pos();
    const uint32_t chosen = ZServices::MenuRunner().TrackPopupMenu(this, {trackEntry, pitEntry},
                                                                   ZPoint{cursor.x(), cursor.y()});
    // A menu closed without a choice ends here too. The read-only test backs up the disabled
    // entries.
    if (m_readOnly || (chosen != kAddTrackTimeline && chosen != kAddPitTimeline)) {
        return;
    }
    const TimelineOrderModel::List list =
        chosen == kAddTrackTimeline ? TimelineOrderModel::kTrackList : TimelineOrderModel::kPitList;
    // The order passed is the number of timelines in the list, so 3 for a list of three. The cap
    // keeps the cast from wrapping: 300 entries give 254 instead of 44.
    RunTimelineDialog(list, 0, static_cast<uint8_t>(std::min<size_t>(m_model.Count(list), 254)), x,
                      y);
}

void CDMTimelinesDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    Layout();
}

// Sets aside 50 pixels for the strip between the lists and halves the rest. At a height of 450,
// trackBottom is 200: the track list covers 18 to 200, the button starts at 204, the pit label at
// 211, and the pit list covers 230 to 450.
void CDMTimelinesDialog::Layout() {
    const int width = this->width();
    const int height = this->height();
    const int trackBottom = (height - 50) / 2;
    m_trackLabel->setGeometry(2, 0, width / 2, 16);
    m_lists[0]->setGeometry(0, 18, width, std::max(0, trackBottom - 18));
    m_pitLabel->setGeometry(2, trackBottom + 11, width / 2, 16);
    const int pitTop = trackBottom + 30;
    m_lists[1]->setGeometry(0, pitTop, width, std::max(0, height - pitTop));
    // At least 110 by 24 pixels, and larger when the translated text needs more room.
    const QSize button = m_apply->sizeHint().expandedTo(QSize(110, 24));
    m_apply->setGeometry(width - button.width() - 2, trackBottom + 4, button.width(),
                         button.height());
}
