/*
 * Decides which of the track setup dialog's tasks are open and carries out its picture upload,
 * marker moves and configuration files. Changes gather in two places: the stored picture's name
 * goes into a pending track modification at once, while dragged positions stay in a map of this
 * model. One flag, set by either, tells Commit that there is something to send; Discard clears
 * both places. An upload spans two calls: UploadPicture keeps the request number, and OnFileStored
 * or OnUploadTimedOut ends it, whichever comes first. Until then a second upload is turned away.
 */
#include "console/setup/TrackSetupModel.h"

#include "console/decoders/TrackOverviewModel.h"
#include "console/setup/TrackLayout.h"
#include "console/setup/TrackPicture.h"
#include "core/comm/Data.h"
#include "core/comm/WFComm.h"
#include "core/foundation/Languages.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The server's working folder, where the track pictures live.
constexpr uint32_t kWorkingFolder = 1;

// The key's text with the value in place of its "%s".
std::string Formatted(const char* key, const std::string& value) {
    // With no current language the key itself is returned and the value is left out.
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->FormatText(key, value) : key;
}

}  // namespace

// The data is held by reference and the other two as plain pointers, so all must outlive their use
// here. A null track or file connection is allowed: each method that needs one checks for it
// first.
TrackSetupModel::TrackSetupModel(CData& data, CWFComm* fileComm, CTrack* track, bool readOnly)
    : m_data(data), m_fileComm(fileComm), m_track(track), m_readOnly(readOnly) {}

TrackSetupModel::~TrackSetupModel() = default;

// Without a track even saving is closed. Otherwise three conditions combine: read-only use closes
// whatever changes the track, edit and delete follow the selection of their own kind, and loading
// a picture also waits for the upload in flight. Unknown commands are closed.
bool TrackSetupModel::IsTaskEnabled(uint32_t command) const {
    if (m_track == nullptr) {
        return false;
    }
    switch (command) {
        case kSaveFile:
            return true;
        // Viewing a timeline or section opens its dialog, read-only when the dialog is.
        case kEditTrackTimeline:
            return m_trackTimelineSelected;
        case kEditPitTimeline:
            return m_pitTimelineSelected;
        case kEditSection:
            return m_sectionSelected;
        case kDeleteTrackTimeline:
            return !m_readOnly && m_trackTimelineSelected;
        case kDeletePitTimeline:
            return !m_readOnly && m_pitTimelineSelected;
        case kDeleteSection:
            return !m_readOnly && m_sectionSelected;
        case kLoadPicture:
            return !m_readOnly && !IsUploading();
        case kEditSettings:
        case kLoadStandard:
        case kLoadFile:
        case kAddTrackTimeline:
        case kAddPitTimeline:
        case kAddSection:
            return !m_readOnly;
        default:
            return false;
    }
}

std::string TrackSetupModel::Title() const {
    // The header's labels show their text as it stands: an "&" needs no doubling.
    const std::string name = m_track != nullptr ? m_track->GetName() : std::string();
    return Text("lgLabel_Advanced_Setup_For") + " " + name;
}

std::string TrackSetupModel::Subtitle() const {
    if (m_track == nullptr) {
        return {};
    }
    char number[64];
    // The trailing space in the format separates the number from its unit: 4.2 gives "4.20000 ".
    // The miles flag picks the unit's label only; the length is not converted.
    std::snprintf(number, sizeof number, "%0.5lf ", m_track->GetLength());
    const bool miles = (m_track->GetFlags() & CBaseTrack::kMiles) != 0;
    return Text("lgLabel_Length") + ": " + number + Text(miles ? "lgCombo_Miles" : "lgCombo_Km");
}

// The second test keeps a zero or negative height away from the division below.
ZSize TrackSetupModel::StoredPictureSize(ZSize picture) {
    if (picture.cy <= kMaxPictureHeight || picture.cy <= 0) {
        return picture;
    }
    // Multiplied in 64 bits before dividing, so a wide picture cannot overflow an int. 1600 x 1200
    // gives 1600 * 400 / 1200 = 533, stored as 533 x 400; 1 x 1000 would truncate to width 0 and
    // is raised to 1.
    const int64_t width = static_cast<int64_t>(picture.cx) * kMaxPictureHeight / picture.cy;
    return {static_cast<int>(std::max<int64_t>(width, 1)), kMaxPictureHeight};
}

std::string TrackSetupModel::PictureName(uint32_t trackId) {
    // The id is written as a signed number, so 4294967295 gives "background-1.jpg".
    return "Tracks\\background" + std::to_string(static_cast<int32_t>(trackId)) + ".jpg";
}

std::string TrackSetupModel::ConfigurationFileName(const std::string& chosen) {
    // Found anywhere in the path, not just at its end: "a.xml.bak" stays as it is, while "A.XML"
    // becomes "A.XML.xml".
    if (chosen.find(".xml") != std::string::npos) {
        return chosen;
    }
    return chosen + ".xml";
}

TrackSetupModel::UploadResult TrackSetupModel::UploadPicture(const std::vector<uint8_t>& jpeg) {
    if (m_track == nullptr || m_readOnly) {
        return UploadResult::kRefused;
    }
    if (IsUploading()) {
        return UploadResult::kBusy;
    }
    // A picture of exactly kMaxFileSize still passes.
    if (jpeg.size() > kMaxFileSize) {
        Show(Text("lgMsgGeneral_Track_Picture_Too_Large"));
        return UploadResult::kTooLarge;
    }
    const std::string name = PictureName(m_track->GetId());
    const int32_t request =
        m_fileComm != nullptr ? m_fileComm->PutFile(kWorkingFolder, name, this, 0, 1, jpeg) : -1;
    // A missing file connection and a request that could not be made both arrive here as a
    // negative number, and no upload is recorded.
    if (request < 0) {
        Show(Formatted("lgMsgGeneral_Track_Picture_Not_Stored",
                       Text("lgMsgGeneral_Track_Picture_No_Server")));
        return UploadResult::kNoServer;
    }
    m_upload = request;
    m_uploadName = name;
    return UploadResult::kSent;
}

TrackSetupModel::UploadResult TrackSetupModel::UploadPicture(const TrackPicture& picture) {
    if (m_track == nullptr || m_readOnly) {
        return UploadResult::kRefused;
    }
    switch (picture.status) {
        case TrackPicture::Status::kReady:
            return UploadPicture(picture.jpeg);
        case TrackPicture::Status::kTooLarge:
            Show(Text("lgMsgGeneral_Track_Picture_Too_Large"));
            return UploadResult::kTooLarge;
        // Any status other than ready or too large counts as unreadable.
        case TrackPicture::Status::kUnreadable:
        default:
            Show(Text("lgMsgGeneral_Track_Picture_Unreadable"));
            return UploadResult::kUnreadable;
    }
}

void TrackSetupModel::OnFileStored(int32_t request, int32_t success, const std::string& text) {
    // Drops answers to any request but the current one, such as a late answer after a timeout.
    if (request != m_upload) {
        return;
    }
    // The upload is ended before any message or handler runs, so that IsUploading is already false
    // when the ended handler looks at the tasks.
    m_upload = -1;
    const std::string name = std::move(m_uploadName);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    m_uploadName.clear();
    if (success != 1) {
        Show(Formatted("lgMsgGeneral_Track_Picture_Not_Stored", text));
    } else if (m_track != nullptr) {
        CModifyTrack* modify = m_data.ModifyTrack(*m_track);
        // The name only becomes pending here; it reaches the server with the next commit.
        modify->SetLayoutText(name);
        m_queued = true;
        if (m_pictureStored) {
            m_pictureStored(name);
        }
    }
    // Runs after the stored handler, and on failure too, since the upload is over either way.
    if (m_uploadEnded) {
        m_uploadEnded();
    }
}

void TrackSetupModel::OnUploadTimedOut() {
    if (!IsUploading()) {
        return;
    }
    if (m_fileComm != nullptr) {
        m_fileComm->CancelRequests(this);
    }
    m_upload = -1;
    m_uploadName.clear();
    Show(Formatted("lgMsgGeneral_Track_Picture_Not_Stored",
                   Text("lgMsgGeneral_Track_Picture_No_Answer")));
    if (m_uploadEnded) {
        m_uploadEnded();
    }
}

bool TrackSetupModel::OnIconMoved(uint32_t timelineId, double xPercent, double yPercent,
                                  ZSize picture) {
    if (m_track == nullptr || m_readOnly) {
        return false;
    }
    CTimeline* timeline = m_track->FindTimeline(timelineId);
    if (timeline == nullptr) {
        return false;
    }
    xPercent = std::clamp(xPercent, 0.0, 100.0);
    yPercent = std::clamp(yPercent, 0.0, 100.0);
    // A drag is measured from the last queued position if there is one, otherwise from the record.
    // An icon dragged away and then back to its stored place has therefore moved, and the second
    // drag replaces the first.
    std::pair<double, double> before{timeline->GetXPos(), timeline->GetYPos()};
    if (const auto queued = m_queuedPositions.find(timelineId); queued != m_queuedPositions.end()) {
        before = queued->second;
    }
    // Compared on the picture's pixels: an icon put back where it was drawn has not moved, even
    // when its stored percentage lies between two pixels.
    const ZRect was = TrackOverviewModel::MarkerRect(picture, before.first, before.second);
    const ZRect now = TrackOverviewModel::MarkerRect(picture, xPercent, yPercent);
    if (was.left == now.left && was.top == now.top) {
        return false;
    }
    // Kept here, not among the track's pending changes: the timelines panel commits those
    // whenever it renumbers, and a renumbering made from the stored record while the position
    // was on its way would take the marker back. Close writes the positions onto the records as
    // they are then.
    m_queuedPositions[timelineId] = {xPercent, yPercent};
    m_queued = true;
    return true;
}

TrackSetupModel::LoadResult TrackSetupModel::LoadConfiguration(const std::string& path) {
    if (m_track == nullptr || m_readOnly) {
        return LoadResult::kRefused;
    }
    CTrackLayout layout;
    // Read before the operator is asked, so the question only comes up for a file that can be
    // applied.
    if (!layout.Load(path)) {
        ZServices::MessageBox().Show(m_owner,
                                     Formatted("lgMsgGeneral_Track_Configuration_Unreadable", path),
                                     Text("lgTitle_Apply_Layout"), MB_OK | MB_ICONERROR);
        return LoadResult::kUnreadable;
    }
    if (ZServices::MessageBox().Show(m_owner, Text("lgMsgGeneral_Apply_New_Layout"),
                                     Text("lgTitle_Apply_Layout"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return LoadResult::kDeclined;
    }
    layout.ApplyToTrack(m_data, *m_track, true);
    // The apply committed whatever this dialog had queued with it.
    m_queued = false;
    // Positions dragged before the load are dropped; otherwise Close would write them over the
    // layout just applied.
    m_queuedPositions.clear();
    return LoadResult::kApplied;
}

// Open in read-only use as well, since it changes only the file.
std::string TrackSetupModel::SaveConfiguration(const std::string& chosen) {
    if (m_track == nullptr) {
        return {};
    }
    const std::string path = ConfigurationFileName(chosen);
    const std::unique_ptr<CTrackLayout> layout = CTrackLayout::CTrackLayoutFromTrack(*m_track);
    // The file holds what the dialog shows: the dragged positions waiting for Close go into the
    // file only, the track's records keep theirs until Close sends them.
    for (const auto& [timelineId, position] : m_queuedPositions) {
        // A position whose timeline is not in the layout is skipped.
        if (CModifyTimeline* timeline = layout->FindTimeline(timelineId)) {
            timeline->SetXPos(position.first);
            timeline->SetYPos(position.second);
        }
    }
    if (!layout->Save(path)) {
        ZServices::MessageBox().Show(
            m_owner, Formatted("lgMsgGeneral_Track_Configuration_Not_Saved", path),
            Text("lgTitle_Save_Track_Configuration"), MB_OK | MB_ICONERROR);
        return {};
    }
    return path;
}

bool TrackSetupModel::Commit() {
    if (!m_queued) {
        return false;
    }
    // Cleared first, so a second call returns false unless something new was queued.
    m_queued = false;
    if (m_track != nullptr) {
        for (const auto& [timelineId, position] : m_queuedPositions) {
            // A timeline deleted meanwhile has no position to keep.
            if (CTimeline* timeline = m_track->FindTimeline(timelineId)) {
                // The positions join the track's pending changes only now, just before the commit
                // that sends them together with a new picture name.
                CModifyTimeline* modify = m_track->CreateModifyTimeline(*timeline);
                modify->SetXPos(position.first);
                modify->SetYPos(position.second);
            }
        }
    }
    m_queuedPositions.clear();
    return m_data.CommitChanges(0, 0);
}

void TrackSetupModel::Discard() {
    if (m_track != nullptr) {
        // Pending changes are dropped both in the data, by track id, and on the track itself.
        m_data.DiscardPendingModifications(CData::PendingKind::kTrack, m_track->GetId());
        m_track->DiscardChanges();
    }
    m_queued = false;
    m_queuedPositions.clear();
}

// For picture messages, which share one title; the configuration methods show theirs under their
// own.
void TrackSetupModel::Show(const std::string& text) const {
    ZServices::MessageBox().Show(m_owner, text, Text("lgTitle_Track_Picture"),
                                 MB_OK | MB_ICONERROR);
}
