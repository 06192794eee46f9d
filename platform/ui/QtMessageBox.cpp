/*
 * Translates a Win32-style message box request into a QMessageBox and its answer back into an ID*
 * code. The low four bits of the style choose the buttons, the next four the icon, and separate
 * flags the default button. One list of button and answer pairs serves for showing the buttons,
 * picking the default and looking up the answer.
 */
#include "platform/ui/QtMessageBox.h"

#include "platform/ui/ZTypes.h"

#include <QMessageBox>
#include <QString>

#include <utility>
#include <vector>

int QtMessageBox::Show(QWidget* owner, const std::string& text, const std::string& caption,
                       unsigned style) {
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (style & 0xF0) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    // The order matters: the default button flags count positions in this list, while the flag set
    // given to the box keeps no order.
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
    switch (style & 0xF) {
        case MB_OKCANCEL:
            buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{QMessageBox::Abort, IDABORT},
                       {QMessageBox::Retry, IDRETRY},
                       {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, IDYES},
                       {QMessageBox::No, IDNO},
                       {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
            break;
        case MB_RETRYCANCEL:
            buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        default:
            buttons = {{QMessageBox::Ok, IDOK}};
            break;
    }
    QMessageBox::StandardButtons all;
    for (const auto& [button, answer] : buttons) {
        all |= button;
    }
    box.setStandardButtons(all);
    // The third button's flag is tested before the second's. MB_YESNOCANCEL with MB_DEFBUTTON2
    // gives index 1, which is No.
    const size_t defaultIndex = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
    // An index past the list, such as 1 with a lone OK button, leaves the choice of default to Qt.
    if (defaultIndex < buttons.size()) {
        box.setDefaultButton(buttons[defaultIndex].first);
    }
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& [button, answer] : buttons) {
        if (button == pressed) {
            return answer;
        }
    }
    // Closed without a button: as the escape key answers.
    return buttons.size() == 1 ? buttons.front().second : IDCANCEL;
}
