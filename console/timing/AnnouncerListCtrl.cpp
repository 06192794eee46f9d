/*
 * Shows a run's or merge's view as pages of list items. Open swaps the attached view, passes its
 * flags to m_paging and loads the columns. View changes, page turns, keys and resizing then meet
 * in UpdateItemCount, which gives m_paging the rows and the room and takes the item count back.
 * Painting asks the same object: FillItem and GetItemColors learn from it whether an item is the
 * caption or which view row it stands for, so item numbers and row numbers must not be mixed.
 */
#include "console/timing/AnnouncerListCtrl.h"

#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTrack.h"
#include "core/model/Run.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

CAnnouncerListCtrl::CAnnouncerListCtrl(QWidget* parent) : CRMListCtrl(parent), m_paging(NowMs()) {}

CAnnouncerListCtrl::~CAnnouncerListCtrl() {
    StoreColumnSet();
}

// The division comes before the cut to 32 bits, so the value wraps after about 49.7 days of
// counter time; cut microseconds would wrap after about 72 minutes.
uint32_t CAnnouncerListCtrl::NowMs() {
    return static_cast<uint32_t>(CClock::Current().GetCounterTimeUs() / 1000);
}

// The section ids go along in track order, null entries left out; a run without a track gives an
// empty list.
void CAnnouncerListCtrl::OpenRunView(uint8_t templateNumber, CRun& run) {
    std::vector<int> sections;
    if (CBaseTrack* track = run.GetTrack()) {
        CObjectVector<CBaseSection>& list = track->GetSections();
        for (size_t i = 0; i < list.GetCount(); ++i) {
            if (const CBaseSection* section = list.GetAt(i)) {
                sections.push_back(static_cast<int>(section->GetId()));
            }
        }
    }
    const AnnouncerViews::View view =
        AnnouncerViews::ForRun(templateNumber, run.GetType(), m_windowIndex, sections);
    // An empty name means there is nothing to open. The return comes before Open, so a view
    // already attached stays attached.
    if (view.name.empty()) {
        return;
    }
    Open(view, run.GetId());
    // Set after Open, because the DetachView inside it clears m_run and m_merge.
    m_run = &run;
}

void CAnnouncerListCtrl::OpenMergeView(CBaseMerge& merge) {
    Open(AnnouncerViews::ForMerge(AnnouncerViews::kResults), merge.GetId());
    m_merge = &merge;
}

void CAnnouncerListCtrl::Open(const AnnouncerViews::View& view, uint32_t recordId) {
    // The old view goes first, while m_columnSetName still holds its name; otherwise its columns
    // would be stored under the new view's name.
    if (GetView() != nullptr) {
        DetachView();
    }
    m_view = view;
    CParameters parameters;
    AnnouncerViews::Parameters(recordId, parameters);
    m_paging.SetViewOpen(true);
    m_paging.SetAtTheLine(view.atTheLine);
    // Each window has a view of its own: the at-the-line order is set on the view itself.
    OpenView(view.name, true, parameters, 0);
    if (!view.atTheLine) {
        SetSortColumn(view.sortKey, view.ascending);
    }
    // The window shows its template's columns, not the view's defaults, until the operator
    // keeps a choice of columns for the view.
    m_columnSetName = view.columnSetName;
    LoadColumnSet(m_columnSetName, view.columns);
    UpdateItemCount();
    // Rows may arrive after the opening. The flag stays up until a call finds both columns and
    // rows, so the view's callbacks try again.
    m_fitPending = true;
    FitOpenedColumns();
}

void CAnnouncerListCtrl::FitOpenedColumns() {
    const CVxView* view = GetView();
    if (!m_fitPending || view == nullptr || view->GetVisibleRowCount() == 0 ||
        GetColumnCount() == 0) {
        return;
    }
    // Cleared before the widths are looked at, so the fit is settled once per opening and later
    // row changes do not move the columns.
    m_fitPending = false;
    if (!Columns().HasSavedWidths()) {
        SizeColumnsToFit();
    }
}

void CAnnouncerListCtrl::StoreColumnSet() {
    if (!m_fullScreen && GetView() != nullptr && !m_columnSetName.empty()) {
        SaveColumnSet(m_columnSetName);
    }
}

void CAnnouncerListCtrl::DetachView() {
    if (GetView() == nullptr) {
        return;
    }
    // Must come before the base class detaches: StoreColumnSet does nothing once GetView is null.
    StoreColumnSet();
    CRMListCtrl::DetachView();
    m_run = nullptr;
    m_merge = nullptr;
    m_view = AnnouncerViews::View();
    m_fitPending = false;
    m_paging.SetViewOpen(false);
    m_paging.SetAtTheLine(false);
}

void CAnnouncerListCtrl::OnViewColumnsChanged(CVxView* view) {
    CRMListCtrl::OnViewColumnsChanged(view);
    if (m_view.atTheLine && view == GetView()) {
        view->SetSortColumn(m_view.sortKey, m_view.ascending);
    }
    UpdateItemCount();
    FitOpenedColumns();
}

void CAnnouncerListCtrl::OnViewRowsChanged(int32_t kind, CVxView* view) {
    CRMListCtrl::OnViewRowsChanged(kind, view);
    UpdateItemCount();
    FitOpenedColumns();
}

void CAnnouncerListCtrl::UpdateItemCount() {
    const CVxView* view = GetView();
    // Rows and room are both set before ItemCount is read, since the count is worked out from
    // them.
    m_paging.SetRows(view != nullptr ? static_cast<int>(view->GetVisibleRowCount()) : 0);
    m_paging.SetRoom(GetCountPerPage());
    const int count = view != nullptr ? m_paging.ItemCount() : 0;
    // True when the list goes from empty to filled or back: 0 to 12 items gives true, 12 to 8
    // false. It has to be read before SetItemCount changes the old count.
    const bool emptied = (GetItemCount() == 0) != (count == 0);
    SetItemCount(count);
    if (emptied) {
        viewport()->update();
    }
    RedrawVisibleRows();
}

void CAnnouncerListCtrl::SetFullScreen(bool fullScreen) {
    m_fullScreen = fullScreen;
    horizontalHeader()->setVisible(!fullScreen);
    m_paging.SetFullScreen(fullScreen, NowMs());
    if (GetView() != nullptr) {
        UpdateItemCount();
    }
}

void CAnnouncerListCtrl::OnKey(uint32_t key) {
    if (GetView() != nullptr && m_paging.OnKey(key)) {
        UpdateItemCount();
    }
}

void CAnnouncerListCtrl::OnTimer(uint32_t id) {
    CRMListCtrl::OnTimer(id);
    TurnPageWhenDue();
}

bool CAnnouncerListCtrl::TurnPageWhenDue() {
    if (GetView() == nullptr || !m_paging.OnTick(NowMs())) {
        return false;
    }
    UpdateItemCount();
    return true;
}

void CAnnouncerListCtrl::resizeEvent(QResizeEvent* event) {
    CRMListCtrl::resizeEvent(event);
    if (GetView() != nullptr) {
        UpdateItemCount();
    }
}

int CAnnouncerListCtrl::sizeHintForColumn(int column) const {
    // The page shown as the list measures it; the other pages' texts with the same margins.
    int widest = CRMListCtrl::sizeHintForColumn(column);
    const CVxView* view = GetView();
    if (view == nullptr) {
        return widest;
    }
    const QFontMetrics metrics(font());
    // Both sides get the style's focus margin plus one pixel, and a grid adds its line: a margin
    // of 2 with a grid makes 2 * 3 + 1 = 7.
    const int margins =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
        (showGrid() ? 1 : 0);
    const auto rows = static_cast<int>(view->GetVisibleRowCount());
    for (int row = 0; row < rows; ++row) {
        ZListItem cell;
        cell.item = row;
        cell.subItem = column;
        // The base class is called directly because row is already a view row; this class's own
        // FillItem would take it for an item of the current page.
        if (CRMListCtrl::FillItem(cell)) {
            widest = std::max(
                widest, metrics.horizontalAdvance(QString::fromStdString(cell.text)) + margins);
        }
    }
    return widest;
}

bool CAnnouncerListCtrl::FillItem(ZListItem& item) const {
    const CVxView* view = GetView();
    if (view == nullptr) {
        return false;
    }
    if (m_paging.IsCaptionItem(item.item)) {
        // The header's item data is the view's column number. A negative one is raised to 0 just
        // to keep the cast in range, and the test below then gives an empty caption.
        const CVxColumn* column =
            view->GetColumn(static_cast<size_t>(std::max(0, GetHeaderItemData(item.subItem))));
        item.text = column != nullptr && GetHeaderItemData(item.subItem) >= 0 ? column->GetCaption()
                                                                              : std::string();
        return true;
    }
    // A copy carries the view row, so the caller's item keeps its list number; text and image are
    // all that is copied back.
    ZListItem row = item;
    row.item = m_paging.RowOfItem(item.item);
    const bool filled = CRMListCtrl::FillItem(row);
    item.text = row.text;
    item.image = row.image;
    return filled;
}

int CAnnouncerListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    if (m_paging.IsCaptionItem(draw.item)) {
        draw.clrTextBk = AnnouncerViews::kCaptionBackground;
        draw.clrText = AnnouncerViews::kCaptionText;
        return 0;
    }
    const int row = m_paging.RowOfItem(draw.item);
    draw.clrTextBk = AnnouncerViews::RowBackground(row);
    const CVxView* view = GetView();
    const CVxViewRow* viewRow =
        view != nullptr && row >= 0 ? view->GetVisibleRow(static_cast<size_t>(row)) : nullptr;
    const CVxViewCell* cell =
        viewRow != nullptr ? viewRow->GetCell(GetHeaderItemData(draw.subItem)) : nullptr;
    // Without a view, row or cell the colour is that of code 0.
    draw.clrText = AnnouncerViews::TextColorOfCode(
        cell != nullptr ? static_cast<int32_t>(cell->GetStyle()) : 0);
    return 0;
}
