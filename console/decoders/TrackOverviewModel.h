#pragma once

#include "core/comm/FileObserver.h"
#include "core/model/BaseTimeline.h"
#include "core/model/DMCommObserver.h"
#include "core/model/TimelinesObserver.h"
#include "core/model/TracksObserver.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class CBaseTrack;
class CDMComm;
class CWFComm;

// What the track overview's model asks of its window: the picture decoded and shown, a repaint,
// and the messages to the window's parent.
class ITrackOverviewView {
public:
    virtual ~ITrackOverviewView() = default;

    // Decodes a picture and keeps it aside; its size in pixels, or none when the bytes are no
    // picture (the picture shown stays).
    virtual std::optional<ZSize> DecodePicture(const std::vector<uint8_t>& bytes) = 0;
    // The picture put aside becomes the one shown, scaled to the size.
    virtual void UseDecodedPicture(ZSize size) = 0;
    // The picture that says the track's picture could not be loaded, at the size.
    virtual void UseErrorPicture(ZSize size) = 0;
    virtual void Repaint() = 0;
    virtual void PostToParent(uint32_t message, int64_t value) = 0;
};

// The rules of the track overview, without widgets: the picture of a track with a 16-pixel
// marker per timeline at the timeline's position, in percent of the picture, each marker showing
// the state of the decoders that serve the timeline. In edit use the operator drags markers and
// the parent stores the positions it reports; in monitoring use a click opens the decoder's
// settings or the connect wizard, and a decoder dropped on a marker is assigned to its timeline.
//
// Items are copies of the timelines and hold decoder ids, never records: a decoder list that
// replaces the records, or a track or timeline change in the middle of a drag (which cancels the
// drag), leaves nothing pointing at a freed record. Positions are taken from the picture size both
// ways, so the window's size never moves a stored position. User interface thread.
class TrackOverviewModel : public CDMCommObserver,
                           public CFileObserver,
                           public CTracksObserver,
                           public CTimelinesObserver {
public:
    static constexpr int kMarkerSize = 16;
    // Drags stop this far from the window's right and bottom edges.
    static constexpr int kDragMargin = 30;
    static constexpr int kMaxPictureHeight = 500;
    static constexpr ZSize kErrorPictureSize{525, 300};
    static constexpr uint32_t kPictureFolder = 1;
    // Messages to the parent: a drag ended (the timeline id), a right click (the timeline id under
    // the mouse, or -1); WM_SIZE after a picture was loaded.
    static constexpr uint32_t kDragEndedMessage = 34000;
    static constexpr uint32_t kRightClickMessage = 34002;
    // The state pictures of a marker (decoder image list).
    static constexpr int kImageOk = 30;
    static constexpr int kImageWarning = 31;
    static constexpr int kImageError = 32;
    static constexpr int kImageNoDecoder = 33;
    // Problem bits of a decoder status.
    static constexpr uint32_t kConnectionProblem = 0x10;
    static constexpr uint32_t kWarningProblems = 0x01 | 0x02 | 0x04 | 0x08 | 0x20;

    struct Item {
        CBaseTimeline timeline;          // a copy of the record
        std::vector<uint32_t> decoders;  // ids of the decoders serving it, each once
        ZRect marker;                    // client pixels
        // Where the operator dropped the marker (percent of the picture), until the record
        // arrives with that position: the parent stores it later, and changes of the record
        // that come meanwhile keep the marker where it was dropped.
        std::optional<std::pair<double, double>> dropped;
    };

    // What a click asks the window to open.
    struct Action {
        enum class Kind { kNone, kOpenSettings, kOpenWizard };
        Kind kind = Kind::kNone;
        uint32_t id = 0;  // the decoder for the settings, the timeline for the wizard
    };

    enum class Cursor { kArrow, kMove, kHand };

    explicit TrackOverviewModel(ITrackOverviewView& view);
    ~TrackOverviewModel() override;

    // None is owned; the decoder client is null in edit use.
    void Attach(CWFComm* fileComm, CDMComm* comm, CTracksSubject* tracks, bool editable);
    // Shows the track's timelines and fetches its picture; null shows nothing.
    void SetTrack(CBaseTrack* track);
    // Shows no track: fetches the picture file for timelines added one by one.
    void LoadPictureFile(const std::string& name);
    // Fetches and shows that picture for the track shown, keeping its markers: a picture the
    // track takes once its changes are committed.
    void ShowPicture(const std::string& name);
    void AddTimeline(const CBaseTimeline& timeline);

    // A picture's displayed size: at most 500 pixels high, the width scaled with it.
    static ZSize ScaledPictureSize(ZSize natural);
    // The marker of a position in percent on a picture of that size.
    static ZRect MarkerRect(ZSize picture, double xPercent, double yPercent);
    // The box of the short name under a marker, for a text of that size.
    static ZRect LabelRect(const ZRect& marker, ZSize text);

    const std::vector<Item>& GetItems() const { return m_items; }
    const Item* FindItem(uint32_t timelineId) const;
    // The state picture of an item: its decoders as the client holds them now.
    int StateImage(const Item& item) const;
    CBaseTrack* GetTrack() const { return m_track; }
    bool IsEditable() const { return m_editable; }
    ZSize GetPictureSize() const { return m_picture; }
    ZSize GetClientSize() const { return m_client; }
    void SetClientSize(ZSize size) { m_client = size; }

    // The marker's left and top in percent of the picture; false when no item has the id.
    bool GetItemPosition(uint32_t timelineId, double& xPercent, double& yPercent) const;
    // The last right click in percent of the picture.
    void GetClickPosition(double& xPercent, double& yPercent) const;

    // The item under the client point (the last drawn wins); null when none.
    const Item* HitTest(ZPoint point) const;
    void LeftButtonDown(ZPoint point);
    // True when something moved.
    bool MouseMove(ZPoint point);
    Action LeftButtonUp(ZPoint point);
    Action DoubleClick(ZPoint point);
    void RightButtonUp(ZPoint point);
    Cursor CursorAt(ZPoint point) const;
    bool IsDragging() const { return m_dragged.has_value(); }
    // Ends a drag without reporting it.
    void CancelDrag();

    // A decoder dragged from a decoder list may be dropped only on a marker of a monitoring view.
    bool CanDropAt(ZPoint point) const;
    // Assigns the decoder to the timeline of the marker under the point: one decoder change
    // (after a connection for a decoder that has none). False when nothing was sent.
    bool DropDecoder(int64_t decoderId, ZPoint point);

    // CDMCommObserver
    void OnDecodersRefreshed() override;
    void OnDecoderAdded(CDMDecoder* decoder) override;
    void OnDecoderTimelineChanged(CDMDecoder* decoder, uint32_t oldTimelineId) override;
    void OnDecoderSecondTimelineChanged(CDMDecoder* decoder, uint32_t oldSecondTimelineId) override;
    void OnSystemSetupPicture(const std::vector<uint8_t>& picture) override;
    // CFileObserver
    void OnFile(int32_t request, const std::vector<uint8_t>& content, int32_t found,
                const std::string& text) override;
    // CTracksObserver
    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) override;
    void OnSubjectDestroyed(CTracksSubject* subject) override;
    // CTimelinesObserver
    void OnTimelinesChanged(int32_t kind, CBaseTimeline* timeline, int64_t requestNumber,
                            CTimelinesSubject* subject) override;
    void OnSubjectDestroyed(CTimelinesSubject* subject) override;

private:
    Item* FindItemById(uint32_t timelineId);
    Item* HitItem(ZPoint point);
    void ClearItems();
    void RequestPicture(const std::string& name);
    void Layout();
    // An item whose marker was dropped keeps the dropped position until its record has it.
    static void KeepDropped(Item& item);
    void PictureLoaded();
    void Join(uint32_t timelineId, const CDMDecoder& decoder);
    void Leave(uint32_t timelineId, uint32_t decoderId);

    ITrackOverviewView& m_view;
    CWFComm* m_fileComm = nullptr;
    CDMComm* m_comm = nullptr;
    CTracksSubject* m_tracks = nullptr;
    CBaseTrack* m_track = nullptr;
    bool m_editable = false;
    std::vector<Item> m_items;
    ZSize m_picture{};
    ZSize m_client{};
    std::optional<uint32_t> m_dragged;  // the timeline id of the marker being dragged
    ZPoint m_grab{};
    ZPoint m_clickPoint{};
    int32_t m_pictureRequest = -1;
};
