/*
 * Shows passings in a list control, either those of one run or those the data store holds itself,
 * and keeps the list in step as an observer. InitColumns has to come first because it supplies
 * m_comm; SetRun then attaches to the run or store and fills the rows. The model keeps rows,
 * filter, texts and colours and fetches passings by id through a callback, while the control turns
 * them into list items and menus. Marking and importing go through the communication object and a
 * commit, and changes come back through OnPassingsChanged, which appends or refills.
 */
#include "console/decoders/PassingListCtrl.h"

#include "console/decoders/MessageLogImport.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelPng.h"
#include "core/comm/CommMessages.h"
#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/foundation/ObjectVector.h"
#include "core/model/BaseEvent.h"
#include "core/model/ChangeKinds.h"
#include "core/model/ModifyPassing.h"
#include "core/model/Run.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>

#include <fstream>
#include <set>

namespace {

constexpr COLORREF kMask = RGB(255, 0, 255);
const char* const kTimelinePattern = "DecoderTimeline*.txt";
// Blanks separate the patterns of a file filter: the pattern's own blanks match any character.
const char* const kLogPattern = "ZOD Messages Received*.txt";
const char* const kLogFilterPattern = "ZOD?Messages?Received*.txt";

// When the resource can't be loaded, the list is made without a strip, so the control still works
// and the pictures are merely absent.
ZImageList LoadStrip(int resource) {
    CZelPng strip;
    if (!strip.LoadResource(resource)) {
        return ZImageList(16, 16);
    }
    return ZImageList::FromStrip(strip.Render(strip.GetWidth(), strip.GetHeight()), 16, 16, kMask);
}

// Reads a file in the importer's pieces; closes it when done.
class FileReader {
public:
    explicit FileReader(const std::string& path) : m_file(path, std::ios::binary) {}
    bool IsOpen() const { return m_file.is_open(); }
    // The last piece may be short, and gcount tells how much of the buffer is valid. Ten bytes
    // read in pieces of eight give 8, then 2, then 0, the zero marking the end.
    size_t Read(char* buffer, size_t size) {
        m_file.read(buffer, static_cast<std::streamsize>(size));
        return static_cast<size_t>(m_file.gcount());
    }

private:
    std::ifstream m_file;
};

}  // namespace

// The model's callback reads m_comm and m_runId each time it is called, so it follows SetRun
// without being replaced. Id 0 looks in the data store. A run that can't be found gives null and
// does not fall back to the store.
CPassingListCtrl::CPassingListCtrl(QWidget* parent)
    : CZelListCtrl(parent), m_model([this](uint32_t id) -> const CBasePassing* {
          if (m_comm == nullptr) {
              return nullptr;
          }
          if (m_runId == 0) {
              return m_comm->GetStore().FindPassing(id);
          }
          CRun* run = FindRun();
          return run != nullptr ? run->FindPassing(id) : nullptr;
      }) {}

CPassingListCtrl::~CPassingListCtrl() {
    // Without InitColumns no columns were added, so there is no column set to save.
    if (m_comm != nullptr) {
        SaveColumnSet(RunPassingsModel::kColumnSetName);
    }
}

// Columns are added before the saved set is loaded, since the set applies to columns that exist.
// The control is given the address of m_images, which therefore has to remain a member.
void CPassingListCtrl::InitColumns(CRMComm* comm) {
    m_comm = comm;
    m_images = LoadStrip(kRowImages);
    m_menuImages = LoadStrip(kMenuImages);
    SetImageList(&m_images);
    for (const RunPassingsModel::ColumnDef& column : RunPassingsModel::Columns()) {
        // The id column shows its key as it stands; the others are translated.
        const std::string caption = column.id == RunPassingsModel::kIdColumn
                                        ? std::string(column.captionKey)
                                        : LanguageText(column.captionKey);
        AddColumn(column.id, caption, column.internalName, "",
                  column.rightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT, column.width, true);
    }
    LoadColumnSet(RunPassingsModel::kColumnSetName);
}

void CPassingListCtrl::SetTrack(const CBaseEvent* event) {
    SetTrack(event != nullptr && m_comm != nullptr ? m_comm->FindTrack(event->GetTrackId())
                                                   : nullptr);
}

// The model's callback holds the bare track pointer. Call this again with another track or null
// before the track goes away, or the timeline lookups would reach a dead object.
void CPassingListCtrl::SetTrack(CTrack* track) {
    m_track = track;
    if (track == nullptr) {
        m_model.SetTimelines({});
    } else {
        m_model.SetTimelines(
            [track](uint32_t id) -> const CBaseTimeline* { return track->FindTimeline(id); });
    }
    RedrawItems(0, GetItemCount() - 1);
}

CRun* CPassingListCtrl::FindRun() const {
    return m_comm != nullptr && m_runId != 0 ? m_comm->FindRun(m_runId) : nullptr;
}

// A run id whose run is gone gives null, not the store, so the control never observes the store by
// mistake while a run is chosen.
CPassingsSubject* CPassingListCtrl::Subject() const {
    if (m_runId != 0) {
        return FindRun();
    }
    return m_comm != nullptr ? &m_comm->GetStore() : nullptr;
}

void CPassingListCtrl::SetRun(uint32_t runId) {
    if (runId != m_runId) {
        m_model.SetTransponderFilter({});
        // Subject() depends on m_runId, so detaching has to happen before the new id is stored.
        // Afterwards it would name the new subject and the old one would keep this observer.
        if (CPassingsSubject* previous = Subject()) {
            CPassingsObserver::Detach(previous);
        }
    }
    m_runId = runId;
    if (CPassingsSubject* subject = Subject()) {
        CPassingsObserver::Attach(subject);
    }
    // The request is sent after attaching, so that the answer reaches OnPassingsChanged. Until
    // then Refill lists what the run holds now, which may be nothing.
    if (CRun* run = FindRun(); run != nullptr && !run->ArePassingsLoaded()) {
        m_comm->RequestRunPassings(runId);
    }
    Refill();
}

// Gathers the passings afresh and replaces the rows. The filter applies to a run's passings and
// not to the store's, which is what the flag tells the model. If the chosen run can't be found,
// the list becomes empty. It ends scrolled to the last row.
void CPassingListCtrl::Refill() {
    std::vector<const CBasePassing*> passings;
    bool filtered = false;
    if (CRun* run = FindRun()) {
        filtered = true;
        for (CBasePassing* p = run->GetFirstPassing(); p != nullptr; p = run->GetNextPassing()) {
            passings.push_back(p);
        }
    } else if (m_comm != nullptr && m_runId == 0) {
        CData& store = m_comm->GetStore();
        for (CBasePassing* p = store.GetFirstPassing(); p != nullptr; p = store.GetNextPassing()) {
            passings.push_back(p);
        }
    }
    m_model.Fill(passings, filtered);
    SetItemCount(m_model.RowCount());
    RedrawItems(0, GetItemCount() - 1);
    if (GetItemCount() > 0) {
        scrollTo(model()->index(GetItemCount() - 1, 0));
    }
}

void CPassingListCtrl::AppendPassings(const std::vector<const CBasePassing*>& passings) {
    const int before = GetItemCount();
    // Zero means that no row was added, for instance because the filter held the passings back, so
    // the view is left alone.
    if (m_model.Append(passings) == 0) {
        return;
    }
    // Measured before the row count grows, because it asks where the user was in the old list.
    // With 50 rows and 20 to a page, a top row of 29 gives 48 < 49 and follows the end, while 28
    // gives 48 < 48 and stays put. One row short of the end thus still counts as being there.
    const bool lastInView = before - 2 < GetTopIndex() + GetCountPerPage();
    SetItemCount(m_model.RowCount());
    if (isVisible() && lastInView) {
        scrollTo(model()->index(GetItemCount() - 1, 0));
    }
}

// The set drops duplicates. Rows already listed are not narrowed in place, so Refill passes the
// passings through the new filter. An empty vector gives the same empty filter that SetRun sets
// for another run.
void CPassingListCtrl::SetTransponderFilter(const std::vector<uint32_t>& transponders) {
    m_model.SetTransponderFilter(std::set<uint32_t>(transponders.begin(), transponders.end()));
    Refill();
}

void CPassingListCtrl::Clear() {
    m_model.Clear();
    SetItemCount(0);
}

// Additions take the cheap path that keeps the user's scroll position. Other kinds, and an
// addition without a list, rebuild the rows and jump to the end.
void CPassingListCtrl::OnPassingsChanged(int32_t kind, CObjectVector<CBasePassing>* passings,
                                         int64_t /*requestNumber*/) {
    if (kind == kChangeAdded && passings != nullptr) {
        std::vector<const CBasePassing*> added;
        for (size_t i = 0; i < passings->GetCount(); ++i) {
            added.push_back(passings->GetAt(i));
        }
        AppendPassings(added);
        return;
    }
    Refill();
}

// The rows go while m_runId stays; later lookups by that id go through FindRun and may give null.
void CPassingListCtrl::OnSubjectDestroyed(CPassingsSubject* /*subject*/) {
    Clear();
}

bool CPassingListCtrl::FillItem(ZListItem& item) const {
    // The header supplies the column id that was given to AddColumn, which is what the model
    // expects in place of the position on screen.
    const int column = GetHeaderItemData(item.subItem);
    item.text = m_model.CellText(item.item, column);
    item.image = m_model.CellImage(item.item, column);
    return true;
}

int CPassingListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    const RunPassingsModel::Colors colors =
        m_model.CellColors(draw.item, GetHeaderItemData(draw.subItem));
    draw.clrText = colors.text;
    draw.clrTextBk = colors.background;
    return 0;
}

int CPassingListCtrl::GetItemRecordID(int row) const {
    return static_cast<int>(m_model.RowId(row));
}

// The selected row numbers are copied before the selection is cleared, as clearing it would
// otherwise lose them. The model marks the rows through a callback that supplies a modifiable
// passing for an id, from the run or from the store, or null when the store no longer has it. One
// commit follows for the whole selection, and none if nothing changed.
void CPassingListCtrl::Mark(RunPassingsModel::Mark mark, bool set) {
    if (m_comm == nullptr) {
        return;
    }
    const std::vector<int> rows = GetSelectedRows();
    for (int row : rows) {
        SetRowSelected(row, false);
    }
    const uint32_t runId = m_runId;
    CRMComm* comm = m_comm;
    const int changed = m_model.MarkRows(rows, mark, set, [comm, runId](uint32_t id) {
        if (runId != 0) {
            return comm->ModifyRunPassing(runId, id);
        }
        CBasePassing* stored = comm->GetStore().FindPassing(id);
        return stored != nullptr ? comm->GetStore().ModifyPassing(*stored) : nullptr;
    });
    if (changed > 0) {
        m_comm->CommitChanges(0, 0);
    }
}

void CPassingListCtrl::MarkDeleted(bool deleted) {
    Mark(RunPassingsModel::Mark::kDeleted, deleted);
}

void CPassingListCtrl::MarkInvalid(bool invalid) {
    Mark(RunPassingsModel::Mark::kInvalid, invalid);
}

std::string CPassingListCtrl::AskForFile(const char* titleKey, const std::string& pattern) {
    std::string path;
    int index = 0;
    // The pattern serves as both the visible text and the part in brackets, which works as long as
    // it contains no blanks. The log's filter has blanks in its visible text and is built
    // separately for that reason.
    const std::string filter = pattern + " (" + pattern + ")";
    if (!ZServices::FileDialog().Open(this, LanguageText(titleKey), filter, index, path)) {
        return {};
    }
    return path;
}

// Needs a listed run, which also means m_comm is set. The log is asked for first, and cancelling
// there ends the import.
void CPassingListCtrl::OnImportMessages() {
    if (FindRun() == nullptr) {
        return;
    }
    const std::string title = LanguageText("lgTitle_Import_Messages");
    std::string logFilter = std::string(kLogPattern) + " (" + kLogFilterPattern + ")";
    std::string logPath;
    int index = 0;
    if (!ZServices::FileDialog().Open(this, title, logFilter, index, logPath)) {
        return;
    }
    DecoderTimelineMap map;
    // The timeline file is optional: if the choice is cancelled or the file can't be opened, the
    // import goes on with an empty map.
    const std::string mapPath = AskForFile("lgTitle_Import_Messages", kTimelinePattern);
    if (!mapPath.empty()) {
        FileReader mapFile(mapPath);
        if (mapFile.IsOpen()) {
            MessageLogImport::LoadDecoderTimelineMap(
                [&mapFile](char* buffer, size_t size) { return mapFile.Read(buffer, size); }, map);
        }
    }
    FileReader log(logPath);
    if (!log.IsOpen()) {
        ZServices::MessageBox().Show(this, LanguageText("lgMsgError_Message_Log_Not_Opened"), title,
                                     MB_OK | MB_ICONERROR);
        return;
    }
    CRMComm* comm = m_comm;
    const uint32_t runId = m_runId;
    // The importer creates passings and commits through these two callbacks, so it needs no
    // knowledge of the run or the list. The new rows arrive through the observer and are not added
    // here.
    MessageLogImport import(
        map, [comm, runId] { return comm->NewRunPassing(runId); },
        [comm] { comm->CommitChanges(0, 0); });
    const MessageLogImport::Result result =
        import.Import([&log](char* buffer, size_t size) { return log.Read(buffer, size); });
    ZServices::MessageBox().Show(this, MessageLogImport::ClosingMessage(result), title,
                                 MB_OK | MB_ICONINFORMATION);
}

// Deleting and undeleting set the same mark to opposite values, and so do invalidating and
// validating; no row is removed here. Unknown ids go to the base class.
bool CPassingListCtrl::OnCommand(uint32_t id) {
    switch (id) {
        case RunPassingsModel::kDeletePassings:
            MarkDeleted(true);
            return true;
        case RunPassingsModel::kUndeletePassings:
            MarkDeleted(false);
            return true;
        case RunPassingsModel::kInvalidatePassings:
            MarkInvalid(true);
            return true;
        case RunPassingsModel::kValidatePassings:
            MarkInvalid(false);
            return true;
        case RunPassingsModel::kImportMessages:
            OnImportMessages();
            return true;
        default:
            return CZelListCtrl::OnCommand(id);
    }
}

void CPassingListCtrl::ShowContextMenu(ZPoint point, int row) {
    std::vector<ZMenuItem> items = m_model.ContextMenu(row);
    const auto icon = [](uint32_t command) {
        switch (command) {
            case RunPassingsModel::kDeletePassings:
                return RunPassingsModel::kDeleteMenuIcon;
            case RunPassingsModel::kUndeletePassings:
                return RunPassingsModel::kUndeleteMenuIcon;
            case RunPassingsModel::kInvalidatePassings:
                return RunPassingsModel::kInvalidateMenuIcon;
            default:
                return RunPassingsModel::kValidateMenuIcon;
        }
    };
    // This has to run before the import entry is added below. The icon choice falls back to the
    // validate picture for other commands, so a separator or the import entry would get it too.
    for (ZMenuItem& item : items) {
        if (const ZBitmap* picture = m_menuImages.GetImage(icon(item.command))) {
            item.pictures.push_back(*picture);
        }
    }
    // The import acts on the listed run, wherever the menu opens.
    if (FindRun() != nullptr) {
        if (!items.empty()) {
            items.push_back(ZMenuItem::Separator());
        }
        items.push_back(ZMenuItem::Command(RunPassingsModel::kImportMessages,
                                           LanguageText("lgMenu_Import_Messages")));
    }
    if (items.empty()) {
        return;
    }
    // Zero means that the menu was closed without a choice.
    if (const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, point)) {
        OnCommand(command);
    }
}

void CPassingListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    // The row is found from the position inside the list, and is -1 below the last row, while the
    // menu opens at screen coordinates.
    const int row = rowAt(event->pos().y());
    ShowContextMenu({event->globalPos().x(), event->globalPos().y()}, row);
}
