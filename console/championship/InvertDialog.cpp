/*
 * Runs a small modal dialog around two linked controls, a text edit and a spin box beside it.
 * Constructing the dialog registers its template and the factory for the spin box, then passes the
 * template's id to the base class. OnInitDialog fills both controls from the profile, and later
 * steps of the spin box are written into the edit. OnOK reads the edit alone, so its text decides
 * what is stored and returned.
 */
#include "console/championship/InvertDialog.h"

#include "console/ui/UTF8Edit.h"
#include "console/ui/ZProfile.h"
#include "platform/ui/ZResources.h"

#include <QRegularExpressionValidator>
#include <QSpinBox>

#include <utility>

namespace {

constexpr char kUpDownClass[] = "CInvertUpDown";

}  // namespace

unsigned CInvertDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kUpDownClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return static_cast<QWidget*>(new QSpinBox(parent));
                                     });
    using Kind = ZDialogTemplate::Kind;
    using T = ZDialogTemplate;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Invert";
    dialog.rect = T::At(0, 0, 186, 86);
    dialog.controls = {
        At(-1, Kind::kGroupBox, "lgLabel_General", 7, 7, 172, 46),
        At(-1, Kind::kStatic, "lgLabel_Invert_Top:", 17, 26, 80, 10),
        At(kCountId, Kind::kEdit, "", 100, 24, 44, 14),
        {kUpDownId, Kind::kCustom, "", T::At(145, 24, 12, 14), 0, kUpDownClass},
        {IDOK, Kind::kDefaultButton, "lgButton_OK", T::At(75, 63, 50, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel", T::At(129, 63, 50, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CInvertDialog::CInvertDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

QLineEdit& CInvertDialog::CountEdit() const {
    return *dynamic_cast<QLineEdit*>(GetDlgItem(kCountId));
}

QSpinBox& CInvertDialog::UpDown() const {
    return *dynamic_cast<QSpinBox*>(GetDlgItem(kUpDownId));
}

// One character other than a digit makes the whole count 0, so "12a" gives 0, while "12" runs
// through 1 to 1 * 10 + 2 = 12.
int CInvertDialog::CountOf(const std::string& typed) {
    int count = 0;
    for (const char c : typed) {
        if (c < '0' || c > '9') {
            return 0;
        }
        count = count * 10 + (c - '0');
    }
    return count;
}

void CInvertDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    QLineEdit& edit = CountEdit();
    edit.setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), &edit));
    ZProfile* profile = ZProfile::Current();
    const std::string shown =
        profile != nullptr ? profile->GetProfileString(kSection, kEntry, kDefault) : kDefault;
    edit.setText(QString::fromStdString(shown));
    // The up-down steps the edit's count: only its arrows show beside the edit.
    QSpinBox& upDown = UpDown();
    upDown.setRange(kMinimum, kMaximum);
    upDown.setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // The value is set before the signal is connected, so opening the dialog leaves the stored
    // text as it was: "007" stays in the edit while the spin box holds 7. A count of 0, as from an
    // empty text, is raised to kMinimum by the range in the spin box only.
    upDown.setValue(CountOf(shown));
    connect(&upDown, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [&edit](int value) { edit.setText(QString::number(value)); });
}

void CInvertDialog::OnOK() {
    const std::string typed = CountEdit().text().toStdString();
    const int count = CountOf(typed);
    if (ZProfile* profile = ZProfile::Current()) {
        // The profile gets the text as typed and the result gets the number read from it: "007" is
        // stored as such and returned as "7", and an empty edit returns "0".
        profile->WriteProfileString(kSection, kEntry, typed);
    }
    m_result = std::to_string(count);
    CZelDialog::OnOK();
}
