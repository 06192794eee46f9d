/*
 * Shows a line-up that LineupBuilder holds: the control keeps no lines of its own and asks the
 * builder by row index for the text, picture, colours and id of a line. The builder reports back
 * through three listeners set in Init: a change redraws the list, a status key is passed on as
 * text, and a wake request starts a timer that ends in Poll, whose answer may start it again.
 * Until Init has made the builder the list stays empty and requests for a line-up do nothing. A
 * drag passes from CanStartDrag through TakesDrag to OnDragEnd, which share the dragged row's
 * index.
 */
#include "console/timing/LineupListCtrl.h"

#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelPng.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZServices.h"

#include <QHeaderView>

#include <iterator>

namespace {

// Wide enough for the English captions; the operator's widths are kept in the profile.
struct ColumnSpec {
    const char* key;
    int width;
};

// The position in this table is the column number given to the builder's CellText, CellImage and
// CellBackground, so the order here must match the builder's columns.
constexpr ColumnSpec kColumns[] = {
    {"lgHeader_Lineup", 55},         {"lgHeader_No", 50},   {"lgHeader_Name", 120},
    {"lgHeader_CurrentLineup", 115}, {"lgHeader_Laps", 50}, {"lgHeader_Diff", 50},
};
// Catches a column added on one side only; two columns swapped would still compile.
static_assert(std::size(kColumns) == LineupBuilder::kColumnCount);

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

CLineupListCtrl::CLineupListCtrl(QWidget* parent) : CZelListCtrl(parent) {
    SetDragEnabled(true);
    SetDropEnabled(true);
}

// The listeners capture this, and m_status is destroyed before m_builder because it is declared
// after it. Taking the listeners off first means that nothing the builder does while it goes can
// reach a list that is half destroyed.
CLineupListCtrl::~CLineupListCtrl() {
    if (m_builder) {
        m_builder->SetChangedListener({});
        m_builder->SetStatusListener({});
        m_builder->SetWakeListener({});
    }
}

// Call once per list: each call makes a new builder, inserts the columns again and connects the
// menu again.
void CLineupListCtrl::Init(CRMComm* comm, std::function<void(const std::string&, bool)> status) {
    m_status = std::move(status);
    m_builder = std::make_unique<LineupBuilder>(comm);
    m_builder->SetChangedListener([this] { Refresh(); });
    // The builder hands over a language key; it becomes the operator's text here, and the status
    // line is asked not to blink.
    m_builder->SetStatusListener([this](const std::string& key) {
        if (m_status) {
            m_status(Text(key.c_str()), false);
        }
    });
    m_builder->SetWakeListener([this](int64_t us) { WakeIn(us); });
    for (size_t column = 0; column < std::size(kColumns); ++column) {
        InsertColumnUtf8(static_cast<int>(column), Text(kColumns[column].key), LVCFMT_LEFT,
                         kColumns[column].width);
    }
    m_emptyListText = Text("lgLabel_ThereAreNoItemsToView");
    CZelPng png;
    // When the pictures cannot be loaded the list goes on without an image list.
    if (png.LoadResource(kImages)) {
        m_images = ZImageList::FromStrip(png.Render(png.GetWidth(), png.GetHeight()), 16, 16,
                                         RGB(255, 0, 255));
        SetImageList(&m_images);
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(this, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& at) { ShowMenu(at); });
}

// The timer goes first, so that a step due for the old line-up does not run after it is cleared.
// Forgetting the dragged row keeps a drag still under way from moving a line of the next line-up.
// The Refresh at the end also empties the list when there is no builder to report the change.
void CLineupListCtrl::Clear() {
    KillTimer(kBuildTimer);
    m_dragged = -1;
    if (m_builder) {
        m_builder->Clear();
    }
    Refresh();
}

void CLineupListCtrl::OpenResultsOfLap(uint32_t runId, const std::string& viewName,
                                       const CParameters& parameters, int32_t lap,
                                       bool trackPositions) {
    if (m_builder) {
        m_builder->OpenResultsOfLap(runId, viewName, parameters, lap, trackPositions);
    }
}

void CLineupListCtrl::StartTrackOrder(uint32_t runId, int32_t lap, bool trackPositions) {
    if (m_builder) {
        m_builder->StartTrackOrder(runId, lap, trackPositions);
    }
}

// Needs exactly one selected line; with none or several nothing moves.
void CLineupListCtrl::OnSetToBack() {
    const std::vector<int> rows = GetSelectedRows();
    if (m_builder && rows.size() == 1) {
        m_builder->SetToBack(static_cast<size_t>(rows.front()));
    }
}

void CLineupListCtrl::OnTimer(uint32_t id) {
    if (id != kBuildTimer) {
        CZelListCtrl::OnTimer(id);
        return;
    }
    // Stopped before Poll, so that one wake-up gives one Poll. The timer runs again only if Poll
    // returns a wait of 0 or more, or asks through the wake listener; a negative wait means that
    // nothing is due.
    KillTimer(kBuildTimer);
    const int64_t wait = m_builder ? m_builder->Poll() : -1;
    if (wait >= 0) {
        WakeIn(wait);
    }
}

// Rounds microseconds up to whole milliseconds: 1,500 gives 2, 1,000 gives 1. Rounding down would
// wake the builder before its step is due, and turn a wait below 1,000 into 0.
void CLineupListCtrl::WakeIn(int64_t us) {
    SetTimer(kBuildTimer, static_cast<unsigned>((us + 999) / 1000));
}

// The redraw is needed beside the new count: moving a line changes the order but leaves the count
// as it was. An empty list skips it, as its last row would be -1.
void CLineupListCtrl::Refresh() {
    const int count = m_builder ? static_cast<int>(m_builder->GetEntries().size()) : 0;
    SetItemCount(count);
    if (count > 0) {
        RedrawItems(0, count - 1);
    }
}

bool CLineupListCtrl::FillItem(ZListItem& item) const {
    // A negative row is refused before the cast, which would turn -1 into a huge index.
    if (!m_builder || item.item < 0) {
        return false;
    }
    const auto row = static_cast<size_t>(item.item);
    item.text = m_builder->CellText(row, item.subItem);
    item.image = m_builder->CellImage(row, item.subItem);
    return true;
}

// The text colour is set to black for each cell and the builder chooses only the background;
// without a builder or a valid row it is white.
int CLineupListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    draw.clrText = 0x000000;
    draw.clrTextBk = m_builder && draw.item >= 0
                         ? m_builder->CellBackground(static_cast<size_t>(draw.item), draw.subItem)
                         : LineupBuilder::kWhite;
    return 0;
}

// A row's record id is its competitor's id, so it goes with the competitor when lines change
// places; -1 stands for no such row.
int CLineupListCtrl::GetItemRecordID(int row) const {
    if (!m_builder || row < 0 || static_cast<size_t>(row) >= m_builder->GetEntries().size()) {
        return -1;
    }
    return static_cast<int>(m_builder->GetEntries()[static_cast<size_t>(row)].competitorId);
}

bool CLineupListCtrl::CanStartDrag(int row) {
    // Cleared before the checks, so that a refused drag does not leave the row of an earlier one
    // behind for TakesDrag and OnDragEnd.
    m_dragged = -1;
    if (!m_builder || row < 0 || static_cast<size_t>(row) >= m_builder->GetEntries().size()) {
        return false;
    }
    // The line is remembered by its index, not by its competitor, so it is right only while the
    // order stays the same until the drop.
    m_dragged = row;
    m_dragLabel = m_builder->DragLabel(static_cast<size_t>(row));
    SetRowSelected(row, false);
    // Taken in hand: the line-up is not rebuilt under the operator.
    m_builder->MarkBuilt();
    return true;
}

bool CLineupListCtrl::TakesDrag(QWidget* source) const {
    // Lines move only within this list.
    return source == this && m_dragged >= 0;
}

void CLineupListCtrl::OnDragEnd(QWidget* source) {
    // The drop row and the dragged row are both read before the base class ends the drag, so the
    // move does not depend on what that leaves behind. A drop outside the rows (target below 0) or
    // from another widget changes nothing. Row 4 dropped on row 1 becomes MoveEntry(4, 1).
    const int target = GetDropRow();
    const int dragged = m_dragged;
    m_dragged = -1;
    CZelListCtrl::OnDragEnd(source);
    if (source != this || target < 0 || dragged < 0 || !m_builder) {
        return;
    }
    m_builder->MoveEntry(static_cast<size_t>(dragged), static_cast<size_t>(target));
}

void CLineupListCtrl::ShowMenu(const QPoint& at) {
    if (GetSelectedRows().size() != 1) {
        return;
    }
    // For a scrolling widget Qt gives the menu position in viewport coordinates, so the viewport
    // and not the list itself must map it to the screen.
    const QPoint global = viewport()->mapToGlobal(at);
    const std::vector<ZMenuItem> items = {
        ZMenuItem::Command(kSetToBack, Text("lgMenu_Set_to_Back")),
    };
    // The chosen command comes back as the return value; a result other than kSetToBack leaves the
    // line-up alone. OnSetToBack reads the selection again.
    if (ZServices::MenuRunner().TrackPopupMenu(this, items, ZPoint{global.x(), global.y()}) ==
        kSetToBack) {
        OnSetToBack();
    }
}
