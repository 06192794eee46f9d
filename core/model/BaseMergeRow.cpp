/*
 * Carries a merged result row over the wire, copies it and looks up its cells and column texts.
 * The row owns its main cell and its run cells, and those made by reading or copying come from the
 * virtual NewCell(), so a derived row can keep cells of its own class. A read builds the new state
 * beside the old one and swaps it in only after the last field has arrived.
 */
#include "core/model/BaseMergeRow.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/RecordLists.h"

#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kAdditional = "additional";

}  // namespace

// A virtual call here would not reach a derived class, so the main cell starts as the plain class;
// a derived row can put in its own through SetMainCell().
CBaseMergeRow::CBaseMergeRow() : m_mainCell(std::make_unique<CBaseMergeCell>()) {}

CBaseMergeRow::~CBaseMergeRow() {
    m_cells.DeleteAll();
}

void CBaseMergeRow::Exchange(CParameters&, bool, int) {}

void CBaseMergeRow::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_rowKey).PutInt16(m_position).PutUInt8(m_state).PutInt64(m_timeA);
        buffer.PutInt64(m_timeB);
        WriteVxObject(buffer, *m_mainCell);
        // The count goes ahead of the cells because the reader uses it to know where the
        // competitor fields begin.
        buffer.PutUInt32(static_cast<uint32_t>(m_cells.GetCount()));
        for (size_t i = 0; i < m_cells.GetCount(); ++i) {
            WriteVxObject(buffer, *m_cells.GetAt(i));
        }
        buffer.PutString(GetRegistration()).PutString(GetDriverRegistration());
        buffer.PutString(GetNumber()).PutString(GetFirstName()).PutString(GetLastName());
        buffer.PutString(GetClass()).PutUInt8(GetStatus()).PutDouble(GetPoints());
        buffer.PutString(GetComment());
        PutUInt32List(buffer, GetTransponders());
        PutTextList(buffer, GetDriverNames());
        PutTextList(buffer, GetTexts());
        return;
    }

    int16_t position = m_position;
    uint8_t state = m_state;
    int64_t timeA = m_timeA;
    int64_t timeB = m_timeB;
    buffer.GetInt16(position).GetUInt8(state).GetInt64(timeA).GetInt64(timeB);
    std::unique_ptr<CBaseMergeCell> mainCell = NewCell();
    ReadVxObject(buffer, *mainCell);
    uint32_t count = 0;
    buffer.GetUInt32(count);
    // Cells are made only as they are read, so a corrupt count allocates nothing.
    std::vector<std::unique_ptr<CBaseMergeCell>> cells;
    for (uint32_t i = 0; i < count && !buffer.Failed(); ++i) {
        auto cell = NewCell();
        ReadVxObject(buffer, *cell);
        cells.push_back(std::move(cell));
    }
    // Starts as a copy of the row's competitor part, so whatever the wire does not carry keeps its
    // value when the copy is assigned back.
    CBaseCompetitor fields(*this);
    buffer.GetString(fields.m_registration).GetString(fields.m_driverRegistration);
    buffer.GetString(fields.m_number).GetString(fields.m_firstName);
    buffer.GetString(fields.m_lastName).GetString(fields.m_class).GetUInt8(fields.m_status);
    buffer.GetDouble(fields.m_points).GetString(fields.m_comment);
    GetUInt32List(buffer, fields.m_transponders);
    GetTextList(buffer, fields.m_driverNames);
    GetTextList(buffer, fields.m_texts);
    if (buffer.Failed()) {
        return;
    }
    m_position = position;
    m_state = state;
    m_timeA = timeA;
    m_timeB = timeB;
    // The old cells are freed here, so cell pointers and references obtained before a read must
    // not be used after it.
    m_mainCell = std::move(mainCell);
    m_cells.DeleteAll();
    for (auto& cell : cells) {
        // The vector takes over the raw pointer; DeleteAll() frees it later.
        m_cells.Add(cell.release());
    }
    CBaseCompetitor::operator=(std::move(fields));
    // Has to follow the assignment, so that the full name is built from the names just read.
    BuildFullName();
}

CBaseMergeCell* CBaseMergeRow::FindCell(uint32_t runId) {
    for (size_t i = 0; i < m_cells.GetCount(); ++i) {
        CBaseMergeCell* cell = m_cells.GetAt(i);
        if (cell->GetRunId() == runId) {
            return cell;
        }
    }
    return nullptr;
}

// Keys must match exactly, in lower case. "name" gives a lone blank when both names are empty, and
// "noclass" puts nothing between its parts: number 12 and class GT give "12GT".
std::string CBaseMergeRow::GetText(const std::string& key) const {
    if (key == "registration") {
        return GetRegistration();
    }
    if (key == "driverregistration") {
        return GetDriverRegistration();
    }
    if (key == "firstname") {
        return GetFirstName();
    }
    if (key == "lastname") {
        return GetLastName();
    }
    if (key == "no") {
        return GetNumber();
    }
    if (key == "class") {
        return GetClass();
    }
    if (key == "name") {
        return GetFirstName() + " " + GetLastName();
    }
    if (key == "noclass") {
        return GetNumber() + GetClass();
    }
    const std::string_view view(key);
    if (view.substr(0, kAdditional.size()) == kAdditional) {
        const std::string_view digits = view.substr(kAdditional.size());
        unsigned number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The number counts from 1: "additional2" parses to 2 and returns the text at index 1.
        // Without digits, with trailing characters as in "additional2x", with 0, or with a number
        // too large for the type or the list, the key falls through to the empty text.
        if (error == std::errc() && end == digits.data() + digits.size() && number >= 1 &&
            number <= GetTexts().size()) {
            return GetTexts()[number - 1];
        }
    }
    return {};
}

void CBaseMergeRow::CopyRow(CBaseMergeRow& source) {
    // Copying a row onto itself would delete the cells before they are copied.
    if (&source == this) {
        return;
    }
    CBaseCompetitor::operator=(source);
    m_rowKey = source.m_rowKey;
    m_position = source.m_position;
    m_state = source.m_state;
    m_timeA = source.m_timeA;
    m_timeB = source.m_timeB;
    // The new cell has this row's class, but the assignment is the one of CBaseMergeCell, so
    // fields added by a derived cell keep their initial values.
    auto mainCell = NewCell();
    *mainCell = *source.m_mainCell;
    m_mainCell = std::move(mainCell);
    m_cells.DeleteAll();
    for (size_t i = 0; i < source.m_cells.GetCount(); ++i) {
        auto cell = NewCell();
        *cell = *source.m_cells.GetAt(i);
        m_cells.Add(cell.release());
    }
}

std::unique_ptr<CBaseMergeCell> CBaseMergeRow::NewCell() const {
    return std::make_unique<CBaseMergeCell>();
}
