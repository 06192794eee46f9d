/*
 * Shows a track's records in a list with editors for the selected one, and sends the changes when
 * the dialog is closed with OK. OnInitDialog creates the CTrackRecords copy, and rows are
 * positions in it. Selecting a row fills the editors, and changes in the editors go back to the
 * entry and its row. m_selected names the row being edited, and m_filling marks the times when the
 * code itself changes the widgets, so that their signals do not write back. SetContext has to come
 * before the dialog is initialised; without a store there are no records and the commands do
 * nothing.
 */
#include "console/setup/TrackRecordsDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/ui/ListPrinter.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8DateTimeCtrl.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelListCtrl.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>

#include <algorithm>
#include <set>

namespace {

using Kind = ZDialogTemplate::Kind;
// These names tie the custom controls in the template to the factories registered in
// RegisterTemplate; both sides have to use the same one.
constexpr char kListClass[] = "CTrackRecordsList";
constexpr char kDurationClass[] = "CTrackRecordsLapTime";
constexpr char kDateClass[] = "CTrackRecordsDate";
constexpr int kWidth = 420;
constexpr int kHeight = 300;
constexpr int kTaskImageSize = 16;
constexpr int kTasksPicture = 0;  // no picture above the tasks

constexpr auto At = &ZDialogTemplate::ControlAt;

struct Column {
    const char* key;
    int width;
};
// The order fixes the column numbers: FillRow writes time, class, date and comment to columns 0 to
// 3, so a change here needs the same change there.
constexpr Column kColumns[] = {{"lgHeader_Time", 70},
                               {"lgHeader_Class", 80},
                               {"lgHeader_Date", 90},
                               {"lgHeader_Comment", 130}};

}  // namespace

// Called while the base class is being constructed, so the control classes and the template are
// known before CZelDialog gets the template's id.
unsigned CTrackRecordsDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* list = new CZelListCtrl(parent);
            list->SetRowSelection(QAbstractItemView::SingleSelection);
            // Dragging a header changes only where a column is shown. Its logical number stays, so
            // FillRow still writes to the right column.
            list->horizontalHeader()->setSectionsMovable(true);
            list->horizontalHeader()->setSectionsClickable(false);
            return list;
        });
    CZelDialog::RegisterControlClass(kDurationClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CZelDateTimeCtrl(parent);
                                     });
    CZelDialog::RegisterControlClass(kDateClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CUTF8DateTimeCtrl(parent);
                                     });
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Track_Records", kWidth,
                                   kHeight, kPictureId, kTitleId, kSubtitleId);
    // One button: Close writes the copy back; Escape and the close box still cancel.
    HeaderDialogTemplate::KeepCloseButton(dialog, IDOK,
                                          ZDialogTemplate::At(kWidth - 60, kHeight - 20, 54, 14));
    dialog.controls.insert(
        dialog.controls.end(),
        {
            At(kListGroupId, Kind::kGroupBox, "lgLabel_Track_Records", 110, 40, 304, 140),
            {kListId, Kind::kCustom, "", ZDialogTemplate::At(116, 52, 292, 122), 0, kListClass},
            At(kDetailsGroupId, Kind::kGroupBox, "lgLabel_Track_Records_Details", 110, 184, 304,
               90),
            At(-1, Kind::kStatic, "lgLabel_Class:", 118, 198, 60, 8),
            At(kClassId, Kind::kComboBox, "", 180, 196, 120, 12),
            At(-1, Kind::kStatic, "lgLabel_Time:", 118, 214, 60, 8),
            {kLapTimeId, Kind::kCustom, "", ZDialogTemplate::At(180, 212, 80, 13), 0,
             kDurationClass},
            At(-1, Kind::kStatic, "lgLabel_Date_Set:", 118, 230, 60, 8),
            {kDateId, Kind::kCustom, "", ZDialogTemplate::At(180, 228, 120, 13), 0, kDateClass},
            At(-1, Kind::kStatic, "lgLabel_Comment:", 118, 246, 60, 8),
            At(kCommentId, Kind::kEdit, "", 180, 244, 226, 12),
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CTrackRecordsDialog::CTrackRecordsDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

CTrackRecordsDialog::~CTrackRecordsDialog() = default;

// Only stores the values. The records are created from them in OnInitDialog, so a later call does
// not change the list on screen.
void CTrackRecordsDialog::SetContext(CRMComm* comm, uint32_t trackId) {
    m_comm = comm;
    m_trackId = trackId;
}

// The control must already exist with this type, since the cast's result is dereferenced directly.
// The same holds for the accessors below.
CZelListCtrl& CTrackRecordsDialog::List() const {
    return *dynamic_cast<CZelListCtrl*>(GetDlgItem(kListId));
}

CUTF8ComboBox& CTrackRecordsDialog::ClassBox() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kClassId));
}

CZelDateTimeCtrl& CTrackRecordsDialog::LapTime() const {
    return *dynamic_cast<CZelDateTimeCtrl*>(GetDlgItem(kLapTimeId));
}

CUTF8DateTimeCtrl& CTrackRecordsDialog::Date() const {
    return *dynamic_cast<CUTF8DateTimeCtrl*>(GetDlgItem(kDateId));
}

CUTF8Edit& CTrackRecordsDialog::Comment() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kCommentId));
}

void CTrackRecordsDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kPicture,
                                 kTitleId, CLanguages::CurrentText("lgLabel_Track_Records"),
                                 kSubtitleId,
                                 CLanguages::CurrentText("lgLabel_Track_Records_Special"));

    // Kept in a member because InitAppearance below receives its address, not a local that would
    // end with this method.
    m_taskImages =
        CZelTasksControl::ImagesOf(CZelPng::LoadStrip(kTaskImages, kTaskImageSize, kTaskImageSize));
    const QRect listGroup = GetDlgItem(kListGroupId)->geometry();
    const QRect detailsGroup = GetDlgItem(kDetailsGroupId)->geometry();
    m_tasks = new CZelTasksControl(this);
    // QRect::bottom() is the last row inside the rectangle, so the exclusive edge is one further:
    // top 50 and height 100 give bottom 149 and an edge of 150.
    m_tasks->Create({6, listGroup.top(), listGroup.left() - 6, detailsGroup.bottom() + 1}, this,
                    kTasksId);
    m_tasks->InitAppearance(&m_taskImages, CZelTasksControl::kDefaultFrameColor, kTasksPicture);
    const int general = m_tasks->AddGroup(CLanguages::CurrentText("lgLabel_General"));
    // Each task carries the id that OnCommand switches on, so a new task needs a case there too.
    m_tasks->AddTask(general, CLanguages::CurrentText("lgButton_New"), kNew, 0, false, true);
    m_tasks->AddTask(general, CLanguages::CurrentText("lgButton_Delete"), kDelete, 2, false, true);
    const int tasks = m_tasks->AddGroup(CLanguages::CurrentText("lgLabel_Tasks"));
    m_tasks->AddTask(tasks, CLanguages::CurrentText("lgButton_Import"), kImport, 4, false, true);
    m_tasks->AddTask(tasks, CLanguages::CurrentText("lgButton_Export"), kExport, 5, false, true);
    const int publish = m_tasks->AddGroup(CLanguages::CurrentText("lgLabel_Publish_Tasks"));
    m_tasks->AddTask(publish, CLanguages::CurrentText("lgButton_Print"), kPrint, 3, false, true);

    CZelListCtrl& list = List();
    int column = 0;
    for (const Column& shown : kColumns) {
        list.InsertColumnUtf8(column++, CLanguages::CurrentText(shown.key),
                              CUTF8ListCtrl::LVCFMT_LEFT, shown.width);
    }
    // Keeps m_selected and the editors in step with clicks and keys in the list, and also runs
    // when the code changes the selection.
    connect(list.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_selected = SelectedRow();
        FillEditors();
    });

    LapTime().SetDurationFormat(false, true, true, 3);
    LapTime().SetChangeHandler([this] { StoreValues(); });
    Date().setCalendarPopup(true);
    // The dates carry no zone. In UTC each typed time exists, whereas a local zone with daylight
    // saving has hours that Qt would have to shift.
    Date().setTimeSpec(Qt::UTC);
    Date().setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    connect(&Date(), &QDateTimeEdit::dateTimeChanged, this, [this] { StoreValues(); });
    connect(&Comment(), &QLineEdit::textChanged, this, [this] { StoreValues(); });
    CUTF8ComboBox& classes = ClassBox();
    classes.setEditable(true);
    // A typed class is stored in the entry but not added to the drop-down list, which keeps to the
    // competitors' classes.
    classes.setInsertPolicy(QComboBox::NoInsert);
    // Sent only when the user picks an item, not when the code sets the text. Typed text arrives
    // through editingFinished below, on Enter or when the focus leaves. If both come for one edit,
    // the second finds the class already stored and returns.
    connect(&classes, QOverload<int>::of(&QComboBox::activated), this, [this] { StoreClass(); });
    if (QLineEdit* typed = classes.lineEdit()) {
        connect(typed, &QLineEdit::editingFinished, this, [this] { StoreClass(); });
    }

    if (m_comm != nullptr) {
        m_records = std::make_unique<CTrackRecords>(*m_comm, m_trackId);
        m_records->LoadFromTrack();
        // Each class of the competitor database once, sorted; deleted competitors left out.
        std::set<std::string> names;
        const uint32_t database = CBaseEvent::kCompetitorDatabaseId;
        for (CBaseCompetitor* c = m_comm->GetFirstCompetitor(database); c != nullptr;
             c = m_comm->GetNextCompetitor(database)) {
            if ((c->GetHidden() & 1) == 0 && !c->GetClass().empty()) {
                names.insert(c->GetClass());
            }
        }
        // The set has removed duplicates and put the names in byte order, so the box receives them
        // ready sorted.
        for (const std::string& name : names) {
            classes.AddStringUtf8(name);
        }
    }
    FillList();
}

// Only rewrites the texts of a row that is already in the list; a position without an entry is
// ignored.
void CTrackRecordsDialog::FillRow(int row) {
    const CTrackRecords::Entry* entry =
        m_records != nullptr ? m_records->GetAt(static_cast<size_t>(row)) : nullptr;
    if (entry == nullptr) {
        return;
    }
    CZelListCtrl& list = List();
    list.SetItemTextUtf8(row, 0, CTrackRecords::FormatListTime(entry->lapTime));
    list.SetItemTextUtf8(row, 1, entry->className);
    list.SetItemTextUtf8(row, 2, CTrackRecords::FormatDate(entry->date));
    list.SetItemTextUtf8(row, 3, entry->comment);
}

// Rebuilds all rows from the entries and ends with nothing selected and the editors disabled. A
// caller that wants a row selected has to call SelectRow afterwards.
void CTrackRecordsDialog::FillList() {
    CZelListCtrl& list = List();
    // The former value is restored instead of false because these methods nest: clearing the
    // selection can run FillEditors through the selection signal, and that must not lift the guard
    // while the rows are still being rebuilt.
    const bool wasFilling = m_filling;
    m_filling = true;
    list.clearSelection();
    list.SetItemCount(0);
    const size_t count = m_records != nullptr ? m_records->GetCount() : 0;
    for (size_t row = 0; row < count; ++row) {
        list.InsertItemUtf8(static_cast<int>(row), std::string());
        FillRow(static_cast<int>(row));
    }
    m_filling = wasFilling;
    m_selected = -1;
    FillEditors();
}

int CTrackRecordsDialog::SelectedRow() const {
    const QItemSelectionModel* selection = List().selectionModel();
    if (selection == nullptr) {
        return -1;
    }
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// m_selected and the editors are set here as well, because Qt sends no selection change when the
// row was already selected.
void CTrackRecordsDialog::SelectRow(int row) {
    List().selectRow(row);
    m_selected = SelectedRow();
    FillEditors();
}

void CTrackRecordsDialog::FillEditors() {
    const CTrackRecords::Entry* entry = m_records != nullptr && m_selected >= 0
                                            ? m_records->GetAt(static_cast<size_t>(m_selected))
                                            : nullptr;
    const bool wasFilling = m_filling;
    // Each setter below can trigger StoreValues. Without the guard, setting the lap time would
    // write the date and comment still shown from the previous entry into the new one.
    m_filling = true;
    for (QWidget* editor :
         std::initializer_list<QWidget*>{&ClassBox(), &LapTime(), &Date(), &Comment()}) {
        // Without an entry the editors are disabled but keep their last contents; StoreValues and
        // StoreClass return early while m_selected is -1.
        editor->setEnabled(entry != nullptr);
    }
    if (entry != nullptr) {
        ClassBox().SetWindowTextUtf8(entry->className);
        // kNoTime marks a missing time and is no duration, so the box gets 0. Showing it does not
        // alter the entry.
        LapTime().SetDuration(entry->lapTime == CTrackRecordsFile::kNoTime ? 0 : entry->lapTime);
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        if (CTrackRecords::CalendarOf(entry->date, year, month, day, hour, minute, second)) {
            Date().setDateTime(
                QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC));
        }
        Comment().SetWindowTextUtf8(entry->comment);
    }
    m_filling = wasFilling;
}

// Serves the lap time, date and comment alike, and reads back all three whichever of them changed.
// The class goes through StoreClass instead, since it can be refused.
void CTrackRecordsDialog::StoreValues() {
    if (m_filling || m_records == nullptr || m_selected < 0) {
        return;
    }
    CTrackRecords::Entry* entry = m_records->GetAt(static_cast<size_t>(m_selected));
    if (entry == nullptr) {
        return;
    }
    entry->lapTime = LapTime().GetDuration();
    const QDateTime at = Date().dateTime();
    entry->date = CTrackRecords::DateOf(at.date().year(), at.date().month(), at.date().day(),
                                        at.time().hour(), at.time().minute(), at.time().second());
    entry->comment = Comment().GetWindowTextUtf8();
    FillRow(m_selected);
}

// Besides the box's signals, the commands that read or extend the list call this first, because
// text still being typed has sent no signal yet. An unchanged class returns early, so extra calls
// cost nothing.
void CTrackRecordsDialog::StoreClass() {
    if (m_filling || m_records == nullptr || m_selected < 0) {
        return;
    }
    const size_t index = static_cast<size_t>(m_selected);
    const CTrackRecords::Entry* entry = m_records->GetAt(index);
    const std::string typed = ClassBox().GetWindowTextUtf8();
    if (entry == nullptr || entry->className == typed) {
        return;
    }
    if (!m_records->SetClass(index, typed)) {
        const std::string current = entry->className;
        // The old class goes back into the box before the warning opens. The message box takes the
        // focus, which can send editingFinished again; StoreClass then finds the text equal to the
        // entry's class and returns instead of warning a second time.
        m_filling = true;
        ClassBox().SetWindowTextUtf8(current);
        m_filling = false;
        const CLanguages* languages = CLanguages::Current();
        Warn(languages != nullptr
                 ? languages->FormatText("lgMsgGeneral_Track_Record_Class_Exists", typed)
                 : typed);
        return;
    }
    // The list is not sorted again after a rename, so the row and m_selected still stand for the
    // same entry.
    FillRow(m_selected);
}

void CTrackRecordsDialog::Warn(const std::string& text) {
    ZServices::MessageBox().Show(this, text, CLanguages::CurrentText("lgTitle_Track_Records"),
                                 MB_OK | MB_ICONWARNING);
}

bool CTrackRecordsDialog::OnCommand(uint32_t id) {
    switch (id) {
        case kNew:
            OnNew();
            return true;
        case kDelete:
            OnDelete();
            return true;
        case kImport:
            OnImport();
            return true;
        case kExport:
            OnExport();
            return true;
        case kPrint:
            OnPrint();
            return true;
        default:
            return CZelDialog::OnCommand(id);
    }
}

void CTrackRecordsDialog::OnNew() {
    if (m_records == nullptr) {
        return;
    }
    // Stores a class just typed for the current entry; otherwise that entry would still count as
    // waiting for its class and AddNew would refuse.
    StoreClass();
    if (m_records->AddNew() == nullptr) {
        // The entry that still waits for its class is shown instead.
        Warn(CLanguages::CurrentText("lgMsgGeneral_Track_Record_Needs_Class"));
        for (size_t row = 0; row < m_records->GetCount(); ++row) {
            if (m_records->GetAt(row)->className.empty()) {
                SelectRow(static_cast<int>(row));
            }
        }
    } else {
        FillList();
        // AddNew appends without sorting, so the new entry is the last row: with 4 entries after
        // the addition, row 3. FillList has just cleared the selection.
        SelectRow(static_cast<int>(m_records->GetCount()) - 1);
    }
    ClassBox().setFocus();
}

void CTrackRecordsDialog::OnDelete() {
    if (m_records == nullptr || m_selected < 0) {
        return;
    }
    // Later entries move up by one, so the rows are rebuilt from the entries. The track keeps its
    // record until OnOK commits.
    m_records->Remove(static_cast<size_t>(m_selected));
    FillList();
}

void CTrackRecordsDialog::OnImport() {
    if (m_records == nullptr) {
        return;
    }
    // The pending class has to be in the list before the merge, so that an imported record of the
    // same class is recognised as a duplicate.
    StoreClass();
    const CPackage* package = CPackage::Current();
    // The folder serves as the starting path of the dialog, and the same variable is then used as
    // the chosen file's path.
    std::string path = package != nullptr ? package->GetPath(1) : std::string();
    int filterIndex = 0;
    if (!ZServices::FileDialog().Open(
            this, CLanguages::CurrentText("lgTitle_Open_Track_Record_File"),
            CLanguages::CurrentText("lgLabel_Track_Record_Files") + " (*.xml)", filterIndex,
            path)) {
        return;
    }
    const CTrackRecords::ImportResult result = m_records->LoadFile(path);
    if (result.refused) {
        const CLanguages* languages = CLanguages::Current();
        const char* key = CTrackRecordsFile::MessageKey(result.failure.problem);
        Warn(languages != nullptr ? languages->FormatText(key, path, result.failure.line) : path);
    }
    // The merge adds and sorts entries, so the old rows no longer match their positions. The
    // selection is dropped with them.
    FillList();
}

void CTrackRecordsDialog::OnExport() {
    if (m_records == nullptr) {
        return;
    }
    // The file is written from the entries, so a class still being typed has to be stored first to
    // be part of it.
    StoreClass();
    const CPackage* package = CPackage::Current();
    const std::string folder = package != nullptr ? package->GetPath(1) : std::string();
    std::string path = JoinPath(folder, CLanguages::CurrentText("lgLabel_Track_Records") + ".xml");
    int filterIndex = 0;
    if (!ZServices::FileDialog().Save(
            this, CLanguages::CurrentText("lgTitle_Save_Track_Record_File"),
            CLanguages::CurrentText("lgLabel_XML_Files") + " (*.xml)", filterIndex, path)) {
        return;
    }
    if (path.find(".xml") == std::string::npos) {
        path += ".xml";
    }
    // SaveFile gives 0 on success; any other value is a system error and is reported with the
    // path.
    if (m_records->SaveFile(path) != 0) {
        const CLanguages* languages = CLanguages::Current();
        Warn(languages != nullptr
                 ? languages->FormatText("lgMsgGeneral_Track_Records_Not_Saved", path)
                 : path);
    }
}

void CTrackRecordsDialog::OnPrint() {
    // What is printed is the list as shown, including changes not yet committed, and only while
    // the store still holds the track.
    if (m_records != nullptr && m_records->FindTrack() != nullptr) {
        ListPrinter::Print(List(), this);
    }
}

void CTrackRecordsDialog::OnOK() {
    // The order matters: Commit drops entries without a class, so a class typed just before
    // closing must be stored first. If it is refused as a duplicate, the entry keeps its former
    // class and the commit goes on. The other editors need no such step, as they store on each
    // change.
    StoreClass();
    if (m_records != nullptr) {
        m_records->Commit();
    }
    CZelDialog::OnOK();
}
