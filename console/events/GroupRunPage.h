#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <functional>
#include <string>

class CGroupItem;
class CModifyRun;
class CRMComm;
class CUTF8Edit;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class QTreeWidget;

// The group wizard's second page: the prepared runs in a list (name, type, time of day) and the
// details of the selected one (name, type, short name, date, time), written back into the run
// as they change; Advanced opens the run properties dialog on the prepared run itself.
class CGroupRunPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 11140;
    enum ControlId : int {
        kRunListId = 1001,
        kAddRunId = 1002,
        kDeleteRunId = 1003,
        kNameId = 1004,
        kTypeId = 1005,
        kShortNameId = 1006,
        kDateId = 1007,
        kTimeId = 1008,
        kAdvancedId = 1009,
    };
    static constexpr int kNameLimit = 80;
    static constexpr int kShortNameLimit = 4;

    // Neither is owned; both outlive the page.
    CGroupRunPage(CRMComm* comm, CGroupItem* item, QWidget* parent = nullptr);

    QTreeWidget& RunList() const;
    CUTF8Edit& NameEdit() const;
    QComboBox& TypeList() const;
    CUTF8Edit& ShortNameEdit() const;
    QDateEdit& DateEdit() const;
    QTimeEdit& TimeEdit() const;

    void OnAddRun();
    void OnDeleteRun();
    void OnAdvanced();
    // Opens the run properties dialog on a prepared run; replaced by the tests.
    using RunDialogOpener = std::function<void(CModifyRun&, uint32_t groupId, uint32_t trackId)>;
    void SetRunDialogOpener(RunDialogOpener opener) { m_openRunDialog = std::move(opener); }

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;
    bool OnCommand(uint32_t id) override;

private:
    static unsigned RegisterTemplate();
    // The run of the selected row; null without one.
    CModifyRun* CurrentRun() const;
    void FillList();
    void FillRow(int row);
    void ShowDetails();
    void StoreDetails();
    void EnableDetails(bool enable);

    CRMComm* m_comm;
    CGroupItem* m_item;
    bool m_showing = false;
    RunDialogOpener m_openRunDialog;
};
