#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>

class CPracticeRow;

// One slot of the practice top: the transponder shown there, or none (an empty slot). The slot
// keeps its row id, its place on the board, whoever takes it.
//
// Used on the result manager's thread.
class CPracticeTopViewRow : public CBaseViewRow {
public:
    explicit CPracticeTopViewRow(uint32_t slot);
    ~CPracticeTopViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

    CPracticeRow* GetPracticeRow() const { return m_practice; }
    void SetPracticeRow(CPracticeRow* practice) { m_practice = practice; }

private:
    CPracticeRow* m_practice = nullptr;
};
