#pragma once

#include <memory>
#include <string>

#include "console/setup/DataManagementModel.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/RMCommObserver.h"

class IBackupServer;
class CRMComm;
class IArchiver;

// The backup and restore wizard: choose a file (and, for an older backup, its code page),
// confirm, and watch the operation run. Every rule is in CDataManagementModel; the window shows
// its pages, passes the server's answers on, and polls the archiver on a timer so that it stays
// live. It ends with IDOK only after a finished backup. User interface thread.
class CDataManagementDialog : public CZelDialog, public CRMCommObserver {
public:
    static constexpr unsigned kTemplateId = 13794;
    static constexpr int kHeaderBandId = 13808;
    static constexpr int kPictureId = 13795;
    static constexpr int kTitleId = 13796;
    static constexpr int kSubtitleId = 13797;
    static constexpr int kFileLabelId = 13798;
    static constexpr int kBrowseId = 13799;
    static constexpr int kFileId = 13800;
    static constexpr int kProgressId = 13801;
    static constexpr int kBackId = 13802;
    static constexpr int kNextId = 13803;
    static constexpr int kConfirmId = 13804;
    static constexpr int kRestoreEventsId = 13806;
    static constexpr int kRestorePrintId = 13807;
    static constexpr int kBackupLogId = 13809;
    static constexpr int kCodePageListId = 10860;
    static constexpr int kCodePageTextId = 10862;
    static constexpr int kLanguagesHeaderId = 10853;
    static constexpr int kLanguagesId = 10861;
    static constexpr int kHeaderPicture = 13678;
    static constexpr uint32_t kTimerId = 1;
    static constexpr unsigned kTimerMs = 100;

    // `server` is the data manager's port (CDataBackupServer over the console's data store);
    // `comm` brings its answers. Both outlive the dialog.
    CDataManagementDialog(CDataManagementModel::Mode mode, CRMComm* comm, IBackupServer& server,
                          const std::string& workingFolder, IArchiver& archiver, ZProfile* profile,
                          CVxLogWriter* log, QWidget* parent = nullptr);
    ~CDataManagementDialog() override;

    CDataManagementModel& Model() { return *m_model; }

    void OnBackupCreated(int32_t status) override;
    void OnRestoreResult(int32_t value) override;

protected:
    void OnInitDialog() override;
    void OnTimer(uint32_t id) override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    void Browse();
    void ReadChoices();
    void Refresh();
    void ShowNotices();
    // Shows what changed; ends the dialog once the operation has ended.
    void AfterChange();
    void ShowLanguages();

    CRMComm* m_comm;
    std::unique_ptr<CDataManagementModel> m_model;
    bool m_ending = false;
};
