#pragma once

#include "core/comm/VxViewCell.h"
#include "core/foundation/VxObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CVxBuffer;
class CVxView;

// One row of a table view: its id (the key of the view's rows), its group value, a short tag that
// the server sets and feeds use as their key for the row, and one cell per column of the view.
// Group rows (spacers and headers of a grouped view) and the prototype row have the id -1.
class CVxViewRow : public CVxObject {
public:
    static constexpr uint16_t kNoTag = 0xFFFF;

    explicit CVxViewRow(int32_t id = -1);
    ~CVxViewRow() override;
    CVxViewRow(const CVxViewRow&) = delete;
    CVxViewRow& operator=(const CVxViewRow&) = delete;

    // Rows have no parameter-set form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Writing writes the id, group, tag, length of the cell data and the cells. Reading reads all
    // but the id, which the caller has read to find the row; the length is kept as it was sent.
    // A read that fails leaves the row's fields partly read; the view reads into a scratch row.
    void Serialize(CVxBuffer& buffer, bool read) override;

    // Makes the row's cells new empty cells of the prototype's cell types.
    void CopyCellTypes(const CVxViewRow& prototype);
    // Exchanges the group, tag, length and cells with another row made from the same prototype.
    void SwapValues(CVxViewRow& other);

    int32_t GetId() const { return m_id; }
    int32_t GetGroup() const { return m_group; }
    uint16_t GetTag() const { return m_tag; }
    int32_t GetLength() const { return m_length; }
    size_t GetCellCount() const { return m_cells.size(); }
    // Null for a negative index and one at or beyond the number of cells.
    CVxViewCell* GetCell(int32_t index) const {
        return index >= 0 && static_cast<size_t>(index) < m_cells.size() ? m_cells[index].get()
                                                                         : nullptr;
    }
    bool IsGroupRow() const { return m_groupRow; }

private:
    friend class CVxView;

    std::vector<std::unique_ptr<CVxViewCell>> m_cells;
    int32_t m_id;
    int32_t m_group = 0;
    int32_t m_length = 0;
    uint16_t m_tag = kNoTag;
    // The view's bookkeeping: a spacer or header row; in the visible list; met by a full view.
    bool m_groupRow = false;
    bool m_shown = false;
    bool m_seen = false;
};
