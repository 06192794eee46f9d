#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>
#include <string>

// One class of `lgView_EventClass`: its name and its number of competitors.
class CEventClassViewRow : public CBaseViewRow {
public:
    CEventClassViewRow(uint32_t rowId, std::string className, int32_t count);
    ~CEventClassViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    std::string m_className;
    int32_t m_count;
};
