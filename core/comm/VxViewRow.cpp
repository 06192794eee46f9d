/*
 * Reads and writes a table row as a short head followed by its cells, and lets a view build rows
 * from a prototype and trade their contents. Reading creates no cells but fills those the row has,
 * so CopyCellTypes must come first.
 */
#include "core/comm/VxViewRow.h"

#include "core/foundation/VxBuffer.h"

#include <utility>

CVxViewRow::CVxViewRow(int32_t id) : m_id(id) {}

CVxViewRow::~CVxViewRow() = default;

void CVxViewRow::Exchange(CParameters& /*params*/, bool /*load*/, int /*version*/) {}

void CVxViewRow::Serialize(CVxBuffer& buffer, bool read) {
    if (read) {
        buffer.GetInt32(m_group).GetUInt16(m_tag).GetInt32(m_length);
        for (const std::unique_ptr<CVxViewCell>& cell : m_cells) {
            if (buffer.Failed()) {
                return;
            }
            cell->Serialize(buffer, true);
        }
        return;
    }
    buffer.PutInt32(m_id).PutInt32(m_group).PutUInt16(m_tag);
    // The length is that of the cells as written now.
    const uint32_t lengthAt = buffer.GetPosition();
    // Holds the place of the length until the cells are written and their size is known.
    buffer.PutInt32(0);
    for (const std::unique_ptr<CVxViewCell>& cell : m_cells) {
        cell->Serialize(buffer, false);
    }
    const uint32_t end = buffer.GetPosition();
    buffer.SetPosition(lengthAt);
    // The length leaves out its own field: with the field at 10 and the end at 44, 44 - 10 - 4
    // gives 30.
    buffer.PutInt32(static_cast<int32_t>(end - lengthAt - sizeof(int32_t)));
    // Without this step the next write would land on the cells.
    buffer.SetPosition(end);
}

void CVxViewRow::CopyCellTypes(const CVxViewRow& prototype) {
    m_cells.clear();
    m_cells.reserve(prototype.m_cells.size());
    for (const std::unique_ptr<CVxViewCell>& cell : prototype.m_cells) {
        m_cells.push_back(cell->CreateEmpty());
    }
}

// The id stays because it is the row's key, and the view's bookkeeping flags stay with it.
void CVxViewRow::SwapValues(CVxViewRow& other) {
    std::swap(m_group, other.m_group);
    std::swap(m_tag, other.m_tag);
    std::swap(m_length, other.m_length);
    m_cells.swap(other.m_cells);
}
