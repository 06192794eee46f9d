/*
 * Loads track configurations from the server, keeps them as layouts with one chosen, and turns the
 * choice and the entered settings into changes of a track. Loading runs through
 * LoadConfigurations, OnFileList, OnFile and FinishLoading, which tells the callbacks. A new track
 * takes two steps: CreateTrack commits only a name, and TrackCreated queues the rest once the
 * track has an id. The Queue methods only prepare changes and report whether there are any; their
 * callers commit. A track made for a file is a placeholder that DiscardTrack can take back.
 */
#include "console/setup/TrackConfigurationItem.h"

#include "console/setup/TrackConfigurationCallback.h"
#include "console/setup/TrackLayout.h"
#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/comm/WFComm.h"
#include "core/foundation/Clock.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/VxLogWriter.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Run.h"
#include "core/model/Section.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

constexpr const char* kCategory = "trackconfiguration";
constexpr uint8_t kLevelError = 10;
constexpr uint8_t kLevelInfo = 100;
// The section flags a track's own section gives a configuration's: how it is displayed.
constexpr uint8_t kDisplayFlags = CBaseSection::kShowSpeed | CBaseSection::kBestLap |
                                  CBaseSection::kPitInOut | CBaseSection::kShowTimeAndSpeed;

// A name for a track made for a file that no other console sends: the time of the process's
// clock, to the microsecond, and a count of this process's names.
std::string PlaceholderName() {
    // The count keeps two names apart that are made within the same microsecond. At a clock of 255
    // the third name ends in "FF-3". The longest token is 16 + 1 + 8 characters and the
    // terminator, which fits in 40.
    static uint32_t made = 0;
    char token[40];
    std::snprintf(token, sizeof token, "%" PRIX64 "-%X",
                  static_cast<uint64_t>(CClock::Current().GetClockTimeUs()), ++made);
    return CLanguages::CurrentText("lgLabel_Track_From_File") + " " + token;
}

}  // namespace

// The data store is dereferenced here, so the comm must already have one. The handler captures
// this and ignores the ticket, as one track at a time is expected.
CTrackConfigurationItem::CTrackConfigurationItem(CRMComm& rmComm, CVxLogWriter* log)
    : m_rmComm(rmComm), m_log(log), m_matcher(*rmComm.GetDataStore()) {
    m_matcher.SetCreatedHandler(
        [this](CreatedRecordMatcher::Ticket, uint32_t id) { TrackCreated(id); });
}

CTrackConfigurationItem::~CTrackConfigurationItem() = default;

// Null and repeated callbacks are ignored, so a page that registers twice is still told once.
void CTrackConfigurationItem::AddCallback(CTrackConfigurationCallback* callback) {
    if (callback != nullptr &&
        std::find(m_callbacks.begin(), m_callbacks.end(), callback) == m_callbacks.end()) {
        m_callbacks.push_back(callback);
    }
}

void CTrackConfigurationItem::RemoveCallback(CTrackConfigurationCallback* callback) {
    std::erase(m_callbacks, callback);
}

void CTrackConfigurationItem::Log(const std::string& text, uint8_t level) const {
    if (m_log != nullptr) {
        m_log->WriteLog(kCategory, text, level, 0);
    }
}

CTrack* CTrackConfigurationItem::FindTrack(int32_t trackId) const {
    // The no-track mark is tested before the cast, so that it is not looked up as if it were a
    // real unsigned id.
    return trackId == kNoTrack ? nullptr : m_rmComm.FindTrack(static_cast<uint32_t>(trackId));
}

// The track being configured comes first and the source stands in while there is none. The result
// is kNoTrack when neither is set.
int32_t CTrackConfigurationItem::ReferenceTrack() const {
    return m_trackId != kNoTrack ? m_trackId : m_sourceTrackId;
}

// A position holds only until the next SortLayouts. The pointer lasts longer, because sorting
// moves the owning pointers and not the layouts; m_chosen relies on that too.
CTrackLayout* CTrackConfigurationItem::GetLayout(size_t position) const {
    return position < m_layouts.size() ? m_layouts[position].get() : nullptr;
}

// With a path one file is asked for, without one the whole folder. The result only says whether
// the request went out; the layouts come later through OnFile. Layouts from an earlier load stay
// in the list.
bool CTrackConfigurationItem::LoadConfigurations(CWFComm& wfComm, const std::string& path) {
    m_wfComm = &wfComm;
    if (m_editSettings) {
        return true;
    }
    m_loaded = false;
    m_failures.clear();
    if (!path.empty()) {
        m_pendingRequest = wfComm.RequestFile(kDataFolder, path, this);
        if (m_pendingRequest >= 0) {
            m_fileRequests.insert({m_pendingRequest, path});
        }
        return m_pendingRequest >= 0;
    }
    m_listRequest = wfComm.RequestFileList(kDataFolder, kFolderName, this);
    return m_listRequest >= 0;
}

void CTrackConfigurationItem::OnFileList(int32_t request,
                                         const std::vector<FileListEntry>& entries) {
    if (request != m_listRequest || m_wfComm == nullptr) {
        return;
    }
    m_listRequest = -1;
    // Here 0 stands for no file asked for yet. The loop leaves the id of the last request that
    // went out, and its answer ends the loading: with files requested as 7 and 8, OnFile for 8
    // calls FinishLoading. This counts on answers coming in the order of the requests.
    m_pendingRequest = 0;
    for (const FileListEntry& entry : entries) {
        // The files of the folder itself; a backup copy ("a.xml.bak") is asked for too.
        if (entry.folder != 0 || entry.depth != 0 || entry.name.find(".xml") == std::string::npos) {
            continue;
        }
        // The backslash matters: this path is compared as text with kDefaultPath and with the
        // track's stored layout file, and SetDirection looks for the separator.
        const std::string path = std::string(kFolderName) + "\\" + entry.name;
        const int32_t fileRequest = m_wfComm->RequestFile(kDataFolder, path, this);
        if (fileRequest >= 0) {
            m_fileRequests.insert({fileRequest, path});
            m_pendingRequest = fileRequest;
        }
    }
    if (m_pendingRequest == 0) {
        FinishLoading();
    }
}

void CTrackConfigurationItem::OnFile(int32_t request, const std::vector<uint8_t>& content,
                                     int32_t found, const std::string& text) {
    const auto asked =
        std::find_if(m_fileRequests.begin(), m_fileRequests.end(),
                     [request](const auto& entry) { return entry.first == request; });
    if (asked == m_fileRequests.end()) {
        return;
    }
    // Copied first, because erasing the entry ends the life of the string it holds.
    const std::string path = asked->second;
    m_fileRequests.erase(asked);
    if (found != 1) {
        // The server's text says why: "Unable to open file:", "Cannot find file:" ...
        m_failures.push_back(path + ": " + text);
        Log("Track configuration " + path + " not received: " + text, kLevelError);
    } else {
        auto layout = std::make_unique<CTrackLayout>(path);
        layout->SetLogWriter(m_log);
        // A file that arrives but does not parse is dropped here and is not added to m_failures,
        // so the message box does not list it.
        if (layout->Parse(std::string(content.begin(), content.end()))) {
            CTrackLayout* added = layout.get();
            m_layouts.push_back(std::move(layout));
            const int32_t reference = ReferenceTrack();
            // Without a reference track the default configuration is preselected. With one, only
            // the file that the track names leads to a choice, and that choice is a further layout
            // built from the track, next to the one from the file.
            if (reference == kNoTrack) {
                if (path == kDefaultPath) {
                    SelectLayout(added);
                }
            } else if (CTrack* track = FindTrack(reference);
                       track != nullptr && track->GetLayoutFile() == path) {
                // The track's own timelines and names win over the file it was made from.
                AddLayoutFromTrack(reference);
            }
        }
    }
    // Checked for failed files too; otherwise a last file that could not be read would leave the
    // loading unfinished.
    if (request == m_pendingRequest) {
        FinishLoading();
    }
}

void CTrackConfigurationItem::FinishLoading() {
    m_pendingRequest = -1;
    // Nothing was chosen, for example because the track's file is no longer in the folder, so the
    // track itself supplies a layout. Without a reference track this adds nothing and the choice
    // stays null.
    if (m_chosen == nullptr) {
        AddLayoutFromTrack(ReferenceTrack());
    }
    // Sorted and marked as loaded before the callbacks run, so that the pages read the final
    // order.
    SortLayouts();
    m_loaded = true;
    ReportFailures();
    // A callback may take itself off the list.
    const std::vector<CTrackConfigurationCallback*> callbacks = m_callbacks;
    for (CTrackConfigurationCallback* callback : callbacks) {
        callback->OnConfigurationsChanged();
    }
}

void CTrackConfigurationItem::ReportFailures() {
    if (m_failures.empty()) {
        return;
    }
    std::string list;
    for (const std::string& failure : m_failures) {
        list += (list.empty() ? "" : "\r\n") + failure;
    }
    // Cleared once the text is put together, so that a later load does not report the same files
    // again.
    m_failures.clear();
    const CLanguages* languages = CLanguages::Current();
    const std::string message =
        languages != nullptr
            ? languages->FormatText("lgMsgGeneral_Track_Configurations_Not_Received", list)
            : list;
    ZServices::MessageBox().Show(
        nullptr, message, CLanguages::CurrentText("lgTitle_Track_Configurations_Not_Received"),
        MB_OK | MB_ICONWARNING);
}

void CTrackConfigurationItem::SortLayouts() {
    // Equal count and name keep the order they arrived in.
    std::stable_sort(m_layouts.begin(), m_layouts.end(), [](const auto& a, const auto& b) {
        // A layout with two timelines named "B" comes before one with three named "A"; the name
        // decides only between equal counts.
        if (a->GetTimelineCount() != b->GetTimelineCount()) {
            return a->GetTimelineCount() < b->GetTimelineCount();
        }
        return a->GetName() < b->GetName();
    });
}

// Each successful call appends another layout and makes it the choice. For an unknown track the
// list and the choice stay as they were. The direction goes back to 0, which SelectLayout treats
// as none given.
CTrackLayout* CTrackConfigurationItem::AddLayoutFromTrack(int32_t trackId) {
    CTrack* track = FindTrack(trackId);
    if (track == nullptr) {
        return nullptr;
    }
    m_layouts.push_back(CTrackLayout::CTrackLayoutFromTrack(*track));
    m_layouts.back()->SetLogWriter(m_log);
    m_chosen = m_layouts.back().get();
    m_direction = 0;
    return m_chosen;
}

// Makes the layout the choice and writes the reference track's own section names, lengths and
// display flags into it. These edits stay in the layout even when another one is selected later.
// Null clears the choice and leaves the direction alone.
void CTrackConfigurationItem::SelectLayout(CTrackLayout* layout) {
    m_chosen = layout;
    if (layout == nullptr) {
        return;
    }
    if (layout->GetDirection() != 0) {
        m_direction = layout->GetDirection();
    }
    // Here the source track goes before the track itself, the reverse of ReferenceTrack.
    CTrack* reference = FindTrack(m_sourceTrackId != kNoTrack ? m_sourceTrackId : m_trackId);
    if (reference == nullptr) {
        return;
    }
    for (CModifySection* section = layout->GetFirstSection(); section != nullptr;
         section = layout->GetNextSection()) {
        // Sections are matched by their entry and exit timelines and not by name; one without a
        // counterpart in the track keeps the values of the configuration.
        const CBaseSection* own =
            reference->FindSection(section->GetEntryTimelineId(), section->GetExitTimelineId());
        if (own == nullptr) {
            continue;
        }
        section->SetName(own->GetName());
        section->SetShortName(own->GetShortName());
        section->SetLength(own->GetLength());
        // Only the display bits come from the track. If they were 0x0F, configuration flags of
        // 0x35 and track flags of 0x5A would give 0x30 | 0x0A = 0x3A.
        section->SetFlags(static_cast<uint8_t>((section->GetFlags() & ~kDisplayFlags) |
                                               (own->GetFlags() & kDisplayFlags)));
    }
}

// Looks for the counterpart of the chosen file by its name. Direction 1 turns "folder\ccwoval.xml"
// into "folder\oval.xml", and any other value does the reverse. If no layout has the resulting
// path, the choice stays and only the direction changes.
void CTrackConfigurationItem::SetDirection(int32_t direction) {
    if (m_chosen != nullptr) {
        std::string path = m_chosen->GetPath();
        if (direction == 1) {
            for (size_t at = path.find("ccw"); at != std::string::npos; at = path.find("ccw", at)) {
                path.erase(at, 3);
            }
        } else if (const size_t slash = path.find('\\'); slash != std::string::npos) {
            path.insert(slash + 1, "ccw");
        }
        for (const auto& layout : m_layouts) {
            if (!path.empty() && CompareNoCase(layout->GetPath(), path) == 0) {
                SelectLayout(layout.get());
                break;
            }
        }
    }
    // Set last, because SelectLayout may have put the layout's own direction here and the caller's
    // value has to win.
    m_direction = direction;
}

// True when applying the choice would remove a timeline or section that the track has now and a
// stopped run uses that track. Additions do not count. With sections 1 to 2 and 2 to 1 on the
// track and only 1 to 2 in the layout, the second counts as removed. Without a choice, whatever
// the track has counts as removed.
bool CTrackConfigurationItem::ChangeAffectsResults() {
    CTrack* track = FindTrack(m_trackId);
    if (track == nullptr) {
        return false;
    }
    bool deletes = false;
    for (size_t i = 0; i < track->GetTimelines().GetCount() && !deletes; ++i) {
        const uint32_t id = track->GetTimelines().GetAt(i)->GetId();
        deletes = m_chosen == nullptr || m_chosen->FindTimeline(id) == nullptr;
    }
    for (size_t i = 0; i < track->GetSections().GetCount() && !deletes; ++i) {
        const CBaseSection& own = *track->GetSections().GetAt(i);
        bool kept = false;
        for (size_t s = 0; m_chosen != nullptr && s < m_chosen->GetSectionCount() && !kept; ++s) {
            const CModifySection& section = *m_chosen->GetSection(s);
            kept = section.GetEntryTimelineId() == own.GetEntryTimelineId() &&
                   section.GetExitTimelineId() == own.GetExitTimelineId();
        }
        deletes = !kept;
    }
    if (!deletes) {
        return false;
    }
    for (CRun* run = m_rmComm.GetFirstRun(); run != nullptr; run = m_rmComm.GetNextRun()) {
        if (run->GetTrack() == track && run->HasFlag(CBaseRun::kFlagStopped)) {
            return true;
        }
    }
    return false;
}

// For a new track, true means that the request was sent, not that the track exists; its id arrives
// in TrackCreated. For an existing track it is true even when there was nothing to change.
bool CTrackConfigurationItem::CreateTrack() {
    if (m_trackId != kNoTrack) {
        ApplyToExistingTrack();
        return true;
    }
    CData& data = m_rmComm.GetStore();
    // The answer is recognised by this name, so a track for a file gets one that should not occur
    // twice.
    const std::string name = m_fromFile ? PlaceholderName() : m_name;
    CModifyTrack* track = data.NewTrack();
    track->SetName(name);
    // Expected before the commit, so that the answer cannot pass unseen.
    m_matcher.Expect({CreatedRecordMatcher::Kind::Track, name});
    if (!data.CommitChanges(0, 0)) {
        // Takes the uncommitted track back out of the store and drops the expectation, so that a
        // later commit does not send it after all.
        data.DiscardChanges();
        m_matcher.Cancel();
        Log("Track " + name + " not created: no server", kLevelError);
        return false;
    }
    m_matcher.Committed();
    return true;
}

void CTrackConfigurationItem::TrackCreated(uint32_t trackId) {
    // Once the item has a track, a further answer must not replace it.
    if (m_trackId != kNoTrack) {
        return;
    }
    m_trackId = static_cast<int32_t>(trackId);
    if (m_fromFile) {
        // Remembered so that DiscardTrack deletes only this track and refuses others.
        m_placeholderId = m_trackId;
        AddLayoutFromTrack(m_trackId);
        if (CTrack* track = FindTrack(m_trackId)) {
            OpenConfigurationFile(*track);
        }
        return;
    }
    // The configuration, the settings and the source's records go out as one commit.
    bool queued = QueueConfiguration();
    // The call stands left of the || on purpose: the other way round, a queued configuration would
    // skip the settings.
    queued = QueueTrackSettings() || queued;
    queued = QueueTrackRecords() || queued;
    if (queued) {
        m_rmComm.GetStore().CommitChanges(0, 0);
    }
}

// Does the same as TrackCreated for a new track, except that the source's records are not copied;
// CopyTrackRecords does that with a commit of its own.
void CTrackConfigurationItem::ApplyToExistingTrack() {
    bool queued = QueueConfiguration();
    queued = QueueTrackSettings() || queued;
    if (queued) {
        m_rmComm.GetStore().CommitChanges(0, 0);
    }
}

void CTrackConfigurationItem::ApplyTrackSettings() {
    if (QueueTrackSettings()) {
        m_rmComm.GetStore().CommitChanges(0, 0);
    }
}

void CTrackConfigurationItem::CopyTrackRecords() {
    if (QueueTrackRecords()) {
        m_rmComm.GetStore().CommitChanges(0, 0);
    }
}

bool CTrackConfigurationItem::QueueConfiguration() {
    CTrack* track = FindTrack(m_trackId);
    if (track == nullptr || m_chosen == nullptr || m_editSettings) {
        return false;
    }
    return m_chosen->ApplyToTrack(m_rmComm.GetStore(), *track, false, false) > 0;
}

// Builds the wanted values on a copy of the track and queues a change only if one of them differs,
// so unchanged settings cause no commit. A negative separation or time-out means that none was
// given and the track's own value is kept.
bool CTrackConfigurationItem::QueueTrackSettings() {
    CTrack* track = FindTrack(m_trackId);
    if (track == nullptr) {
        return false;
    }
    CBaseTrack wanted;
    wanted = *track;
    wanted.SetName(m_name);
    wanted.SetVenue(m_venue);
    const uint8_t others = wanted.GetFlags() & ~CBaseTrack::kMiles;
    wanted.SetFlags(m_miles ? static_cast<uint8_t>(others | CBaseTrack::kMiles) : others);
    wanted.SetLength(m_length);
    // The separation first: a time-out is at least the separation, so the track's own time-out
    // is held to the rule again when only the separation was given.
    if (m_photocellSeparation >= 0) {
        wanted.SetPhotocellSeparation(static_cast<uint32_t>(m_photocellSeparation));
    }
    wanted.SetPhotocellTimeout(m_photocellTimeout >= 0 ? static_cast<uint32_t>(m_photocellTimeout)
                                                       : wanted.GetPhotocellTimeout());
    // The stored path is what OnFile later compares to recognise the track's configuration.
    // Edit-settings mode leaves both texts as they are.
    if (!m_editSettings && m_chosen != nullptr) {
        wanted.SetLayoutText(m_chosen->GetPicturePath());
        wanted.SetLayoutFile(m_chosen->GetPath());
    }
    if (wanted.GetName() == track->GetName() && wanted.GetVenue() == track->GetVenue() &&
        wanted.GetFlags() == track->GetFlags() && wanted.GetLength() == track->GetLength() &&
        wanted.GetPhotocellSeparation() == track->GetPhotocellSeparation() &&
        wanted.GetPhotocellTimeout() == track->GetPhotocellTimeout() &&
        wanted.GetLayoutText() == track->GetLayoutText() &&
        wanted.GetLayoutFile() == track->GetLayoutFile()) {
        return false;
    }
    // The cast limits the assignment to the CBaseTrack part of the modify record. Since wanted
    // began as a copy of the track, the fields not set above go back unchanged.
    static_cast<CBaseTrack&>(*m_rmComm.GetStore().ModifyTrack(*track)) = wanted;
    return true;
}

bool CTrackConfigurationItem::QueueTrackRecords() {
    CTrack* track = FindTrack(m_trackId);
    CTrack* source = FindTrack(m_sourceTrackId);
    // A track that is its own source is refused, as its records would be doubled. Records already
    // on the target are not checked, so each call adds the whole set again.
    if (track == nullptr || source == nullptr || source == track) {
        return false;
    }
    CObjectVector<CBaseTrackRecord>& records = source->GetTrackRecords();
    for (size_t i = 0; i < records.GetCount(); ++i) {
        const CBaseTrackRecord& record = *records.GetAt(i);
        CModifyTrackRecord* copy = track->CreateNewTrackRecord();
        copy->SetClass(record.GetClass());
        copy->SetLapTime(record.GetLapTime());
        copy->SetDate(record.GetDate());
        copy->SetComment(record.GetComment());
    }
    return records.GetCount() > 0;
}

// Deletes a track by committing its deleted flag, and only the placeholder made for a file. It
// returns false when the track is unknown, is another one, or belongs to the active run.
bool CTrackConfigurationItem::DiscardTrack(int32_t trackId) {
    CTrack* track = FindTrack(trackId);
    if (track == nullptr || trackId != m_placeholderId) {
        Log("Track " + std::to_string(trackId) + " is not the track made for a file; kept",
            kLevelInfo);
        return false;
    }
    // The active run's track, by its link or by its event's, which may have just moved.
    if (CRun* active = m_rmComm.GetCurrentRun()) {
        Cevent* event = m_rmComm.FindEvent(active->GetEventId());
        Cevent* top = event != nullptr ? m_rmComm.GetTopEvent(event) : nullptr;
        if (active->GetTrack() == track ||
            (top != nullptr && top->GetTrackId() == static_cast<uint32_t>(trackId))) {
            Log("Track " + track->GetName() + " is the active run's track; kept", kLevelInfo);
            return false;
        }
    }
    CData& data = m_rmComm.GetStore();
    CModifyTrack* modify = data.ModifyTrack(*track);
    modify->SetFlags(static_cast<uint8_t>(modify->GetFlags() | CBaseTrack::kDeleted));
    // Forgotten before the commit, so a second call for the same id is refused.
    m_placeholderId = kNoTrack;
    return data.CommitChanges(0, 0);
}

bool CTrackConfigurationItem::CreateTrackFromFile() {
    m_fromFile = true;
    // Cleared so that CreateTrack makes a new track instead of applying the choice to the present
    // one.
    m_trackId = kNoTrack;
    return CreateTrack();
}

void CTrackConfigurationItem::OpenConfigurationFile(CTrack& track) {
    const int32_t trackId = static_cast<int32_t>(track.GetId());
    const CPackage* package = CPackage::Current();
    // Goes in as the folder where the dialog starts and comes back as the picked file. Without a
    // package it starts out empty.
    std::string path = package != nullptr ? JoinPath(package->GetPath(1), kFolderName) + "/" : "";
    int filterIndex = 0;
    if (!ZServices::FileDialog().Open(
            nullptr, CLanguages::CurrentText("lgTitle_Open_Track_Configuration"),
            CLanguages::CurrentText("lgLabel_Track_Configuration_Files") + " (*.xml)", filterIndex,
            path)) {
        DiscardTrack(trackId);
        return;
    }
    if (m_chosen == nullptr) {
        AddLayoutFromTrack(trackId);
    }
    // The file is read into the chosen layout itself, the one TrackCreated built from the empty
    // track, and not into a new entry of the list.
    if (m_chosen == nullptr || !m_chosen->Load(path)) {
        // Not a configuration: the reason is in the log, the empty track goes.
        DiscardTrack(trackId);
        return;
    }
    m_chosen->ApplyToTrack(m_rmComm.GetStore(), track, true);
}
