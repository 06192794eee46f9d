#pragma once

#include "console/app/CreatedRecordMatcher.h"

#include <cstdint>
#include <ctime>
#include <string>

class CBaseEvent;
class CModifyEvent;
class CRMComm;

// What the event wizard's pages collect, and its commit: a new event with its track, dates,
// sport type and printout footers, or the details of an existing event. Every commit makes the
// event the active one, so that every console switches to it. A new event's id is learnt when the
// server reports it back: the event added after our commit with our name and no parent (see
// CreatedRecordMatcher); another console's event of the same name added meanwhile is not taken.
// While the server is late the wizard offers Cancel, which gives the wait up and says what was
// and was not created. Qt-free; user interface thread.
class CEventItem {
public:
    static constexpr int32_t kNoTrack = -1;
    static constexpr int32_t kNewEvent = -1;
    static constexpr int32_t kNoDate = -1;
    // The active event's flag.
    static constexpr uint8_t kFlagActive = 0x2;
    // The detail lines the wizard writes: chief, race director, footer 3, sport type, footer 4.
    static constexpr size_t kChiefLine = 0;
    static constexpr size_t kRaceDirectorLine = 1;
    static constexpr size_t kFooter3Line = 2;
    static constexpr size_t kSportLine = 3;
    static constexpr size_t kFooter4Line = 4;
    static constexpr int32_t kDefaultSport = 3;
    // The limits of the general page's edits.
    static constexpr int kNameLimit = 40;
    static constexpr int kDescriptionLimit = 240;
    static constexpr int kFooterLimit = 75;

    // The comm is not owned and outlives the item; eventId kNewEvent for a new event.
    CEventItem(CRMComm& comm, int32_t eventId);
    CEventItem(const CEventItem&) = delete;
    CEventItem& operator=(const CEventItem&) = delete;

    bool IsNewEvent() const { return m_new; }
    // The event's id; kNewEvent until the server has reported a new event back.
    int32_t GetEventId() const { return m_eventId; }
    // The commit is complete: an edit sent, or a new event confirmed.
    bool IsDone() const { return m_done; }

    // The edited event's values, from the store; false when it holds no such event. An unknown
    // or missing sport type shows as the default, and is kept as it was unless changed.
    bool Load();

    int32_t GetTrack() const { return m_trackId; }
    void SetTrack(int32_t trackId) { m_trackId = trackId; }

    std::string name;
    std::string chief;
    std::string raceDirector;
    std::string footer3;
    std::string footer4;
    std::string description;
    // Seconds since 1970, as the date pickers give them in local time.
    int64_t beginDate = kNoDate;
    int64_t endDate = kNoDate;

    // The sport type the combo box shows: the event's when the table has it, else the default.
    int32_t GetSportType() const { return m_sportType; }
    void SetSportType(int32_t sportType) { m_sportType = sportType; }
    // The sport-type line as it will be written.
    std::string SportLine() const;

    // The dates of the pickers, as the record keeps them: seconds since 1970 of the local time,
    // 32 bits. Times outside what 32 bits hold are not storable.
    static int64_t ToSeconds(const std::tm& local);
    static std::tm ToLocal(int64_t seconds);
    static bool IsStorable(int64_t seconds);
    // The text key of the refusal of the dates, or empty when they may be stored: an end before
    // the begin, or a date outside what the record holds.
    std::string DatesRefusal() const;

    // Sends the event: a new one with the track, or the edit; the active flag set either way.
    // False when nothing could be sent (no server): nothing stays queued.
    bool Commit();

    // The new event was sent and not reported yet; Cancel is to be offered once it is overdue.
    bool IsWaiting() const { return m_matcher.IsWaiting(); }
    bool IsOverdue() const { return m_matcher.IsOverdue(); }
    // Gives the wait up: a later report of the event is not taken. The operator's message: the
    // event not confirmed, and the track created for it that stays.
    std::string CancelWait(const std::string& createdTrackName);

private:
    void Store(CModifyEvent& event) const;

    CRMComm& m_comm;
    bool m_new;
    int32_t m_eventId;
    int32_t m_trackId = kNoTrack;
    int32_t m_sportType = kDefaultSport;
    // The loaded event's sport line and the sport shown for it, so that an unknown number
    // goes back unchanged.
    bool m_loaded = false;
    std::string m_loadedSportLine;
    int32_t m_loadedSportShown = kDefaultSport;
    bool m_done = false;
    CreatedRecordMatcher m_matcher;
    CreatedRecordMatcher::Ticket m_ticket = 0;
};
