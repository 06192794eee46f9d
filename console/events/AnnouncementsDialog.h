#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <string>

class CMain;
class CRMComm;
class CRMListCtrl;
class QPoint;

// "Announcements": the announcements of one run or merge as the server's view lists them (time,
// type, text), with a menu to add one, modify the first selected one (also a double click) or
// delete it. The list refreshes itself from its view.
class CAnnouncementsDialog : public CZelDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 15381;
    static constexpr int kPictureId = 15382;
    static constexpr int kTitleId = 15383;
    static constexpr int kSubtitleId = 15384;
    static constexpr int kListId = 1001;
    static constexpr int kStatusId = 1002;
    static constexpr uint32_t kAddCommand = 34000;
    static constexpr uint32_t kModifyCommand = 34001;
    static constexpr uint32_t kDeleteCommand = 34002;
    static constexpr uint32_t kNoOwner = 0xFFFFFFFF;
    static constexpr int kPicture = 11157;

    // The comm object and the main module are not owned; they outlive the dialog.
    CAnnouncementsDialog(CMain* main, CRMComm* comm, uint32_t ownerId, QWidget* parent = nullptr);
    ~CAnnouncementsDialog() override;

    // IFactoryDialog
    int DoModal() override;

    // What DoModal does before and after its loop: opens the owner's view and names the owner in
    // the heading; then closes the view, and the owner becomes none.
    void Begin();
    void End();

    void ShowMenu(const QPoint& at);
    void RunMenuCommand(uint32_t command);

    CRMListCtrl& List() const;
    uint32_t OwnerId() const { return m_ownerId; }

private:
    static unsigned RegisterTemplate();
    void SetTitle(const std::string& text);
    // The key of the first selected row, or -1.
    int FirstSelectedKey() const;
    void Edit(int64_t key);
    void Delete();

    CMain* m_main;
    CRMComm* m_comm;
    uint32_t m_ownerId;
};
