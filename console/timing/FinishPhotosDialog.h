#pragma once

#include "console/timing/CameraPhotoDialog.h"

class CFinishListCtrl;

// "Finish Photos": the finished competitors of the open run, and the camera frames of the
// selected one's finish passing, whose time the operator confirms or corrects in the frame
// viewer. With automatic export on, the picture of the finish on screen is saved whenever that
// passing changes, into the export folder. The timing manager shows it for a finish passing's
// photo. User interface thread.
class CFinishPhotosDialog : public CCameraPhotoDialog {
public:
    static constexpr unsigned kTemplateId = 14686;
    static constexpr int kCompetitorsId = 14719;
    static constexpr int kListId = 14708;
    static constexpr int kExportId = 14714;
    static constexpr int kAutoExportId = 14709;
    static constexpr int kFolderId = 14711;
    static constexpr int kChooseFolderId = 14683;
    static constexpr uint32_t kSelectionTimer = 0xCAFEF00D;
    static constexpr unsigned kSelectionMs = 100;
    static constexpr const char* kSection = "camera";
    static constexpr const char* kAutoExportKey = "autoexport";
    static constexpr const char* kFolderKey = "exportdirectory";

    CFinishPhotosDialog(CMain* module, CRMComm* comm, CCMCommInterface* camera,
                        QWidget* parent = nullptr);
    ~CFinishPhotosDialog() override;

    void SetRun(CRun* run) override;
    void ClearRun() override;

    CFinishListCtrl& GetList() const { return *m_list; }
    // The folder picker's choice, as the "..." button takes it.
    void ChooseFolder(const std::string& folder);

protected:
    void OnInitDialog() override;
    void OnTimer(uint32_t id) override;

private:
    static unsigned RegisterTemplate();
    void OnSelectionTimer();
    void SetAutoExport(bool on);
    void BrowseFolder();

    CFinishListCtrl* m_list;
};
