/*
 * Keeps the ids of the listable tracks in the store's order and follows the store's change
 * notices, passing each visible change on through one handler. Rows hold ids, not track pointers,
 * so each access looks the track up again and copes with one that has gone. The selection is
 * likewise an id, turned into a row on demand. Editing and deleting start from that selection and
 * first check which runs use the track, as this decides whether the action is open, limited or
 * refused.
 */
#include "console/setup/TrackListModel.h"

#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Languages.h"
#include "core/kernel/Message.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// With no current language the argument is dropped and the plain text of the key is used.
std::string TextArg(const char* key, const std::string& argument) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->GetTextArg(key, argument) : Text(key);
}

// Three decimals, rounded: 2.5 gives "2.500". snprintf cuts a longer text to the buffer, so a huge
// value cannot overrun it.
std::string Fixed3(double value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%0.3lf", value);
    return text;
}

// A run is on the track by its own link, or by its top event's track, which the run takes only
// when it is read again.
bool IsRunOn(CRMComm& comm, CRun& run, uint32_t trackId) {
    if (run.GetTrack() != nullptr && run.GetTrack()->GetId() == trackId) {
        return true;
    }
    // Reached also when the run has a track of its own that differs. A run linked to track 5 whose
    // top event names track 7 therefore counts as being on both.
    Cevent* event = comm.FindEvent(run.GetEventId());
    Cevent* top = event != nullptr ? comm.GetTopEvent(event) : nullptr;
    return top != nullptr && top->GetTrackId() == trackId;
}

}  // namespace

const std::vector<TrackListModel::ColumnSpec>& TrackListModel::Columns() {
    static const std::vector<ColumnSpec> columns = {
        {kName, "lgHeader_Name", 130, false},
        {kVenue, "lgHeader_Venue", 80, false},
        {kLength, "lgHeader_Length", 60, true},
        {kUnits, "lgLabel_Units", 50, false},
        {kPhotocellTimeout, "lgHeader_Photo_TimeOut", 115, true},
        {kPhotocellSeparation, "lgHeader_Photo_Sep", 180, true},
    };
    return columns;
}

TrackListModel::TrackListModel(CRMComm& comm) : m_comm(comm) {}

TrackListModel::~TrackListModel() = default;

// Deleted tracks and the one with the store's default name stay out of the list.
bool TrackListModel::IsListable(const CBaseTrack& track) {
    return !track.IsDeleted() && track.GetName() != CData::kDefaultTrackName;
}

// The flag keeps a repeated call from attaching the observer twice; such a call only fills the
// list again. The fill goes through the same path as a full replacement in the store, so the
// handler is told as well.
void TrackListModel::AttachAndFill() {
    if (!m_attached) {
        CTracksObserver::Attach(&m_comm.GetStore());
        m_attached = true;
    }
    OnTracksChanged(0, nullptr, 0);
}

// The changed handler is not called, so the owner has to empty its own rows. A later AttachAndFill
// starts over, without a selection.
void TrackListModel::Detach() {
    DetachFromAll();
    m_attached = false;
    m_ids.clear();
    m_hasSelection = false;
}

// Null for a row past the end, and also for a listed id the store no longer finds; callers have to
// check.
CBaseTrack* TrackListModel::TrackAt(size_t row) const {
    return row < m_ids.size() ? m_comm.FindTrack(m_ids[row]) : nullptr;
}

std::string TrackListModel::CellText(size_t row, int column) const {
    const CBaseTrack* track = TrackAt(row);
    if (track == nullptr) {
        return {};
    }
    switch (column) {
        case kName:
            return track->GetName();
        case kVenue:
            return track->GetVenue();
        case kLength:
            return Fixed3(track->GetLength());
        case kUnits:
            return Text(track->IsMiles() ? "lgCombo_Miles" : "lgCombo_Km");
        case kPhotocellTimeout:
            // The stored value is in thousandths of what is shown: 1500 becomes "1.500". Dividing
            // by 1000.0 rather than 1000 keeps the fraction.
            return Fixed3(track->GetPhotocellTimeout() / 1000.0);
        case kPhotocellSeparation:
            return Fixed3(track->GetPhotocellSeparation() / 1000.0);
        default:
            return {};
    }
}

// A row outside the list, kNoRow included, clears the selection. The changed handler is not
// called, so whoever selects tells the others.
void TrackListModel::Select(int row) {
    m_hasSelection = row >= 0 && static_cast<size_t>(row) < m_ids.size();
    m_selectedId = m_hasSelection ? m_ids[static_cast<size_t>(row)] : 0;
}

// Searching by id keeps the selection on its track when rows move. With ids 4, 7, 9 and 9 selected
// the row is 2; once 4 is removed it is 1.
int TrackListModel::GetSelectedRow() const {
    if (!m_hasSelection) {
        return kNoRow;
    }
    auto found = std::find(m_ids.begin(), m_ids.end(), m_selectedId);
    return found == m_ids.end() ? kNoRow : static_cast<int>(found - m_ids.begin());
}

CBaseTrack* TrackListModel::GetSelectedTrack() const {
    const int row = GetSelectedRow();
    return row == kNoRow ? nullptr : TrackAt(static_cast<size_t>(row));
}

void TrackListModel::OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t /*requestNumber*/) {
    switch (kind) {
        case 0:
            // Every record was replaced: the list is built again from the store, in its order, and
            // the selected track stays selected when it is still listed.
            Fill();
            Changed(true);
            break;
        case 1:
            // The Contains check keeps a track announced twice from getting two rows.
            if (track != nullptr && IsListable(*track) && !Contains(track->GetId())) {
                m_ids.push_back(track->GetId());
                Changed(true);
            }
            break;
        case 2:
            // A deletion can arrive as a modification that sets the deleted flag, and then the row
            // goes. Other modifications leave the count alone and only ask for a redraw.
            if (track != nullptr && track->IsDeleted() && Remove(track->GetId())) {
                Changed(true);
            } else {
                Changed(false);
            }
            break;
        case 3:
            if (track != nullptr && Remove(track->GetId())) {
                Changed(true);
            }
            break;
        default:
            break;
    }
}

void TrackListModel::Fill() {
    m_ids.clear();
    for (CBaseTrack* track = m_comm.GetFirstTrack(); track != nullptr;
         track = m_comm.GetNextTrack()) {
        if (IsListable(*track)) {
            m_ids.push_back(track->GetId());
        }
    }
    // The selection is checked only after the list is complete, as the selected track may sit
    // anywhere in it.
    if (m_hasSelection && !Contains(m_selectedId)) {
        m_hasSelection = false;
    }
}

bool TrackListModel::Contains(uint32_t trackId) const {
    return std::find(m_ids.begin(), m_ids.end(), trackId) != m_ids.end();
}

// True only when the track was listed, which lets callers report a changed count just when a row
// really went. Removing the selected track clears the selection rather than passing it to a
// neighbour.
bool TrackListModel::Remove(uint32_t trackId) {
    auto found = std::find(m_ids.begin(), m_ids.end(), trackId);
    if (found == m_ids.end()) {
        return false;
    }
    m_ids.erase(found);
    if (m_hasSelection && m_selectedId == trackId) {
        m_hasSelection = false;
    }
    return true;
}

void TrackListModel::Changed(bool countChanged) {
    if (m_changed) {
        m_changed(countChanged);
    }
}

bool TrackListModel::IsActiveRunOn(uint32_t trackId) const {
    CRun* active = m_comm.GetCurrentRun();
    return active != nullptr && IsRunOn(m_comm, *active, trackId);
}

// The strictest answer is tested first: the current run on the track refuses the edit, whatever
// other runs there are. Otherwise one stopped run on it is enough for read-only, and with neither
// it is editable.
TrackListModel::Access TrackListModel::AccessOf(uint32_t trackId) const {
    if (m_comm.FindTrack(trackId) == nullptr) {
        return Access::kNone;
    }
    if (IsActiveRunOn(trackId)) {
        return Access::kRefused;
    }
    for (CRun* run = m_comm.GetFirstRun(); run != nullptr; run = m_comm.GetNextRun()) {
        if (run->HasFlag(CBaseRun::kFlagStopped) && IsRunOn(m_comm, *run, trackId)) {
            return Access::kReadOnly;
        }
    }
    return Access::kEditable;
}

// The setup gets the track's id and whether it is read-only. An unknown or refused track returns
// before it runs.
TrackListModel::Access TrackListModel::EditSelected(const SetupRunner& runSetup) {
    const CBaseTrack* track = GetSelectedTrack();
    if (track == nullptr) {
        return Access::kNone;
    }
    const uint32_t trackId = track->GetId();
    const Access access = AccessOf(trackId);
    if (access == Access::kRefused) {
        ZServices::MessageBox().Show(m_owner, Text("lgMsgGeneral_Change_Track_Configuration_Error"),
                                     Text("lgLabel_Edit_System_Setup"), MB_OK | MB_ICONERROR);
        return access;
    }
    if (access == Access::kReadOnly) {
        ZServices::MessageBox().Show(m_owner,
                                     Text("razavMsgGeneral_Change_Track_Configuration_Warning"),
                                     Text("lgLabel_Edit_System_Setup"), MB_OK | MB_ICONWARNING);
    }
    if (runSetup) {
        runSetup(trackId, access == Access::kReadOnly);
    }
    CData& data = m_comm.GetStore();
    // Sent after the setup returns, so the recalculation is requested once the editing is over,
    // for read-only access too.
    data.SendMessage(data.NewMessage(RM_RecalculateAll));
    return access;
}

TrackListModel::DeleteOutcome TrackListModel::DeleteSelected() {
    const CBaseTrack* selected = GetSelectedTrack();
    if (selected == nullptr) {
        return DeleteOutcome::kNothing;
    }
    const uint32_t trackId = selected->GetId();
    if (ZServices::MessageBox().Show(
            m_owner, TextArg("lgMsgGeneral_Delete_Track", selected->GetName()),
            Text("lgTitle_Delete_Track"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        return DeleteOutcome::kDeclined;
    }
    // The question may have taken a while: the track is looked up again.
    CTrack* track = m_comm.FindTrack(trackId);
    if (track == nullptr) {
        return DeleteOutcome::kNothing;
    }
    // Tested after the question, so a run that became current while the box was open still blocks
    // the deletion.
    if (IsActiveRunOn(trackId)) {
        ZServices::MessageBox().Show(m_owner, Text("lgMsgGeneral_Unable_to_Delete_Track"),
                                     Text("lgTitle_Unable_to_Delete_Track"),
                                     MB_OK | MB_ICONWARNING);
        return DeleteOutcome::kRefused;
    }
    CData& data = m_comm.GetStore();
    CModifyTrack* modify = data.ModifyTrack(*track);
    // Deleting is a modification that adds one flag and keeps the others. The row itself is not
    // removed here; it goes when the store reports the change to OnTracksChanged.
    modify->SetFlags(static_cast<uint8_t>(modify->GetFlags() | CBaseTrack::kDeleted));
    m_hasSelection = false;
    if (!data.CommitChanges(0, 0)) {
        // Left queued, the deletion would go out with the next unrelated commit.
        data.DiscardPendingModifications(CData::PendingKind::kTrack, trackId);
        return DeleteOutcome::kNotSent;
    }
    return DeleteOutcome::kSent;
}
