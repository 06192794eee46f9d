#pragma once

#include "console/ui/ZelDialog.h"

#include <string>

class CModifyRun;
class IRunDialog;
class RunDialogModel;
class QKeyEvent;

// The base of the run properties dialog's pages: a child dialog on white that fills the tab
// control's display area, with its title as its tab's label. Enter and Esc on a page act as the
// dialog's OK and Cancel. The rules of what a page shows and writes are the dialog model's.
// User interface thread.
class RunPage : public CZelDialog {
public:
    RunPage(unsigned templateId, IRunDialog& dialog, RunDialogModel& model, std::string title,
            QWidget* parent);

    const std::string& GetTitle() const { return m_title; }

    // Fills the controls from the dialog's run.
    virtual void LoadFromRun() = 0;
    // Writes the controls into the record.
    virtual void SaveToRun(CModifyRun& run) = 0;
    // The type chosen on the General page.
    virtual void OnRunTypeChanged(int /*type*/) {}

protected:
    void OnOK() override;
    void OnCancel() override;
    void keyPressEvent(QKeyEvent* event) override;

    IRunDialog& m_dialog;
    RunDialogModel& m_model;

private:
    std::string m_title;
};
