/*
 * Turns a track's timelines, sections and general values into a layout and back: from XML text or
 * from a live track into the layout, and from the layout into XML or into changes queued for a
 * track. Parse reads through Reader, which remembers the first failure, and fills a separate
 * layout that replaces this one's contents once everything has passed. ApplyToTrack compares the
 * layout with the track and queues just the differences. Timelines come before sections
 * throughout, because a section names its two ends by timeline id. The GetFirst and GetNext
 * methods share one cursor per kind, kept in the layout.
 */
#include "console/setup/TrackLayout.h"

#include "core/comm/Data.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Languages.h"
#include "core/foundation/XmlDocument.h"
#include "core/kernel/VxLogWriter.h"
#include "core/model/BaseTrack.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Track.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace {

constexpr uint8_t kLevelError = 10;
constexpr uint8_t kLevelInfo = 100;
// Parse puts this before the picture's bare file name and Write takes it off again through
// FileNameOf, so "oval.png" in the file is "Tracks\oval.png" in memory.
constexpr const char* kPictureFolder = "Tracks\\";
// A file gives a section's timeout in whole seconds, while the section holds microseconds.
constexpr int64_t kMicrosecondsPerSecond = 1'000'000;
// The section flags a layout carries over to a track; the others of a track's section stay.
constexpr uint8_t kLayoutSectionFlags = CBaseSection::kSendToFeed | CBaseSection::kShowSpeed |
                                        CBaseSection::kBestLap | CBaseSection::kPitInOut |
                                        CBaseSection::kShowTimeAndSpeed;
// The section flags a file holds: time and speed stays a setting of the track.
constexpr uint8_t kFileSectionFlags = kLayoutSectionFlags & ~CBaseSection::kShowTimeAndSpeed;

// Strips spaces and tabs but no other white space. The result points into the caller's text, so
// that text must outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The whole trimmed text must be one integer: "12" and "+12" pass, while "12 km", an empty text
// and a number beyond 64 bits give false. On false the value may already have been overwritten (12
// for "12 km"), so callers must not use it.
bool ParseInteger(std::string_view text, int64_t& value) {
    text = Trim(text);
    // std::from_chars takes a minus sign but no plus sign, so a plus has to go first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// Works on a copy because the decimal comma may have to be replaced. "1,5" becomes 1.5, while
// "1,234.5" and "1,2,3" keep their commas and are refused, since the parse stops before the end of
// the text.
bool ParseReal(std::string_view text, double& value) {
    text = Trim(text);
    std::string copy(text);
    // Older writers followed the locale: one comma and no point is a decimal comma.
    const size_t comma = copy.find(',');
    if (comma != std::string::npos && copy.find('.') == std::string::npos &&
        copy.find(',', comma + 1) == std::string::npos) {
        copy[comma] = '.';
    }
    if (!copy.empty() && copy.front() == '+') {
        copy.erase(0, 1);
    }
    const char* end = copy.data() + copy.size();
    // std::from_chars also accepts "inf" and "nan" as numbers; the isfinite test below keeps them
    // out of lengths and positions.
    const auto [stop, error] = std::from_chars(copy.data(), end, value);
    return !copy.empty() && error == std::errc() && stop == end && std::isfinite(value);
}

// std::to_chars writes a point whatever the locale is, so a file reads back the same on every
// console. The value is rounded to the decimals asked for: 12.3456 with 2 gives "12.35".
std::string FormatReal(double value, int decimals) {
    // Room for the largest double in fixed notation: 309 digits, the point and the decimals.
    char text[400];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

// The part of a path after its last backslash (the whole path when it has none).
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Decides whether ApplyToTrack can leave a timeline alone. Numbers are compared exactly, so a
// position that was rounded on its way through a file counts as a change. A new field that a
// layout should carry must be added here too, or a difference in it alone is never sent.
bool SameTimeline(const CBaseTimeline& a, const CBaseTimeline& b) {
    return a.GetId() == b.GetId() && a.GetFlags() == b.GetFlags() && a.GetName() == b.GetName() &&
           a.GetShortName() == b.GetShortName() && a.GetOrder() == b.GetOrder() &&
           a.GetDistanceFromSf() == b.GetDistanceFromSf() && a.GetXPos() == b.GetXPos() &&
           a.GetYPos() == b.GetYPos();
}

// The stop timeout and the id are left out on purpose of the comparison: ApplyToTrack takes both
// from the track's own section, so they cannot differ there.
bool SameSection(const CBaseSection& a, const CBaseSection& b) {
    return a.GetEntryTimelineId() == b.GetEntryTimelineId() &&
           a.GetExitTimelineId() == b.GetExitTimelineId() && a.GetFlags() == b.GetFlags() &&
           a.GetName() == b.GetName() && a.GetShortName() == b.GetShortName() &&
           a.GetLength() == b.GetLength() && a.GetOrder() == b.GetOrder();
}

}  // namespace

// Reads the attributes of the document's current element; the first attribute that holds no
// number where one belongs is kept as the failure.
class CTrackLayout::Reader {
public:
    // Keeps a reference, so the document must outlive the reader. Each getter reads from the
    // element the document stands on at the time of the call.
    explicit Reader(CXmlDocument& document) : m_document(document) {}

    std::string Text(const char* name) const { return m_document.GetAttributeUtf8(name); }

    // A name given by a language key when the language table knows the key, else the plain text.
    std::string Label(const char* labelName, const char* name) const {
        // The language key has precedence over the plain name. A lookup that returns the key
        // itself counts as unknown and falls through to the plain name.
        const std::string key = Text(labelName);
        if (!key.empty()) {
            std::string text = CLanguages::CurrentText(key);
            if (text != key) {
                return text;
            }
        }
        return Text(name);
    }

    // The integer of the attribute; `fallback` when it is absent or empty.
    int64_t Integer(const char* name, int64_t fallback) {
        const std::string text = Text(name);
        if (Trim(text).empty()) {
            return fallback;
        }
        int64_t value = 0;
        if (!ParseInteger(text, value)) {
            Fail(name, text);
            return fallback;
        }
        return value;
    }

    // Follows the same rules as Integer: absent or blank gives the fallback silently, anything
    // unreadable gives the fallback and a failure.
    double Real(const char* name, double fallback) {
        const std::string text = Text(name);
        if (Trim(text).empty()) {
            return fallback;
        }
        double value = 0;
        if (!ParseReal(text, value)) {
            Fail(name, text);
            return fallback;
        }
        return value;
    }

    // A flag attribute: non-zero sets the bit, zero clears it, absent gives `absent`.
    uint8_t Flag(const char* name, uint8_t bit, bool absent) {
        // The default goes through the integer fallback: with `absent` true a missing attribute
        // reads as 1 and sets the bit. A text such as "yes" is a failure, not a set flag.
        const bool set = Integer(name, absent ? 1 : 0) != 0;
        return set ? bit : 0;
    }

    bool Failed() const { return !m_failure.empty(); }
    const std::string& GetFailure() const { return m_failure; }
    // Later failures are dropped, because they are often just consequences of the first. The text
    // must not be empty, since an empty failure means success.
    void Fail(const std::string& why) {
        if (m_failure.empty()) {
            m_failure = why;
        }
    }

private:
    void Fail(const char* name, const std::string& text) {
        Fail(std::string("the attribute ") + name + " holds \"" + text + "\", which is no number");
    }

    CXmlDocument& m_document;
    std::string m_failure;
};

CTrackLayout::CTrackLayout(std::string path) : m_path(std::move(path)) {}

CTrackLayout::~CTrackLayout() = default;

// The caller owns the result, which holds copies and can be edited without touching the track.
std::unique_ptr<CTrackLayout> CTrackLayout::CTrackLayoutFromTrack(CBaseTrack& track) {
    auto layout = std::make_unique<CTrackLayout>();
    layout->FillFromTrack(track);
    return layout;
}

// Replaces whatever the layout held. The direction becomes none, as nothing is read from the track
// for it, and m_path is left as it was.
void CTrackLayout::FillFromTrack(CBaseTrack& track) {
    Clear();
    m_name = track.GetName();
    m_picturePath = track.GetLayoutText();
    m_direction = kDirectionNone;
    m_miles = track.IsMiles();
    m_length = track.GetLength();
    CObjectVector<CBaseTimeline>& timelines = track.GetTimelines();
    for (size_t i = 0; i < timelines.GetCount(); ++i) {
        auto copy = std::make_unique<CModifyTimeline>();
        // Assigns just the base part, which holds the timeline's values; the rest of the new
        // record stays as constructed. The sections below are copied the same way.
        static_cast<CBaseTimeline&>(*copy) = *timelines.GetAt(i);
        m_timelines.push_back(std::move(copy));
    }
    CObjectVector<CBaseSection>& sections = track.GetSections();
    for (size_t i = 0; i < sections.GetCount(); ++i) {
        auto copy = std::make_unique<CModifySection>();
        static_cast<CBaseSection&>(*copy) = *sections.GetAt(i);
        m_sections.push_back(std::move(copy));
    }
}

// Leaves m_path and m_log in place: the failure messages written after a Clear still need them,
// and so does a later Parse.
void CTrackLayout::Clear() {
    m_name.clear();
    m_picturePath.clear();
    m_length = 0;
    m_miles = false;
    m_direction = kDirectionNone;
    m_timelines.clear();
    m_sections.clear();
    m_timelineCursor = 0;
    m_sectionCursor = 0;
}

void CTrackLayout::Log(const std::string& text, uint8_t level) const {
    if (m_log != nullptr) {
        m_log->WriteLog(kLogCategory, text, level, 0);
    }
}

// Opens the given path but does not store it: m_path stays the path that Parse names in its
// messages and that ApplyToTrack writes into the track. Each failure here empties the layout, so a
// false result never leaves the previous configuration behind.
bool CTrackLayout::Load(const std::string& path) {
    CFileHandle file;
    uint32_t length = 0;
    if (OpenFileForRead(file, path) != 0 || GetFileLength(file, length) != 0) {
        Clear();
        Log("Track configuration " + path + " could not be opened", kLevelError);
        return false;
    }
    // Tested before the buffer is allocated, because the length comes from the file system and can
    // be up to 4 GB.
    if (length > kMaxFileBytes) {
        Clear();
        Log("Track configuration " + path + " refused: " + std::to_string(length) +
                " bytes is more than a configuration holds",
            kLevelError);
        return false;
    }
    std::string bytes(length, '\0');
    // An empty file skips the read and goes to Parse as empty text.
    const int read = length > 0 ? ReadFileData(file, bytes.data(), static_cast<int>(length)) : 0;
    CloseFile(file);
    if (read < 0) {
        Clear();
        Log("Track configuration " + path + " could not be read", kLevelError);
        return false;
    }
    // A read can deliver fewer bytes than the length announced; cutting the buffer keeps trailing
    // zero bytes out of the XML.
    bytes.resize(static_cast<size_t>(read));
    return Parse(bytes);
}

// Works in stages (root, timelines, sections), each skipped once the reader has failed. On failure
// this layout is emptied as well, including anything an earlier read left in it; on success its
// contents are replaced in one go.
bool CTrackLayout::Parse(std::string_view bytes) {
    // Read into a layout of its own, so that a failure leaves nothing half read.
    CTrackLayout read(m_path);
    CXmlDocument document;
    Reader reader(document);
    document.SetDocumentUtf8(std::string(bytes));
    if (!document.IsDocumentWellFormed()) {
        reader.Fail("the text is no well-formed XML");
    } else if (!document.FindElementUtf8("tracklayout")) {
        reader.Fail("it has no tracklayout element");
    }
    if (!reader.Failed()) {
        read.m_name = reader.Label("namelabel", "name");
        // The folder is added even when the attribute is missing, which gives the bare folder as
        // the path; Write turns that back into an empty file name.
        read.m_picturePath = kPictureFolder + reader.Text("picturefilename");
        // The comparison is exact, so other spellings or capitals count as unknown. A missing
        // direction is no error and stays none.
        const std::string direction = reader.Text("direction");
        if (direction == "clockwise") {
            read.m_direction = kClockwise;
        } else if (direction == "counterclockwise") {
            read.m_direction = kCounterClockwise;
        } else if (!direction.empty()) {
            read.m_direction = kClockwise;
            Log("Track configuration " + m_path + ": the direction \"" + direction +
                    "\" is unknown and read as clockwise",
                kLevelInfo);
        }
        // Any unit other than exactly "miles", a missing one included, is read as kilometres.
        read.m_miles = reader.Text("units") == "miles";
        read.m_length = reader.Real("length", 0);
        document.EnterElement();
        if (!document.FindElementUtf8("timelines")) {
            reader.Fail("it has no timelines element");
        }
    }
    if (!reader.Failed()) {
        document.EnterElement();
        // Ids must be unique because they are the key elsewhere: sections refer to timelines by
        // id, FindTimeline returns the first match, and ApplyToTrack pairs layout and track
        // timelines by id.
        std::set<uint32_t> ids;
        while (!reader.Failed() && document.FindElementUtf8("timeline")) {
            // Tested before the element is read, so a file with exactly the maximum passes and one
            // more timeline refuses the whole file.
            if (read.m_timelines.size() == kMaxTimelines) {
                reader.Fail("it has more than " + std::to_string(kMaxTimelines) + " timelines");
                break;
            }
            auto timeline = std::make_unique<CModifyTimeline>();
            const uint32_t type = static_cast<uint32_t>(reader.Integer("type", 0)) & 0xFF;
            const uint32_t index = static_cast<uint32_t>(reader.Integer("index", 0)) & 0xFF;
            const uint32_t id = MakeTimelineId(type, index);
            // A missing flag attribute means off, except sendtofeed, which is on unless the file
            // says 0.
            uint8_t flags =
                reader.Flag("lapcounter", CBaseTimeline::kLapCounter, false) |
                reader.Flag("pitcounter", CBaseTimeline::kPitLaneLapCounter, false) |
                reader.Flag("firstafterpitout", CBaseTimeline::kFirstAfterPitOut, false) |
                reader.Flag("inpit", CBaseTimeline::kPitLane, false) |
                reader.Flag("sendtofeed", CBaseTimeline::kSendToFeed, true);
            // The kind decides pit in and pit out; the kinds of the pit lane are in it.
            if (type == 5) {
                flags |= CBaseTimeline::kPitIn;
            } else if (type == 6) {
                flags |= CBaseTimeline::kPitOut;
            }
            // Set in addition to the inpit attribute, so a timeline of kind 5 with inpit="0" still
            // ends up with both the pit-in and the pit-lane flag.
            if (type == 4 || type == 5 || type == 6 || type == 9) {
                flags |= CBaseTimeline::kPitLane;
            }
            timeline->SetId(id);
            timeline->SetFlags(flags);
            timeline->SetName(reader.Label("namelabel", "name"));
            timeline->SetShortName(reader.Label("shortnamelabel", "shortname"));
            // The order is the position in the file, counted from 0; no attribute holds it, so
            // moving an element in the file reorders the timelines.
            timeline->SetOrder(static_cast<uint8_t>(read.m_timelines.size()));
            timeline->SetXPos(reader.Real("xpos", 0));
            timeline->SetYPos(reader.Real("ypos", 0));
            timeline->SetDistanceFromSf(reader.Real("distancefromsf", 0));
            // A missing index reads as 0 and is refused here. The failed timeline is still
            // appended below, which does no harm: the loop ends on the failure and the whole
            // layout is discarded.
            if (index < 1 || index > 254) {
                reader.Fail("the timeline of kind " + std::to_string(type) + " has the index " +
                            std::to_string(index) + ", outside 1-254");
            } else if (!ids.insert(id).second) {
                reader.Fail("two timelines have the id " + std::to_string(id));
            }
            read.m_timelines.push_back(std::move(timeline));
        }
        document.LeaveElement();
    }
    // Sections are optional, unlike timelines: a file without this element gives a layout with no
    // sections.
    if (!reader.Failed() && document.FindElementUtf8("sections")) {
        document.EnterElement();
        while (!reader.Failed() && document.FindElementUtf8("section")) {
            if (read.m_sections.size() == kMaxSections) {
                reader.Fail("it has more than " + std::to_string(kMaxSections) + " sections");
                break;
            }
            auto section = std::make_unique<CModifySection>();
            const uint32_t entry =
                MakeTimelineId(static_cast<uint32_t>(reader.Integer("entrytype", 0)),
                               static_cast<uint32_t>(reader.Integer("entryindex", 0)));
            const uint32_t exit =
                MakeTimelineId(static_cast<uint32_t>(reader.Integer("exittype", 0)),
                               static_cast<uint32_t>(reader.Integer("exitindex", 0)));
            section->SetEntryTimelineId(entry);
            section->SetExitTimelineId(exit);
            section->SetName(reader.Label("namelabel", "name"));
            section->SetShortName(reader.Label("shortnamelabel", "shortname"));
            section->SetFlags(reader.Flag("speedtrap", CBaseSection::kShowSpeed, false) |
                              reader.Flag("bestlap", CBaseSection::kBestLap, false) |
                              reader.Flag("pitstop", CBaseSection::kPitInOut, false) |
                              reader.Flag("sendtofeed", CBaseSection::kSendToFeed, true));
            const int64_t seconds = reader.Integer("timeout", 0);
            // Checks by division, so the test itself cannot overflow. The largest accepted timeout
            // is 9,223,372,036,854 seconds; one more would exceed 64 bits once scaled to
            // microseconds.
            const bool inRange =
                seconds <= std::numeric_limits<int64_t>::max() / kMicrosecondsPerSecond &&
                seconds >= std::numeric_limits<int64_t>::min() / kMicrosecondsPerSecond;
            if (!inRange) {
                reader.Fail("the section timeout " + std::to_string(seconds) + " is out of range");
            }
            // The failed file is thrown away, but the scaling must not overflow on the way there.
            section->SetStopTimeout(inRange ? seconds * kMicrosecondsPerSecond : 0);
            section->SetLength(reader.Real("length", 0));
            section->SetOrder(static_cast<uint8_t>(read.m_sections.size()));
            // Both ends must be among the timelines read above, which is why that stage has to
            // come first. A missing entry stops the check, so the message names the first unknown
            // end.
            for (const uint32_t end : {entry, exit}) {
                if (!reader.Failed() && read.FindTimeline(end) == nullptr) {
                    reader.Fail("the section \"" + section->GetName() + "\" names the timeline " +
                                std::to_string(end) + ", which the file does not hold");
                }
            }
            read.m_sections.push_back(std::move(section));
        }
        document.LeaveElement();
    }
    if (reader.Failed()) {
        Clear();
        Log("Track configuration " + m_path + " not read: " + reader.GetFailure(), kLevelError);
        return false;
    }
    // From here on nothing can fail. m_path and m_log are not taken over, and both cursors restart
    // because they are positions in the lists being replaced.
    m_name = std::move(read.m_name);
    m_picturePath = std::move(read.m_picturePath);
    m_length = read.m_length;
    m_miles = read.m_miles;
    m_direction = read.m_direction;
    m_timelines = std::move(read.m_timelines);
    m_sections = std::move(read.m_sections);
    m_timelineCursor = 0;
    m_sectionCursor = 0;
    return true;
}

// Writes what Parse reads, with optional values left out where their absence reads back the same.
// Names are written as plain text: one that came from a language key is stored in the language it
// was loaded in, and the key is not kept.
std::string CTrackLayout::Write() const {
    CXmlDocument document;
    document.AddElementUtf8("tracklayout", std::string());
    if (!m_name.empty()) {
        document.SetAttributeUtf8("name", m_name);
    }
    document.SetAttributeUtf8("picturefilename", FileNameOf(m_picturePath));
    if (m_direction == kClockwise) {
        document.SetAttributeUtf8("direction", "clockwise");
    } else if (m_direction == kCounterClockwise) {
        document.SetAttributeUtf8("direction", "counterclockwise");
    }
    // Unit and length go together. Without a length neither is written, the file reads back as
    // length 0, and ApplyToTrack then leaves the track's own unit and length alone.
    if (m_length > 0) {
        document.SetAttributeUtf8("units", m_miles ? "miles" : "km");
        document.SetAttributeUtf8("length", FormatReal(m_length, 6));
    }
    document.EnterElement();
    document.AddElementUtf8("timelines", std::string());
    document.EnterElement();
    for (const auto& timeline : m_timelines) {
        const uint32_t id = timeline->GetId();
        const auto bit = [&timeline](uint8_t flag) { return timeline->HasFlag(flag) ? 1 : 0; };
        document.AddElementUtf8("timeline", std::string());
        document.SetAttributeIntUtf8("type", static_cast<int32_t>(TimelineIdType(id)));
        document.SetAttributeIntUtf8("index", static_cast<int32_t>(TimelineIdIndex(id)));
        document.SetAttributeUtf8("name", timeline->GetName());
        document.SetAttributeUtf8("shortname", timeline->GetShortName());
        document.SetAttributeIntUtf8("lapcounter", bit(CBaseTimeline::kLapCounter));
        document.SetAttributeIntUtf8("pitcounter", bit(CBaseTimeline::kPitLaneLapCounter));
        document.SetAttributeIntUtf8("firstafterpitout", bit(CBaseTimeline::kFirstAfterPitOut));
        document.SetAttributeIntUtf8("inpit", bit(CBaseTimeline::kPitLane));
        document.SetAttributeIntUtf8("sendtofeed", bit(CBaseTimeline::kSendToFeed));
        document.SetAttributeUtf8("xpos", FormatReal(timeline->GetXPos(), 2));
        document.SetAttributeUtf8("ypos", FormatReal(timeline->GetYPos(), 2));
        // A distance of 0 is left out, because a missing attribute reads as 0.
        if (timeline->GetDistanceFromSf() > 0) {
            document.SetAttributeUtf8("distancefromsf",
                                      FormatReal(timeline->GetDistanceFromSf(), 6));
        }
    }
    // Steps back out of the timelines element, so that the sections become its sibling and not its
    // child, as Parse expects.
    document.LeaveElement();
    document.AddElementUtf8("sections", std::string());
    document.EnterElement();
    for (const auto& section : m_sections) {
        const uint32_t entry = section->GetEntryTimelineId();
        const uint32_t exit = section->GetExitTimelineId();
        const uint8_t flags = section->GetFlags() & kFileSectionFlags;
        const auto bit = [flags](uint8_t flag) { return (flags & flag) != 0 ? 1 : 0; };
        document.AddElementUtf8("section", std::string());
        document.SetAttributeIntUtf8("entrytype", static_cast<int32_t>(TimelineIdType(entry)));
        document.SetAttributeIntUtf8("entryindex", static_cast<int32_t>(TimelineIdIndex(entry)));
        document.SetAttributeIntUtf8("exittype", static_cast<int32_t>(TimelineIdType(exit)));
        document.SetAttributeIntUtf8("exitindex", static_cast<int32_t>(TimelineIdIndex(exit)));
        document.SetAttributeUtf8("name", section->GetName());
        document.SetAttributeUtf8("shortname", section->GetShortName());
        document.SetAttributeIntUtf8("speedtrap", bit(CBaseSection::kShowSpeed));
        document.SetAttributeIntUtf8("bestlap", bit(CBaseSection::kBestLap));
        document.SetAttributeIntUtf8("pitstop", bit(CBaseSection::kPitInOut));
        document.SetAttributeIntUtf8("sendtofeed", bit(CBaseSection::kSendToFeed));
        const int64_t timeout = section->GetStopTimeout();
        // Neither 0 nor the "no time" marker is written, and both read back as 0. The division
        // drops fractions of a second: 1,500,000 microseconds become "1".
        if (timeout != 0 && timeout != CBaseSection::kNoTime) {
            document.SetAttributeUtf8("timeout", std::to_string(timeout / kMicrosecondsPerSecond));
        }
        if (section->GetLength() > 0) {
            document.SetAttributeUtf8("length", FormatReal(section->GetLength(), 6));
        }
    }
    document.LeaveElement();
    document.LeaveElement();
    return document.GetDocumentUtf8();
}

// The text is complete before the file is touched. A failure is logged and reported as false, and
// the layout itself is unchanged either way.
bool CTrackLayout::Save(const std::string& path) const {
    const std::string bytes = Write();
    const int error = ReplaceFileContent(path, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (error != 0) {
        Log("Track configuration " + path + " not saved: error " + std::to_string(error),
            kLevelError);
        return false;
    }
    return true;
}

// Queues changes on the track and returns how many. With `commit` false nothing is sent and the
// caller has to commit, which lets several actions share one commit. The layout itself is not
// modified.
size_t CTrackLayout::ApplyToTrack(CData& data, CTrack& track, bool withTrackValues,
                                  bool commit) const {
    size_t messages = 0;
    // What the track holds that the layout does not: deleted at the end.
    std::vector<CBaseTimeline*> oldTimelines;
    std::vector<CBaseSection*> oldSections;
    // Both lists are taken before anything is queued. Each match below removes its entry, so what
    // remains at the end is exactly what the layout no longer has.
    for (size_t i = 0; i < track.GetTimelines().GetCount(); ++i) {
        oldTimelines.push_back(track.GetTimelines().GetAt(i));
    }
    for (size_t i = 0; i < track.GetSections().GetCount(); ++i) {
        oldSections.push_back(track.GetSections().GetAt(i));
    }

    for (size_t order = 0; order < m_timelines.size(); ++order) {
        // A copy, so that the order can be set from the position in the list; the order stored in
        // the layout's own timeline is ignored.
        CBaseTimeline wanted = *m_timelines[order];
        wanted.SetOrder(static_cast<uint8_t>(order));
        CBaseTimeline* held = nullptr;
        for (auto it = oldTimelines.begin(); it != oldTimelines.end(); ++it) {
            if ((*it)->GetId() == wanted.GetId()) {
                held = *it;
                oldTimelines.erase(it);
                break;
            }
        }
        // An equal timeline queues nothing, so applying the same layout to a track that already
        // matches it gives 0 messages.
        if (held != nullptr && SameTimeline(*held, wanted)) {
            continue;
        }
        CModifyTimeline* record =
            held != nullptr ? track.CreateModifyTimeline(*held) : track.CreateNewTimeline();
        static_cast<CBaseTimeline&>(*record) = wanted;
        ++messages;
    }

    for (size_t order = 0; order < m_sections.size(); ++order) {
        const CBaseSection& layout = *m_sections[order];
        CBaseSection* held = nullptr;
        // A section is identified by its pair of ends, not by its name, so a renamed section is
        // modified and keeps its id, while one with another exit is deleted and created anew. If
        // two sections share a pair, the erase makes the second layout section match the second
        // track section.
        for (auto it = oldSections.begin(); it != oldSections.end(); ++it) {
            if ((*it)->GetEntryTimelineId() == layout.GetEntryTimelineId() &&
                (*it)->GetExitTimelineId() == layout.GetExitTimelineId()) {
                held = *it;
                oldSections.erase(it);
                break;
            }
        }
        // A matched section keeps its id, its stop timeout and the flags a layout does not set.
        CBaseSection wanted;
        if (held != nullptr) {
            wanted = *held;
        }
        wanted.SetName(layout.GetName());
        wanted.SetShortName(layout.GetShortName());
        wanted.SetEntryTimelineId(layout.GetEntryTimelineId());
        wanted.SetExitTimelineId(layout.GetExitTimelineId());
        // Clears the layout's flags in the track's value and then puts in those the layout has
        // set. A flag that is off in the layout is therefore switched off, and flags outside the
        // mask survive.
        wanted.SetFlags(static_cast<uint8_t>((wanted.GetFlags() & ~kLayoutSectionFlags) |
                                             (layout.GetFlags() & kLayoutSectionFlags)));
        wanted.SetLength(layout.GetLength());
        wanted.SetOrder(static_cast<uint8_t>(order));
        if (held != nullptr && SameSection(*held, wanted)) {
            continue;
        }
        CModifySection* record =
            held != nullptr ? track.CreateModifySection(*held) : track.CreateNewSection();
        // The assignment below overwrites the whole base part, so the record's own stop timeout is
        // saved and put back. For a new section that is the value CreateNewSection gave it.
        const int64_t stopTimeout = record->GetStopTimeout();
        static_cast<CBaseSection&>(*record) = wanted;
        record->SetStopTimeout(stopTimeout);
        ++messages;
    }

    // Sections go before timelines, so no queued step removes a timeline while a section to be
    // deleted still names it.
    for (CBaseSection* section : oldSections) {
        track.DeleteSection(*section);
        ++messages;
    }
    for (CBaseTimeline* timeline : oldTimelines) {
        track.DeleteTimeline(*timeline);
        ++messages;
    }

    if (withTrackValues) {
        // An empty name or a length of 0 in the layout means "not given" and keeps the track's
        // value. The unit follows the length: a layout in miles without a length does not switch a
        // kilometre track to miles.
        const std::string name = !m_name.empty() ? m_name : track.GetName();
        const bool unitAndLength = m_length > 0;
        const bool miles = unitAndLength ? m_miles : track.IsMiles();
        const double length = unitAndLength ? m_length : track.GetLength();
        if (name != track.GetName() || m_picturePath != track.GetLayoutText() ||
            m_path != track.GetLayoutFile() || miles != track.IsMiles() ||
            length != track.GetLength()) {
            CModifyTrack* modify = data.ModifyTrack(track);
            modify->SetName(name);
            modify->SetLayoutText(m_picturePath);
            modify->SetLayoutFile(m_path);
            // Replaces just the miles bit; the track's other flags are kept.
            const uint8_t others = modify->GetFlags() & ~CBaseTrack::kMiles;
            modify->SetFlags(miles ? static_cast<uint8_t>(others | CBaseTrack::kMiles) : others);
            modify->SetLength(length);
            ++messages;
        }
    }
    // A failed commit returns 0, the same as when there was nothing to change, so a caller can
    // tell the two apart only by the log.
    if (commit && messages > 0 && !data.CommitChanges(0, 0)) {
        Log("Track configuration " + m_path + " not applied to track " + track.GetName() +
                ": no server",
            kLevelError);
        return 0;
    }
    return messages;
}

// Starts a walk that GetNextTimeline continues until it returns null. The cursor belongs to the
// layout, so two walks over the timelines cannot be nested; use GetTimeline for that. The layout
// keeps ownership, and the pointers end with the next Clear or successful Parse.
CModifyTimeline* CTrackLayout::GetFirstTimeline() {
    m_timelineCursor = 0;
    return GetNextTimeline();
}

CModifyTimeline* CTrackLayout::GetNextTimeline() {
    if (m_timelineCursor >= m_timelines.size()) {
        return nullptr;
    }
    return m_timelines[m_timelineCursor++].get();
}

// Uses a cursor of its own, so walking the sections inside a walk over the timelines is fine.
CModifySection* CTrackLayout::GetFirstSection() {
    m_sectionCursor = 0;
    return GetNextSection();
}

CModifySection* CTrackLayout::GetNextSection() {
    if (m_sectionCursor >= m_sections.size()) {
        return nullptr;
    }
    return m_sections[m_sectionCursor++].get();
}

// A position past the end gives null, so a caller may count up until it gets null.
CModifyTimeline* CTrackLayout::GetTimeline(size_t position) const {
    return position < m_timelines.size() ? m_timelines[position].get() : nullptr;
}

CModifySection* CTrackLayout::GetSection(size_t position) const {
    return position < m_sections.size() ? m_sections[position].get() : nullptr;
}

// Returns the first match or null. Parse relies on the null to detect a section end that the file
// does not define.
CModifyTimeline* CTrackLayout::FindTimeline(uint32_t id) const {
    for (const auto& timeline : m_timelines) {
        if (timeline->GetId() == id) {
            return timeline.get();
        }
    }
    return nullptr;
}

// Takes ownership and appends; null is ignored. The timeline's order need not be set, because
// Write and ApplyToTrack both go by the position in the list.
void CTrackLayout::AddTimeline(std::unique_ptr<CModifyTimeline> timeline) {
    if (timeline) {
        m_timelines.push_back(std::move(timeline));
    }
}

// Appending does not look up the section's two ends, so the caller has to add timelines with those
// ids, or Parse will refuse the file that Write makes of this layout.
void CTrackLayout::AddSection(std::unique_ptr<CModifySection> section) {
    if (section) {
        m_sections.push_back(std::move(section));
    }
}
