/*
 * Shows the items a LogItemList keeps, reading each cell from it when the row is drawn.
 * SetupColumns and Clear bracket a session: the first adds the columns and loads their saved set,
 * the second saves the set and removes items and columns. AddLogItem stores an item and then
 * brings the row count, the drawing and the scroll position into line.
 */
#include "console/timing/LogListCtrl.h"

#include "console/ui/ZListItem.h"
#include "console/ui/ZelPng.h"
#include "core/foundation/Languages.h"

namespace {

struct ColumnSpec {
    int id;
    const char* name;
    const char* captionKey;  // null: the name is the caption
    int width;
    int format;
};

constexpr ColumnSpec kColumns[] = {
    {LogItemList::kIconColumn, "#", nullptr, 20, CUTF8ListCtrl::LVCFMT_RIGHT},
    {LogItemList::kTimeColumn, "lgLabel_Time", "lgLabel_Time", 80, CUTF8ListCtrl::LVCFMT_RIGHT},
    {LogItemList::kMessageColumn, "lgLabel_Decoder_Message", "lgLabel_Decoder_Message", 350,
     CUTF8ListCtrl::LVCFMT_LEFT},
    {LogItemList::kMacColumn, "lgLabel_MAC", "lgLabel_MAC", 130, CUTF8ListCtrl::LVCFMT_LEFT},
};

}  // namespace

CLogListCtrl::CLogListCtrl(QWidget* parent)
    : CZelListCtrl(parent), m_images(CZelPng::LoadStrip(kImages, 16, 16)) {
    SetImageList(&m_images);
}

// Clearing here saves the column set when the list goes while its columns still exist.
CLogListCtrl::~CLogListCtrl() {
    Clear();
}

void CLogListCtrl::SetupColumns() {
    // A second call without a Clear between would add every column twice.
    if (!Columns().GetColumns().empty()) {
        return;
    }
    for (const ColumnSpec& spec : kColumns) {
        const std::string caption =
            spec.captionKey != nullptr ? CLanguages::CurrentText(spec.captionKey) : spec.name;
        AddColumn(spec.id, caption, spec.name, {}, spec.format, spec.width, true);
    }
    LoadColumnSet(kColumnSet);
}

void CLogListCtrl::Clear() {
    // Saved before the columns are deleted, and only if there are any: a second Clear would
    // otherwise save a set without columns over the good one.
    if (!Columns().GetColumns().empty()) {
        SaveColumnSet(kColumnSet);
    }
    m_items.Clear();
    SetItemCount(0);
    DeleteAllColumns();
}

void CLogListCtrl::AddLogItem(const CLogItem& item) {
    const size_t before = m_items.Size();
    if (!m_items.Add(item)) {
        return;
    }
    const int count = static_cast<int>(m_items.Size());
    // Asked with the new count but before the list is told of it, while the top row is still the
    // one the operator was looking at.
    const bool follow = LogItemList::FollowsEnd(count, GetTopIndex(), GetCountPerPage());
    if (m_items.Size() == before) {
        // Full: every row moved up by one.
        RedrawItems(0, count - 1);
    } else {
        SetItemCount(count);
    }
    if (follow) {
        scrollToBottom();
    }
}

bool CLogListCtrl::FillItem(ZListItem& item) const {
    if (item.item < 0) {
        return false;
    }
    // The cell is chosen by the id stored with the header item, not by the column's position, so
    // it stays right when position and id differ.
    const int column = GetHeaderItemData(item.subItem);
    item.text = m_items.CellText(static_cast<size_t>(item.item), column);
    item.image = m_items.CellImage(static_cast<size_t>(item.item), column);
    return true;
}
