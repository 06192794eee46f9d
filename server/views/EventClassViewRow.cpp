/*
 * Keeps its own class name and count, and puts them in the order of the view's two columns.
 */
#include "server/views/EventClassViewRow.h"

#include <utility>

CEventClassViewRow::CEventClassViewRow(uint32_t rowId, std::string className, int32_t count)
    : CBaseViewRow(rowId), m_className(std::move(className)), m_count(count) {}

CEventClassViewRow::~CEventClassViewRow() = default;

void CEventClassViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    ClearCells();
    PutStringCell(m_className);
    PutIntegerCell(m_count);
}
