#pragma once

#include "core/foundation/ObjectVector.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseMergeCell.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

// One row of a merged result: a competitor with the row's place in the merge, two times, a
// combined result (the main cell) and one cell per run taken in. The server's result engine
// computes the rows; the record model carries them.
class CBaseMergeRow : public CBaseCompetitor {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    CBaseMergeRow();
    // Deletes the cells.
    ~CBaseMergeRow() override;
    CBaseMergeRow(const CBaseMergeRow&) = delete;
    CBaseMergeRow& operator=(const CBaseMergeRow&) = delete;

    // A row has no key form.
    void Exchange(CParameters& params, bool load, int keyMask = -1) override;
    // Writes the row key first; reading starts after it, replaces the cells and the lists and
    // builds the full name. A short or corrupt buffer changes nothing.
    void Serialize(CVxBuffer& buffer, bool read) override;

    // The first cell of the run; null when none.
    CBaseMergeCell* FindCell(uint32_t runId);
    // The row's text for a column key: "registration", "driverregistration", "firstname",
    // "lastname", "no", "class", "name" (first name, a blank, last name), "noclass" (number and
    // class) and "additional1", "additional2" ... ; the empty text for any other key.
    std::string GetText(const std::string& key) const;

    uint32_t GetRowKey() const { return m_rowKey; }
    void SetRowKey(uint32_t key) { m_rowKey = key; }
    int16_t GetPosition() const { return m_position; }
    void SetPosition(int16_t position) { m_position = position; }
    uint8_t GetState() const { return m_state; }
    void SetState(uint8_t state) { m_state = state; }
    int64_t GetTimeA() const { return m_timeA; }
    void SetTimeA(int64_t time) { m_timeA = time; }
    int64_t GetTimeB() const { return m_timeB; }
    void SetTimeB(int64_t time) { m_timeB = time; }
    CBaseMergeCell& GetMainCell() { return *m_mainCell; }
    // One cell per run, owned by the row.
    CObjectVector<CBaseMergeCell>& GetCells() { return m_cells; }

protected:
    // Takes every field of the other row (whose cell cursor moves); the cells become copies
    // made as cells of this row's class.
    void CopyRow(CBaseMergeRow& source);
    // A new empty cell of the class this row keeps.
    virtual std::unique_ptr<CBaseMergeCell> NewCell() const;
    void SetMainCell(std::unique_ptr<CBaseMergeCell> cell) { m_mainCell = std::move(cell); }

private:
    uint32_t m_rowKey = 0xFFFFFFFF;
    int16_t m_position = -1;
    uint8_t m_state = 1;
    int64_t m_timeA = kNoTime;
    int64_t m_timeB = kNoTime;
    std::unique_ptr<CBaseMergeCell> m_mainCell;
    CObjectVector<CBaseMergeCell> m_cells;
};
