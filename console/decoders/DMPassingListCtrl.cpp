/*
 * Shows arriving passings in a list whose cells are asked from the model when they are drawn.
 * Attach sets up the pictures and columns and starts following the client; OnPassings then appends
 * to the model, updates the row count and redraws the visible rows, for which FillItem fetches
 * text and image. SetTrack belongs after Attach, because Attach clears the timeline filter.
 */
#include "console/decoders/DMPassingListCtrl.h"

#include "console/ui/ZListItem.h"
#include "console/ui/ZelPng.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/DefaultTimeDecimals.h"

#include <QHeaderView>

namespace {

constexpr COLORREF kMask = RGB(255, 0, 255);
// The decimals of the console's time columns.
constexpr size_t kTimeColumnKind = 1;

}  // namespace

CDMPassingListCtrl::CDMPassingListCtrl(QWidget* parent) : CZelListCtrl(parent) {}

CDMPassingListCtrl::~CDMPassingListCtrl() {
    // A list that was never attached has created no columns, so it must not save a column set.
    if (m_comm != nullptr) {
        SaveColumnSet(LivePassingsModel::kColumnSetName);
        DetachComm(m_comm);
    }
}

void CDMPassingListCtrl::Attach(CDMComm* comm, bool signalColumns) {
    // The old client has to be let go while m_comm still points to it.
    if (m_comm != nullptr) {
        DetachComm(m_comm);
    }
    m_comm = comm;
    m_model.SetTimelineFilter(std::nullopt);
    CZelPng strip;
    if (strip.LoadResource(kImages)) {
        m_images =
            ZImageList::FromStrip(strip.Render(strip.GetWidth(), strip.GetHeight()), 16, 16, kMask);
    }
    // The list is given the address of the member, so the images must live as long as the list
    // uses them.
    SetImageList(&m_images);
    CreateColumns(signalColumns);
}

void CDMPassingListCtrl::CreateColumns(bool signalColumns) {
    // Following the client starts here, not in Attach itself.
    AttachComm(m_comm);
    for (const LivePassingsModel::ColumnDef& column : LivePassingsModel::Columns()) {
        if (column.signal && !signalColumns) {
            continue;
        }
        const int format = column.align == 1   ? LVCFMT_RIGHT
                           : column.align == 2 ? LVCFMT_CENTER
                                               : LVCFMT_LEFT;
        // An empty group stays empty and is not looked up as a language key.
        const std::string group =
            *column.group == '\0' ? std::string() : LanguageText(column.group);
        AddColumn(column.id, LanguageText(column.captionKey), column.captionKey, group, format,
                  column.width, true);
    }
    // The stored set is loaded last, once the columns it applies to exist.
    LoadColumnSet(LivePassingsModel::kColumnSetName);
}

void CDMPassingListCtrl::SetTrack(CBaseTrack* track, const CBaseTimeline* filter) {
    if (track == nullptr) {
        m_model.SetTimelines({});
    } else {
        // The callback keeps the track pointer and searches its timelines on each call, so the
        // track must stay alive until SetTrack replaces it. An id with no timeline gives null.
        m_model.SetTimelines([track](uint32_t id) -> const CBaseTimeline* {
            CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
            for (size_t i = 0; i < timelines.GetCount(); ++i) {
                if (timelines.GetAt(i) != nullptr && timelines.GetAt(i)->GetId() == id) {
                    return timelines.GetAt(i);
                }
            }
            return nullptr;
        });
    }
    // Only the filter's id is kept, so the filter object need not outlive this call.
    m_model.SetTimelineFilter(filter != nullptr ? std::optional<uint32_t>(filter->GetId())
                                                : std::nullopt);
    RedrawItems(0, GetItemCount() - 1);
}

void CDMPassingListCtrl::Clear() {
    m_model.Clear();
    SetItemCount(0);
}

bool CDMPassingListCtrl::FillItem(ZListItem& item) const {
    // The model is asked by the header's data for the column, not by its position on screen.
    const int column = GetHeaderItemData(item.subItem);
    const size_t row = static_cast<size_t>(item.item);
    item.text = m_model.CellText(row, column,
                                 static_cast<unsigned>(GetDefaultTimeDecimals(kTimeColumnKind)));
    item.image = m_model.CellImage(row, column);
    return true;
}

void CDMPassingListCtrl::OnPassings(const std::vector<CBasePassing>& passings) {
    if (m_model.Append(passings).added == 0) {
        return;
    }
    // Rows are added at the end; at the cap the count stays and the rows on screen show newer
    // passings. Either way only the rows on screen are asked again.
    const int count = static_cast<int>(m_model.RowCount());
    SetItemCount(count);
    const int top = GetTopIndex();
    const int page = GetCountPerPage();
    // The list follows the end only if the last visible rows reach it, measured against the new
    // count. With 20 rows a page and top row 80, growing from 100 to 101 rows gives 100 > 99 and
    // scrolls; top row 70 gives 90 and stays put.
    if (top + page > count - 2) {
        scrollTo(model()->index(count - 1, 0));
    }
    // The top index is read again because the scroll may have moved it.
    RedrawItems(GetTopIndex(), GetTopIndex() + page);
}
