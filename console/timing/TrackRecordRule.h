#pragma once

#include <cstdint>
#include <map>
#include <string>

class CBaseTrack;
class CRMLapViewRow;

// Which race laps the track-record question offers, the texts it writes, and the announcement
// made for each competitor class during one run. Without widgets.
class TrackRecordRule {
public:
    // The longest comment a track record keeps.
    static constexpr size_t kMaxComment = 254;
    // Announcement flag bit: for the printed and the online results.
    static constexpr uint8_t kAnnouncementFlag = 0x01;
    static constexpr uint32_t kNoAnnouncement = 0xFFFFFFFF;

    // True for a valid decoder passing of a competitor in a race whose lap is strictly faster
    // than the first record of the competitor's class on the track. A class without record,
    // an invalid lap, a row without lap time or competitor, a run of another type: false.
    static bool Beats(const CRMLapViewRow& row, uint8_t runType, CBaseTrack* track);

    // "by [number] name", cut to kMaxComment bytes without splitting a character.
    static std::string Comment(const CRMLapViewRow& row);
    // "New Track Record for class by [number] name"
    static std::string Question(const CRMLapViewRow& row);
    // The lap time in the short form with these decimals and the question.
    static std::string LapTimeText(const CRMLapViewRow& row, int decimals);
    // "New Track Record (lap time) for class by name.", the time with three decimals.
    static std::string AnnouncementText(const CRMLapViewRow& row);
    static std::string ClassOf(const CRMLapViewRow& row);

    // The announcement of each class: the one to modify for a later record of the class, or
    // kNoAnnouncement when the class has none yet.
    uint32_t FindAnnouncement(const std::string& className) const;
    // An announcement was sent for the class with this text; its id comes with the server's
    // record.
    void ExpectAnnouncement(const std::string& className, const std::string& text);
    // A record added to the run's announcements: the expected one is recognised by its text
    // (not by its place in the list), and its id is kept for its class.
    void OnAnnouncementAdded(uint32_t id, const std::string& text);
    // A new run: no class has an announcement.
    void Forget();

private:
    std::map<std::string, uint32_t> m_classAnnouncements;
    std::string m_pendingText;
    std::string m_pendingClass;
};
