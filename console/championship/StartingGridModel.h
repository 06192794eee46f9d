#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CRMComm;

namespace Championship {

// The rules of the starting-grid editor of one run, without widgets: the grid in start order
// (competitors by id, and empty places), the grid comments, the run's three print settings, and
// what the editor's commands do to them.
//
// A competitor's place is its start position (1 based, 0 for none) and its comment its grid
// comment; an empty place holds a position that no competitor takes. A save writes only the
// competitors whose position or comment differ from the run's records, in one commit, so that
// opening and closing the editor writes nothing. A load that closes a gap of more than ten places
// or numbers competitors without a position leaves a change for the operator to confirm.
//
// User interface thread.
class CStartingGridModel {
public:
    static constexpr uint32_t kEmptyPlace = 0xFFFFFFFF;
    // Gaps up to this many positions are shown as empty places.
    static constexpr uint16_t kMaxGap = 10;
    // The additional data printed per competitor: none, a competitor field (0 to 8), the class.
    static constexpr int64_t kDataNone = -1;
    static constexpr int64_t kDataClass = 1000;

    struct DataChoice {
        std::string text;
        int64_t data;
    };

    // Not owned.
    CStartingGridModel(CRMComm& comm, uint32_t runId);

    // Builds the grid from the run's competitors that are not deleted: in start-position order
    // (equal positions in id order), those without a position last; a gap of 1 to 10 positions
    // between two competitors becomes that many empty places, a larger gap none. The comments
    // come from the competitors. Nothing is edited yet.
    void LoadGrid();
    // Writes the start position (index + 1) and the comment of each competitor that differs from
    // its record and commits once; false when there was nothing to write.
    bool SaveGrid();
    // Whether a save would write something.
    bool HasChanges() const;
    // Whether the operator changed the grid since it was loaded or saved.
    bool IsEdited() const { return m_edited; }

    size_t GetCount() const { return m_entries.size(); }
    // The competitor id at the index, kEmptyPlace for an empty place or beyond the end.
    uint32_t GetEntry(size_t index) const;
    bool IsEmptyPlace(size_t index) const { return GetEntry(index) == kEmptyPlace; }
    std::string GetComment(size_t index) const;
    // The list's columns: 0 comment, 1 start position, 2 number, 3 name, 4 class; empty for an
    // empty place.
    std::string GetCellText(size_t index, int column) const;

    // Each on the entry at the index; nothing (false) for an index beyond the grid.
    bool InsertEmptyPlace(size_t index);
    // Only an empty place is removed.
    bool DeleteEmptyPlace(size_t index);
    // Marks the competitor deleted in the run (to go with the next commit) and removes it from
    // the grid; nothing for an empty place. The caller has asked the operator.
    bool DeleteCompetitor(size_t index);
    bool SendToBack(size_t index);
    // Reverses the first `count` entries, empty places included; all of them when the count is
    // -1 or above the number of entries; nothing for 0.
    void Invert(int32_t count);
    // A drag from the source row onto the target row: the entry leaves its place and takes the
    // target's; an empty place is not dragged.
    bool Move(size_t source, size_t target);
    // The comment of the competitor at the index; false for an empty place and for a text with a
    // line break, which one line of the printed grid cannot hold.
    bool SetComment(size_t index, const std::string& text);

    // The run's print settings and the choices of the other runs.
    std::vector<std::string> GetHeaderChoices() const;
    std::vector<std::string> GetFooterChoices() const;
    std::string GetHeader() const;
    std::string GetFooter() const;
    std::vector<DataChoice> GetDataChoices() const;
    // The stored additional data, kDataNone when it is none of the choices.
    int64_t GetSelectedData() const;
    // Stores the three settings in the run and commits; false when the run is gone.
    bool SaveSettings(const std::string& header, const std::string& footer, int64_t data);

private:
    std::vector<std::string> Choices(const char* key) const;

    CRMComm& m_comm;
    uint32_t m_runId;
    std::vector<uint32_t> m_entries;
    std::map<uint32_t, std::string> m_comments;
    bool m_edited = false;
    // Deletions queued since the last save.
    bool m_deletions = false;
};

}  // namespace Championship
