/*
 * Keeps the settings of a run in one Settings struct and moves them through three forms: keyed
 * parameters, a binary buffer and XML attributes. The keyed and XML loads write straight into the
 * live settings field by field, while the binary read fills a copy and puts it in place only when
 * the whole buffer was good. The timing rules share one flags word, so each form translates its
 * own words or numbers to and from the same bits. The ranges sit outside the settings in a list of
 * pointers the run owns, and none of the three forms carries them. The passing functions answer
 * for a run that keeps no passings.
 */
#include "core/model/BaseRun.h"

#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/BaseRange.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/ModifyRange.h"
#include "core/model/RecordLists.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace {

// A flag set from a key holding a number: set when the number equals the value, cleared for any
// other number. A set without the key leaves the flag as it is.
void LoadFlagKey(const CParameters& params, const char* key, int32_t valueThatSets, uint32_t flag,
                 uint32_t& flags) {
    if (!params.HasValue(key)) {
        return;
    }
    int32_t value = 0;
    params.GetInt(key, value);
    // With valueThatSets 1, a stored 1 sets the flag, while 0 and also 2 clear it.
    flags = value == valueThatSets ? (flags | flag) : (flags & ~flag);
}

constexpr int64_t kDayUs = 86'400'000'000;

// The words of the automatic finish rules and of the qualification rules, by value.
constexpr std::array<std::string_view, 7> kFinishWords = {
    "none", "time", "laps", "timeandlaps", "timeorlaps", "individualonlaps", "individualontime"};
// Each word stands at the index of its kQualification constant, for example min-laptime at 4,
// which is kQualificationMinLapTime. Inserting or reordering words would change the rule that a
// stored document stands for. The finish words depend on their order in the same way.
constexpr std::array<std::string_view, 9> kQualificationWords = {"none",
                                                                 "max-position",
                                                                 "max-best-laptime",
                                                                 "max-avg-best-laptime",
                                                                 "min-laptime",
                                                                 "min-leader-laps-up",
                                                                 "min-leader-laps-down",
                                                                 "min-laps",
                                                                 "diff-leader-laps"};

// The index of the word in the table; `otherwise` for a word that is not there.
template <size_t N>
uint8_t WordIndex(const std::array<std::string_view, N>& words, const std::string& word,
                  uint8_t otherwise) {
    // The comparison is exact, so a word in other letter case counts as unknown and gives
    // `otherwise`.
    const auto it = std::find(words.begin(), words.end(), word);
    return it == words.end() ? otherwise : static_cast<uint8_t>(it - words.begin());
}

// "H:MM:SS", and ".mmm" with three decimals.
std::string TimeSpanText(int64_t timeUs, unsigned decimals) {
    char text[32];
    return FormatTimeSpan(text, sizeof text, timeUs, 0, decimals, false);
}

bool IsWholeNumberRule(uint8_t type) {
    return type == CBaseRun::kQualificationMaxPosition || type == CBaseRun::kQualificationMinLaps ||
           type == CBaseRun::kQualificationDiffLeaderLaps;
}

std::string QualificationValueText(uint8_t type, double value) {
    // No rule, or a rule number past the table, has no value to show and gives an empty text.
    if (type == CBaseRun::kQualificationNone || type >= kQualificationWords.size()) {
        return std::string();
    }
    if (IsWholeNumberRule(type)) {
        // The value is kept as a double for every rule; the cast drops a fraction, so 3.0 and 3.9
        // both give "3".
        return std::to_string(static_cast<int32_t>(value));
    }
    if (type == CBaseRun::kQualificationMinLapTime) {
        // For this rule the double holds microseconds: 65'000'000 is written as 0:01:05.000.
        return TimeSpanText(static_cast<int64_t>(value), 3);
    }
    return FormatDouble(value);
}

}  // namespace

CBaseRun::CBaseRun() {
    SetName("run");
}

// Defined here, where CCompetitorContainer and CAnnouncementContainer are complete types, because
// the unique_ptr members need that to delete them. The ranges are raw pointers owned by the run
// and are deleted by hand.
CBaseRun::~CBaseRun() {
    m_ranges.DeleteAll();
}

CBaseRun& CBaseRun::operator=(const CBaseRun& other) {
    // Without this test a self-assignment would not end: each range added below would raise the
    // count that the loop runs against.
    if (this == &other) {
        return *this;
    }
    m_settings = other.m_settings;
    for (size_t i = 0; i < other.m_ranges.GetCount(); ++i) {
        const CBaseRange* range = other.m_ranges.GetAt(i);
        if (range != nullptr) {
            // The copy is a plain CBaseRange even when the source entry is a CModifyRange from
            // AddRange. Each run gets its own object, since both delete their ranges.
            m_ranges.Add(new CBaseRange(*range));
        }
    }
    return *this;
}

// The fields are named one by one so that the id, extra settings and data blocks stay out. A field
// added to Settings is copied by operator= without further work, but has to be added here by hand
// if it should follow.
void CBaseRun::CopySettingsFrom(const CBaseRun& other) {
    const Settings& from = other.m_settings;
    // The other run's bits replace this run's bits, less the two cleared ones: 0x36 from a run
    // that was started and stopped arrives as 0x30, which is kDefaultFlags.
    m_settings.flags = from.flags & ~(kFlagStarted | kFlagStopped);
    m_settings.eventId = from.eventId;
    m_settings.name = from.name;
    m_settings.dateTime = from.dateTime;
    m_settings.finishMethod = from.finishMethod;
    m_settings.raceDistance = from.raceDistance;
    m_settings.raceTime = from.raceTime;
    m_settings.minimumLapTime = from.minimumLapTime;
    m_settings.type = from.type;
    m_settings.shortName = from.shortName;
    m_settings.qualificationType = from.qualificationType;
    m_settings.qualificationValue = from.qualificationValue;
    m_settings.optionByte = from.optionByte;
    m_settings.ignoredTimelines = from.ignoredTimelines;
    m_settings.textLines = from.textLines;
}

void CBaseRun::Exchange(CParameters& params, bool load, int keyMask) {
    if (load) {
        LoadParameters(params);
    } else {
        // The default mask of -1 becomes 0xFFFFFFFF and so selects every key. Loading takes no
        // notice of the mask.
        StoreParameters(params, static_cast<uint32_t>(keyMask));
    }
}

void CBaseRun::LoadParameters(const CParameters& params) {
    Settings& s = m_settings;
    int32_t number = 0;
    if (params.GetLong("id", number)) {
        // The number arrives signed; the cast maps -1 to 0xFFFFFFFF, which is kNoId.
        s.id = static_cast<uint32_t>(number);
    }
    if (params.GetLong("eventid", number)) {
        s.eventId = static_cast<uint32_t>(number);
    }
    // Both keys fill the same field, and this one is read last, so parentid wins when the two
    // differ.
    if (params.GetLong("parentid", number)) {
        s.eventId = static_cast<uint32_t>(number);
    }
    params.GetString("name", s.name);
    params.GetString("preamble", s.shortName);
    if (params.GetLong("datetime", number)) {
        s.dateTime = static_cast<uint32_t>(number);
    }
    params.GetByte("type", s.type);

    std::string startMethod;
    params.GetString("startmethod", startMethod);
    // The start method is rewritten on each load: "s" is staggered, "p" leaves both bits clear for
    // a start on the first passing, and everything else, a missing key included, becomes a start
    // on the flag.
    s.flags &= ~(kFlagStartOnFlag | kFlagStartStaggered);
    if (startMethod == "s") {
        s.flags |= kFlagStartStaggered;
    } else if (startMethod != "p") {
        s.flags |= kFlagStartOnFlag;
    }

    params.GetByte("finishmethod", s.finishMethod);
    params.GetUShort("racedistance", s.raceDistance);
    params.GetInt64("racetime", s.raceTime);
    params.GetInt64("minimumlaptime", s.minimumLapTime);

    // Starting from 0 means that a missing key clears both bits, just as the stored value 1 does.
    int32_t countFirst = 0;
    params.GetInt("countfirst", countFirst);
    SetFlag(kFlagFirstPassingIsLap, countFirst == 2);
    SetFlag(kFlagFirstLapFromGreen, countFirst == 3);

    LoadFlagKey(params, "countlapsred", 1, kFlagLapsCountDuringRed, s.flags);
    LoadFlagKey(params, "counttimered", 1, kFlagClockRunsDuringRed, s.flags);
    LoadFlagKey(params, "deletepassingsduringred", 1, kFlagDeletePassingsDuringRed, s.flags);
    LoadFlagKey(params, "countallsectiontimes", 1, kFlagAllSectionTimes, s.flags);
    // This key runs the other way round: 0 sets the flag and 1 clears it. StoreParameters inverts
    // it in the same way.
    LoadFlagKey(params, "copyfromgroup", 0, kFlagCopyGroupCompetitor, s.flags);

    params.GetByte("qualificationtype", s.qualificationType);
    params.GetDouble("qualificationvalue", s.qualificationValue);
}

void CBaseRun::StoreParameters(CParameters& params, uint32_t keyMask) const {
    const Settings& s = m_settings;
    // Each bit selects its key independently of the others, so a mask of 0x401 writes id,
    // minimumlaptime and countfirst and nothing else.
    if (keyMask & 0x1) {
        params.SetUInt("id", s.id);
    }
    if (keyMask & 0x4) {
        params.SetUInt("eventid", s.eventId);
    }
    // The same event id goes out under a second key with its own bit, so a caller can choose
    // either name or both.
    if (keyMask & 0x8) {
        params.SetUInt("parentid", s.eventId);
    }
    if (keyMask & 0x2) {
        params.SetString("name", s.name);
    }
    if (keyMask & 0x10) {
        params.SetString("preamble", s.shortName);
    }
    if (keyMask & 0x20) {
        params.SetUInt("datetime", s.dateTime);
    }
    if (keyMask & 0x800) {
        params.SetByte("type", s.type);
    }
    if (keyMask & 0x100) {
        // The staggered bit is tested first and wins if both start bits are set; with neither bit
        // the run starts on the first passing.
        params.SetString("startmethod", HasFlag(kFlagStartStaggered) ? "s"
                                        : HasFlag(kFlagStartOnFlag)  ? "f"
                                                                     : "p");
    }
    if (keyMask & 0x200) {
        params.SetByte("finishmethod", s.finishMethod);
    }
    if (keyMask & 0x40) {
        params.SetUShort("racedistance", s.raceDistance);
    }
    if (keyMask & 0x80) {
        params.SetInt64("racetime", s.raceTime);
    }
    if (keyMask & 0x400) {
        params.SetInt64("minimumlaptime", s.minimumLapTime);
        // The green bit has to be tested first, because ReadXml sets it together with
        // kFlagFirstPassingIsLap. Flags holding 0x1008 must give 3, and the other order would give
        // 2.
        params.SetInt("countfirst", HasFlag(kFlagFirstLapFromGreen)   ? 3
                                    : HasFlag(kFlagFirstPassingIsLap) ? 2
                                                                      : 1);
    }
    if (keyMask & 0x2000) {
        params.SetInt("countlapsred", HasFlag(kFlagLapsCountDuringRed) ? 1 : 0);
    }
    if (keyMask & 0x4000) {
        params.SetInt("counttimered", HasFlag(kFlagClockRunsDuringRed) ? 1 : 0);
    }
    if (keyMask & 0x40000) {
        params.SetInt("deletepassingsduringred", HasFlag(kFlagDeletePassingsDuringRed) ? 1 : 0);
    }
    if (keyMask & 0x80000) {
        params.SetInt("countallsectiontimes", HasFlag(kFlagAllSectionTimes) ? 1 : 0);
    }
    if (keyMask & 0x8000) {
        params.SetInt("copyfromgroup", HasFlag(kFlagCopyGroupCompetitor) ? 0 : 1);
    }
    if (keyMask & 0x10000) {
        params.SetByte("qualificationtype", s.qualificationType);
    }
    if (keyMask & 0x20000) {
        params.SetDouble("qualificationvalue", s.qualificationValue);
    }
}

void CBaseRun::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        Settings& s = m_settings;
        // The order and width of these fields are the format. The read branch takes them in the
        // same order, less the id, so a change on one side needs the same change on the other.
        buffer.PutUInt32(s.id).PutUInt32(s.flags).PutUInt32(s.eventId).PutString(s.name);
        buffer.PutUInt32(s.dateTime).PutUInt16(s.raceDistance).PutInt64(s.raceTime);
        buffer.PutUInt8(s.finishMethod).PutInt64(s.minimumLapTime).PutUInt8(s.type);
        buffer.PutString(s.shortName).PutUInt8(s.qualificationType);
        buffer.PutDouble(s.qualificationValue).PutUInt8(s.optionByte);
        PutTextList(buffer, s.textLines);
        WriteParameters(buffer, s.extraSettings);
        // The count goes first because the reader loops by it. The map is walked in key order, so
        // equal blocks give equal bytes.
        buffer.PutInt32(static_cast<int32_t>(s.dataBlocks.size()));
        for (const auto& [key, bytes] : s.dataBlocks) {
            buffer.PutString(key).PutByteVector(bytes);
        }
        PutUInt32List(buffer, s.ignoredTimelines);
        return;
    }
    // Reading works on a copy, which keeps the id that is not read here and leaves the live
    // settings alone if the buffer turns out short.
    Settings s = m_settings;
    s.textLines.clear();
    // The loop below only adds or overwrites keys, so without this clear old blocks missing from
    // the buffer would survive.
    s.dataBlocks.clear();
    buffer.GetUInt32(s.flags).GetUInt32(s.eventId).GetString(s.name);
    buffer.GetUInt32(s.dateTime).GetUInt16(s.raceDistance).GetInt64(s.raceTime);
    buffer.GetUInt8(s.finishMethod).GetInt64(s.minimumLapTime).GetUInt8(s.type);
    buffer.GetString(s.shortName).GetUInt8(s.qualificationType);
    buffer.GetDouble(s.qualificationValue).GetUInt8(s.optionByte);
    GetTextList(buffer, s.textLines);
    ReadParameters(buffer, s.extraSettings);
    int32_t blocks = 0;
    if (GetListCount(buffer, blocks)) {
        // The failure test ends the loop early when the count promises more blocks than the buffer
        // holds. If a key comes twice, the later block replaces the earlier one.
        for (int32_t i = 0; i < blocks && !buffer.Failed(); ++i) {
            std::string key;
            std::vector<uint8_t> bytes;
            buffer.GetString(key).GetByteVector(bytes);
            s.dataBlocks[key] = std::move(bytes);
        }
    }
    GetUInt32List(buffer, s.ignoredTimelines);
    // One test covers all the reads above, so it relies on the buffer remembering an earlier
    // failure.
    if (buffer.Failed()) {
        return;
    }
    s.flags |= kFlagRecord;
    m_settings = std::move(s);
}

// A walk over this run ends at once, in line with the count of 0 and the failed lookups below. A
// class that keeps passings has to override all four functions together, or they would contradict
// each other.
CBasePassing* CBaseRun::GetFirstPassing() {
    return nullptr;
}

CBasePassing* CBaseRun::GetNextPassing() {
    return nullptr;
}

CBasePassing* CBaseRun::FindPassing(uint32_t) {
    return nullptr;
}

size_t CBaseRun::GetPassingCount() {
    return 0;
}

bool CBaseRun::IsTimelineIgnored(uint32_t timelineId) const {
    const auto& ids = m_settings.ignoredTimelines;
    return std::find(ids.begin(), ids.end(), timelineId) != ids.end();
}

bool CBaseRun::IsInRanges(uint32_t passingId) const {
    for (size_t i = 0; i < m_ranges.GetCount(); ++i) {
        const CBaseRange* range = m_ranges.GetAt(i);
        // The first match decides, so overlapping ranges do no harm, and a run without ranges
        // contains nothing. With ranges 1 to 50 and 80 to kOpen, id 60 is outside and every id
        // from 80 is inside.
        if (range != nullptr && range->Contains(passingId)) {
            return true;
        }
    }
    return false;
}

CModifyRange* CBaseRun::AddRange() {
    auto* range = new CModifyRange();
    // The run owns the range from here on; the caller fills it through the returned pointer but
    // must not delete it.
    m_ranges.Add(range);
    return range;
}

void CBaseRun::RemoveRange(CBaseRange* range) {
    // Only a range found in the list is deleted, so a pointer from elsewhere stays valid. After a
    // successful removal the caller's pointer dangles.
    if (m_ranges.Remove(range)) {
        delete range;
    }
}

void CBaseRun::SetFlag(uint32_t flag, bool set) {
    // The argument may hold several bits, which are set or cleared together, whereas HasFlag is
    // true as soon as one of its bits is set.
    m_settings.flags = set ? (m_settings.flags | flag) : (m_settings.flags & ~flag);
}

void CBaseRun::SetTextLine(size_t index, const std::string& text) {
    std::vector<std::string>& lines = m_settings.textLines;
    // With two lines, index 2 first grows the list to three and then passes the test below; index
    // 5 fails both tests and changes nothing.
    if (index == lines.size()) {
        lines.emplace_back();
    }
    if (index < lines.size()) {
        lines[index] = text;
    }
}

void CBaseRun::SetDataBlock(const std::string& key, const std::vector<uint8_t>& bytes) {
    m_settings.dataBlocks[key] = bytes;
}

void CBaseRun::SerializeXml(CXmlDocument& document, bool load) {
    if (load) {
        ReadXml(document);
    } else {
        WriteXml(document);
    }
}

void CBaseRun::WriteXml(CXmlDocument& document) const {
    const Settings& s = m_settings;
    document.SetAttributeUtf8("name", s.name);
    document.SetAttributeUtf8("shortname", s.shortName);
    // The record holds universal time and the document local time. The seconds are widened before
    // multiplying, as 32 bits cannot hold the microseconds. The bias is universal minus local
    // time: an hour ahead of universal time it is -3'600'000'000, which moves the start an hour
    // later.
    const int64_t localStart = int64_t{s.dateTime} * 1'000'000 - GetTimeZoneBiasUs();
    char date[32];
    document.SetAttributeUtf8("date", FormatIsoDate(date, sizeof date, localStart));
    // The time of day of a start before 1970 counts forward from its midnight too.
    const int64_t timeOfDay = ((localStart % kDayUs) + kDayUs) % kDayUs;
    // A local start one hour before 1970 is -3'600'000'000, which wraps to 82'800'000'000 and is
    // written as 23:00:00.
    document.SetAttributeUtf8("time", TimeSpanText(timeOfDay, 0));
    document.SetAttributeUtf8("type", s.type == kTypeRace         ? "race"
                                      : s.type == kTypeQualifying ? "qualify"
                                                                  : "practice");
    document.SetAttributeUtf8("startmethod", HasFlag(kFlagStartStaggered) ? "staggered"
                                             : HasFlag(kFlagStartOnFlag)  ? "flag"
                                                                          : "firstpassing");
    // An unset time is left out of the document, since kNoTime would otherwise be formatted as a
    // real, huge time. ReadXml then keeps what the run has. The finish time and laps below follow
    // the same rule.
    if (s.minimumLapTime != kNoTime) {
        document.SetAttributeUtf8("minimumlaptime", TimeSpanText(s.minimumLapTime, 3));
    }
    // The attribute asks whether the clock stops and the flag says that it runs, hence the swapped
    // words.
    document.SetAttributeUtf8("stopclockduringred",
                              HasFlag(kFlagClockRunsDuringRed) ? "no" : "yes");
    document.SetAttributeUtf8("deletepassingsduringred",
                              HasFlag(kFlagDeletePassingsDuringRed) ? "yes" : "no");
    document.SetAttributeUtf8("copygroupcompetitor",
                              HasFlag(kFlagCopyGroupCompetitor) ? "yes" : "no");
    document.SetAttributeUtf8("countfirst", HasFlag(kFlagFirstLapFromGreen)   ? "laptimefromgreen"
                                            : HasFlag(kFlagFirstPassingIsLap) ? "lap"
                                                                              : "none");
    // Exchange and Serialize accept any byte here, so a number past the table is written as "none"
    // instead of indexing beyond the array. The qualification rule below is guarded likewise.
    const uint8_t finish = s.finishMethod < kFinishWords.size() ? s.finishMethod : kFinishNone;
    document.SetAttributeUtf8("autofinishmethod", std::string(kFinishWords[finish]));
    if (s.raceTime != kNoTime) {
        document.SetAttributeUtf8("autofinishtime", TimeSpanText(s.raceTime, 3));
    }
    if (s.raceDistance != kNoDistance) {
        document.SetAttributeUtf8("autofinishlaps", std::to_string(s.raceDistance));
    }
    const uint8_t rule =
        s.qualificationType < kQualificationWords.size() ? s.qualificationType : kQualificationNone;
    document.SetAttributeUtf8("qualificationtype", std::string(kQualificationWords[rule]));
    document.SetAttributeUtf8("qualificationvalue",
                              QualificationValueText(rule, s.qualificationValue));
}

void CBaseRun::ReadXml(const CXmlDocument& document) {
    Settings& s = m_settings;
    s.name = document.GetAttributeUtf8("name");
    s.shortName = document.GetAttributeUtf8("shortname");
    const int64_t date = ParseIsoDate(document.GetAttributeUtf8("date").c_str());
    // WriteXml writes the time without decimals; adding them turns 10:30:00 into 10:30:00.000, the
    // form with milliseconds.
    const int64_t time = ParseTimeText((document.GetAttributeUtf8("time") + ".000").c_str());
    // A sum beyond the 32-bit seconds of the record is read as no date, as an absent one is.
    int64_t dateTime = 0;
    // The overflow test comes first because a wrapped sum could look like a valid date. What
    // passes lies between 0 and 4'294'967'295 seconds, which reaches into the year 2106.
    if (__builtin_add_overflow(date, time, &dateTime) || dateTime < 0 ||
        dateTime / 1'000'000 > std::numeric_limits<uint32_t>::max()) {
        dateTime = 0;
    }
    s.dateTime = static_cast<uint32_t>(dateTime / 1'000'000);

    const std::string type = document.GetAttributeUtf8("type");
    s.type = type == "race" ? kTypeRace : type == "qualify" ? kTypeQualifying : kTypePractice;

    const std::string startMethod = document.GetAttributeUtf8("startmethod");
    // Only "firstpassing" leaves both bits clear; a missing or unknown word gives the start on the
    // flag, which is also the default of a new run.
    s.flags &= ~(kFlagStartOnFlag | kFlagStartStaggered);
    if (startMethod == "staggered") {
        s.flags |= kFlagStartStaggered;
    } else if (startMethod != "firstpassing") {
        s.flags |= kFlagStartOnFlag;
    }

    const std::string minimumLapTime = document.GetAttributeUtf8("minimumlaptime");
    if (!minimumLapTime.empty()) {
        s.minimumLapTime = ParseTimeText(minimumLapTime.c_str());
    }
    const std::string stopClock = document.GetAttributeUtf8("stopclockduringred");
    if (!stopClock.empty()) {
        SetFlag(kFlagClockRunsDuringRed, stopClock == "no");
    }
    const std::string deletePassings = document.GetAttributeUtf8("deletepassingsduringred");
    if (!deletePassings.empty()) {
        SetFlag(kFlagDeletePassingsDuringRed, deletePassings == "yes");
    }
    const std::string copyGroup = document.GetAttributeUtf8("copygroupcompetitor");
    if (!copyGroup.empty()) {
        // Any word but "no" sets this flag, whereas the attribute before it needs exactly "yes".
        SetFlag(kFlagCopyGroupCompetitor, copyGroup != "no");
    }
    const std::string countFirst = document.GetAttributeUtf8("countfirst");
    if (countFirst == "lap") {
        SetFlag(kFlagFirstPassingIsLap, true);
    } else if (countFirst == "laptimefromgreen") {
        // Both bits go in together as 0x1008, and WriteXml turns that pair back into the same
        // word.
        SetFlag(kFlagFirstPassingIsLap | kFlagFirstLapFromGreen, true);
    } else if (!countFirst.empty()) {
        SetFlag(kFlagFirstPassingIsLap | kFlagFirstLapFromGreen, false);
    }

    const std::string finish = document.GetAttributeUtf8("autofinishmethod");
    if (!finish.empty()) {
        s.finishMethod = WordIndex(kFinishWords, finish, kFinishNone);
    }
    const std::string raceTime = document.GetAttributeUtf8("autofinishtime");
    if (!raceTime.empty()) {
        s.raceTime = ParseTimeText(raceTime.c_str());
    }
    const std::string raceLaps = document.GetAttributeUtf8("autofinishlaps");
    if (!raceLaps.empty()) {
        // 65535 is kNoDistance, so that number reads as no distance set.
        s.raceDistance = static_cast<uint16_t>(ParseInt(raceLaps));
    }

    const std::string rule = document.GetAttributeUtf8("qualificationtype");
    const std::string value = document.GetAttributeUtf8("qualificationvalue");
    // A rule and its value are taken only as a pair. The early return also skips whatever follows,
    // so reading of further attributes belongs above this point.
    if (rule.empty() || value.empty()) {
        return;
    }
    s.qualificationType = WordIndex(kQualificationWords, rule, kQualificationNone);
    // The rule decides how the text becomes the double: a decimal number, a time or a whole
    // number. It is therefore set first. An unknown word has become kQualificationNone by now and
    // leaves the old value untouched.
    switch (s.qualificationType) {
        case kQualificationNone:
            break;
        case kQualificationMaxBestLapTime:
        case kQualificationMaxAverageBestLapTime:
            s.qualificationValue = ParseDouble(value);
            break;
        case kQualificationMinLapTime:
            s.qualificationValue = static_cast<double>(ParseTimeText(value.c_str()));
            // The time is kept in microseconds, so 0:01:05.000 becomes 65'000'000.
            break;
        default:
            s.qualificationValue = ParseInt(value);
            break;
    }
}
