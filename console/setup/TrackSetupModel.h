#pragma once

#include "core/comm/FileObserver.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CData;
class CTrack;
class CWFComm;
class QWidget;
class TrackPicture;

// The rules of the track setup dialog: which tasks are open, the track picture's upload and the
// timeline icons' positions. The picture's name changes only when the file server has stored the
// picture, so that the track never points at a file the server does not have. Icon positions are
// kept here (the last one per timeline) until Close writes them onto the timelines as they are
// then and commits them with the track's other changes in one go; Cancel drops them. In
// read-only use nothing that changes the track is queued or sent. User interface thread.
class TrackSetupModel : public CFileObserver {
public:
    // The task pane's commands, in the pane's order.
    enum Task : uint32_t {
        kEditSettings = 33000,
        kLoadPicture = 33001,
        kLoadStandard = 33002,
        kLoadFile = 33003,
        kSaveFile = 33004,
        kAddTrackTimeline = 33005,
        kEditTrackTimeline = 33006,
        kDeleteTrackTimeline = 33007,
        kAddPitTimeline = 33008,
        kEditPitTimeline = 33009,
        kDeletePitTimeline = 33010,
        kAddSection = 33011,
        kEditSection = 33012,
        kDeleteSection = 33013,
    };
    static constexpr uint32_t kFirstTask = kEditSettings;
    static constexpr uint32_t kLastTask = kDeleteSection;
    // Pictures are kept no higher than this; lower ones keep their size.
    static constexpr int kMaxPictureHeight = 400;
    // The file server refuses contents above this.
    static constexpr uint64_t kMaxFileSize = 64ull * 1024 * 1024;
    // How long an upload waits for the file server's answer.
    static constexpr unsigned kUploadTimeoutMs = 30000;

    enum class UploadResult { kSent, kTooLarge, kUnreadable, kBusy, kNoServer, kRefused };

    TrackSetupModel(CData& data, CWFComm* fileComm, CTrack* track, bool readOnly);
    ~TrackSetupModel() override;

    CTrack* Track() const { return m_track; }
    bool IsReadOnly() const { return m_readOnly; }
    // Where the operator's messages appear; not owned.
    void SetOwner(QWidget* owner) { m_owner = owner; }

    // The selections the edit and delete tasks follow.
    void SetTrackTimelineSelected(bool selected) { m_trackTimelineSelected = selected; }
    void SetPitTimelineSelected(bool selected) { m_pitTimelineSelected = selected; }
    void SetSectionSelected(bool selected) { m_sectionSelected = selected; }
    bool IsTaskEnabled(uint32_t command) const;

    // The header texts: "Track setup for Club & Co" and "Length: 4.20000 km".
    std::string Title() const;
    std::string Subtitle() const;

    // The size a picture is stored at: no higher than kMaxPictureHeight, keeping the aspect
    // ratio (the width truncated, at least 1).
    static ZSize StoredPictureSize(ZSize picture);
    // "Tracks\background12.jpg".
    static std::string PictureName(uint32_t trackId);
    // The chosen path with ".xml" appended when it has none anywhere (letter case counts).
    static std::string ConfigurationFileName(const std::string& chosen);

    // Sends the encoded picture to the file server under PictureName; the track takes the name
    // when the server reports it stored. A refusal is shown to the operator.
    UploadResult UploadPicture(const std::vector<uint8_t>& jpeg);
    // The picture the operator chose, as read: one that could not be read or is too large is
    // refused with a message and nothing is sent.
    UploadResult UploadPicture(const TrackPicture& picture);
    bool IsUploading() const { return m_upload >= 0; }
    // The picture name the upload in flight will give the track.
    const std::string& UploadName() const { return m_uploadName; }
    // The server did not answer in time: the upload is forgotten (a late answer changes nothing)
    // and the operator told; the track keeps its picture.
    void OnUploadTimedOut();
    // Called once the track took a newly stored picture (the dialog shows it at once).
    void SetPictureStoredHandler(std::function<void(const std::string&)> handler) {
        m_pictureStored = std::move(handler);
    }
    // Called whenever an upload ends, stored or not (the dialog opens the picture task again).
    void SetUploadEndedHandler(std::function<void()> handler) {
        m_uploadEnded = std::move(handler);
    }

    // The overview reported a dragged icon at this picture-based position (percent of the
    // picture of this size). The position is clamped to 0-100 and queued for the timeline;
    // false when nothing was queued (read-only, no such timeline, or the icon did not move).
    bool OnIconMoved(uint32_t timelineId, double xPercent, double yPercent, ZSize picture);

    // Applies the configuration file to the track with its track values, after the operator
    // agreed; a file that cannot be read as a configuration is reported and changes nothing.
    enum class LoadResult { kApplied, kDeclined, kUnreadable, kRefused };
    LoadResult LoadConfiguration(const std::string& path);
    // Writes the track's configuration, with the dragged positions waiting for Close, to the
    // chosen path (".xml" appended when missing); nothing is sent. A failure is reported. The
    // written path, empty on failure.
    std::string SaveConfiguration(const std::string& chosen);

    // Whether Close has anything to commit.
    bool HasQueued() const { return m_queued; }
    // Close: sends everything queued in one commit; false when nothing was queued.
    bool Commit();
    // Cancel: drops what this dialog queued for the track, unsent.
    void Discard();

    // CFileObserver
    void OnFileStored(int32_t request, int32_t success, const std::string& text) override;

private:
    void Show(const std::string& text) const;

    CData& m_data;
    CWFComm* m_fileComm;
    CTrack* m_track;
    bool m_readOnly;
    QWidget* m_owner = nullptr;
    bool m_trackTimelineSelected = false;
    bool m_pitTimelineSelected = false;
    bool m_sectionSelected = false;
    bool m_queued = false;
    // The last position queued per timeline, which a drag is measured against.
    std::map<uint32_t, std::pair<double, double>> m_queuedPositions;
    int32_t m_upload = -1;
    std::string m_uploadName;
    std::function<void(const std::string&)> m_pictureStored;
    std::function<void()> m_uploadEnded;
};
