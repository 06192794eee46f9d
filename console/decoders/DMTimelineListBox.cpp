/*
 * Keeps a list of timelines and decoders in step with three sources: the decoder client, the track
 * store and the shown track. A notification first changes the model's lines, and Rebuild then
 * turns these into new items. Commands from the menu, a double click or OnCommand pass through
 * RunCommand to one handler, with the line held by value. Attach and SetTrack let go of the former
 * source before they take the new one, and either accepts null.
 */
#include "console/decoders/DMTimelineListBox.h"

#include "console/app/DialogFactory.h"
#include "console/decoders/DMDecoderTimelineItem.h"
#include "console/decoders/DMTimelineItem.h"
#include "console/decoders/DecoderSettingsDialog.h"
#include "console/decoders/DecoderWizardDialog.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMLoopTrigger.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace {

constexpr int32_t kTrackModified = 2;
constexpr int32_t kTrackRemoved = 3;
// Timeline notifications have their own numbering, apart from the track kinds above; 3 means
// removal in both.
constexpr int32_t kTimelinesReplaced = 0;
constexpr int32_t kTimelineAdded = 1;
constexpr int32_t kTimelineRemoved = 3;
constexpr uint8_t kDecoderKind = 0;

}  // namespace

CDMTimelineListBox::CDMTimelineListBox(QWidget* parent) : CZelListBox(parent) {}

CDMTimelineListBox::~CDMTimelineListBox() {
    // Observation ends first, so that no notification or timer tick meets a list whose lines are
    // being deleted.
    StopObserving();
    DeleteAllItems();
}

void CDMTimelineListBox::StopObserving() {
    KillTimer(kRepaintTimer);
    if (m_comm != nullptr) {
        DetachComm(m_comm);
    }
    if (m_data != nullptr) {
        CTracksObserver::Detach(m_data);
    }
    if (m_track != nullptr) {
        CTimelinesObserver::Detach(m_track);
    }
}

void CDMTimelineListBox::Attach(CDMComm* comm, CBaseDataCommInterface* data) {
    if (m_comm != nullptr) {
        DetachComm(m_comm);
    }
    if (m_data != nullptr) {
        CTracksObserver::Detach(m_data);
    }
    m_comm = comm;
    m_data = data;
    // The model gets the client before OnDecoderList below, so that the lines come from the new
    // client's decoders.
    m_model.Attach(comm);
    if (data != nullptr) {
        CTracksObserver::Attach(data);
    }
    if (comm != nullptr) {
        AttachComm(comm);
        m_model.OnDecoderList();
        Rebuild();
    }
    SetTimer(kRepaintTimer, kRepaintMs);
}

void CDMTimelineListBox::SetTrack(CBaseTrack* track, const CBaseTimeline* filter) {
    if (m_track != nullptr) {
        CTimelinesObserver::Detach(m_track);
    }
    m_track = track;
    // Only the filter's id goes to the model, so the filter object need not outlive this call.
    // Without a filter, kNoTimeline takes its place.
    m_model.SetTrack(track, filter != nullptr ? filter->GetId() : TimelineItemsModel::kNoTimeline);
    if (track != nullptr) {
        CTimelinesObserver::Attach(track);
    }
    Refresh();
}

void CDMTimelineListBox::Refresh() {
    // The lines are dropped before SyncItems, so they start afresh instead of being carried over;
    // the decoders are entered after that, and the items are made last from the finished lines.
    m_model.DeleteAllItems();
    m_model.SyncItems();
    m_model.OnDecoderList();
    Rebuild();
}

void CDMTimelineListBox::DeleteAllItems() {
    m_model.DeleteAllItems();
    CZelListBox::DeleteAllItems();
}

void CDMTimelineListBox::Rebuild() {
    // Read before the items are deleted, because SelectedTarget takes the line from the item on
    // screen.
    const Target selected = SelectedTarget();
    setUpdatesEnabled(false);
    // The base version is called on purpose: this class's override would also empty the model,
    // whose lines the loop below needs.
    CZelListBox::DeleteAllItems();
    int selectedRow = -1;
    for (const TimelineItemsModel::Item& line : m_model.Items()) {
        const int64_t sortKey = m_model.SortKey(line);
        if (line.kind == TimelineItemsModel::Kind::kTimeline) {
            AddItem(std::make_unique<CDMTimelineItem>(m_model, line.key, sortKey));
        } else {
            AddItem(std::make_unique<CDMDecoderTimelineItem>(m_model, line.key, line.timelineId,
                                                             sortKey));
        }
        // The kind is compared as well as the ids, because a decoder and a timeline may carry the
        // same number: decoder 7 must not take over the selection of timeline 7.
        if (selected.valid && selected.line.kind == line.kind && selected.line.key == line.key &&
            selected.line.timelineId == line.timelineId) {
            // Rows count from zero: with three items in the list after this AddItem, the row kept
            // is 2.
            selectedRow = GetItemCount() - 1;
        }
    }
    // A selected line that is no longer in the model leaves -1 here, and no row is chosen in its
    // place.
    if (selectedRow >= 0) {
        setCurrentRow(selectedRow);
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

CDMTimelineListBox::Target CDMTimelineListBox::TargetAt(int row) const {
    // Read from the item shown, not from the rules' lines: a notification may have changed
    // those already when the items are made anew.
    Target target;
    CZelListBoxItem* item = GetItem(row);
    // A cast of null gives null, so a row for which there is no item falls through both branches
    // and gives an invalid target.
    if (auto* decoderItem = dynamic_cast<CDMDecoderTimelineItem*>(item)) {
        target.valid = true;
        target.line.kind = TimelineItemsModel::Kind::kDecoder;
        target.line.key = static_cast<uint32_t>(decoderItem->GetKey());
        target.line.timelineId = decoderItem->GetTimelineId();
    } else if (auto* timelineItem = dynamic_cast<CDMTimelineItem*>(item)) {
        target.valid = true;
        target.line.kind = TimelineItemsModel::Kind::kTimeline;
        target.line.key = static_cast<uint32_t>(timelineItem->GetKey());
        // For a timeline line both ids are the same number, the form in which CDMTimelineItem also
        // looks itself up in the model.
        target.line.timelineId = target.line.key;
    }
    return target;
}

CDMTimelineListBox::Target CDMTimelineListBox::SelectedTarget() const {
    const QListWidgetItem* current = currentItem();
    // Qt can keep a current item after clearSelection, so being current is not enough: the item
    // must also be selected.
    return current != nullptr && current->isSelected() ? TargetAt(currentRow()) : Target{};
}

int64_t CDMTimelineListBox::GetSelectedDecoderId() const {
    const Target target = SelectedTarget();
    // Ids are unsigned 32-bit numbers. The wider signed result leaves -1 free for none, while even
    // the id 4294967295 stays positive.
    return target.valid ? m_model.SelectedDecoderId(&target.line) : -1;
}

int64_t CDMTimelineListBox::GetSelectedTimelineId() const {
    const Target target = SelectedTarget();
    return target.valid ? m_model.SelectedTimelineId(&target.line) : -1;
}

void CDMTimelineListBox::ShowSelectedPassings() {
    const Target target = SelectedTarget();
    // One of the two ids is enough: a timeline line answers the first question, a decoder line the
    // second. If both are negative, the subject of the line is gone and no window opens.
    if (!target.valid || (m_model.SelectedTimelineId(&target.line) < 0 &&
                          m_model.SelectedDecoderId(&target.line) < 0)) {
        return;
    }
    ShowPassings(target);
}

void CDMTimelineListBox::MarkTimelinePassed(uint32_t timelineId) {
    // The lines stay the same and just one may look different, so a repaint will do; a Rebuild is
    // not needed.
    if (m_model.MarkTimelinePassed(timelineId)) {
        viewport()->update();
    }
}

void CDMTimelineListBox::ShowContextMenu(int row, ZPoint screenPoint) {
    // Copied before the menu opens. A notification may remake the items while the menu is up, and
    // the chosen command must still act on the line that was clicked.
    const Target target = TargetAt(row);
    if (!target.valid) {
        return;
    }
    setCurrentRow(row);
    const std::vector<ZMenuItem> items = m_model.ContextMenu(target.line);
    if (items.empty()) {
        return;
    }
    // Zero means that nothing was chosen.
    if (const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, screenPoint)) {
        RunCommand(command, target);
    }
}

void CDMTimelineListBox::OnDoubleClick(int row) {
    const Target target = TargetAt(row);
    if (!target.valid) {
        return;
    }
    if (const uint32_t command = m_model.DoubleClickCommand(target.line)) {
        RunCommand(command, target);
    }
}

bool CDMTimelineListBox::OnCommand(uint32_t id) {
    switch (id) {
        case TimelineItemsModel::kNewDecoder:
        case TimelineItemsModel::kReconnect:
        case TimelineItemsModel::kDisconnect:
        case TimelineItemsModel::kDisplay:
        case TimelineItemsModel::kShowPassings:
        case TimelineItemsModel::kSettings:
            // These commands count as handled even if RunCommand finds no selected line; other ids
            // go on to the base class.
            RunCommand(id, SelectedTarget());
            return true;
        default:
            return CZelListBox::OnCommand(id);
    }
}

void CDMTimelineListBox::RunCommand(uint32_t command, const Target& target) {
    // Disconnect and OpenSettings use m_comm without testing it again, so they must be reached
    // through this check.
    if (m_comm == nullptr || !target.valid || !TimelineItemsModel::IsCommandServed(command)) {
        return;  // the server does not carry it out: nothing is sent
    }
    switch (command) {
        case TimelineItemsModel::kNewDecoder:
            NewDecoder(target);
            break;
        case TimelineItemsModel::kDisconnect:
            Disconnect(target);
            break;
        case TimelineItemsModel::kShowPassings:
            ShowPassings(target);
            break;
        case TimelineItemsModel::kSettings:
            OpenSettings(target);
            break;
        default:
            break;
    }
}

void CDMTimelineListBox::NewDecoder(const Target& target) {
    const int64_t timelineId = m_model.CommandTimelineId(&target.line);
    // Stays null when there is no track, when the line gives no timeline, or when the track no
    // longer holds it; the wizard is then given null.
    CBaseTimeline* timeline = nullptr;
    // The sign is tested before the cast below, which would turn -1 into the id 4294967295.
    if (m_track != nullptr && timelineId >= 0) {
        CObjectVector<CBaseTimeline>& timelines = m_track->GetTimelines();
        for (size_t index = 0; index < timelines.GetCount() && timeline == nullptr; ++index) {
            CBaseTimeline* candidate = timelines.GetAt(index);
            if (candidate != nullptr && candidate->GetId() == static_cast<uint32_t>(timelineId)) {
                timeline = candidate;
            }
        }
    }
    clearSelection();
    CDecoderWizardDialog::Run(m_comm, kDecoderKind, m_track, timeline, this);
}

void CDMTimelineListBox::Disconnect(const Target& target) {
    // Negative for a timeline line and for a decoder the client no longer holds, so the question
    // is not asked in vain.
    if (m_model.SelectedDecoderId(&target.line) < 0) {
        return;
    }
    // MB_DEFBUTTON2 makes No the default, so pressing Enter at once does not disconnect. Any
    // answer but Yes leaves the port open.
    if (ZServices::MessageBox().Show(this, LanguageText("lgMsgGeneral_Disconnect_Decoder"),
                                     LanguageText("lgTitle_Disconnect_Decoder"),
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        return;
    }
    // The operator took time to answer: the decoder is looked up again.
    const CDMDecoder* decoder = m_comm->FindDecoder(target.line.key);
    // The order counts: -1 means no port and must be ruled out before the number is cast to
    // unsigned for FindPort.
    if (decoder == nullptr || decoder->GetPort() == -1 ||
        m_comm->FindPort(static_cast<uint32_t>(decoder->GetPort())) == nullptr) {
        return;
    }
    m_comm->ClosePort(static_cast<uint32_t>(decoder->GetPort()));
    m_comm->CommitChanges();
}

void CDMTimelineListBox::ShowPassings(const Target& target) {
    // Works for both kinds of line, since the model derives the timeline from either. A missing
    // track or timeline is passed on as kNoId.
    const int64_t timelineId = m_model.CommandTimelineId(&target.line);
    clearSelection();
    DialogArgs args;
    args.dmComm = m_comm;
    args.trackId = m_track != nullptr ? m_track->GetId() : DialogArgs::kNoId;
    args.id = timelineId >= 0 ? static_cast<uint32_t>(timelineId) : DialogArgs::kNoId;
    args.passThrough = m_track;
    // The factory may give no dialog, and then nothing opens. Otherwise the pointer owns it and
    // deletes it once DoModal has returned.
    if (std::unique_ptr<IFactoryDialog> dialog =
            CDialogFactory::CreateDialog("CDecoderPassingDialog", args)) {
        dialog->DoModal();
    }
}

void CDMTimelineListBox::OpenSettings(const Target& target) {
    // The decoder found below is dereferenced without a null test. That rests on this check, which
    // gives -1 once the client no longer holds the decoder.
    if (m_model.SelectedDecoderId(&target.line) < 0) {
        return;
    }
    clearSelection();
    const CDMDecoder* decoder = m_comm->FindDecoder(target.line.key);
    CDecoderSettingsDialog dialog(m_comm, *decoder, m_track, this);
    dialog.DoModal();
}

void CDMTimelineListBox::OnTimer(uint32_t id) {
    if (id == kRepaintTimer) {
        ++m_repaints;
        // The items read the model anew while drawing, so repainting is enough to show changed
        // states; no item is remade on a tick.
        viewport()->update();
        return;
    }
    CZelListBox::OnTimer(id);
}

void CDMTimelineListBox::OnDisconnected() {
    // The client forgot the server's decoders: their lines go and the timelines come back.
    m_model.SyncItems();
    Rebuild();
}

void CDMTimelineListBox::OnDecodersRefreshed() {
    m_model.SyncItems();
    m_model.OnDecoderList();
    Rebuild();
}

void CDMTimelineListBox::OnDecoderAdded(CDMDecoder* decoder) {
    // A new decoder takes the same path as a changed one, so the model gets one call for both
    // cases.
    OnDecoderChanged(decoder);
}

void CDMTimelineListBox::OnDecoderChanged(CDMDecoder* decoder) {
    if (decoder == nullptr) {
        return;
    }
    m_model.OnDecoderChanged(*decoder);
    Rebuild();
}

void CDMTimelineListBox::OnLoopTrigger(CDMLoopTrigger* trigger) {
    // The model says whether the trigger touched a shown line; if not, the repaint is spared.
    if (trigger != nullptr && m_model.OnLoopTrigger(*trigger)) {
        viewport()->update();
    }
}

void CDMTimelineListBox::OnTracksChanged(int32_t kind, CBaseTrack* track,
                                         int64_t /*requestNumber*/) {
    // The store reports on every track, so notices about any but the shown one are dropped here.
    if (track == nullptr || track != m_track) {
        return;
    }
    if (kind == kTrackModified) {
        SetTrack(track);
    } else if (kind == kTrackRemoved) {
        // SetTrack still detaches from the old track, so this path needs the notice to come while
        // the track exists. OnSubjectDestroyed covers a track that goes without one.
        SetTrack(nullptr);
    }
}

void CDMTimelineListBox::OnSubjectDestroyed(CTracksSubject* subject) {
    // Forgetting the pointer keeps a later Attach and the destructor from detaching from a store
    // that is gone.
    if (subject == m_data) {
        m_data = nullptr;
    }
}

void CDMTimelineListBox::OnTimelinesChanged(int32_t kind, CBaseTimeline* /*timeline*/,
                                            int64_t /*requestNumber*/, CTimelinesSubject* subject) {
    if (m_track == nullptr || subject != m_track) {
        return;
    }
    if (kind == kTimelineRemoved) {
        // With the shown items gone before Refresh, Rebuild finds no selection to restore. After
        // an addition or a replacement the selected line is kept.
        DeleteAllItems();
        Refresh();
    } else if (kind == kTimelinesReplaced || kind == kTimelineAdded) {
        Refresh();
    }
}

void CDMTimelineListBox::OnSubjectDestroyed(CTimelinesSubject* subject) {
    if (subject == m_track) {
        // The track went without a removal notice: nothing of it may be read any more.
        m_track = nullptr;
        // The pointer was cleared without a Detach, as the subject is already going. The model's
        // track must be cleared before Refresh, which would read it.
        m_model.SetTrack(nullptr);
        DeleteAllItems();
        Refresh();
    }
}

void CDMTimelineListBox::contextMenuEvent(QContextMenuEvent* event) {
    // Over empty space the index is invalid and its row is -1, for which TargetAt gives no valid
    // target. The row comes from the local position, the menu's place from the global one.
    const int row = indexAt(event->pos()).row();
    ShowContextMenu(row, ZPoint{event->globalPos().x(), event->globalPos().y()});
}

void CDMTimelineListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class finishes with the click first, because OnDoubleClick may open a modal dialog
    // and return only after it closes.
    CZelListBox::mouseDoubleClickEvent(event);
    OnDoubleClick(indexAt(event->position().toPoint()).row());
}
