#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/exchange/FederationImport.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <memory>

class CRMComm;
class CUTF8DateTimeCtrl;
class CUTF8Edit;

// Imports a federation's competition file into an event: the operator picks the competitor file
// and the heats' start, confirms, and the dialog stays open while the heats are imported, then
// says how many were imported and skipped and closes.
class CImportKNSBDialog : public CZelDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 16134;
    enum ControlId : int { kPathId = 16065, kBrowseId = 16055, kDateId = 12104, kTimeId = 12105 };

    // The store is not owned and outlives the dialog.
    CImportKNSBDialog(CRMComm* comm, uint32_t parentEventId, QWidget* parent = nullptr);
    ~CImportKNSBDialog() override;

    CUTF8Edit& PathEdit() const;
    CUTF8DateTimeCtrl& DateCtrl() const;
    CUTF8DateTimeCtrl& TimeCtrl() const;
    // Null without a store.
    const FederationImport* GetImport() const { return m_import.get(); }
    void OnBrowse();

    // IFactoryDialog
    int DoModal() override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    // Asks what the files need asked; false when the operator or the files stop the import.
    bool Confirm(const std::string& path);
    void OnFinished();

    CRMComm* m_comm;
    uint32_t m_parentId;
    std::unique_ptr<FederationImport> m_import;
};
