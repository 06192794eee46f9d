#pragma once

#include "console/ui/UTF8Dialog.h"
#include "platform/ui/ZDialogTemplate.h"

#include <functional>

#include <string>
#include <vector>

// The base of the console's dialogs and pages. It keeps its template id as the window's user
// data, builds the template's controls when a template of that id is registered (the UTF-8
// wrappers for the standard kinds, a registered class for a custom one; "CZelStatic" is known),
// translates the template's texts when it starts, and, while it runs modally, stands on the
// process's stack of modal dialogs, which CancelAllModalDialogs cancels at once (when the server
// goes). User interface thread only.
class CZelDialog : public CUTF8Dialog {
public:
    // Makes the control of a custom template entry, as a child of the parent.
    using ControlFactory =
        std::function<QWidget*(const ZDialogTemplate::Control& control, QWidget* parent)>;

    explicit CZelDialog(unsigned templateId, QWidget* parent = nullptr);
    ~CZelDialog() override;

    unsigned GetTemplateId() const { return m_templateId; }

    // Runs the dialog modally; IDOK, IDCANCEL or the value given to EndDialog.
    virtual int DoModal();
    // Ends the modal loop with the result.
    void EndDialog(int result);
    // Cancels every dialog on the modal stack, topmost first: each one's OnCancel, then the end
    // of its loop with IDCANCEL. Each DoModal then returns IDCANCEL.
    static void CancelAllModalDialogs();
    static const std::vector<CZelDialog*>& ModalStack();

    // Stores the values of the dialog's controls; false keeps the dialog open.
    virtual bool ApplyChanges();

    // Runs OnInitDialog once; showing the dialog does it too.
    void InitDialog();

    void LoadWindowPlacement(const std::string& name, bool keepSize);
    void SaveWindowPlacement(const std::string& name);

    // The child control of the id (from the template or SetControlId), or null.
    QWidget* GetDlgItem(int id) const;
    static void SetControlId(QWidget* control, int id);
    static int GetControlId(const QWidget* control);
    // The class that custom template entries of that name are made of; a later registration
    // replaces an earlier one.
    static void RegisterControlClass(const std::string& className, ControlFactory factory);

    // Looks the caption and the controls' texts up in the language table.
    void TranslateDialogTexts();

    void accept() override;
    void reject() override;

protected:
    virtual void OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    void showEvent(QShowEvent* event) override;

private:
    void CreateTemplateControls();

    unsigned m_templateId;
    bool m_initialised = false;
};
