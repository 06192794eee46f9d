/*
 * Keeps one run's grid as a vector of competitor ids and empty-place markers, in which a
 * competitor's position is its index plus one, so reordering never has to renumber anything.
 * LoadGrid builds the vector from the run's records, the editing methods change it and the comment
 * map, and SaveGrid compares both with the records and writes the differences. Deletion differs:
 * it is passed to the comm immediately and only its commit waits. Header, footer and additional
 * data take a separate path through the run's extra settings, with their own commit in
 * SaveSettings.
 */
#include "console/championship/StartingGridModel.h"

#include "console/championship/MergeDefinition.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"

#include <algorithm>
#include <set>

namespace Championship {

namespace {

// Tested as a single bit; a competitor with only other bits set in its hidden value still enters
// the grid.
constexpr uint8_t kCompetitorDeleted = 0x01;
// The competitor field list of the additional data, and the most of its fields offered.
constexpr uint32_t kCompetitorFields = 3;
// The highest index, inclusive, so up to nine fields are offered.
constexpr size_t kMaxDataField = 8;
// These keys are used for reading, for collecting choices and for saving; changing one would leave
// the values already stored in runs unread.
constexpr const char* kHeaderKey = "StartingGridHeader";
constexpr const char* kFooterKey = "StartingGridFooter";
constexpr const char* kDataKey = "StartingGridData";

}  // namespace

CStartingGridModel::CStartingGridModel(CRMComm& comm, uint32_t runId)
    : m_comm(comm), m_runId(runId) {}

// Rebuilds the grid from the records and drops unsaved order and comments. Queued deletions remain
// queued, so m_deletions is not reset.
void CStartingGridModel::LoadGrid() {
    // Positions are needed only to sort and to find gaps; afterwards the index in m_entries stands
    // for them.
    struct Loaded {
        uint32_t id;
        uint16_t position;
    };
    std::vector<Loaded> loaded;
    m_entries.clear();
    m_comments.clear();
    for (CBaseCompetitor* competitor = m_comm.GetFirstCompetitor(m_runId); competitor != nullptr;
         competitor = m_comm.GetNextCompetitor(m_runId)) {
        if ((competitor->GetHidden() & kCompetitorDeleted) != 0) {
            continue;
        }
        loaded.push_back({competitor->GetId(), competitor->GetStartPosition()});
        m_comments[competitor->GetId()] = competitor->GetGridComment();
    }
    // Equal positions keep the run's order of ids.
    std::stable_sort(loaded.begin(), loaded.end(), [](const Loaded& a, const Loaded& b) {
        // Position 0 means none and goes last instead of first: positions 3, 0, 1 are ordered 1,
        // 3, 0.
        if ((a.position == 0) != (b.position == 0)) {
            return b.position == 0;
        }
        return a.position < b.position;
    });
    for (size_t i = 0; i < loaded.size(); ++i) {
        m_entries.push_back(loaded[i].id);
        // Gaps are looked for only between neighbours that both have a position. Nothing is
        // inserted before the first competitor, so a grid that starts at position 3 moves up to 1
        // and HasChanges reports it.
        if (i + 1 < loaded.size() && loaded[i].position != 0 && loaded[i + 1].position != 0) {
            // The subtraction is done in int, so equal positions give -1 and not a large unsigned
            // number. Positions 4 and 7 give two empty places, 4 and 15 give ten, and 4 and 16 a
            // gap of 11, which is closed.
            const int gap = loaded[i + 1].position - loaded[i].position - 1;
            if (gap >= 1 && gap <= kMaxGap) {
                m_entries.insert(m_entries.end(), static_cast<size_t>(gap), kEmptyPlace);
            }
        }
    }
    m_edited = false;
}

bool CStartingGridModel::SaveGrid() {
    bool wrote = false;
    for (size_t index = 0; index < m_entries.size(); ++index) {
        const uint32_t id = m_entries[index];
        const CBaseCompetitor* record =
            id != kEmptyPlace ? m_comm.FindCompetitor(m_runId, id) : nullptr;
        // A competitor no longer found in the run is not written but keeps its index, so those
        // behind it are not moved up.
        if (record == nullptr) {
            continue;
        }
        // Empty places count, so the entry at index 2 gets position 3 whatever stands before it.
        // The cap keeps the value within 16 bits.
        const auto position = static_cast<uint16_t>(std::min<size_t>(index + 1, 0xFFFF));
        const std::string& comment = m_comments[id];
        // Unchanged records are skipped; this is what keeps a save without edits from committing
        // anything.
        if (record->GetStartPosition() == position && record->GetGridComment() == comment) {
            continue;
        }
        if (CModifyCompetitor* change = m_comm.ModifyCompetitor(m_runId, id)) {
            change->SetStartPosition(position);
            change->SetGridComment(comment);
            wrote = true;
        }
    }
    // A competitor deleted last in the grid changes nobody's place, yet its deletion waits too.
    wrote = wrote || m_deletions;
    // All changes go out in one commit after the loop, together with any queued deletion.
    if (wrote) {
        m_comm.CommitChanges(0, 0);
    }
    m_edited = false;
    m_deletions = false;
    return wrote;
}

// Makes the same comparison as SaveGrid without writing, so the two must be changed together.
// Unlike IsEdited it looks at the result: an edit that was undone by hand counts as no change,
// while a gap closed by loading counts as one.
bool CStartingGridModel::HasChanges() const {
    if (m_deletions) {
        return true;
    }
    for (size_t index = 0; index < m_entries.size(); ++index) {
        const uint32_t id = m_entries[index];
        const CBaseCompetitor* record =
            id != kEmptyPlace ? m_comm.FindCompetitor(m_runId, id) : nullptr;
        if (record == nullptr) {
            continue;
        }
        const auto comment = m_comments.find(id);
        if (record->GetStartPosition() != std::min<size_t>(index + 1, 0xFFFF) ||
            (comment != m_comments.end() && comment->second != record->GetGridComment())) {
            return true;
        }
    }
    return false;
}

// An index past the end looks like an empty place, which lets callers reject both with one test.
uint32_t CStartingGridModel::GetEntry(size_t index) const {
    return index < m_entries.size() ? m_entries[index] : kEmptyPlace;
}

// The map holds no entry under kEmptyPlace, so empty places and indexes past the end give an empty
// text.
std::string CStartingGridModel::GetComment(size_t index) const {
    const auto comment = m_comments.find(GetEntry(index));
    return comment != m_comments.end() ? comment->second : std::string();
}

// Comment and position come from the edited grid and show unsaved changes; number, name and class
// are read from the competitor's record at each call.
std::string CStartingGridModel::GetCellText(size_t index, int column) const {
    const uint32_t id = GetEntry(index);
    const CBaseCompetitor* competitor =
        id != kEmptyPlace ? m_comm.FindCompetitor(m_runId, id) : nullptr;
    if (competitor == nullptr) {
        return std::string();
    }
    switch (column) {
        case 0:
            return GetComment(index);
        case 1:
            return std::to_string(index + 1);
        case 2:
            return competitor->GetNumber();
        case 3:
            return competitor->GetDriverDisplayName(0xFF);
        case 4:
            return competitor->GetClass();
        default:
            return std::string();
    }
}

bool CStartingGridModel::InsertEmptyPlace(size_t index) {
    // An index equal to the size is refused too, so an empty place cannot be appended behind the
    // last entry.
    if (index >= m_entries.size()) {
        return false;
    }
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(index), kEmptyPlace);
    m_edited = true;
    return true;
}

bool CStartingGridModel::DeleteEmptyPlace(size_t index) {
    // IsEmptyPlace is also true past the end, so the bounds test is needed before erasing.
    if (!IsEmptyPlace(index) || index >= m_entries.size()) {
        return false;
    }
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    m_edited = true;
    return true;
}

bool CStartingGridModel::DeleteCompetitor(size_t index) {
    const uint32_t id = GetEntry(index);
    if (id == kEmptyPlace) {
        return false;
    }
    // The comm gets the deletion now, so reloading the grid does not take it back.
    m_comm.DeleteCompetitor(m_runId, id);
    // Remembered separately because removing the last entry changes no other position, and
    // SaveGrid would otherwise find nothing to commit.
    m_deletions = true;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    m_comments.erase(id);
    m_edited = true;
    return true;
}

bool CStartingGridModel::SendToBack(size_t index) {
    if (index >= m_entries.size()) {
        return false;
    }
    // The entry goes to the end and those behind it move up one: A B C D with index 1 becomes A C
    // D B. Empty places can be sent back as well.
    std::rotate(m_entries.begin() + static_cast<std::ptrdiff_t>(index),
                m_entries.begin() + static_cast<std::ptrdiff_t>(index) + 1, m_entries.end());
    m_edited = true;
    return true;
}

void CStartingGridModel::Invert(int32_t count) {
    if (count == 0 || m_entries.empty()) {
        return;
    }
    // Any negative count means the whole grid, and the sign is tested before the cast to size_t.
    // With A B C D, a count of 3 gives C B A D, and 9 reverses all four.
    const size_t reversed = count < 0 || static_cast<size_t>(count) > m_entries.size()
                                ? m_entries.size()
                                : static_cast<size_t>(count);
    std::reverse(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(reversed));
    m_edited = true;
}

bool CStartingGridModel::Move(size_t source, size_t target) {
    if (source >= m_entries.size() || target >= m_entries.size() || IsEmptyPlace(source)) {
        return false;
    }
    if (source == target) {
        return true;
    }
    const uint32_t moved = m_entries[source];
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(source));
    // The target index needs no correction after the erase, as the entry ends at that index in
    // both directions. In A B C D, moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C.
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(target), moved);
    m_edited = true;
    return true;
}

bool CStartingGridModel::SetComment(size_t index, const std::string& text) {
    const uint32_t id = GetEntry(index);
    if (id == kEmptyPlace || text.find_first_of("\r\n") != std::string::npos) {
        return false;
    }
    // Stored by competitor id and not by row, so the comment follows its competitor through every
    // reordering. The record itself changes only in SaveGrid.
    m_comments[id] = text;
    m_edited = true;
    return true;
}

// Collects the non-empty values of one key from all runs, this one included. The set removes
// duplicates and returns them sorted.
std::vector<std::string> CStartingGridModel::Choices(const char* key) const {
    std::set<std::string> texts;
    for (CRun* run = m_comm.GetFirstRun(); run != nullptr; run = m_comm.GetNextRun()) {
        std::string text = GetRunParameter(*run, key);
        if (!text.empty()) {
            texts.insert(std::move(text));
        }
    }
    return std::vector<std::string>(texts.begin(), texts.end());
}

std::vector<std::string> CStartingGridModel::GetHeaderChoices() const {
    return Choices(kHeaderKey);
}

std::vector<std::string> CStartingGridModel::GetFooterChoices() const {
    return Choices(kFooterKey);
}

std::string CStartingGridModel::GetHeader() const {
    CRun* run = m_comm.FindRun(m_runId);
    return run != nullptr ? GetRunParameter(*run, kHeaderKey) : std::string();
}

std::string CStartingGridModel::GetFooter() const {
    CRun* run = m_comm.FindRun(m_runId);
    return run != nullptr ? GetRunParameter(*run, kFooterKey) : std::string();
}

// Lists "none" first, then the competitor fields, then the class. GetSelectedData checks the
// stored value against this list.
std::vector<CStartingGridModel::DataChoice> CStartingGridModel::GetDataChoices() const {
    std::vector<DataChoice> choices{{CLanguages::CurrentText("lgCombo_None"), kDataNone}};
    const size_t count = m_comm.GetFieldCount(kCompetitorFields);
    // Keeps the unsigned subtraction below from wrapping when there are fewer than two fields.
    if (count >= 2) {
        // The last field is left out: with 5 fields the indexes 0 to 3 are offered, and with 20
        // the limit of 8 applies.
        const size_t last = std::min(kMaxDataField, count - 2);
        for (size_t index = 0; index <= last; ++index) {
            if (const CBaseField* field = m_comm.GetField(kCompetitorFields, index)) {
                // The field's own index is stored as data, so a skipped null field does not shift
                // the values of those after it.
                choices.push_back({field->GetFieldName(), static_cast<int64_t>(index)});
            }
        }
    }
    choices.push_back({CLanguages::CurrentText("lgHeader_Class"), kDataClass});
    return choices;
}

int64_t CStartingGridModel::GetSelectedData() const {
    CRun* run = m_comm.FindRun(m_runId);
    int64_t stored = kDataNone;
    if (run == nullptr || !run->GetExtraSettings().GetInt64(kDataKey, stored)) {
        return kDataNone;
    }
    // The low 32 bits, as the printed grid reads them.
    const auto data = static_cast<int64_t>(static_cast<int32_t>(stored));
    // A stored field index may no longer be on offer, for example when the field list has become
    // shorter; it then counts as none.
    for (const DataChoice& choice : GetDataChoices()) {
        if (choice.data == data) {
            return data;
        }
    }
    return kDataNone;
}

bool CStartingGridModel::SaveSettings(const std::string& header, const std::string& footer,
                                      int64_t data) {
    // ModifyRun is called only for a run that still exists.
    CModifyRun* change = m_comm.FindRun(m_runId) != nullptr ? m_comm.ModifyRun(m_runId) : nullptr;
    if (change == nullptr) {
        return false;
    }
    // All three values are written and committed without comparing them to the stored ones. The
    // edited flag and the grid entries are not touched.
    change->GetExtraSettings().SetString(kHeaderKey, header);
    change->GetExtraSettings().SetString(kFooterKey, footer);
    change->GetExtraSettings().SetInt64(kDataKey, data);
    m_comm.CommitChanges(0, 0);
    return true;
}

}  // namespace Championship
