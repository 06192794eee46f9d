/*
 * Lets the user pick a date and time span and passes it to the importer as a time window. Four
 * pickers hold the span, and they are its only store: GetRange reads it from them and SetRange
 * writes it back. A change to a start picker first goes through the rules in PassingImportPages,
 * which may adjust the whole range, while a change to an end picker is applied directly. Both
 * paths end in ApplyTimeWindow, which updates the importer and repaints the list. m_applying keeps
 * the handlers quiet while the code itself sets the pickers.
 */
#include "console/exchange/PassingImportSelectPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/PassingImport.h"
#include "console/exchange/PassingImportListCtrl.h"
#include "console/ui/UTF8DateTimeCtrl.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/UsesTwelveHourClock.h"
#include "platform/ui/ZResources.h"

#include <QAbstractItemView>
#include <QDate>
#include <QLocale>
#include <QTime>

#include <ctime>
#include <utility>

namespace {

// Each class name is used twice, to register a factory and to name the control in the template,
// and the two uses have to match.
constexpr char kListClass[] = "CPassingImportListCtrl";
constexpr char kPickerClass[] = "CPassingImportPicker";

// An impossible date, such as day 30 of month 2, becomes an invalid QDate.
QDate ToQDate(const PassingImportPages::Date& date) {
    return QDate(date.year, date.month, date.day);
}

PassingImportPages::Date FromQDate(const QDate& date) {
    return {date.year(), date.month(), date.day()};
}

}  // namespace

unsigned CPassingImportSelectPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kListClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CPassingImportListCtrl(parent);
                                     });
    CZelDialog::RegisterControlClass(kPickerClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CUTF8DateTimeCtrl(parent);
                                     });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto Label = &ZDialogTemplate::ControlAt;
    auto picker = [](int id, int x, int y) {
        return ZDialogTemplate::Control{id, Kind::kCustom, "", ZDialogTemplate::At(x, y, 80, 13),
                                        0,  kPickerClass};
    };
    page.controls = {
        Label(-1, Kind::kGroupBox, "lgLabel_Date_Time_Range", 0, 0, 370, 48),
        Label(-1, Kind::kStatic, "lgLabel_Start_Date:", 8, 14, 70, 8),
        picker(kStartDateId, 80, 12),
        Label(-1, Kind::kStatic, "lgLabel_Start_Time:", 192, 14, 70, 8),
        picker(kStartTimeId, 270, 12),
        Label(-1, Kind::kStatic, "lgLabel_End_Date:", 8, 30, 70, 8),
        picker(kEndDateId, 80, 28),
        Label(-1, Kind::kStatic, "lgLabel_End_Time:", 192, 30, 70, 8),
        picker(kEndTimeId, 270, 28),
        Label(-1, Kind::kStatic, "lgLabel_Passings", 0, 54, 370, 8),
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(0, 64, 370, 140), 0, kListClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CPassingImportSelectPage::CPassingImportSelectPage(CPassingImport& importer, QWidget* parent)
    : CPassingImportPage(RegisterTemplate(), PassingImportPages::kSelect,
                         "lgLabel_Passing_Import_Select", "lgLabel_Passing_Import_Select_Special",
                         importer, parent) {}

CPassingImportListCtrl& CPassingImportSelectPage::List() const {
    return *dynamic_cast<CPassingImportListCtrl*>(GetDlgItem(kListId));
}

// The id has to be one of the four picker ids, because the result of the cast is used without a
// check.
CUTF8DateTimeCtrl& CPassingImportSelectPage::Picker(int id) const {
    return *dynamic_cast<CUTF8DateTimeCtrl*>(GetDlgItem(id));
}

void CPassingImportSelectPage::OnInitDialog() {
    CPassingImportPage::OnInitDialog();
    const std::string timeFormat = PassingImportPages::TimeFormat(UsesTwelveHourClock());
    const std::string dateFormat = QLocale().dateFormat(QLocale::ShortFormat).toStdString();
    // The pickers start at the current local date and time.
    const time_t now = static_cast<time_t>(GetCurrentTimeSeconds());
    struct tm fields {};
    // gmtime_r only splits the count into fields and applies no time zone, so the count itself has
    // to carry the local offset already.
    gmtime_r(&now, &fields);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 give January 2024.
    const QDate today(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
    const QTime clock(fields.tm_hour, fields.tm_min);
    for (int id : {kStartDateId, kEndDateId}) {
        Picker(id).SetFormatUtf8(dateFormat);
        Picker(id).setDate(today);
        Picker(id).setCalendarPopup(true);
    }
    for (int id : {kStartTimeId, kEndTimeId}) {
        Picker(id).SetFormatUtf8(timeFormat);
        Picker(id).setTime(clock);
    }
    // The signals are connected only after the pickers have their first values, so filling them
    // above runs none of these handlers.
    QObject::connect(&Picker(kStartDateId), &QDateTimeEdit::dateChanged, this,
                     [this] { OnStartDateChanged(); });
    QObject::connect(&Picker(kStartTimeId), &QDateTimeEdit::timeChanged, this,
                     [this] { OnStartTimeChanged(); });
    // dateTimeChanged covers both the date and the time part, so one handler serves both end
    // pickers.
    for (int id : {kEndDateId, kEndTimeId}) {
        QObject::connect(&Picker(id), &QDateTimeEdit::dateTimeChanged, this,
                         [this] { ApplyTimeWindow(); });
    }
    QObject::connect(&List(), &QAbstractItemView::clicked, this, [this] { ApplyTimeWindow(); });
}

// Seconds are dropped, so a picker at 14:05:59 counts as 14:05.
PassingImportPages::Range CPassingImportSelectPage::GetRange() const {
    const QTime start = Picker(kStartTimeId).time();
    const QTime end = Picker(kEndTimeId).time();
    return {FromQDate(Picker(kStartDateId).date()),
            {start.hour(), start.minute()},
            FromQDate(Picker(kEndDateId).date()),
            {end.hour(), end.minute()}};
}

void CPassingImportSelectPage::SetRange(const PassingImportPages::Range& range) {
    // Each setter below can emit a change signal. Without the flag a handler would read a range
    // that is half old and half new, and the start handlers would call SetRange again.
    m_applying = true;
    Picker(kStartDateId).setDate(ToQDate(range.startDate));
    Picker(kStartTimeId).setTime(QTime(range.startTime.hour, range.startTime.minute));
    Picker(kEndDateId).setDate(ToQDate(range.endDate));
    Picker(kEndTimeId).setTime(QTime(range.endTime.hour, range.endTime.minute));
    m_applying = false;
    // The flag has to be down by now, or ApplyTimeWindow would return at once. The window is thus
    // applied once, for the complete range.
    ApplyTimeWindow();
}

void CPassingImportSelectPage::OnStartDateChanged() {
    if (m_applying) {
        return;
    }
    // The picker already shows the new date here, so the range holds the new start beside the
    // unchanged end.
    PassingImportPages::Range range = GetRange();
    PassingImportPages::StartDateChanged(range);
    SetRange(range);
}

void CPassingImportSelectPage::OnStartTimeChanged() {
    if (m_applying) {
        return;
    }
    PassingImportPages::Range range = GetRange();
    PassingImportPages::StartTimeChanged(range);
    SetRange(range);
}

void CPassingImportSelectPage::ActivatePage(bool current) {
    if (!current) {
        return;
    }
    const QDate earliest = ToQDate(PassingImportPages::kEarliestDate);
    // A minimum can move a picker's date forward, so both are set before the window is applied at
    // the end.
    Picker(kStartDateId).setMinimumDate(earliest);
    Picker(kEndDateId).setMinimumDate(earliest);
    List().Init(&m_importer);
    ApplyTimeWindow();
}

bool CPassingImportSelectPage::OnLeavePage() {
    // Sends the span once more, so that the importer holds what the pickers show when the page is
    // left.
    ApplyTimeWindow();
    return true;
}

void CPassingImportSelectPage::ApplyTimeWindow() {
    if (m_applying) {
        return;
    }
    const auto [from, to] = PassingImportPages::Window(GetRange());
    m_importer.SetTimeWindow(from, to);
    // An item view paints its rows on the viewport, so that is the widget to update. The call
    // schedules a repaint and does not fill the list again.
    List().viewport()->update();
}
