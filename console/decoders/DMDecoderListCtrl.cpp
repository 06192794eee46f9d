/*
 * Shows decoders as a table whose rows live in a DecoderListModel as ids; the control holds no
 * cell texts and asks the model for them in FillItem and GetItemColors. Client notifications end
 * in UpdateDecoder, which turns the model's answer into a new row count and the smallest redraw. A
 * timer re-sorts the rows through Refresh. Menu, double-click and OnCommand all reach RunCommand
 * with the ids selected at that moment. Attach creates the model and must come first; until then
 * the handlers find m_model null and do nothing.
 */
#include "console/decoders/DMDecoderListCtrl.h"

#include "console/decoders/DecoderSettingsDialog.h"
#include "console/ui/ListExport.h"
#include "console/ui/SelectionKeeper.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelPng.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/model/DMDecoder.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace {

// Magenta, handed to the image list as the mask colour of the picture strip.
constexpr COLORREF kMask = RGB(255, 0, 255);

}  // namespace

CDMDecoderListCtrl::CDMDecoderListCtrl(QWidget* parent) : CZelListCtrl(parent) {
    SetDragEnabled(true);
}

CDMDecoderListCtrl::~CDMDecoderListCtrl() {
    // Attach sets the client and the model together, so a client here means m_model may be used. A
    // control that was never attached has no list kind and saves no columns.
    if (m_comm != nullptr) {
        SaveColumnSet(DecoderListModel::ColumnSetName(m_model->GetListKind()));
        DetachComm(m_comm);
    }
}

void CDMDecoderListCtrl::Attach(CDMComm* comm, int listKind, bool largeImages) {
    if (m_comm != nullptr) {
        DetachComm(m_comm);
    }
    m_comm = comm;
    // The lookup captures the client itself, so a model stays tied to the client it was made for,
    // and attaching to another needs a new model.
    m_model = std::make_unique<DecoderListModel>(
        [comm](uint32_t id) -> const CDMDecoder* { return comm->FindDecoder(id); }, listKind);
    // SetTrack may have been called before there was a model; the track kept in m_track is passed
    // on here.
    m_model->SetTrack(m_track);
    const int size = largeImages ? 24 : 16;
    CZelPng strip;
    // The strip is cut into square pictures of the chosen size: one 240 pixels wide would give ten
    // at 24. If it cannot be loaded, m_images stays as it was.
    if (strip.LoadResource(largeImages ? kLargeImages : kSmallImages)) {
        m_images = ZImageList::FromStrip(strip.Render(strip.GetWidth(), strip.GetHeight()), size,
                                         size, kMask);
    }
    SetImageList(&m_images);
    SetTimer(kRefreshTimer, kRefreshMs);
    InitColumns();
}

void CDMDecoderListCtrl::InitColumns() {
    AttachComm(m_comm);
    // Columns may have no caption or group; an empty key gives an empty text without asking the
    // language table.
    const auto text = [](const char* key) {
        return *key == '\0' ? std::string() : LanguageText(key);
    };
    for (const DecoderListModel::ColumnDef& column :
         DecoderListModel::Columns(m_model->GetListKind())) {
        AddColumn(column.id, text(column.key), column.key, text(column.group),
                  column.rightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT, column.width,
                  column.shownByDefault);
    }
    // The saved set is applied once the columns exist, and the rows are listed last, when columns
    // and sort order are settled.
    LoadColumnSet(DecoderListModel::ColumnSetName(m_model->GetListKind()));
    SetSortColumn(DecoderListModel::DefaultSortColumn(m_model->GetListKind()), true);
    OnDecodersRefreshed();
}

void CDMDecoderListCtrl::SetTrack(CBaseTrack* track) {
    m_track = track;
    if (m_model != nullptr) {
        m_model->SetTrack(track);
        // The track can change the timeline name in any row, so all are redrawn.
        RedrawItems(0, GetItemCount() - 1);
    }
}

int64_t CDMDecoderListCtrl::GetSelectedDecoderId() const {
    const std::vector<int> rows = GetSelectedRows();
    return rows.empty() || m_model == nullptr ? -1 : m_model->RowId(rows.front());
}

std::vector<uint32_t> CDMDecoderListCtrl::SelectedIds() const {
    std::vector<uint32_t> ids;
    if (m_model == nullptr) {
        return ids;
    }
    for (int row : GetSelectedRows()) {
        const int64_t id = m_model->RowId(row);
        // RowId answers with a negative number when the row has no decoder; cast to unsigned, it
        // would pass for a real id.
        if (id >= 0) {
            ids.push_back(static_cast<uint32_t>(id));
        }
    }
    return ids;
}

void CDMDecoderListCtrl::Refresh() {
    if (m_model == nullptr) {
        return;
    }
    // A row whose values changed was asked again when its notification came: after the sort only
    // the rows that now show another decoder are, so unchanged rows are not drawn again.
    const std::vector<uint32_t> before = m_model->Rows();
    const auto recordIdAt = [this](int row) { return GetItemRecordID(row); };
    SelectionKeeper keeper;
    // The view selects by row while the sort moves decoders between rows, so the selection is
    // remembered by record id and turned back into rows afterwards.
    keeper.Remember(GetSelectedRows(), recordIdAt);
    SortView();
    SelectRowRuns(keeper.RowsToSelect(m_model->RowCount(), recordIdAt));
    const std::vector<uint32_t>& after = m_model->Rows();
    // Neighbouring changed rows are joined into one redraw. With ids 5, 7, 9 before and 7, 5, 9
    // after, rows 0 and 1 go out as a single call and row 2 is left alone.
    for (size_t row = 0; row < after.size();) {
        if (row < before.size() && before[row] == after[row]) {
            ++row;
            continue;
        }
        const size_t first = row;
        // Rows past the old end count as changed; the size test also keeps the index into the
        // earlier list within range.
        while (row < after.size() && (row >= before.size() || before[row] != after[row])) {
            ++row;
        }
        RedrawItems(static_cast<int>(first), static_cast<int>(row - 1));
    }
}

void CDMDecoderListCtrl::SortView() {
    if (m_model == nullptr) {
        return;
    }
    bool ascending = true;
    const int column = GetSortColumn(&ascending);
    m_model->Sort(column, ascending);
}

bool CDMDecoderListCtrl::FillItem(ZListItem& item) const {
    if (m_model == nullptr) {
        return false;
    }
    // The sub-item is a place in the header; the model is asked by the column stored at that
    // place.
    const int column = GetHeaderItemData(item.subItem);
    item.text = m_model->CellText(item.item, column);
    item.image = m_model->CellImage(item.item, column);
    return true;
}

// Without a model the colours already in the draw request are left as they are.
int CDMDecoderListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    if (m_model != nullptr) {
        const DecoderListModel::Colors colors =
            m_model->CellColors(draw.item, GetHeaderItemData(draw.subItem));
        draw.clrText = colors.text;
        draw.clrTextBk = colors.background;
    }
    return 0;
}

int CDMDecoderListCtrl::GetItemRecordID(int row) const {
    return m_model == nullptr ? -1 : static_cast<int>(m_model->RowId(row));
}

// Remembers the dragged row's id for the drop target and takes the decoder's name as the drag
// label. A row whose decoder is no longer held cannot be dragged.
bool CDMDecoderListCtrl::CanStartDrag(int row) {
    m_draggedId = m_model == nullptr ? -1 : m_model->RowId(row);
    const CDMDecoder* decoder = m_model == nullptr ? nullptr : m_model->DecoderAt(row);
    if (decoder == nullptr) {
        return false;
    }
    m_dragLabel = decoder->GetName();
    return true;
}

void CDMDecoderListCtrl::OnTimer(uint32_t id) {
    if (id == kRefreshTimer) {
        Refresh();
        return;
    }
    CZelListCtrl::OnTimer(id);
}

// The client stays attached, so a later decoder list fills the table again.
void CDMDecoderListCtrl::OnDisconnected() {
    if (m_model != nullptr && m_model->DropMissing()) {
        SetItemCount(m_model->RowCount());
        RedrawItems(0, GetItemCount() - 1);
    }
}

void CDMDecoderListCtrl::OnDecodersRefreshed() {
    if (m_model == nullptr || m_comm == nullptr) {
        return;
    }
    const bool dropped = m_model->DropMissing();
    for (CDMDecoder* decoder = m_comm->GetFirstDecoder(); decoder != nullptr;
         decoder = m_comm->GetNextDecoder()) {
        UpdateDecoder(decoder->GetId());
    }
    // A dropped row moves the ones below it up: with row 1 of five gone, rows 1 to 3 show what
    // rows 2 to 4 showed. Single-row redraws from the loop would not cover that.
    if (dropped) {
        SetItemCount(m_model->RowCount());
        RedrawItems(0, GetItemCount() - 1);
    }
}

void CDMDecoderListCtrl::OnDecoderAdded(CDMDecoder* decoder) {
    UpdateDecoder(decoder->GetId());
}

void CDMDecoderListCtrl::OnDecoderChanged(CDMDecoder* decoder) {
    UpdateDecoder(decoder->GetId());
}

void CDMDecoderListCtrl::OnDecoderStateChanged(CDMDecoder* decoder) {
    UpdateDecoder(decoder->GetId());
}

// Needs both the model and the client. Notifications meet this because the control attaches to the
// client only after the model is made.
void CDMDecoderListCtrl::UpdateDecoder(uint32_t decoderId) {
    // The model gets the client's current timebase before it judges the decoder, so the update
    // does not work from an older one.
    m_model->SetTimebase(m_comm->GetTimebase().value, m_comm->GetTimebase().zoneValue);
    const DecoderListModel::Change change = m_model->UpdateDecoder(decoderId);
    // The count is set first because the full redraw below takes its range from GetItemCount.
    if (change.countChanged) {
        SetItemCount(m_model->RowCount());
    }
    if (change.redraw == DecoderListModel::Redraw::kAll) {
        RedrawItems(0, GetItemCount() - 1);
    } else if (change.redraw == DecoderListModel::Redraw::kRow) {
        RedrawItems(change.row, change.row);
    }
}

void CDMDecoderListCtrl::ShowContextMenu(ZPoint point) {
    if (m_model == nullptr) {
        return;
    }
    // The point (-1, -1) stands for a menu opened from the keyboard, as contextMenuEvent passes
    // it; a place is then worked out by the control.
    if (point.x == -1 && point.y == -1) {
        GetContextMenuPoint(point);
    }
    // The command acts on the decoders chosen now, by id: a new decoder list while the menu is
    // open leaves it acting on the decoders still held, or on nothing.
    const std::vector<uint32_t> ids = SelectedIds();
    const std::vector<ZMenuItem> items = m_model->ContextMenu(ids);
    if (items.empty()) {
        return;
    }
    if (const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, point)) {
        RunCommand(command, ids);
    }
}

void CDMDecoderListCtrl::OnDoubleClick() {
    if (m_model == nullptr) {
        return;
    }
    // Zero means that this list kind has no double-click command.
    if (const uint32_t command = m_model->DoubleClickCommand()) {
        RunCommand(command, SelectedIds());
    }
}

bool CDMDecoderListCtrl::OnCommand(uint32_t id) {
    switch (id) {
        case DecoderListModel::kConnect:
        case DecoderListModel::kReconnect:
        case DecoderListModel::kDisconnect:
        case DecoderListModel::kDisplay:
        case DecoderListModel::kSwitchFirmware:
        case DecoderListModel::kSettings:
        case DecoderListModel::kClearMemory:
        case DecoderListModel::kReset:
        case DecoderListModel::kPowerOff:
        case DecoderListModel::kPowerOffAll:
        case DecoderListModel::kSaveToFile:
            RunCommand(id, SelectedIds());
            return true;
        default:
            return CZelListCtrl::OnCommand(id);
    }
}

void CDMDecoderListCtrl::RunCommand(uint32_t command, const std::vector<uint32_t>& ids) {
    if (m_comm == nullptr || !DecoderListModel::IsCommandServed(command)) {
        return;  // the server does not carry it out: nothing is sent
    }
    switch (command) {
        case DecoderListModel::kConnect:
            Connect(ids);
            break;
        case DecoderListModel::kDisconnect:
            Disconnect(ids);
            break;
        case DecoderListModel::kSettings:
            if (!ids.empty()) {
                // The dialog edits one decoder, so of several selected only the first is opened.
                OpenSettings(ids.front());
            }
            break;
        case DecoderListModel::kSaveToFile:
            ListExport(*this).Export(this, "", "", "", "", "", "");
            break;
        default:
            break;
    }
}

void CDMDecoderListCtrl::Connect(const std::vector<uint32_t>& ids) {
    for (uint32_t id : ids) {
        m_comm->OpenDecoderPort(id);
    }
    // One commit covers the whole selection: three decoders make three port requests and a single
    // CommitChanges.
    m_comm->CommitChanges();
}

void CDMDecoderListCtrl::Disconnect(const std::vector<uint32_t>& ids) {
    if (ids.empty()) {
        return;
    }
    if (ZServices::MessageBox().Show(this, LanguageText("lgMsgGeneral_Disconnect_Decoder"),
                                     LanguageText("lgTitle_Disconnect_Decoder"),
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        return;
    }
    for (uint32_t id : ids) {
        // Looked up again after the question, since the decoder may have gone while it was shown.
        // Port -1 means no port and is tested before the cast, which would turn it into
        // 4294967295.
        const CDMDecoder* decoder = m_comm->FindDecoder(id);
        if (decoder != nullptr && decoder->GetPort() != -1 &&
            m_comm->FindPort(static_cast<uint32_t>(decoder->GetPort())) != nullptr) {
            m_comm->ClosePort(static_cast<uint32_t>(decoder->GetPort()));
        }
    }
    m_comm->CommitChanges();
}

void CDMDecoderListCtrl::OpenSettings(uint32_t decoderId) {
    // RunCommand does not check that the ids are still held, so this lookup can fail.
    const CDMDecoder* decoder = m_comm->FindDecoder(decoderId);
    if (decoder == nullptr) {
        return;
    }
    CDecoderSettingsDialog dialog(m_comm, *decoder, m_track, this);
    dialog.DoModal();
}

void CDMDecoderListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    ZPoint point{event->globalPos().x(), event->globalPos().y()};
    if (event->reason() == QContextMenuEvent::Keyboard) {
        point = {-1, -1};
    }
    ShowContextMenu(point);
}

void CDMDecoderListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    CZelListCtrl::mouseDoubleClickEvent(event);
    // A double-click below the last row hits no row and must not act on the current selection.
    if (rowAt(event->position().toPoint().y()) >= 0) {
        OnDoubleClick();
    }
}
