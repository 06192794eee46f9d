/*
 * Keeps a track's timelines as markers on a picture, with the decoders that serve each, and turns
 * mouse input into actions and messages for the parent. Items hold copies of the timelines plus
 * decoder ids that are looked up in the client when needed. Positions are kept in percent of the
 * picture, and marker pixels are worked out again whenever the picture or the timelines change.
 * Attach belongs before SetTrack, which requests the picture and fills the items from the client.
 * A dragged marker lives in pixels until the button goes up, then as a dropped position until the
 * record catches up.
 */
#include "console/decoders/TrackOverviewModel.h"

#include "core/comm/DMComm.h"
#include "core/comm/WFComm.h"
#include "core/model/BaseTrack.h"
#include "core/model/ChangeKinds.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMStatus.h"
#include "core/model/ModifyDecoder.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr uint8_t kLoopDecoderClass = 0;
// Compared with the decoder's sync method: StateImage looks at the lock bit below only for
// decoders that use this source.
constexpr uint8_t kGpsSource = 1;
constexpr uint8_t kGpsLocked = 0x02;
constexpr uint32_t kNoTimeline = CDMDecoder::kNone;
// Positions in percent closer than this are one position (the record keeps what was dropped).
constexpr double kSamePosition = 1e-9;

// Port -1 means the decoder has none. Join leaves such a decoder off the markers, and DropDecoder
// opens a port for it if it is not connected either.
bool HasPort(const CDMDecoder& decoder) {
    return decoder.GetPort() != -1;
}

bool IsConnected(const CDMDecoder& decoder) {
    return decoder.GetConnectionState() != 0;
}

// The pixel of a position in percent, truncated as the markers have always been placed. The
// position a marker reports is its pixel in percent of the picture, which in floating point can
// come out a hair below the pixel it was taken from; the hair is not a pixel.
int PixelOf(int extent, double percent) {
    const double hundredths = static_cast<double>(extent) * percent;
    // The result is cut down twice, by trunc and by the integer division. An extent of 640 at 25.5
    // percent gives 16320 and so pixel 163. The small addition matters where the product should be
    // exactly 16300 but comes out just below it, which would otherwise give 162.
    return static_cast<int>(std::trunc(hundredths + 1e-6)) / 100;
}

}  // namespace

TrackOverviewModel::TrackOverviewModel(ITrackOverviewView& view) : m_view(view) {}

// Detaches from whatever is still attached. A track or track list destroyed earlier has already
// cleared its pointer through OnSubjectDestroyed, so it is not touched again here.
TrackOverviewModel::~TrackOverviewModel() {
    if (m_track != nullptr) {
        CTimelinesObserver::Detach(m_track);
    }
    if (m_comm != nullptr) {
        DetachComm(m_comm);
    }
    if (m_tracks != nullptr) {
        CTracksObserver::Detach(m_tracks);
    }
}

// Any of the pointers may be null; the methods that need one check for it. They are stored before
// the observers are attached, so a notification sent while attaching finds them set.
void TrackOverviewModel::Attach(CWFComm* fileComm, CDMComm* comm, CTracksSubject* tracks,
                                bool editable) {
    m_fileComm = fileComm;
    m_comm = comm;
    m_tracks = tracks;
    m_editable = editable;
    if (comm != nullptr) {
        AttachComm(comm);
    }
    if (tracks != nullptr) {
        CTracksObserver::Attach(tracks);
    }
}

// Shrinks only pictures that are too high, with one factor for both sides: a picture twice the
// maximum height ends up half as wide. Width alone is never a reason to scale.
ZSize TrackOverviewModel::ScaledPictureSize(ZSize natural) {
    if (natural.cy > kMaxPictureHeight) {
        const double factor = static_cast<double>(kMaxPictureHeight) / natural.cy;
        return {static_cast<int>(natural.cx * factor), kMaxPictureHeight};
    }
    return natural;
}

ZRect TrackOverviewModel::MarkerRect(ZSize picture, double xPercent, double yPercent) {
    const int x = PixelOf(picture.cx, xPercent);
    const int y = PixelOf(picture.cy, yPercent);
    return {x, y, x + kMarkerSize, y + kMarkerSize};
}

// Centres the label below the marker with room around the text. A marker from 100 to 120 with its
// bottom at 50 and a text of 41 by 12 has centre 110 and half width 24, which gives 86 to 134
// across and 52 to 66 down. The integer halving can cost a pixel of width.
ZRect TrackOverviewModel::LabelRect(const ZRect& marker, ZSize text) {
    const int centre = marker.left + marker.Width() / 2;
    const int half = (text.cx + 8) / 2;
    return {centre - half, marker.bottom + 2, centre + half, marker.bottom + text.cy + 4};
}

// Searches from the back, so if two items carry the same timeline id the one added last is found.
// HitTest uses the same direction.
const TrackOverviewModel::Item* TrackOverviewModel::FindItem(uint32_t timelineId) const {
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (it->timeline.GetId() == timelineId) {
            return &*it;
        }
    }
    return nullptr;
}

TrackOverviewModel::Item* TrackOverviewModel::FindItemById(uint32_t timelineId) {
    return const_cast<Item*>(FindItem(timelineId));
}

// The worst decoder decides the picture. An error returns at once, a warning is only remembered
// because a later decoder may still be an error, and ids the client no longer holds do not count.
// A connected decoder without a status is taken as fine.
int TrackOverviewModel::StateImage(const Item& item) const {
    bool any = false;
    bool warning = false;
    for (uint32_t id : item.decoders) {
        const CDMDecoder* decoder = m_comm != nullptr ? m_comm->FindDecoder(id) : nullptr;
        if (decoder == nullptr) {
            continue;
        }
        any = true;
        const CDMStatus* status = decoder->GetLatestStatus();
        if (!IsConnected(*decoder) ||
            (status != nullptr && (status->GetErrorFlags() & kConnectionProblem) != 0)) {
            return kImageError;
        }
        if (status != nullptr && ((status->GetErrorFlags() & kWarningProblems) != 0 ||
                                  (decoder->GetSyncMethod() == kGpsSource &&
                                   (status->GetGpsState() & kGpsLocked) == 0))) {
            warning = true;
        }
    }
    if (!any) {
        return kImageNoDecoder;
    }
    return warning ? kImageWarning : kImageOk;
}

// The drag is cancelled first, while the item it refers to still exists to be put back.
void TrackOverviewModel::ClearItems() {
    CancelDrag();
    m_items.clear();
}

void TrackOverviewModel::SetTrack(CBaseTrack* track) {
    // The same track's timelines all sent again: markers dropped and not stored yet stay.
    std::map<uint32_t, std::pair<double, double>> dropped;
    // Must run before ClearItems, which discards the items holding these positions.
    if (track != nullptr && track == m_track) {
        for (const Item& item : m_items) {
            if (item.dropped) {
                dropped[item.timeline.GetId()] = *item.dropped;
            }
        }
    }
    ClearItems();
    // The same track again (its timelines reloaded, told while its subject notifies) stays
    // attached: attached again, it would be told once more by the same notification.
    if (track != m_track) {
        if (m_track != nullptr) {
            CTimelinesObserver::Detach(m_track);
        }
        m_track = track;
        if (track != nullptr) {
            CTimelinesObserver::Attach(track);
        }
    }
    if (track != nullptr) {
        // Each item gets its own copy of the timeline, so moving a marker changes the copy and not
        // the track's record.
        CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
        for (size_t i = 0; i < timelines.GetCount(); ++i) {
            m_items.push_back({*timelines.GetAt(i), {}, {}, {}});
            if (const auto kept = dropped.find(timelines.GetAt(i)->GetId());
                kept != dropped.end()) {
                // The position has to be set before KeepDropped, which then either clears it
                // because the record has it already or writes it into the fresh copy.
                m_items.back().dropped = kept->second;
                KeepDropped(m_items.back());
            }
        }
        Layout();
        RequestPicture(track->GetLayoutText());
        if (m_comm != nullptr) {
            // The new items have no decoders yet, so those the client already holds are joined
            // here.
            OnDecodersRefreshed();
        }
    }
    m_view.Repaint();
}

// Shows a picture without a track. Letting go of the track also keeps its later notifications from
// adding markers to this picture.
void TrackOverviewModel::LoadPictureFile(const std::string& name) {
    ClearItems();
    if (m_track != nullptr) {
        CTimelinesObserver::Detach(m_track);
        m_track = nullptr;
    }
    RequestPicture(name);
    m_view.Repaint();
}

void TrackOverviewModel::ShowPicture(const std::string& name) {
    RequestPicture(name);
}

void TrackOverviewModel::AddTimeline(const CBaseTimeline& timeline) {
    m_items.push_back({timeline, {}, {}, {}});
    Layout();
    m_view.Repaint();
}

void TrackOverviewModel::RequestPicture(const std::string& name) {
    if (m_fileComm != nullptr) {
        // Only the latest request id is kept. If a second picture is asked for before the first
        // arrives, OnFile drops the first answer, so a slow file cannot replace a newer choice.
        m_pictureRequest = m_fileComm->RequestFile(kPictureFolder, name, this);
    }
}

// Settles a dropped position against a record that has just been copied in. With a drop at 40 and
// 25 percent, a record at 40 and 25 ends the wait, while one still at 10 and 10 has its copy set
// back to 40 and 25 so that the marker does not jump.
void TrackOverviewModel::KeepDropped(Item& item) {
    if (!item.dropped) {
        return;
    }
    const auto [x, y] = *item.dropped;
    if (std::abs(item.timeline.GetXPos() - x) < kSamePosition &&
        std::abs(item.timeline.GetYPos() - y) < kSamePosition) {
        item.dropped.reset();
        return;
    }
    // Another change of the timeline (its order) came before the dropped position was stored.
    item.timeline.SetXPos(x);
    item.timeline.SetYPos(y);
}

void TrackOverviewModel::Layout() {
    for (Item& item : m_items) {
        item.marker = MarkerRect(m_picture, item.timeline.GetXPos(), item.timeline.GetYPos());
    }
}

// Shared end of both picture sources; m_picture must already hold the new size, since the drag
// limits and the marker layout are taken from it.
void TrackOverviewModel::PictureLoaded() {
    // A marker being dragged was placed for the picture that went.
    CancelDrag();
    m_client = m_picture;
    Layout();
    m_view.PostToParent(WM_SIZE, 0);
    m_view.Repaint();
}

void TrackOverviewModel::OnFile(int32_t request, const std::vector<uint8_t>& content, int32_t found,
                                const std::string& /*text*/) {
    if (request != m_pictureRequest) {
        return;
    }
    // No request is pending from here on, so a repeated answer with the same id is ignored.
    m_pictureRequest = -1;
    // A file not found, an empty one and one that cannot be decoded all end as no size, and so in
    // the error picture with its own fixed size.
    const std::optional<ZSize> natural =
        found != 0 && !content.empty() ? m_view.DecodePicture(content) : std::nullopt;
    if (natural && natural->cx > 0 && natural->cy > 0) {
        m_picture = ScaledPictureSize(*natural);
        m_view.UseDecodedPicture(m_picture);
    } else {
        m_picture = kErrorPictureSize;
        m_view.UseErrorPicture(m_picture);
    }
    PictureLoaded();
    if (m_comm != nullptr) {
        // Asked for only once the file has been dealt with, whether it was usable or not. A usable
        // answer replaces the picture in OnSystemSetupPicture; an unusable one leaves the current
        // picture standing.
        m_comm->GetSystemSetupPicture();
    }
}

void TrackOverviewModel::OnSystemSetupPicture(const std::vector<uint8_t>& picture) {
    const std::optional<ZSize> natural =
        picture.empty() ? std::nullopt : m_view.DecodePicture(picture);
    if (!natural || natural->cx <= 0 || natural->cy <= 0) {
        return;
    }
    m_picture = ScaledPictureSize(*natural);
    m_view.UseDecodedPicture(m_picture);
    // The markers follow the new picture's size, as they do after a picture file.
    PictureLoaded();
}

// Reports the marker's pixel rather than the timeline's stored percent, so during a drag it gives
// the place under way. Pixel 163 of 640 is 25.46875 percent, which PixelOf turns back into 163. On
// false the two outputs are left unchanged.
bool TrackOverviewModel::GetItemPosition(uint32_t timelineId, double& xPercent,
                                         double& yPercent) const {
    const Item* item = FindItem(timelineId);
    if (item == nullptr || m_picture.cx <= 0 || m_picture.cy <= 0) {
        return false;
    }
    xPercent = item->marker.left * 100.0 / m_picture.cx;
    yPercent = item->marker.top * 100.0 / m_picture.cy;
    return true;
}

// The point is the one RightButtonUp stored last. Without a picture size the result is 0, which
// avoids dividing by zero.
void TrackOverviewModel::GetClickPosition(double& xPercent, double& yPercent) const {
    xPercent = m_picture.cx > 0 ? m_clickPoint.x * 100.0 / m_picture.cx : 0;
    yPercent = m_picture.cy > 0 ? m_clickPoint.y * 100.0 / m_picture.cy : 0;
}

// Where markers overlap, the item added last wins. The right and bottom edges do not belong to the
// marker: one from 100 to 120 is hit at 100 up to 119.
const TrackOverviewModel::Item* TrackOverviewModel::HitTest(ZPoint point) const {
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        const ZRect& m = it->marker;
        if (point.x >= m.left && point.x < m.right && point.y >= m.top && point.y < m.bottom) {
            return &*it;
        }
    }
    return nullptr;
}

TrackOverviewModel::Item* TrackOverviewModel::HitItem(ZPoint point) {
    return const_cast<Item*>(HitTest(point));
}

void TrackOverviewModel::LeftButtonDown(ZPoint point) {
    if (!m_editable) {
        return;
    }
    if (const Item* item = HitTest(point)) {
        m_dragged = item->timeline.GetId();
        // Remembers where inside the marker it was gripped, so it does not jump to the pointer.
        // Gripped at 105 with its left edge at 100, a move to 150 puts the edge at 145.
        m_grab = {point.x - item->marker.left, point.y - item->marker.top};
    }
}

// Moves only the marker's rectangle. The timeline copy keeps its old position until the button is
// released, which is what lets CancelDrag put the marker back.
bool TrackOverviewModel::MouseMove(ZPoint point) {
    if (!m_dragged) {
        return false;
    }
    Item* item = FindItemById(*m_dragged);
    if (item == nullptr) {
        CancelDrag();
        return false;
    }
    // The lower limit is applied last, so a picture smaller than the drag margin gives 0 instead
    // of a negative position.
    const auto clamp = [](int value, int high) { return std::max(0, std::min(value, high)); };
    const int left = clamp(point.x - m_grab.x, m_client.cx - kDragMargin);
    const int top = clamp(point.y - m_grab.y, m_client.cy - kDragMargin);
    item->marker = {left, top, left + kMarkerSize, top + kMarkerSize};
    m_view.Repaint();
    return true;
}

// Ends a drag or acts as a click, not both. In editable mode a press on a marker starts a drag, so
// its release is reported to the parent even if the pointer never moved, and no action is
// returned.
TrackOverviewModel::Action TrackOverviewModel::LeftButtonUp(ZPoint point) {
    if (m_dragged) {
        const uint32_t id = *m_dragged;
        m_dragged.reset();
        if (Item* item = FindItemById(id)) {
            // The marker stays where it was dropped when the picture is laid out again before
            // the parent's change reaches the record (a new picture, a resize).
            if (m_picture.cx > 0 && m_picture.cy > 0) {
                item->timeline.SetXPos(item->marker.left * 100.0 / m_picture.cx);
                item->timeline.SetYPos(item->marker.top * 100.0 / m_picture.cy);
                item->dropped = std::make_pair(item->timeline.GetXPos(), item->timeline.GetYPos());
            }
            // Posted after the copy has its new position, so that a parent asking for the item's
            // position gets the dropped place.
            m_view.PostToParent(kDragEndedMessage, id);
        }
        return {};
    }
    const Item* item = HitTest(point);
    if (item == nullptr || m_comm == nullptr || m_track == nullptr) {
        return {};
    }
    // A click opens the first decoder that the client still holds; stale ids are passed over. If
    // none is left, the wizard is opened for the timeline instead.
    for (uint32_t id : item->decoders) {
        if (m_comm->FindDecoder(id) != nullptr) {
            return {Action::Kind::kOpenSettings, id};
        }
    }
    return {Action::Kind::kOpenWizard, item->timeline.GetId()};
}

// Unlike a single click, this looks at the first decoder only and wants it connected; it does not
// go on to the next one or to the wizard.
TrackOverviewModel::Action TrackOverviewModel::DoubleClick(ZPoint point) {
    const Item* item = HitTest(point);
    if (item == nullptr || m_comm == nullptr || item->decoders.empty()) {
        return {};
    }
    const CDMDecoder* first = m_comm->FindDecoder(item->decoders.front());
    if (first == nullptr || !IsConnected(*first)) {
        return {};
    }
    return {Action::Kind::kOpenSettings, first->GetId()};
}

void TrackOverviewModel::RightButtonUp(ZPoint point) {
    // Stored even when no marker is hit, because GetClickPosition reads it afterwards for a place
    // on the bare picture.
    m_clickPoint = point;
    const Item* item = HitTest(point);
    m_view.PostToParent(kRightClickMessage,
                        item != nullptr ? static_cast<int64_t>(item->timeline.GetId()) : -1);
}

TrackOverviewModel::Cursor TrackOverviewModel::CursorAt(ZPoint point) const {
    // Comes before the hit test: at the picture's edge the clamped marker can lag behind the
    // pointer, and the cursor should not change in the middle of a drag.
    if (m_dragged) {
        return Cursor::kMove;
    }
    if (HitTest(point) == nullptr) {
        return Cursor::kArrow;
    }
    return m_editable ? Cursor::kMove : Cursor::kHand;
}

void TrackOverviewModel::CancelDrag() {
    if (!m_dragged) {
        return;
    }
    const uint32_t id = *m_dragged;
    m_dragged.reset();
    // The marker goes back to where its timeline is.
    if (Item* item = FindItemById(id)) {
        item->marker = MarkerRect(m_picture, item->timeline.GetXPos(), item->timeline.GetYPos());
    }
    m_view.Repaint();
}

bool TrackOverviewModel::CanDropAt(ZPoint point) const {
    return m_comm != nullptr && HitTest(point) != nullptr;
}

// Assigns the decoder to the timeline under the point. True means that the change was committed to
// the client. The items are not touched here; they follow when the decoder's timeline change is
// notified.
bool TrackOverviewModel::DropDecoder(int64_t decoderId, ZPoint point) {
    const Item* item = HitTest(point);
    // The range is checked before the cast, which would otherwise cut 4294967301 down to decoder
    // 5.
    if (m_comm == nullptr || item == nullptr || decoderId < 0 || decoderId > UINT32_MAX) {
        return false;
    }
    const uint32_t id = static_cast<uint32_t>(decoderId);
    const CDMDecoder* decoder = m_comm->FindDecoder(id);
    if (decoder == nullptr) {
        return false;
    }
    if (!IsConnected(*decoder) && !HasPort(*decoder)) {
        m_comm->OpenDecoderPort(id);
    }
    CModifyDecoder* change = m_comm->ModifyDecoder(id);
    if (change == nullptr) {
        return false;
    }
    // The record's copy and name of its timeline go with the id, as every assignment sends them.
    change->SetTimelineId(item->timeline.GetId());
    change->SetTimelineIdA(item->timeline.GetId());
    change->SetTimelineName(item->timeline.GetName());
    m_comm->CommitChanges();
    return true;
}

// Adds the id at most once, so a decoder whose first and second timeline are the same appears once
// on that marker. An id of a timeline not shown here is ignored.
void TrackOverviewModel::Join(uint32_t timelineId, const CDMDecoder& decoder) {
    if (timelineId == kNoTimeline || !HasPort(decoder)) {
        return;
    }
    Item* item = FindItemById(timelineId);
    if (item != nullptr && std::find(item->decoders.begin(), item->decoders.end(),
                                     decoder.GetId()) == item->decoders.end()) {
        item->decoders.push_back(decoder.GetId());
    }
}

void TrackOverviewModel::Leave(uint32_t timelineId, uint32_t decoderId) {
    if (Item* item = FindItemById(timelineId)) {
        std::erase(item->decoders, decoderId);
    }
}

void TrackOverviewModel::OnDecodersRefreshed() {
    // The list replaced the records: every item is filled again from the client.
    for (Item& item : m_items) {
        item.decoders.clear();
    }
    if (m_comm != nullptr) {
        // The client keeps the place of this walk itself, as GetNextDecoder takes no argument, so
        // nothing called in the loop may start another one.
        for (CDMDecoder* d = m_comm->GetFirstDecoder(); d != nullptr;
             d = m_comm->GetNextDecoder()) {
            OnDecoderAdded(d);
        }
    }
    m_view.Repaint();
}

// Joins both timelines a decoder can serve, so one decoder may appear on two markers. Other
// decoder classes are ignored.
void TrackOverviewModel::OnDecoderAdded(CDMDecoder* decoder) {
    if (decoder == nullptr || decoder->GetKind() != kLoopDecoderClass) {
        return;
    }
    Join(decoder->GetTimelineId(), *decoder);
    Join(decoder->GetSecondTimelineId(), *decoder);
    m_view.Repaint();
}

// Takes the id off the marker it left before joining the new one. The decoder must already carry
// its new timeline id, since only the old one is passed in.
void TrackOverviewModel::OnDecoderTimelineChanged(CDMDecoder* decoder, uint32_t oldTimelineId) {
    if (decoder == nullptr || decoder->GetKind() != kLoopDecoderClass) {
        return;
    }
    Leave(oldTimelineId, decoder->GetId());
    Join(decoder->GetTimelineId(), *decoder);
    m_view.Repaint();
}

void TrackOverviewModel::OnDecoderSecondTimelineChanged(CDMDecoder* decoder,
                                                        uint32_t oldSecondTimelineId) {
    if (decoder == nullptr || decoder->GetKind() != kLoopDecoderClass) {
        return;
    }
    Leave(oldSecondTimelineId, decoder->GetId());
    Join(decoder->GetSecondTimelineId(), *decoder);
    m_view.Repaint();
}

// Only changes to the shown track matter. Removal lets go of it and clears the markers; any other
// kind reloads it through SetTrack, which keeps positions dropped but not yet stored.
void TrackOverviewModel::OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t) {
    if (track == nullptr || track != m_track) {
        return;
    }
    SetTrack(kind == kChangeRemoved ? nullptr : track);
}

void TrackOverviewModel::OnSubjectDestroyed(CTracksSubject* subject) {
    if (subject == m_tracks) {
        // Forgotten so that the destructor does not detach from a list that is gone.
        m_tracks = nullptr;
    }
}

void TrackOverviewModel::OnTimelinesChanged(int32_t kind, CBaseTimeline* timeline, int64_t,
                                            CTimelinesSubject* subject) {
    if (m_track == nullptr || subject != static_cast<CTimelinesSubject*>(m_track)) {
        return;
    }
    // Whatever changed, a marker in the middle of a drag no longer stands for what it did.
    CancelDrag();
    // No single timeline named means the whole set may have changed, so all items are rebuilt.
    if (timeline == nullptr) {
        SetTrack(m_track);
        return;
    }
    const uint32_t id = timeline->GetId();
    if (kind == kChangeRemoved) {
        std::erase_if(m_items, [id](const Item& item) { return item.timeline.GetId() == id; });
    } else if (Item* item = FindItemById(id)) {
        // Only the timeline copy is replaced; the item keeps its decoders and any dropped
        // position, which KeepDropped then checks against the new record.
        item->timeline = *timeline;
        KeepDropped(*item);
        Layout();
    } else {
        m_items.push_back({*timeline, {}, {}, {}});
        // A decoder may have been assigned to this timeline before the timeline was listed, when
        // Join found no item for it. The walk picks up those decoders now.
        if (m_comm != nullptr) {
            for (CDMDecoder* d = m_comm->GetFirstDecoder(); d != nullptr;
                 d = m_comm->GetNextDecoder()) {
                if (d->GetKind() == kLoopDecoderClass &&
                    (d->GetTimelineId() == id || d->GetSecondTimelineId() == id)) {
                    Join(id, *d);
                }
            }
        }
        Layout();
    }
    m_view.Repaint();
}

// The items go together with the track. There is no detach here because the subject itself is
// being destroyed, and clearing m_track keeps the destructor and SetTrack from trying it later.
void TrackOverviewModel::OnSubjectDestroyed(CTimelinesSubject* subject) {
    if (m_track != nullptr && subject == static_cast<CTimelinesSubject*>(m_track)) {
        ClearItems();
        m_track = nullptr;
        m_view.Repaint();
    }
}
