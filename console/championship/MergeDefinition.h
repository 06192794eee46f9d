#pragma once

#include "console/championship/MergeResultEntry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseMerge;
class CBaseRun;
class CRMComm;
class CXmlDocument;

namespace Championship {

// The text of the key in a merge record's parameters; empty when absent.
std::string GetMergeParameter(CBaseMerge& merge, const std::string& key);
// The text of the key in a run record's parameters; empty when absent.
std::string GetRunParameter(CBaseRun& run, const std::string& key);

// Everything that defines a merged result, as the console edits it: the merge record's own
// fields (name, merge kind, group, live state) and the merge definition document stored under
// the record's parameter "XML": the sources with their filters, how competitors of several
// sources are recognised as one and their results combined, the tie rule and the qualification
// requirement. It lives for one editing action; calling order: SetData, Load once, setters,
// Save, destroy.
//
// The document is written in the result engine's words; the reader also takes the older words
// of the console ("minlaptime" with "laptime", "laps" for the minimum laps, "top" for a run's
// top count).
class CMergeDefinition {
public:
    static constexpr size_t kMaxResults = 51;
    static constexpr int32_t kNewMerge = -1;

    // Merge kinds.
    static constexpr int32_t kKindBestLapTime = 1;
    static constexpr int32_t kKindRace = 2;
    static constexpr int32_t kKindPoints = 3;

    // The group-by key that chooses no field.
    static constexpr int32_t kNoGroupBy = 16;

    // Requirement kinds.
    static constexpr int32_t kRequireNothing = 0;
    static constexpr int32_t kRequireBestLapTime = 1;
    static constexpr int32_t kRequireBestLapTimeTopX = 2;
    static constexpr int32_t kRequireMinimumLapTime = 3;
    static constexpr int32_t kRequireLaps = 4;
    static constexpr int32_t kRequireLapsDown = 5;
    static constexpr int32_t kRequireMinimumLaps = 6;
    static constexpr int32_t kRequirePosition = 7;

    // Merge record flags.
    static constexpr uint8_t kFlagCalculate = 0x02;
    static constexpr uint8_t kFlagCalculated = 0x04;

    CMergeDefinition();
    ~CMergeDefinition();
    CMergeDefinition(const CMergeDefinition&) = delete;
    CMergeDefinition& operator=(const CMergeDefinition&) = delete;

    // The connection's records; must precede Load and Save. Not owned.
    void SetData(CRMComm* data) { m_data = data; }

    // Merge id -1 prepares a new merge of the group, named "New merge". Otherwise loads the
    // merge record: false, with a log line and the definition left as constructed, when the
    // store holds no such merge or its document is no merge definition (Save then refuses).
    bool Load(int32_t mergeId, int32_t groupId);
    // Writes the definition into a new merge record (merge id -1) or a modification of the
    // loaded one and commits it: flag 0x02 set when calculating, 0x04 cleared, the live value
    // given. When another console changed the record since it was loaded, the operator is asked
    // first. False when nothing was committed.
    bool Save(bool calculate, int32_t live);

    // The definition document as UTF-8.
    std::string ToXml() const;
    // Reads a definition document over the current values; false (nothing changes) when the
    // text is not well-formed XML or has no MERGE element. RESULTS elements beyond the 51st
    // source, and those without a hexadecimal id, are passed over.
    bool FromXml(const std::string& text);

    // The source of the id, appended (filter kind 0, bounds 1 to 20) when there is none; null
    // when 51 sources are held.
    CMergeResultEntry* AddResult(uint32_t id);
    void RemoveResult(uint32_t id);
    size_t GetResultCount() const { return m_results.size(); }
    // Throws std::out_of_range for an index beyond the sources.
    CMergeResultEntry* GetResult(size_t index) const { return m_results.at(index).get(); }
    void ClearResults() { m_results.clear(); }

    // The names of the group-by and method keys; null for a key without one.
    static const char* GetGroupByName(int32_t key);
    static const char* GetMethodName(int32_t key);

    int32_t GetGroupId() const { return m_groupId; }
    void SetGroupId(int32_t id) { m_groupId = id; }
    int32_t GetMergeId() const { return m_mergeId; }
    void SetMergeId(int32_t id) { m_mergeId = id; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int32_t GetMergeKind() const { return m_mergeKind; }
    void SetMergeKind(int32_t kind) { m_mergeKind = kind; }
    int32_t GetDescending() const { return m_descending; }
    void SetDescending(int32_t value) { m_descending = value; }
    int32_t GetGroupBy() const { return m_groupBy; }
    void SetGroupBy(int32_t key) { m_groupBy = key; }
    int32_t GetMethod() const { return m_method; }
    void SetMethod(int32_t key) { m_method = key; }
    // Set by the merge wizard when the operator asks for another merge; never stored.
    int32_t GetCreateAnother() const { return m_createAnother; }
    void SetCreateAnother(int32_t value) { m_createAnother = value; }
    int32_t GetSameForAll() const { return m_sameForAll; }
    void SetSameForAll(int32_t value) { m_sameForAll = value; }
    // -1: all results count.
    int32_t GetBestX() const { return m_bestX; }
    void SetBestX(int32_t value) { m_bestX = value; }

    int32_t GetRequirementKind() const { return m_requirementKind; }
    void SetRequirementKind(int32_t kind) { m_requirementKind = kind; }
    // Of requirement kinds 1, 2, 4 and 5, kept as typed.
    const std::string& GetPercentage() const { return m_percentage; }
    void SetPercentage(const std::string& text) { m_percentage = text; }
    // Requirement kind 7: from this position on nobody qualifies.
    int32_t GetPositionLimit() const { return m_positionLimit; }
    void SetPositionLimit(int32_t position) { m_positionLimit = position; }
    int32_t GetTopX() const { return m_topX; }
    void SetTopX(int32_t count) { m_topX = count; }
    // Microseconds.
    int64_t GetMinimumLapTime() const { return m_minimumLapTime; }
    void SetMinimumLapTime(int64_t time) { m_minimumLapTime = time; }
    int32_t GetMinimumLaps() const { return m_minimumLaps; }
    void SetMinimumLaps(int32_t laps) { m_minimumLaps = laps; }
    int32_t GetKeepNotQualified() const { return m_keepNotQualified; }
    void SetKeepNotQualified(int32_t value) { m_keepNotQualified = value; }
    int32_t GetTieRule() const { return m_tieRule; }
    void SetTieRule(int32_t value) { m_tieRule = value; }
    int32_t GetLive() const { return m_live; }
    void SetLive(int32_t value) { m_live = value; }

    bool IsRefused() const { return m_refused; }

private:
    // The fields of a merge record that another console's change would alter.
    struct RecordState {
        std::string name;
        uint8_t kind = 0;
        uint32_t groupId = 0;
        int32_t live = 0;
        std::string xml;
        bool operator==(const RecordState&) const = default;
    };
    static RecordState StateOf(CBaseMerge& merge);

    void WriteSourceFilter(CXmlDocument& document, const CMergeResultEntry& entry) const;
    void WriteRequirement(CXmlDocument& document) const;
    void ReadSourceFilter(CXmlDocument& document, CMergeResultEntry& entry);
    void ReadCollector(CXmlDocument& document);
    void ReadRequirement(CXmlDocument& document);
    void Log(const std::string& text) const;

    CRMComm* m_data = nullptr;
    int32_t m_groupId = -1;
    int32_t m_mergeId = kNewMerge;
    std::string m_name;
    int32_t m_mergeKind = kKindBestLapTime;
    int32_t m_descending = 0;
    int32_t m_groupBy = kNoGroupBy;
    int32_t m_method = 0;
    int32_t m_createAnother = 0;
    int32_t m_sameForAll = 0;
    int32_t m_bestX = -1;
    int32_t m_requirementKind = kRequireNothing;
    std::string m_percentage;
    int32_t m_positionLimit = 0;
    int32_t m_topX = 0;
    int64_t m_minimumLapTime = 0;
    int32_t m_minimumLaps = 0;
    int32_t m_keepNotQualified = 1;
    int32_t m_tieRule = 0;
    int32_t m_live = 0;
    std::vector<std::unique_ptr<CMergeResultEntry>> m_results;
    // The record as loaded and as this definition last saved it: a record in neither state was
    // changed by someone else meanwhile.
    std::vector<RecordState> m_knownStates;
    bool m_refused = false;
};

}  // namespace Championship
