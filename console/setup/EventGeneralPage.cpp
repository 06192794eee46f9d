/*
 * Edits the name, sport, dates and footer lines of a new or an existing event. Fill builds the
 * sport list, sets up the date pickers and puts in either suggested values or the loaded event.
 * OnLeavePage copies the controls back into the shared item, then checks the dates and the sport
 * before the wizard may go on. An existing event is committed right there, while a new one is only
 * filled in. Dates pass between the pickers and the item as seconds, with std::tm as the step
 * between.
 */
#include "console/setup/EventGeneralPage.h"

#include "console/app/SportTypeMap.h"
#include "console/setup/EventItem.h"
#include "console/setup/EventWizardDialog.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8DateTimeCtrl.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QTime>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr char kDateClass[] = "CEventDatePicker";

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// std::tm counts years from 1900 and months from 0: 5 March 2024 becomes tm_year 124, tm_mon 2 and
// tm_mday 5.
std::tm ToTm(const QDateTime& time) {
    std::tm local{};
    local.tm_year = time.date().year() - 1900;
    local.tm_mon = time.date().month() - 1;
    local.tm_mday = time.date().day();
    local.tm_hour = time.time().hour();
    local.tm_min = time.time().minute();
    local.tm_sec = time.time().second();
    return local;
}

// The way back from ToTm, undoing both offsets: tm_year 124 and tm_mon 2 give March 2024.
QDateTime FromSeconds(int64_t seconds) {
    const std::tm local = CEventItem::ToLocal(seconds);
    return QDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                     QTime(local.tm_hour, local.tm_min, local.tm_sec));
}

}  // namespace

unsigned CEventGeneralPage::RegisterTemplate() {
    // Both date controls name this class, so its factory is registered before the template that
    // uses it.
    CZelDialog::RegisterControlClass(kDateClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CUTF8DateTimeCtrl(parent);
                                     });
    ZDialogTemplate page = CEventWizardDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(kGeneralGroupId, Kind::kGroupBox, "lgLabel_General", 0, 0, 370, 76),
        At(-1, Kind::kStatic, "lgLabel_Event_Name:", 8, 14, 80, 8),
        At(kNameId, Kind::kEdit, "", 92, 12, 270, 12),
        At(-1, Kind::kStatic, "lgLabel_Sport:", 8, 30, 80, 8),
        At(kSportId, Kind::kComboBox, "", 92, 28, 150, 12),
        // Hidden under the sport box: it carries an edited event's description unchanged.
        At(kDescriptionId, Kind::kEdit, "", 92, 28, 150, 12),
        At(-1, Kind::kStatic, "lgLabel_Begin_Date:", 8, 46, 80, 8),
        {kBeginId, Kind::kCustom, "", ZDialogTemplate::At(92, 44, 150, 13), 0, kDateClass},
        At(-1, Kind::kStatic, "lgLabel_End_Date:", 8, 61, 80, 8),
        {kEndId, Kind::kCustom, "", ZDialogTemplate::At(92, 59, 150, 13), 0, kDateClass},
        At(kInfoGroupId, Kind::kGroupBox, "lgLabel_Additional_Info", 0, 82, 370, 124),
        At(kFooterNoteId, Kind::kStatic, "lgLabel_Text_In_Footer", 8, 96, 354, 10),
        At(-1, Kind::kStatic, "lgLabel_Event_Footer1:", 8, 114, 80, 8),
        At(kFooter1Id, Kind::kEdit, "", 92, 112, 270, 12),
        At(-1, Kind::kStatic, "lgLabel_Event_Footer2:", 8, 136, 80, 8),
        At(kFooter2Id, Kind::kEdit, "", 92, 134, 270, 12),
        At(-1, Kind::kStatic, "lgLabel_Event_Footer3:", 8, 158, 80, 8),
        At(kFooter3Id, Kind::kEdit, "", 92, 156, 270, 12),
        At(-1, Kind::kStatic, "lgLabel_Event_Footer4:", 8, 180, 80, 8),
        At(kFooter4Id, Kind::kEdit, "", 92, 178, 270, 12),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CEventGeneralPage::CEventGeneralPage(CEventItem* item, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_item(item) {}

void CEventGeneralPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    Fill();
}

CUTF8Edit& CEventGeneralPage::Edit(int id) const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(id));
}

CUTF8ComboBox& CEventGeneralPage::SportBox() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kSportId));
}

CUTF8DateTimeCtrl& CEventGeneralPage::Date(int id) const {
    return *dynamic_cast<CUTF8DateTimeCtrl*>(GetDlgItem(id));
}

void CEventGeneralPage::Fill() {
    Edit(kNameId).setMaxLength(CEventItem::kNameLimit);
    Edit(kDescriptionId).setMaxLength(CEventItem::kDescriptionLimit);
    // Hidden but still filled and read, so that OnLeavePage does not blank the description of an
    // existing event.
    Edit(kDescriptionId).hide();
    for (int id : {kFooter1Id, kFooter2Id, kFooter3Id, kFooter4Id}) {
        Edit(id).setMaxLength(CEventItem::kFooterLimit);
    }
    QWidget* note = GetDlgItem(kFooterNoteId);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);

    // The sports sorted by their names, each with its number.
    CUTF8ComboBox& sports = SportBox();
    const CSportTypeMap map;
    // The map yields number and name; turning the pair round makes the sort go by name, and by
    // number where names are equal.
    std::vector<std::pair<std::string, int32_t>> byName;
    for (const auto& [number, name] : map.GetNames()) {
        byName.emplace_back(name, number);
    }
    std::sort(byName.begin(), byName.end());
    for (const auto& [name, number] : byName) {
        // The number travels as item data, because the position in the sorted list says nothing
        // about it.
        sports.addItem(QString::fromStdString(name), number);
    }

    // The pickers keep the begin no later than the end by moving the end along; an end moved
    // before the begin is refused when the page is left.
    for (int id : {kBeginId, kEndId}) {
        CUTF8DateTimeCtrl& date = Date(id);
        date.setCalendarPopup(true);
        date.setTimeSpec(Qt::LocalTime);
        date.setDisplayFormat("dd/MM/yyyy HH:mm");
        // Both limits lie inside the range of signed 32-bit seconds since 1970, which ends on 19
        // January 2038; the spare day at either end leaves room for time zones.
        date.setMinimumDateTime(QDateTime(QDate(1970, 1, 2), QTime(0, 0)));
        date.setMaximumDateTime(QDateTime(QDate(2038, 1, 18), QTime(0, 0)));
    }
    // Only a begin later than the end moves it: with an end of 12:00, a begin of 14:00 on the same
    // day sets the end to 14:00, while 11:00 leaves it alone.
    connect(&Date(kBeginId), &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& t) {
        if (t > Date(kEndId).dateTime()) {
            Date(kEndId).setDateTime(t);
        }
    });

    if (m_item->IsNewEvent()) {
        Edit(kNameId).SetWindowTextUtf8(Text("lgLabel_New_Event"));
        Edit(kFooter1Id).SetWindowTextUtf8(Text("lgLabel_Chief"));
        Edit(kFooter2Id).SetWindowTextUtf8(Text("lgLabel_Race_Director"));
        // One clock reading serves both pickers, so a new event starts with equal dates.
        const QDateTime now = QDateTime::currentDateTime();
        Date(kEndId).setDateTime(now);
        Date(kBeginId).setDateTime(now);
    } else {
        // Load has to come before the item's fields are read into the controls below.
        m_item->Load();
        Edit(kNameId).SetWindowTextUtf8(m_item->name);
        Edit(kDescriptionId).SetWindowTextUtf8(m_item->description);
        Edit(kFooter1Id).SetWindowTextUtf8(m_item->chief);
        Edit(kFooter2Id).SetWindowTextUtf8(m_item->raceDirector);
        Edit(kFooter3Id).SetWindowTextUtf8(m_item->footer3);
        Edit(kFooter4Id).SetWindowTextUtf8(m_item->footer4);
        // The end first, so that the begin does not push it.
        Date(kEndId).setDateTime(FromSeconds(m_item->endDate));
        Date(kBeginId).setDateTime(FromSeconds(m_item->beginDate));
    }
    // findData gives -1 for a sport that is not in the list, and then the default is shown. Should
    // that be absent too, nothing is selected and OnLeavePage keeps the page open.
    const int shown = sports.findData(m_item->GetSportType());
    sports.setCurrentIndex(shown >= 0 ? shown : sports.findData(CEventItem::kDefaultSport));
}

void CEventGeneralPage::ActivatePage(bool current) {
    if (current) {
        Edit(kNameId).setFocus();
        // With the whole name selected, typing replaces the suggestion at once.
        Edit(kNameId).selectAll();
    }
}

// Only an empty name closes Next; the dates and the sport are not checked until OnLeavePage.
bool CEventGeneralPage::CanGoNext() {
    return !Edit(kNameId).GetWindowTextUtf8().empty();
}

int64_t CEventGeneralPage::Seconds(int id) const {
    return CEventItem::ToSeconds(ToTm(Date(id).dateTime()));
}

bool CEventGeneralPage::OnLeavePage() {
    // The item takes the values before the checks, since DatesRefusal reads the dates from there.
    // After a refusal the item keeps them until the next attempt overwrites them.
    m_item->name = Edit(kNameId).GetWindowTextUtf8();
    m_item->chief = Edit(kFooter1Id).GetWindowTextUtf8();
    m_item->raceDirector = Edit(kFooter2Id).GetWindowTextUtf8();
    m_item->footer3 = Edit(kFooter3Id).GetWindowTextUtf8();
    m_item->footer4 = Edit(kFooter4Id).GetWindowTextUtf8();
    m_item->description = Edit(kDescriptionId).GetWindowTextUtf8();
    m_item->beginDate = Seconds(kBeginId);
    m_item->endDate = Seconds(kEndId);
    // The refusal is a text key, empty when the dates pass.
    const std::string refusal = m_item->DatesRefusal();
    if (!refusal.empty()) {
        ZServices::MessageBox().Show(this, Text(refusal.c_str()), Text("lgTitle_Event_Wizard"),
                                     MB_OK | MB_ICONWARNING);
        Date(kEndId).setFocus();
        return false;
    }
    if (SportBox().currentIndex() < 0) {
        return false;
    }
    m_item->SetSportType(SportBox().currentData().toInt());
    // An existing event is committed from this page, after its sport is set, and a false from
    // Commit keeps the page open. A new one is left for the finish page to commit.
    if (!m_item->IsNewEvent()) {
        return m_item->Commit();
    }
    return true;
}

std::string CEventGeneralPage::GetTitle() {
    return Text(m_item->IsNewEvent() ? "lgLabel_Event_General" : "lgLabel_Event_Edit_General");
}

std::string CEventGeneralPage::GetSubtitle() {
    return Text("lgLabel_Event_General_Special");
}
