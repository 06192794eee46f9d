#pragma once

#include "console/ui/ZelDialog.h"
#include "platform/ui/ZDialogTemplate.h"

#include <vector>

// The base of the general settings dialog's pages: a child dialog on the dialog's page area that
// shows its page model and writes every change of a control straight into it. Enter and Esc on
// a page do nothing: only the dialog's own OK and Cancel end it. User interface thread.
class SettingsPage : public CZelDialog {
public:
    // The page area, in dialog units.
    static constexpr int kWidth = 280;
    static constexpr int kHeight = 215;

    SettingsPage(unsigned templateId, QWidget* parent);

    // Fills the controls from the page model.
    virtual void ShowValues() = 0;

    template <typename T>
    T& Item(int id) const {
        return *dynamic_cast<T*>(GetDlgItem(id));
    }

protected:
    // Registers a page's template of the page area's size.
    static void RegisterPage(unsigned templateId, std::vector<ZDialogTemplate::Control> controls);
    // Gives the control the text of a key the template's translation does not take.
    void SetKeyText(int id, const char* key);
    // Gives the control the dialog's bold font.
    void SetBold(int id);

    void OnOK() override {}
    void OnCancel() override {}
};
