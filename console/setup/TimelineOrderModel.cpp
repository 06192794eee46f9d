/*
 * Keeps the track's and the pit lane's timelines as two lists of ids in display order, and writes
 * that order back to the track's records. Rows are looked up by id when needed, so a timeline that
 * has gone reads as null and no pointer is stored. MoveRow changes only the ids and sets
 * m_pendingOrder; ApplyOrder clears it, numbers both lists and commits. The OnTimeline handlers
 * bring the lists in line with the track, and adding or removing a timeline applies the order at
 * once. The listener is told which list has changed.
 */
#include "console/setup/TimelineOrderModel.h"

#include "console/setup/TimelineModel.h"
#include "core/comm/Data.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/model/BaseSection.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

int Ask(QWidget* owner, const std::string& text, const char* captionKey, unsigned style) {
    return ZServices::MessageBox().Show(owner, text, Text(captionKey), style);
}

}  // namespace

// Without data nothing can be committed, so ApplyOrder, ToggleFlag and Delete do nothing, while
// MoveRow still reorders the ids.
void TimelineOrderModel::SetLinks(CData* data, bool readOnly, QWidget* owner) {
    m_data = data;
    m_readOnly = readOnly;
    m_owner = owner;
}

// Drops an order that was not applied. A null track empties both lists and still tells the
// listener, so the views clear too.
void TimelineOrderModel::SetTrack(CTrack* track) {
    m_track = track;
    m_pendingOrder = false;
    Fill(kTrackList);
    Fill(kPitList);
}

TimelineOrderModel::List TimelineOrderModel::ListOf(const CBaseTimeline& timeline) {
    return timeline.HasFlag(CBaseTimeline::kPitLane) ? kPitList : kTrackList;
}

void TimelineOrderModel::Fill(List list) {
    m_ids[list].clear();
    if (m_track != nullptr) {
        auto& timelines = m_track->GetTimelines();
        for (size_t i = 0; i < timelines.GetCount(); ++i) {
            if (ListOf(*timelines.GetAt(i)) == list) {
                m_ids[list].push_back(timelines.GetAt(i)->GetId());
            }
        }
    }
    Sort(list);
    Changed(list);
}

// Goes by the orders stored in the records, so it undoes moves that were not applied yet;
// OnTimelineModified skips it for that reason while an order is pending.
void TimelineOrderModel::Sort(List list) {
    if (m_track == nullptr) {
        return;
    }
    // Stable: timelines of one order keep the track's order (a new one with order 255 stays at
    // the end).
    std::stable_sort(m_ids[list].begin(), m_ids[list].end(), [this](uint32_t a, uint32_t b) {
        const CTimeline* first = m_track->FindTimeline(a);
        const CTimeline* second = m_track->FindTimeline(b);
        // An id the track no longer has counts as 255 and sinks to the end. Orders 0, 255, 1 come
        // out as 0, 1, 255.
        return (first != nullptr ? first->GetOrder() : 255) <
               (second != nullptr ? second->GetOrder() : 255);
    });
}

void TimelineOrderModel::Changed(List list) {
    if (m_listener) {
        m_listener(list);
    }
}

// Null covers a missing track, a row past the end and an id the track no longer knows, so callers
// need only this one test.
CTimeline* TimelineOrderModel::At(List list, size_t row) const {
    if (m_track == nullptr || row >= m_ids[list].size()) {
        return nullptr;
    }
    return m_track->FindTimeline(m_ids[list][row]);
}

std::string TimelineOrderModel::CellText(List list, size_t row, int column) const {
    const CTimeline* timeline = At(list, row);
    if (timeline == nullptr) {
        return {};
    }
    char text[64];
    switch (column) {
        case kShort:
            return timeline->GetShortName();
        case kName:
            return timeline->GetName();
        case kDistance:
            std::snprintf(text, sizeof text, "%0.4f", timeline->GetDistanceFromSf());
            return text;
        case kOrder:
            // Orders are stored from 0 and shown from 1.
            std::snprintf(text, sizeof text, "%d", timeline->GetOrder() + 1);
            return text;
        default:
            return {};
    }
}

// The first match wins, so the order of the tests is the rank of the pictures: a lap counter that
// is also first after pit out shows as a lap counter.
int TimelineOrderModel::RowImage(List list, size_t row) const {
    const CTimeline* timeline = At(list, row);
    if (timeline == nullptr) {
        return kNoImage;
    }
    if (timeline->HasFlag(CBaseTimeline::kLapCounter)) {
        return kLapCounterImage;
    }
    if (timeline->HasFlag(CBaseTimeline::kFirstAfterPitOut)) {
        return kFirstAfterPitOutImage;
    }
    if (timeline->HasFlag(0x40)) {
        return kOwnImage;
    }
    if (timeline->HasFlag(CBaseTimeline::kPitIn)) {
        return kPitInImage;
    }
    if (timeline->HasFlag(CBaseTimeline::kPitOut)) {
        return kPitOutImage;
    }
    return kNoImage;
}

std::string TimelineOrderModel::DragLabel(List list, size_t row) const {
    const CTimeline* timeline = At(list, row);
    return timeline != nullptr ? timeline->GetDisplayName(true) : std::string();
}

bool TimelineOrderModel::CanStartDrag(List list, size_t row) const {
    return !m_readOnly && At(list, row) != nullptr;
}

// Reorders the ids only; the records keep their orders until ApplyOrder.
bool TimelineOrderModel::MoveRow(List list, size_t from, size_t to) {
    std::vector<uint32_t>& ids = m_ids[list];
    if (m_readOnly || from >= ids.size() || to >= ids.size() || from == to) {
        return false;
    }
    const uint32_t id = ids[from];
    // After the erase, index "to" is where the row must end up, in both directions. With ids 7 8 9
    // 5, moving 0 to 2 gives 8 9 7 5, and moving 3 to 1 gives 7 5 8 9. The last row stays
    // reachable, because inserting at the end is allowed.
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(from));
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(to), id);
    m_pendingOrder = true;
    Changed(list);
    return true;
}

// Numbers run on from the track's list into the pit lane's: three track timelines get 0 to 2 and
// two pit lane ones get 3 and 4. Returns kApplied even when every order was already right and
// nothing was sent.
TimelineOrderModel::Applied TimelineOrderModel::ApplyOrder() {
    m_lastModifications = 0;
    if (m_track == nullptr || m_data == nullptr || m_readOnly) {
        return Applied::kNothing;
    }
    const CTimeline* first = At(kTrackList, 0);
    // A track list that does not begin with a lap counter needs the operator's consent. A refusal
    // returns before anything is changed, so a pending order stays pending. An empty list asks
    // nothing.
    if (first != nullptr && !first->HasFlag(CBaseTimeline::kLapCounter)) {
        const CPackage* package = CPackage::Current();
        const std::string caption = package != nullptr ? package->GetProductName() : "";
        if (ZServices::MessageBox().Show(m_owner, Text("lgMsgGeneral_Timeline_Warning"), caption,
                                         MB_YESNO | MB_ICONQUESTION) != IDYES) {
            return Applied::kDeclined;
        }
    }
    // Cleared ahead of the commit, so that from here on OnTimelineModified sorts by the records
    // again.
    m_pendingOrder = false;
    unsigned order = 0;
    for (List list : {kTrackList, kPitList}) {
        for (uint32_t id : m_ids[list]) {
            const CTimeline* timeline = m_track->FindTimeline(id);
            // An id without a timeline uses up no number, so it leaves no gap in the orders.
            if (timeline == nullptr) {
                continue;
            }
            // One byte: 255 would read as "at the end".
            const auto wanted = static_cast<uint8_t>(std::min(order, 254u));
            ++order;
            // Only records whose order differs are sent: swapping the first two of five timelines
            // makes two modifications.
            if (timeline->GetOrder() == wanted) {
                continue;
            }
            if (CModifyTimeline* record = m_track->CreateModifyTimeline(*timeline)) {
                record->SetOrder(wanted);
                ++m_lastModifications;
            }
        }
    }
    if (m_lastModifications > 0) {
        m_data->CommitChanges(0, 0);
    }
    return Applied::kApplied;
}

// Looks for a second lap counter on the track; those in the pit lane do not count. The timeline's
// own id is skipped, because a modified one is already in the list.
bool TimelineOrderModel::Conflicts(const CBaseTimeline& timeline) const {
    if (m_track == nullptr || ListOf(timeline) != kTrackList ||
        !timeline.HasFlag(CBaseTimeline::kLapCounter)) {
        return false;
    }
    for (uint32_t id : m_ids[kTrackList]) {
        const CTimeline* other = m_track->FindTimeline(id);
        if (other != nullptr && id != timeline.GetId() &&
            other->HasFlag(CBaseTimeline::kLapCounter)) {
            return true;
        }
    }
    return false;
}

void TimelineOrderModel::OnTimelineAdded(const CBaseTimeline& timeline) {
    if (m_track == nullptr) {
        return;
    }
    // Only a warning: the timeline is listed whatever the operator does with the message.
    if (Conflicts(timeline)) {
        Ask(m_owner, Text("lgMsgWarning_Timeline_Duplication"), "lgTitle_Timeline_Settings",
            MB_OK | MB_ICONWARNING);
    }
    const List list = ListOf(timeline);
    // Taken out of both lists first, so an id reported twice still has one row.
    for (List other : {kTrackList, kPitList}) {
        auto& ids = m_ids[other];
        ids.erase(std::remove(ids.begin(), ids.end(), timeline.GetId()), ids.end());
    }
    m_ids[list].push_back(timeline.GetId());
    Sort(list);
    Changed(list);
    // Gives the new timeline a real number in place of 255 and shifts those behind it: with track
    // orders 0 to 2 and pit lane orders 3 and 4, a new track timeline gets 3 and the pit lane
    // moves to 4 and 5.
    ApplyOrder();
}

void TimelineOrderModel::OnTimelineModified(const CBaseTimeline& timeline) {
    if (m_track == nullptr) {
        return;
    }
    if (Conflicts(timeline)) {
        Ask(m_owner, Text("lgMsgWarning_Timeline_Duplication"), "lgTitle_Timeline_Settings",
            MB_OK | MB_ICONWARNING);
    }
    // A modified pit flag moves the timeline to the other list.
    const List list = ListOf(timeline);
    auto& others = m_ids[list == kTrackList ? kPitList : kTrackList];
    // remove only shifts the kept ids forward; a result equal to the end means the timeline was
    // not in the other list and has not changed lanes.
    const auto gone = std::remove(others.begin(), others.end(), timeline.GetId());
    if (gone != others.end()) {
        others.erase(gone, others.end());
        m_ids[list].push_back(timeline.GetId());
        Changed(list == kTrackList ? kPitList : kTrackList);
    }
    // A moved row the operator has not applied keeps its place.
    if (!m_pendingOrder) {
        Sort(list);
    }
    Changed(list);
}

void TimelineOrderModel::OnTimelineRemoved(uint32_t timelineId) {
    bool held = false;
    for (List list : {kTrackList, kPitList}) {
        auto& ids = m_ids[list];
        const auto gone = std::remove(ids.begin(), ids.end(), timelineId);
        if (gone != ids.end()) {
            ids.erase(gone, ids.end());
            held = true;
            Changed(list);
        }
    }
    // Closes the gap in the numbers: with orders 0, 1, 2 and the middle one gone, the last becomes
    // 1. An id that was in neither list does not start ApplyOrder, which could put a question to
    // the operator.
    if (held) {
        ApplyOrder();
    }
}

// Flips the bit and keeps the others: 0x05 with bit 0x04 becomes 0x01, and a second call brings
// 0x05 back.
bool TimelineOrderModel::ToggleFlag(List list, size_t row, uint8_t bit) {
    const CTimeline* timeline = At(list, row);
    if (timeline == nullptr || m_data == nullptr || m_readOnly) {
        return false;
    }
    CModifyTimeline* record = m_track->CreateModifyTimeline(*timeline);
    if (record == nullptr) {
        return false;
    }
    record->SetFlags(static_cast<uint8_t>(record->GetFlags() ^ bit));
    m_data->CommitChanges(0, 0);
    return true;
}

// Asks first, then settles each section that begins or ends at the timeline, and deletes only when
// all are settled. False means that the timeline was not deleted.
bool TimelineOrderModel::Delete(List list, size_t row, const SectionEditor& editSection) {
    const CTimeline* timeline = At(list, row);
    if (timeline == nullptr || m_data == nullptr || m_readOnly) {
        return false;
    }
    const CLanguages* languages = CLanguages::Current();
    const std::string question =
        languages != nullptr
            ? languages->GetTextArg("lgMsgGeneral_Delete_Timeline", timeline->GetName())
            : Text("lgMsgGeneral_Delete_Timeline");
    // The second button is the default, so pressing Enter at once deletes nothing.
    if (Ask(m_owner, question, "lgTitle_Delete_Timeline",
            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        return false;
    }
    const uint32_t timelineId = timeline->GetId();
    // The sections that would be left pointing at nothing: each one is deleted or moved before
    // the timeline goes.
    std::vector<uint32_t> using_;
    auto& sections = m_track->GetSections();
    for (size_t i = 0; i < sections.GetCount(); ++i) {
        const CBaseSection* section = sections.GetAt(i);
        if (section->GetEntryTimelineId() == timelineId ||
            section->GetExitTimelineId() == timelineId) {
            using_.push_back(section->GetId());
        }
    }
    std::vector<uint32_t> deleted;
    for (uint32_t sectionId : using_) {
        // Yes marks the section for deletion, No opens the editor to move it to another timeline,
        // and Cancel ends the whole deletion. No is the default here.
        const int answer =
            Ask(m_owner, Text("lgMsgGeneral_Delete_Section"), "lgTitle_Delete_Section",
                MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
        bool go = answer == IDYES || answer == IDNO;
        if (answer == IDYES) {
            deleted.push_back(sectionId);
        } else if (answer == IDNO) {
            // Without an editor, or when the editor reports failure, No ends the deletion like
            // Cancel does.
            go = editSection && editSection(sectionId, timelineId);
        }
        if (!go) {
            // Nothing has left yet: the moves queued so far are dropped.
            m_track->DiscardChanges();
            return false;
        }
    }
    // The marked sections are deleted only now, after the last question, so a cancel part way
    // loses none. Each is searched for again by id, and one that has gone in the meantime is
    // passed over.
    for (uint32_t sectionId : deleted) {
        for (size_t i = 0; i < sections.GetCount(); ++i) {
            if (sections.GetAt(i)->GetId() == sectionId) {
                m_track->DeleteSection(*sections.GetAt(i));
                break;
            }
        }
    }
    // The moved sections reach the server before the timeline they leave is deleted.
    m_data->CommitChanges(0, 0);
    m_track->DeleteTimeline(*timeline);
    return true;
}
