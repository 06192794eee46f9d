/*
 * Shows and edits the runs prepared in the shared CGroupItem. Row i of the list stands for run i
 * of the item, and CurrentRun depends on that, so adding and deleting change both together.
 * Selecting a row runs ShowDetails, which loads the controls from the run; changing a control runs
 * StoreDetails, which writes all of them back and refreshes the row. m_showing breaks the circle:
 * while it is set, StoreDetails does nothing.
 */
#include "console/events/GroupRunPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/events/GroupItem.h"
#include "console/events/RunDialog.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "core/foundation/UsesTwelveHourClock.h"
#include "core/model/ModifyRun.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHeaderView>
#include <QTimeEdit>
#include <QTreeWidget>

#include <utility>

namespace {

constexpr char kRunListClass[] = "CGroupRunList";
constexpr char kDateClass[] = "CGroupRunDate";
constexpr char kTimeClass[] = "CGroupRunTime";
// The order is the stored type: the combo box index is written to the run as it is, so 0 is
// practice, 1 qualifying and 2 race, as in TypeText.
constexpr const char* kTypeKeys[] = {"lgCombo_Practice", "lgCombo_Qualify", "lgCombo_Race"};

std::string TypeText(uint8_t type) {
    return CLanguages::CurrentText(type == 2   ? "lgCombo_Race"
                                   : type == 0 ? "lgCombo_Practice"
                                               : "lgCombo_Qualify");
}

// 13:05 reads "01:05 PM" or "13:05"; the list column and the time edit share this so that they
// match.
QString TimeFormat() {
    return UsesTwelveHourClock() ? QStringLiteral("hh:mm AP") : QStringLiteral("HH:mm");
}

// The template names these classes for its custom controls, and each factory makes the widget type
// that the accessors below cast to.
void RegisterControls() {
    CZelDialog::RegisterControlClass(
        kRunListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* list = new QTreeWidget(parent);
            list->setColumnCount(3);
            list->setRootIsDecorated(false);
            list->setSelectionBehavior(QAbstractItemView::SelectRows);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setHeaderLabels(
                {QString::fromStdString(CLanguages::CurrentText("lgHeader_Name")),
                 QString::fromStdString(CLanguages::CurrentText("lgHeader_Type")),
                 QString::fromStdString(CLanguages::CurrentText("lgHeader_Time"))});
            list->setColumnWidth(0, 140);
            list->setColumnWidth(1, 120);
            list->setColumnWidth(2, 90);
            return list;
        });
    CZelDialog::RegisterControlClass(kDateClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         auto* date = new QDateEdit(parent);
                                         date->setCalendarPopup(true);
                                         return date;
                                     });
    CZelDialog::RegisterControlClass(kTimeClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         auto* time = new QTimeEdit(parent);
                                         time->setDisplayFormat(TimeFormat());
                                         return time;
                                     });
}

}  // namespace

unsigned CGroupRunPage::RegisterTemplate() {
    RegisterControls();
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kGroupBox, "lgLabel_Time_Schedule", 5, 0, 360, 96),
        {kRunListId, Kind::kCustom, "", ZDialogTemplate::At(12, 12, 268, 78), 0, kRunListClass},
        At(kAddRunId, Kind::kButton, "lgButton_Add_Run", 288, 12, 70, 14),
        At(kDeleteRunId, Kind::kButton, "lgButton_Delete_Run", 288, 30, 70, 14),
        At(-1, Kind::kGroupBox, "lgLabel_Run_Details", 5, 100, 360, 106),
        At(-1, Kind::kStatic, "lgLabel_Name:", 12, 114, 60, 10),
        At(kNameId, Kind::kEdit, "", 75, 112, 160, 13),
        At(-1, Kind::kStatic, "lgLabel_Type:", 12, 132, 60, 10),
        At(kTypeId, Kind::kComboBox, "", 75, 130, 100, 14),
        At(-1, Kind::kStatic, "lgLabel_Short_Name:", 12, 150, 60, 10),
        At(kShortNameId, Kind::kEdit, "", 75, 148, 30, 13),
        At(-1, Kind::kStatic, "lgLabel_Short_Name_Note", 110, 147, 175, 20),
        At(-1, Kind::kStatic, "lgLabel_Date:", 12, 172, 60, 10),
        {kDateId, Kind::kCustom, "", ZDialogTemplate::At(75, 170, 75, 14), 0, kDateClass},
        At(-1, Kind::kStatic, "lgLabel_Time:", 158, 172, 30, 10),
        {kTimeId, Kind::kCustom, "", ZDialogTemplate::At(190, 170, 55, 14), 0, kTimeClass},
        At(kAdvancedId, Kind::kButton, "lgButton_Advanced", 288, 186, 70, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

// The default opener hands CRunDialog a pointer to the prepared run, not a copy, and returns after
// the modal dialog has closed; OnAdvanced counts on that when it reloads the controls.
CGroupRunPage::CGroupRunPage(CRMComm* comm, CGroupItem* item, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent),
      m_comm(comm),
      m_item(item),
      m_openRunDialog([this](CModifyRun& run, uint32_t groupId, uint32_t trackId) {
          CRunDialog dialog(this);
          dialog.SetData(m_comm).SetGroupID(groupId).SetTrackID(trackId).SetModifyRun(&run);
          dialog.DoModal();
      }) {}

// This and the accessors after it need the dialog's controls to exist, as the cast result is
// dereferenced at once.
QTreeWidget& CGroupRunPage::RunList() const {
    return *dynamic_cast<QTreeWidget*>(GetDlgItem(kRunListId));
}
CUTF8Edit& CGroupRunPage::NameEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
}
QComboBox& CGroupRunPage::TypeList() const {
    return *dynamic_cast<QComboBox*>(GetDlgItem(kTypeId));
}
CUTF8Edit& CGroupRunPage::ShortNameEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kShortNameId));
}
QDateEdit& CGroupRunPage::DateEdit() const {
    return *dynamic_cast<QDateEdit*>(GetDlgItem(kDateId));
}
QTimeEdit& CGroupRunPage::TimeEdit() const {
    return *dynamic_cast<QTimeEdit*>(GetDlgItem(kTimeId));
}

void CGroupRunPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    NameEdit().setMaxLength(kNameLimit);
    ShortNameEdit().setMaxLength(kShortNameLimit);
    // Adding the first entry already changes the combo box's index; the signals are connected
    // further down, so this stores nothing.
    for (const char* key : kTypeKeys) {
        TypeList().addItem(QString::fromStdString(CLanguages::CurrentText(key)));
    }
    FillList();
    if (RunList().topLevelItemCount() > 0) {
        RunList().setCurrentItem(RunList().topLevelItem(0));
    }
    // Called directly, since the selection handler is not connected yet; with no runs it disables
    // the details.
    ShowDetails();
    // Edits are stored as they happen, so the run of the row being left needs no store here, and
    // CurrentRun already gives the newly selected one.
    QObject::connect(&RunList(), &QTreeWidget::currentItemChanged, this, [this] {
        ShowDetails();
        NameEdit().selectAll();
        NameEdit().setFocus();
    });
    QObject::connect(&RunList(), &QTreeWidget::itemDoubleClicked, this, [this] { OnAdvanced(); });
    // The page's own buttons: the dialog layer routes only OK and Cancel by itself.
    for (const int id : {kAddRunId, kDeleteRunId, kAdvancedId}) {
        if (auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(id))) {
            QObject::connect(button, &QAbstractButton::clicked, this,
                             [this, id] { OnCommand(static_cast<uint32_t>(id)); });
        }
    }
    QObject::connect(&NameEdit(), &QLineEdit::textChanged, this, [this] { StoreDetails(); });
    QObject::connect(&ShortNameEdit(), &QLineEdit::textChanged, this, [this] { StoreDetails(); });
    QObject::connect(&TypeList(), &QComboBox::currentIndexChanged, this,
                     [this] { StoreDetails(); });
    QObject::connect(&DateEdit(), &QDateEdit::dateChanged, this, [this] { StoreDetails(); });
    QObject::connect(&TimeEdit(), &QTimeEdit::timeChanged, this, [this] { StoreDetails(); });
}

bool CGroupRunPage::OnCommand(uint32_t id) {
    switch (id) {
        case kAddRunId:
            OnAddRun();
            return true;
        case kDeleteRunId:
            OnDeleteRun();
            return true;
        case kAdvancedId:
            OnAdvanced();
            return true;
        default:
            return CZelWizardPageCallback::OnCommand(id);
    }
}

CModifyRun* CGroupRunPage::CurrentRun() const {
    QTreeWidgetItem* item = RunList().currentItem();
    if (item == nullptr) {
        return nullptr;
    }
    // indexOfTopLevelItem gives -1 for an item it does not hold; as a size_t that is past the end,
    // so GetRun answers null.
    return m_item->GetRun(static_cast<size_t>(RunList().indexOfTopLevelItem(item)));
}

void CGroupRunPage::FillList() {
    m_showing = true;
    RunList().clear();
    for (size_t i = 0; i < m_item->GetRunCount(); ++i) {
        RunList().addTopLevelItem(new QTreeWidgetItem(&RunList()));
        FillRow(static_cast<int>(i));
    }
    m_showing = false;
}

// A row of -1, as from a list with no selection, finds no item and is ignored.
void CGroupRunPage::FillRow(int row) {
    QTreeWidgetItem* item = RunList().topLevelItem(row);
    const CModifyRun* run = m_item->GetRun(static_cast<size_t>(row));
    if (item == nullptr || run == nullptr) {
        return;
    }
    item->setText(0, QString::fromStdString(run->GetRunName()));
    item->setText(1, QString::fromStdString(TypeText(run->GetType())));
    item->setText(2,
                  QDateTime::fromSecsSinceEpoch(run->GetDateTime()).time().toString(TimeFormat()));
}

// The list and the add and delete buttons stay enabled, so a run can be added when none is left.
void CGroupRunPage::EnableDetails(bool enable) {
    for (const int id : {kNameId, kTypeId, kShortNameId, kDateId, kTimeId, kAdvancedId}) {
        GetDlgItem(id)->setEnabled(enable);
    }
}

void CGroupRunPage::ShowDetails() {
    const CModifyRun* run = CurrentRun();
    EnableDetails(run != nullptr);
    // The controls keep the values shown last, which OnAddRun then reads for a new run.
    if (run == nullptr) {
        return;
    }
    // The setters below emit change signals. If StoreDetails ran after the name alone was set, it
    // would write the previous run's short name, type and time into this one.
    m_showing = true;
    NameEdit().SetWindowTextUtf8(run->GetRunName());
    ShortNameEdit().SetWindowTextUtf8(run->GetShortName());
    TypeList().setCurrentIndex(run->GetType() < 3 ? run->GetType() : 0);
    const QDateTime at = QDateTime::fromSecsSinceEpoch(run->GetDateTime());
    DateEdit().setDate(at.date());
    TimeEdit().setTime(at.time());
    m_showing = false;
}

void CGroupRunPage::StoreDetails() {
    CModifyRun* run = CurrentRun();
    if (m_showing || run == nullptr) {
        return;
    }
    run->SetRunName(NameEdit().GetWindowTextUtf8());
    run->SetShortName(ShortNameEdit().GetWindowTextUtf8());
    // An index of -1, with nothing chosen, is stored as 0.
    run->SetType(static_cast<uint8_t>(std::max(0, TypeList().currentIndex())));
    const QTime time = TimeEdit().time();
    // Seconds are dropped: 14:37:25 is stored as 14:37:00, in local time.
    const QDateTime at(DateEdit().date(), QTime(time.hour(), time.minute(), 0));
    const qint64 seconds = at.toSecsSinceEpoch();
    // A time before 1970 or too large for the run's 32-bit field is not stored, and the run keeps
    // its former one; the top value 0xFFFFFFFF is refused as well.
    if (seconds >= 0 && seconds <= 0xFFFFFFFELL) {
        run->SetDateTime(static_cast<uint32_t>(seconds));
    }
    FillRow(RunList().indexOfTopLevelItem(RunList().currentItem()));
}

void CGroupRunPage::OnAddRun() {
    StoreDetails();
    // The template is the selected run; with none selected CurrentRun is null and AddRun falls
    // back on the default run.
    m_item->AddRun(CurrentRun());
    const int row = static_cast<int>(m_item->GetRunCount()) - 1;
    m_showing = true;
    RunList().addTopLevelItem(new QTreeWidgetItem(&RunList()));
    FillRow(row);
    // The new run, named "New run", takes the type, date and time shown for the run before.
    const int type = TypeList().currentIndex();
    // Type, date and time are read before the selection moves, because the handler then fills the
    // controls from the new run, whose date AddRun has set from the event and the clock.
    const QDate date = DateEdit().date();
    const QTime time = TimeEdit().time();
    RunList().setCurrentItem(RunList().topLevelItem(row));
    m_showing = true;
    ShowDetails();
    if (type >= 0) {
        TypeList().setCurrentIndex(type);
        DateEdit().setDate(date);
        TimeEdit().setTime(time);
    }
    m_showing = false;
    // Writes the carried-over type, date and time into the new run and its row, whichever signals
    // fired above.
    StoreDetails();
}

void CGroupRunPage::OnDeleteRun() {
    // Looked up first, as the selection moves to another row once this one is removed.
    CModifyRun* run = CurrentRun();
    if (run == nullptr) {
        return;
    }
    const int row = RunList().indexOfTopLevelItem(RunList().currentItem());
    m_showing = true;
    // Removes the row, then the run at the same index, which brings list and item back in step
    // before the closing ShowDetails.
    delete RunList().takeTopLevelItem(row);
    m_item->RemoveRun(run);
    m_showing = false;
    ShowDetails();
}

void CGroupRunPage::OnAdvanced() {
    CModifyRun* run = CurrentRun();
    if (run == nullptr) {
        return;
    }
    StoreDetails();
    // The group has no id before the server adds it, so the event's id goes in its place.
    m_openRunDialog(*run, m_item->GetEventId(), m_item->GetTrackId());
    // The dialog may have changed the run; reloading keeps a later StoreDetails from writing the
    // old control values over it.
    ShowDetails();
    FillRow(RunList().indexOfTopLevelItem(RunList().currentItem()));
}

void CGroupRunPage::ActivatePage(bool current) {
    if (current) {
        NameEdit().selectAll();
        NameEdit().setFocus();
    }
}

// An empty run list does not hold the operator here; the group is then created without runs.
bool CGroupRunPage::OnLeavePage() {
    StoreDetails();
    return true;
}

std::string CGroupRunPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Group_Run");
}

std::string CGroupRunPage::GetSubtitle() {
    const CLanguages* languages = CLanguages::Current();
    // Without a language the text key itself is shown.
    return languages != nullptr
               ? languages->FormatText("lgLabel_Group_Run_Special_Name", m_item->GetName())
               : std::string("lgLabel_Group_Run_Special_Name");
}
