#pragma once

#include "console/app/CreatedRecordMatcher.h"
#include "core/comm/FileObserver.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBaseTrack;
class CRMComm;
class CTrack;
class CTrackConfigurationCallback;
class CTrackLayout;
class CVxLogWriter;
class CWFComm;

// The rules behind the track configuration wizard and the tracks dialog's "Add track from
// file": the standard configurations of the server's Tracks folder, fetched through the file
// server and kept sorted (fewer timelines first, then by name), with one of them chosen; the
// operator's choices (configuration, direction, name, venue, length and unit, photocells); and
// the records they become: a new track, waited for until the server reports it, the chosen
// configuration and the settings applied to a track, the track records copied from a source
// track, and a track made from a configuration file the operator opens.
//
// The new track is known by CreatedRecordMatcher: the one added after our commit with the name
// we sent. A track made for a file first gets a name of its own that no other console sends, so
// that only that track is ever filled from the file or deleted when the operator gives up.
//
// Answers of the file server that say a configuration could not be read (an error, a missing
// file) are shown to the operator once the loading ends; the list keeps what did arrive.
//
// Used on the user interface thread, which handles the comm clients' messages.
class CTrackConfigurationItem : public CFileObserver {
public:
    static constexpr int32_t kNoTrack = -1;
    static constexpr uint32_t kDataFolder = 1;
    static constexpr const char* kFolderName = "Tracks";
    static constexpr const char* kDefaultPath = "Tracks\\defaultsetup.xml";

    // Neither is owned; the log may be null.
    CTrackConfigurationItem(CRMComm& rmComm, CVxLogWriter* log);
    ~CTrackConfigurationItem() override;
    CTrackConfigurationItem(const CTrackConfigurationItem&) = delete;
    CTrackConfigurationItem& operator=(const CTrackConfigurationItem&) = delete;

    // The owner's and the pages' settings.
    void SetTrack(int32_t trackId) { m_trackId = trackId; }
    void SetSourceTrack(int32_t trackId) { m_sourceTrackId = trackId; }
    void SetEditSettings(bool editSettings) { m_editSettings = editSettings; }
    void SetFromFile(bool fromFile) { m_fromFile = fromFile; }
    void SetName(const std::string& name) { m_name = name; }
    void SetVenue(const std::string& venue) { m_venue = venue; }
    void SetLength(double length) { m_length = length; }
    void SetMiles(bool miles) { m_miles = miles; }
    // In milliseconds; below 0 (as at the start) the track keeps its own value.
    void SetPhotocellSeparation(int32_t separation) { m_photocellSeparation = separation; }
    // In milliseconds, 0 for no photocells; below 0 the track keeps its own value.
    void SetPhotocellTimeout(int32_t timeout) { m_photocellTimeout = timeout; }
    void SetDisplayChanged(bool changed) { m_displayChanged = changed; }
    void AddCallback(CTrackConfigurationCallback* callback);
    void RemoveCallback(CTrackConfigurationCallback* callback);

    int32_t GetTrack() const { return m_trackId; }
    int32_t GetSourceTrack() const { return m_sourceTrackId; }
    int32_t GetDirection() const { return m_direction; }
    bool IsDisplayChanged() const { return m_displayChanged; }
    bool IsMiles() const { return m_miles; }
    const std::string& GetName() const { return m_name; }

    // Asks the file server for the configurations: the one file of the path, or (empty path)
    // every .xml file of the Tracks folder. Nothing is asked in edit-settings mode. False when
    // nothing could be asked (no file server).
    bool LoadConfigurations(CWFComm& wfComm, const std::string& path);
    bool IsLoaded() const { return m_loaded; }

    void OnFileList(int32_t request, const std::vector<FileListEntry>& entries) override;
    void OnFile(int32_t request, const std::vector<uint8_t>& content, int32_t found,
                const std::string& text) override;

    // The configurations, sorted once loaded; the chosen one or null.
    size_t GetLayoutCount() const { return m_layouts.size(); }
    CTrackLayout* GetLayout(size_t position) const;
    CTrackLayout* GetChosenLayout() const { return m_chosen; }
    // A layout of the item's list becomes the chosen one; its sections take the names and
    // display settings the reference track (the source track, else the track) gives them.
    void SelectLayout(CTrackLayout* layout);
    // 1 clockwise chooses the configuration of the chosen one's file without the "ccw" prefix,
    // any other the one with it, when such a configuration arrived; the direction is kept.
    void SetDirection(int32_t direction);
    // A layout built from the track, appended and chosen; null without such a track.
    CTrackLayout* AddLayoutFromTrack(int32_t trackId);
    // Whether applying the chosen configuration would delete timelines or sections of a track
    // that finished runs were timed on.
    bool ChangeAffectsResults();

    // With a track: the chosen configuration and the settings applied to it. Without: a new
    // track of the name, waited for (see IsWaitingForTrack), then filled.
    bool CreateTrack();
    void ApplyToExistingTrack();
    void ApplyTrackSettings();
    void CopyTrackRecords();
    // Deletes the track made for a file, unless it is the track of the active run; any other
    // track is left alone. True when the deletion was sent.
    bool DiscardTrack(int32_t trackId);
    // A new track filled from a configuration file the operator chooses once the server has it.
    bool CreateTrackFromFile();
    // Asks the operator for the track's configuration file (in the data folder's Tracks folder
    // first); a chosen configuration is applied with the track values, a cancel or a file that is
    // no configuration deletes the track.
    void OpenConfigurationFile(CTrack& track);

    // The new track was sent and not reported yet; after CreatedRecordMatcher::kCancelAfterUs
    // without it the owner offers Cancel, which stops the wait.
    bool IsWaitingForTrack() const { return m_matcher.IsWaiting(); }
    bool IsWaitOverdue() const { return m_matcher.IsOverdue(); }
    void CancelWait() { m_matcher.Cancel(); }

private:
    // Each queues its part of an action, true when it queued anything; the action commits once.
    bool QueueConfiguration();
    bool QueueTrackSettings();
    bool QueueTrackRecords();
    void FinishLoading();
    void SortLayouts();
    void TrackCreated(uint32_t trackId);
    void ReportFailures();
    CTrack* FindTrack(int32_t trackId) const;
    // The track the list is built around: the track, else the source track.
    int32_t ReferenceTrack() const;
    void Log(const std::string& text, uint8_t level) const;

    CRMComm& m_rmComm;
    CVxLogWriter* m_log;
    CWFComm* m_wfComm = nullptr;
    CreatedRecordMatcher m_matcher;
    int32_t m_pendingRequest = -1;
    int32_t m_listRequest = -1;
    // The path asked for by each file request still waiting.
    std::set<std::pair<int32_t, std::string>> m_fileRequests;
    // "path: the server's text" of each configuration that could not be fetched.
    std::vector<std::string> m_failures;
    bool m_loaded = false;
    int32_t m_trackId = kNoTrack;
    int32_t m_sourceTrackId = kNoTrack;
    int32_t m_direction = 0;
    bool m_editSettings = false;
    bool m_fromFile = false;
    bool m_displayChanged = false;
    // The track this item made for a file, the only one it ever deletes.
    int32_t m_placeholderId = kNoTrack;
    CTrackLayout* m_chosen = nullptr;
    std::vector<std::unique_ptr<CTrackLayout>> m_layouts;
    std::vector<CTrackConfigurationCallback*> m_callbacks;
    std::string m_name;
    std::string m_venue;
    double m_length = 0;
    bool m_miles = false;
    int32_t m_photocellSeparation = -1;
    int32_t m_photocellTimeout = -1;
};
