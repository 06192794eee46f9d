#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelTasksControl.h"

#include <cstdint>
#include <memory>
#include <string>

class ApplianceTranslations;
class CDMComm;
class CMain;
class CRMComm;
class CTranslationsListCtrl;
class QTimer;

// "Club Transponders": the list of transponder translations with their tasks: new, edit and
// delete through the translation editor, import from and export to files, print, and the
// numbers written to and read from the timing appliance. While a write waits for the server's
// answer the window is disabled; the answer, ten seconds without one, or the connection going
// enable it again with a message. Without a decoder-manager client the appliance tasks are
// disabled. Modal. User interface thread.
class CTranslationsDialog : public CZelDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 11156;
    static constexpr int kPictureId = 11007;
    static constexpr int kTitleId = 11344;
    static constexpr int kSubtitleId = 11343;
    static constexpr int kListCaptionId = 11346;
    static constexpr int kListId = 11345;
    static constexpr int kTasksId = 1000;
    static constexpr int kPicture = 15201;
    static constexpr int kTaskImages = 14661;
    enum Command : uint32_t {
        kAddMenu = 34000,
        kModifyMenu = 34001,
        kDeleteMenu = 34002,
        kNew = 34003,
        kEdit = 34004,
        kDelete = 34005,
        kImport = 34006,
        kExport = 34007,
        kPrint = 34008,
        kWriteToAppliance = 34009,
        kReadFromAppliance = 34010,
    };
    // How often a waiting write looks at the clock.
    static constexpr int kPollMs = 250;

    explicit CTranslationsDialog(QWidget* parent = nullptr);
    ~CTranslationsDialog() override;

    // Neither client is owned; the decoder-manager client may be null.
    void SetData(CMain* main, CRMComm* comm, CDMComm* dmComm);

    CTranslationsListCtrl& List() const;
    CZelTasksControl& Tasks() const { return *m_tasks; }
    // Null before the window is shown or without a result comm.
    ApplianceTranslations* Appliance() const { return m_appliance.get(); }

    // IFactoryDialog
    int DoModal() override;

    bool OnCommand(uint32_t id) override;

protected:
    void OnInitDialog() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    void OnEdit();
    void OnDelete();
    void OnImport();
    void OnExport();
    void OnWrite();
    void OnRead();
    void ShowMenu(const QPoint& at);
    void Tell(const std::string& text, const std::string& caption, unsigned icon);
    // The wait for the appliance ended: the window takes input again.
    void OnNotice(int notice);

    CMain* m_main = nullptr;
    CRMComm* m_comm = nullptr;
    CDMComm* m_dmComm = nullptr;
    CZelTasksControl* m_tasks = nullptr;
    CZelTasksControl::ImageList m_taskImages;
    std::unique_ptr<ApplianceTranslations> m_appliance;
    QTimer* m_poll = nullptr;
};
