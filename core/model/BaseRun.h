#pragma once

#include "core/foundation/ObjectVector.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxObject.h"
#include "core/model/AnnouncementsSubject.h"
#include "core/model/CompetitorContainerCallback.h"
#include "core/model/CompetitorsSubject.h"
#include "core/model/PassingsSubject.h"
#include "core/model/RangesSubject.h"
#include "core/model/ResultsSubject.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAnnouncementContainer;
class CBaseEvent;
class CBasePassing;
class CBaseRange;
class CBaseTrack;
class CCompetitorContainer;
class CModifyRange;
class CXmlDocument;

// One heat of an event (practice, qualifying or race) with its timing rules and state bits, as
// stored and sent. The data manager owns the state bits (deleted, started, stopped ...); the
// record carries them. A run named kTemplateName holds the default run settings.
//
// The run publishes its ranges, competitors, announcements, passings and results through the
// subjects it derives from; its passings subject says whose passings they are and whether their
// times of day come from universal time.
class CBaseRun : public CCompetitorContainerCallback,
                 public CVxObject,
                 public CRangesSubject,
                 public CCompetitorsSubject,
                 public CAnnouncementsSubject,
                 public CPassingsSubject,
                 public CResultsSubject {
public:
    static constexpr uint32_t kNoId = 0xFFFFFFFF;
    static constexpr const char* kTemplateName = "Def@ult Run Properties";

    // Flag bits.
    static constexpr uint32_t kFlagDeleted = 0x1;
    static constexpr uint32_t kFlagStarted = 0x2;
    static constexpr uint32_t kFlagStopped = 0x4;
    static constexpr uint32_t kFlagFirstPassingIsLap = 0x8;
    static constexpr uint32_t kFlagRecord = 0x10;  // set by the record itself
    static constexpr uint32_t kFlagStartOnFlag = 0x20;
    static constexpr uint32_t kFlagStartStaggered = 0x40;  // neither: start on the first passing
    static constexpr uint32_t kFlagClockRunsDuringRed = 0x100;
    static constexpr uint32_t kFlagUtcPassingTimes = 0x200;
    static constexpr uint32_t kFlagLapsCountDuringRed = 0x400;
    static constexpr uint32_t kFlagFirstLapFromGreen = 0x1000;  // with kFlagFirstPassingIsLap
    static constexpr uint32_t kFlagCopyGroupCompetitor = 0x2000;
    static constexpr uint32_t kFlagDeletePassingsDuringRed = 0x8000;
    static constexpr uint32_t kFlagAllSectionTimes = 0x10000;
    // 0x80, 0x800 and 0x4000 are state bits of other subsystems, carried as they are.
    static constexpr uint32_t kDefaultFlags = kFlagRecord | kFlagStartOnFlag;

    // Run types.
    static constexpr uint8_t kTypePractice = 0;
    static constexpr uint8_t kTypeQualifying = 1;
    static constexpr uint8_t kTypeRace = 2;

    // Automatic finish rules.
    static constexpr uint8_t kFinishNone = 0;
    static constexpr uint8_t kFinishTime = 1;
    static constexpr uint8_t kFinishLaps = 2;
    static constexpr uint8_t kFinishTimeAndLaps = 3;
    static constexpr uint8_t kFinishTimeOrLaps = 4;
    static constexpr uint8_t kFinishIndividualOnLaps = 5;
    static constexpr uint8_t kFinishIndividualOnTime = 6;

    // Qualification rules.
    static constexpr uint8_t kQualificationNone = 0;
    static constexpr uint8_t kQualificationMaxPosition = 1;
    static constexpr uint8_t kQualificationMaxBestLapTime = 2;
    static constexpr uint8_t kQualificationMaxAverageBestLapTime = 3;
    static constexpr uint8_t kQualificationMinLapTime = 4;
    static constexpr uint8_t kQualificationMinLeaderLapsUp = 5;
    static constexpr uint8_t kQualificationMinLeaderLapsDown = 6;
    static constexpr uint8_t kQualificationMinLaps = 7;
    static constexpr uint8_t kQualificationDiffLeaderLaps = 8;

    // Values that mean "not set".
    static constexpr uint16_t kNoDistance = 0xFFFF;
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    using DataBlocks = std::map<std::string, std::vector<uint8_t>>;

    CBaseRun();
    ~CBaseRun() override;
    CBaseRun(const CBaseRun&) = delete;
    // Copies every setting, the data blocks, text lines, extra settings and ignored timelines,
    // and appends a copy of each of the other's ranges to this run's ranges. Links, containers
    // and observers stay.
    CBaseRun& operator=(const CBaseRun& other);

    // Key-mask bits: id 0x1, name 0x2, eventid 0x4, parentid 0x8, preamble 0x10, datetime 0x20,
    // racedistance 0x40, racetime 0x80, startmethod 0x100, finishmethod 0x200, minimumlaptime
    // and countfirst 0x400, type 0x800, countlapsred 0x2000, counttimered 0x4000, copyfromgroup
    // 0x8000, qualificationtype 0x10000, qualificationvalue 0x20000, deletepassingsduringred
    // 0x40000, countallsectiontimes 0x80000.
    void Exchange(CParameters& params, bool load, int keyMask = -1) override;
    // Writes the id first; reading starts after it, replaces the text lines, data blocks, extra
    // settings and ignored timelines, and sets kFlagRecord. A short or corrupt buffer changes
    // nothing. Ranges, links and containers are not part of it.
    void Serialize(CVxBuffer& buffer, bool read) override;
    // The settings as attributes of the document's current element, as run definitions hold
    // them: names, local start date and time, type, start method, lap and red-flag rules, the
    // automatic finish and the qualification rule. Reading leaves settings whose attribute is
    // empty or missing as they are (names, date and time, type and start method excepted).
    virtual void SerializeXml(CXmlDocument& document, bool load);

    // The run's passings, where the run keeps them: first and next in id order, by id, count.
    virtual CBasePassing* GetFirstPassing();
    virtual CBasePassing* GetNextPassing();
    virtual CBasePassing* FindPassing(uint32_t passingId);
    virtual size_t GetPassingCount();

    // Takes the settings of another run without its state: the started and stopped bits are
    // cleared. Id, extra settings, data blocks and ranges stay.
    void CopySettingsFrom(const CBaseRun& other);

    bool IsTimelineIgnored(uint32_t timelineId) const;
    // True when any range of the run contains the passing id.
    bool IsInRanges(uint32_t passingId) const;

    // The run's own ranges, owned by the run.
    CObjectVector<CBaseRange>& GetRanges() { return m_ranges; }
    // A new empty range appended to the run's ranges, for a modification being filled.
    CModifyRange* AddRange();
    // Removes the range from the list and deletes it; nothing when it is not the run's.
    void RemoveRange(CBaseRange* range);

    uint32_t GetId() const { return m_settings.id; }
    void SetId(uint32_t id) { m_settings.id = id; }
    uint32_t GetFlags() const { return m_settings.flags; }
    void SetFlags(uint32_t flags) { m_settings.flags = flags; }
    bool HasFlag(uint32_t flag) const { return (m_settings.flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool set);
    // Stopped and not started again: the run's results are final.
    bool IsFinished() const {
        return (m_settings.flags & (kFlagStarted | kFlagStopped)) == kFlagStopped;
    }
    uint32_t GetEventId() const { return m_settings.eventId; }
    void SetEventId(uint32_t eventId) { m_settings.eventId = eventId; }
    // The run's own name (its object name is "run").
    const std::string& GetRunName() const { return m_settings.name; }
    void SetRunName(const std::string& name) { m_settings.name = name; }
    // Scheduled start in seconds since 1970, universal time.
    uint32_t GetDateTime() const { return m_settings.dateTime; }
    void SetDateTime(uint32_t dateTime) { m_settings.dateTime = dateTime; }
    uint8_t GetFinishMethod() const { return m_settings.finishMethod; }
    void SetFinishMethod(uint8_t method) { m_settings.finishMethod = method; }
    uint16_t GetRaceDistance() const { return m_settings.raceDistance; }
    void SetRaceDistance(uint16_t laps) { m_settings.raceDistance = laps; }
    int64_t GetRaceTime() const { return m_settings.raceTime; }
    void SetRaceTime(int64_t timeUs) { m_settings.raceTime = timeUs; }
    int64_t GetMinimumLapTime() const { return m_settings.minimumLapTime; }
    void SetMinimumLapTime(int64_t timeUs) { m_settings.minimumLapTime = timeUs; }
    uint8_t GetType() const { return m_settings.type; }
    void SetType(uint8_t type) { m_settings.type = type; }
    const std::string& GetShortName() const { return m_settings.shortName; }
    void SetShortName(const std::string& name) { m_settings.shortName = name; }
    uint8_t GetQualificationType() const { return m_settings.qualificationType; }
    void SetQualificationType(uint8_t type) { m_settings.qualificationType = type; }
    double GetQualificationValue() const { return m_settings.qualificationValue; }
    void SetQualificationValue(double value) { m_settings.qualificationValue = value; }
    uint8_t GetOptionByte() const { return m_settings.optionByte; }
    void SetOptionByte(uint8_t value) { m_settings.optionByte = value; }
    const std::vector<std::string>& GetTextLines() const { return m_settings.textLines; }
    // An index equal to the number of lines appends a line; one beyond it is ignored.
    void SetTextLine(size_t index, const std::string& text);
    void SetTextLines(const std::vector<std::string>& lines) { m_settings.textLines = lines; }
    CParameters& GetExtraSettings() { return m_settings.extraSettings; }
    const DataBlocks& GetDataBlocks() const { return m_settings.dataBlocks; }
    void SetDataBlock(const std::string& key, const std::vector<uint8_t>& bytes);
    void SetDataBlocks(const DataBlocks& blocks) { m_settings.dataBlocks = blocks; }
    const std::vector<uint32_t>& GetIgnoredTimelines() const { return m_settings.ignoredTimelines; }
    void SetIgnoredTimelines(const std::vector<uint32_t>& ids) {
        m_settings.ignoredTimelines = ids;
    }

    // The event of the run and the track of its top-level event, where the live run found them;
    // null otherwise. Not owned.
    CBaseEvent* GetEvent() const { return m_event; }
    CBaseTrack* GetTrack() const { return m_track; }
    // The run's competitor list and announcements while they are open; null otherwise.
    CCompetitorContainer* GetCompetitors() const { return m_competitors.get(); }
    CAnnouncementContainer* GetAnnouncements() const { return m_announcements.get(); }

protected:
    CBaseTrack* m_track = nullptr;
    CBaseEvent* m_event = nullptr;
    std::unique_ptr<CCompetitorContainer> m_competitors;
    std::unique_ptr<CAnnouncementContainer> m_announcements;

private:
    // The fields of the buffer form, copied whole by the copy assignment.
    struct Settings {
        uint32_t id = kNoId;
        uint32_t flags = kDefaultFlags;
        uint32_t eventId = kNoId;
        std::string name = "New Run";
        uint32_t dateTime = 0;
        uint8_t finishMethod = kFinishNone;
        uint16_t raceDistance = kNoDistance;
        int64_t raceTime = kNoTime;
        int64_t minimumLapTime = kNoTime;
        uint8_t type = kTypePractice;
        std::string shortName;
        uint8_t qualificationType = kQualificationNone;
        double qualificationValue = 0.0;
        uint8_t optionByte = 0;
        std::vector<std::string> textLines;
        CParameters extraSettings;
        DataBlocks dataBlocks;
        std::vector<uint32_t> ignoredTimelines;
    };

    void LoadParameters(const CParameters& params);
    void StoreParameters(CParameters& params, uint32_t keyMask) const;
    void WriteXml(CXmlDocument& document) const;
    void ReadXml(const CXmlDocument& document);

    Settings m_settings;
    // Owned. Mutable for its walk cursor, which const readers move too.
    mutable CObjectVector<CBaseRange> m_ranges;
};
