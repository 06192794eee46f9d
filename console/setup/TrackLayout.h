#pragma once

#include "core/model/ModifySection.h"
#include "core/model/ModifyTimeline.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CBaseTrack;
class CData;
class CTrack;
class CVxLogWriter;

// One track configuration: its name, picture, driving direction, length and unit, its timelines
// (timing loops) and the sections between pairs of them. It is read from and written to a
// configuration file, built from a track, and applied to a track.
//
// The file is a UTF-8 XML document without declaration or byte-order mark, one element a line:
//   <tracklayout name=".." picturefilename=".." direction="clockwise" units="km" length="..">
//     <timelines> <timeline type index name shortname lapcounter pitcounter firstafterpitout
//                           inpit sendtofeed xpos ypos distancefromsf/> ... </timelines>
//     <sections> <section entrytype entryindex exittype exitindex name shortname speedtrap
//                         bestlap pitstop sendtofeed timeout length/> ... </sections>
//   </tracklayout>
// Numbers are written with a point whatever the process's locale. A number read without a
// point but with one comma takes the comma for the point (files of older writers); any other
// text where a number belongs fails the parse. So does a file without `tracklayout` or
// `timelines`, a timeline index outside 1-254, two timelines of one id, a section whose entry or
// exit timeline the file does not hold, and more timelines or sections than a track can hold.
// A parse that fails leaves the layout empty and logs why.
//
// Used on one thread at a time.
class CTrackLayout {
public:
    static constexpr int32_t kDirectionNone = 0;
    static constexpr int32_t kClockwise = 1;
    static constexpr int32_t kCounterClockwise = 2;
    // A track's timelines take their order from one byte, 255 meaning "at the end", and each
    // kind has the serials 1-254; a track's sections have one-byte ids.
    static constexpr size_t kMaxTimelines = 254;
    static constexpr size_t kMaxSections = 256;
    // The most a configuration file may hold, in bytes.
    static constexpr uint32_t kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr const char* kLogCategory = "tracklayout";

    // An empty layout that keeps the path of its file (relative, "Tracks\name.xml", or empty).
    explicit CTrackLayout(std::string path = {});
    ~CTrackLayout();
    CTrackLayout(const CTrackLayout&) = delete;
    CTrackLayout& operator=(const CTrackLayout&) = delete;

    // A layout built from a track: its name, picture, unit and length, copies of its timelines
    // and sections in the track's order; no path, no direction.
    static std::unique_ptr<CTrackLayout> CTrackLayoutFromTrack(CBaseTrack& track);
    void FillFromTrack(CBaseTrack& track);

    // Timeline ids are kind x 256 + serial, each a byte.
    static uint32_t MakeTimelineId(uint32_t type, uint32_t index) {
        return ((type & 0xFF) << 8) | (index & 0xFF);
    }
    static uint32_t TimelineIdType(uint32_t id) { return (id >> 8) & 0xFF; }
    static uint32_t TimelineIdIndex(uint32_t id) { return id & 0xFF; }

    // Where the reasons of failed parses and other notices go; not owned, may be null.
    void SetLogWriter(CVxLogWriter* log) { m_log = log; }

    // Reads the whole file (a path of this system) and parses it; false when it cannot be read
    // or does not parse.
    bool Load(const std::string& path);
    // Parses configuration bytes (a received file); true on success, else the layout is empty.
    bool Parse(std::string_view bytes);
    // The configuration as the bytes of its file.
    std::string Write() const;
    // Replaces the file with the configuration whole; false (the old file stays) on failure.
    bool Save(const std::string& path) const;

    // Makes the track's timelines and sections those of the layout and, with track values, its
    // name (when the layout has one), picture, configuration file and, when the layout has a
    // length, length and unit. Only what differs is sent: modifications of the records that
    // changed, additions of those the track lacks, deletions of those the layout lacks, in one
    // commit; a layout equal to the track sends nothing. Without `commit` the additions and
    // modifications stay queued for the caller's commit (deletions still leave at once). The
    // number of messages sent or queued; 0 also when nothing could be sent.
    size_t ApplyToTrack(CData& data, CTrack& track, bool withTrackValues, bool commit = true) const;

    // Iteration, each list with a cursor of its own; null at the end or for an empty list.
    CModifyTimeline* GetFirstTimeline();
    CModifyTimeline* GetNextTimeline();
    CModifySection* GetFirstSection();
    CModifySection* GetNextSection();
    size_t GetTimelineCount() const { return m_timelines.size(); }
    size_t GetSectionCount() const { return m_sections.size(); }
    // The record at the position, null past the end.
    CModifyTimeline* GetTimeline(size_t position) const;
    CModifySection* GetSection(size_t position) const;
    // The first timeline of the id, null when none.
    CModifyTimeline* FindTimeline(uint32_t id) const;
    // Appends a record the layout then owns.
    void AddTimeline(std::unique_ptr<CModifyTimeline> timeline);
    void AddSection(std::unique_ptr<CModifySection> section);

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetPath() const { return m_path; }
    // "Tracks\" and the picture's file name.
    const std::string& GetPicturePath() const { return m_picturePath; }
    void SetPicturePath(const std::string& path) { m_picturePath = path; }
    double GetLength() const { return m_length; }
    void SetLength(double length) { m_length = length; }
    bool IsMiles() const { return m_miles; }
    void SetMiles(bool miles) { m_miles = miles; }
    int32_t GetDirection() const { return m_direction; }
    void SetDirection(int32_t direction) { m_direction = direction; }

private:
    class Reader;

    // Drops the records and the texts read from a file; the path stays.
    void Clear();
    void Log(const std::string& text, uint8_t level) const;

    std::string m_name;
    std::string m_path;
    std::string m_picturePath;
    double m_length = 0;
    bool m_miles = false;
    int32_t m_direction = kDirectionNone;
    std::vector<std::unique_ptr<CModifyTimeline>> m_timelines;
    std::vector<std::unique_ptr<CModifySection>> m_sections;
    size_t m_timelineCursor = 0;
    size_t m_sectionCursor = 0;
    CVxLogWriter* m_log = nullptr;
};
