/*
 * Shows one list of the panel's timeline model and turns mouse work into model moves and panel
 * commands. The control keeps no copy of the rows: Refresh sets the row count, and FillItem looks
 * each cell up in the model when it is asked for. A drag passes through CanStartDrag, OnDragOver
 * and OnDragEnd, which share m_dragged, the row being carried or -1. Each step onto another row
 * reorders the model at once. The context menu and the double-click select the row under the
 * mouse, then pass a command id to the panel's RunCommand.
 */
#include "console/setup/TimelineListCtrl.h"

#include "console/setup/DMTimelinesDialog.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelPng.h"
#include "core/foundation/Languages.h"
#include "core/model/Timeline.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZServices.h"

#include <QMouseEvent>

#include <iterator>
#include <utility>
#include <vector>

namespace {

// The title is kept as a language key and looked up when the control is built, so the columns take
// the language current at that moment.
struct ColumnSpec {
    const char* key;
    int width;
    int format;
};

// Widths in pixels for the English texts.
constexpr ColumnSpec kColumns[] = {
    {"lgLabel_Short", 100, CUTF8ListCtrl::LVCFMT_LEFT},
    {"lgLabel_Name", 150, CUTF8ListCtrl::LVCFMT_LEFT},
    {"lgLabel_Distance", 95, CUTF8ListCtrl::LVCFMT_RIGHT},
    {"lgLabel_Order", 55, CUTF8ListCtrl::LVCFMT_RIGHT},
};
// The array index becomes the column number that FillItem passes on to CellText, so the entries
// must stand in the order of the model's column constants. This checks only their number.
static_assert(std::size(kColumns) == TimelineOrderModel::kColumnCount);

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

CTimelineListCtrl::CTimelineListCtrl(CDMTimelinesDialog& panel, TimelineOrderModel::List kind,
                                     QWidget* parent)
    : CZelListCtrl(parent), m_panel(panel), m_kind(kind) {
    std::vector<int> widths;
    for (size_t column = 0; column < std::size(kColumns); ++column) {
        InsertColumnUtf8(static_cast<int>(column), Text(kColumns[column].key),
                         kColumns[column].format, kColumns[column].width);
        widths.push_back(kColumns[column].width);
    }
    // The track setup dialog gives the list less room than these widths ask for.
    KeepColumnsInWidth(std::move(widths));
    // Without the picture resource the list still works, only without images. The numbers from
    // RowImage index this strip, which is cut into pictures 18 pixels wide.
    CZelPng png;
    if (png.LoadResource(kImages)) {
        m_images = ZImageList::FromStrip(png.Render(png.GetWidth(), png.GetHeight()), 18, 16,
                                         RGB(255, 0, 255));
        SetImageList(&m_images);
    }
    SetDragEnabled(true);
    SetDropEnabled(true);
    // With this policy Qt emits the signal connected below. For a scroll area its point is in
    // viewport coordinates, which is what indexAt in ShowMenu takes.
    setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(this, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& at) { ShowMenu(at); });
}

// Gives a row only when the choice is unambiguous: with no row selected, or with rows 2 and 3
// selected, the answer is -1.
int CTimelineListCtrl::SelectedRow() const {
    const std::vector<int> rows = GetSelectedRows();
    return rows.size() == 1 ? rows.front() : -1;
}

void CTimelineListCtrl::Refresh() {
    const int count = static_cast<int>(m_panel.GetModel().Count(m_kind));
    SetItemCount(count);
    // A reorder leaves the count as it was, so the rows are redrawn as well: five rows redraw 0 to
    // 4. An empty list has no last row to name.
    if (count > 0) {
        RedrawItems(0, count - 1);
    }
}

bool CTimelineListCtrl::FillItem(ZListItem& item) const {
    const TimelineOrderModel& model = m_panel.GetModel();
    // The model may have changed since Refresh last set the count, so a row it no longer has is
    // refused here.
    if (item.item < 0 || static_cast<size_t>(item.item) >= model.Count(m_kind)) {
        return false;
    }
    const auto row = static_cast<size_t>(item.item);
    item.text = model.CellText(m_kind, row, item.subItem);
    if (item.subItem == TimelineOrderModel::kShort) {
        const int image = model.RowImage(m_kind, row);
        item.image = image == TimelineOrderModel::kNoImage ? -1 : image;
    }
    return true;
}

// Forgets the previous drag first, so that after a refused start OnDragOver finds -1 and refuses
// too.
bool CTimelineListCtrl::CanStartDrag(int row) {
    m_dragged = -1;
    if (row < 0 || !m_panel.GetModel().CanStartDrag(m_kind, static_cast<size_t>(row))) {
        return false;
    }
    m_dragged = row;
    m_dragLabel = m_panel.GetModel().DragLabel(m_kind, static_cast<size_t>(row));
    m_panel.StartBlink();
    return true;
}

// Moves the carried row to the row under the mouse. With A B C D and row 0 dragged onto row 2, the
// model holds B C A D and m_dragged becomes 2; while the mouse stays there the hit row equals
// m_dragged and nothing moves again.
bool CTimelineListCtrl::OnDragOver(QWidget* source, int x, int y) {
    auto* list = dynamic_cast<CTimelineListCtrl*>(source);
    if (list == nullptr || !TimelineOrderModel::CanDrop(list->m_kind, m_kind) || list != this ||
        m_dragged < 0) {
        // A timeline stays in its own list.
        return RefuseDrag();
    }
    ZelDragSource::SetCursor(Qt::ArrowCursor);
    // The point arrives in screen coordinates, while indexAt wants it relative to the viewport.
    const QModelIndex hit = indexAt(viewport()->mapFromGlobal(QPoint(x, y)));
    if (!hit.isValid() || hit.row() == m_dragged) {
        return false;
    }
    if (!m_panel.GetModel().MoveRow(m_kind, static_cast<size_t>(m_dragged),
                                    static_cast<size_t>(hit.row()))) {
        return false;
    }
    // The carried timeline now sits at the hit row. Without this the next step would move
    // whichever timeline took its old place.
    m_dragged = hit.row();
    SelectAll(false);
    SetRowSelected(m_dragged, true);
    return true;
}

void CTimelineListCtrl::OnDragEnd(QWidget* source) {
    // The row moved while the mouse moved; the drop itself changes nothing.
    m_dragged = -1;
    CZelListCtrl::OnDragEnd(source);
}

// A click beside the rows keeps the selection and disables the entries that need a row.
void CTimelineListCtrl::ShowMenu(const QPoint& at) {
    const QModelIndex hit = indexAt(at);
    if (hit.isValid()) {
        SelectAll(false);
        SetRowSelected(hit.row(), true);
    }
    const TimelineOrderModel& model = m_panel.GetModel();
    const bool onRow = hit.isValid();
    const bool track = model.GetTrack() != nullptr;
    const bool writable = !model.IsReadOnly();
    const CTimeline* timeline = onRow ? model.At(m_kind, static_cast<size_t>(hit.row())) : nullptr;
    // With no row under the mouse there is no timeline, and the check marks stay off.
    auto has = [timeline](uint8_t bit) { return timeline != nullptr && timeline->HasFlag(bit); };
    auto item = [](uint32_t command, const char* key, bool enabled, bool checked = false) {
        ZMenuItem entry = ZMenuItem::Command(command, Text(key));
        entry.enabled = enabled;
        entry.checked = checked;
        return entry;
    };
    using D = CDMTimelinesDialog;
    // Edit needs only a row, so it stays enabled in a read-only model, unlike Add and Delete. The
    // lap counter entry is disabled in every case and shows the flag by its check mark alone.
    std::vector<ZMenuItem> items = {
        item(D::kAdd, "lgMenu_Add_Timeline", track && writable),
        item(D::kEdit, "lgMenu_Edit_Timeline", onRow),
        item(D::kDelete, "lgMenu_Delete_Timeline", onRow && writable),
        ZMenuItem::Separator(),
        item(D::kLapCounter, "lgMenu_Lapcounter_Timeline", false, has(CBaseTimeline::kLapCounter)),
    };
    if (m_kind == TimelineOrderModel::kTrackList) {
        items.push_back(item(D::kFirstAfterPitOut, "lgMenu_First_After_Pit_out", onRow && writable,
                             has(CBaseTimeline::kFirstAfterPitOut)));
    } else {
        items.push_back(
            item(D::kPitIn, "lgMenu_Pit_In", onRow && writable, has(CBaseTimeline::kPitIn)));
        items.push_back(
            item(D::kPitOut, "lgMenu_Pit_Out", onRow && writable, has(CBaseTimeline::kPitOut)));
    }
    items.push_back(ZMenuItem::Separator());
    items.push_back(item(D::kPrint, "lgMenu_Print_Timelines", track));
    const QPoint global = viewport()->mapToGlobal(at);
    const uint32_t chosen =
        ZServices::MenuRunner().TrackPopupMenu(this, items, ZPoint{global.x(), global.y()});
    // 0 means that no command was chosen, so a panel command must not use 0 as its id.
    if (chosen != 0) {
        m_panel.RunCommand(m_kind, chosen);
    }
}

// A double-click on a row ends here as an edit command; one beside the rows goes on to the base
// class.
void CTimelineListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (hit.isValid()) {
        SelectAll(false);
        SetRowSelected(hit.row(), true);
        m_panel.RunCommand(m_kind, CDMTimelinesDialog::kEdit);
        return;
    }
    CZelListCtrl::mouseDoubleClickEvent(event);
}
