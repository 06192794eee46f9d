#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelTasksControl.h"

#include <array>
#include <cstdint>
#include <memory>

class CDMComm;
class CJ6DataComm;
class CRMComm;
class GeneralSettingsModel;
class SettingsPage;
struct SettingsRefusal;

// "Options": the system-wide settings of the timing server on eleven pages, chosen from a task
// pane on the left (commands 34000 to 34010). OK asks every page to validate before any page
// sends: a refusal brings its page to front with its message and sends nothing; Cancel sends
// nothing and drops what the pages queued. The rules are GeneralSettingsModel's. User interface
// thread.
class CGeneralSettingsDialog : public CZelDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 14770;
    enum ControlId : int {
        kPictureId = 1001,
        kTitleId,
        kSubtitleId,
        kPageFrameId,
        kTasksId = 1000,
    };
    static constexpr int kHeaderPicture = 14760;
    static constexpr int kTaskImages = 14761;

    // The J6 and decoder manager clients may be null; their pages then send nothing.
    CGeneralSettingsDialog(CRMComm* rmComm, CJ6DataComm* j6Comm, CDMComm* dmComm,
                           QWidget* parent = nullptr);
    ~CGeneralSettingsDialog() override;

    int DoModal() override;

    // Null without a result manager client.
    GeneralSettingsModel* Model() const { return m_model.get(); }
    SettingsPage* GetPage(int key) const;
    int GetCurrentPage() const;
    CZelTasksControl& Tasks() const { return *m_tasks; }

    bool OnCommand(uint32_t id) override;
    // Hides the current page and shows the one of the key.
    void ShowPage(int key);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    void ShowRefusal(const SettingsRefusal& refusal);

    std::unique_ptr<GeneralSettingsModel> m_model;
    std::array<SettingsPage*, 11> m_pages{};
    CZelTasksControl* m_tasks = nullptr;
    CZelTasksControl::ImageList m_taskImages;
};
