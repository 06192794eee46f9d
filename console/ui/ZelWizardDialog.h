#pragma once

#include "console/ui/IWizardView.h"
#include "console/ui/WizardNavigator.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <memory>
#include <vector>

class CUTF8Button;
class CUTF8Static;
class CZelStatic;
class CZelWizardPageCallback;

// The frame of the console's multi-step dialogs: a white header band with a picture, the step's
// bold title and its subtitle, the step area, and Back, Next and Cancel. A concrete wizard only
// supplies AddPages; the walk through the steps is WizardNavigator's. Modal through DoModal, so
// CancelAllModalDialogs ends it too. IDOK when it finished, IDCANCEL when cancelled.
class CZelWizardDialog : public CZelDialog, private IWizardView {
public:
    static constexpr unsigned kTemplateId = 15007;
    static constexpr uint32_t kPollTimerId = 0xCAFECAFE;
    static constexpr unsigned kPollIntervalMs = 100;
    enum ControlId : int {
        kSubtitleId = 15000,
        kTitleId = 15001,
        kPictureId = 15002,
        kNextId = 15003,
        kPageFrameId = 15004,
        kBackId = 15005,
        kHeaderBandId = 15006,
    };

    explicit CZelWizardDialog(QWidget* parent = nullptr);
    ~CZelWizardDialog() override;

    // Set by the opener before DoModal; handed to the steps that show record lists.
    void SetImageBitmapId(int id) { m_imageBitmapId = id; }
    int GetImageBitmapId() const { return m_imageBitmapId; }

    // Takes the step, places it over the step area and appends it.
    void AddPage(std::unique_ptr<CZelWizardPageCallback> page);
    size_t GetPageCount() const { return m_pages.size(); }
    CZelWizardPageCallback* GetPage(size_t index) const;
    int GetCurrentIndex() const { return m_navigator.GetCurrentIndex(); }

    // The Next button (and Enter), the Back button.
    void OnNext();
    void OnBack();

    CZelStatic& HeaderPicture() const { return *m_picture; }
    CUTF8Button& BackButton() const { return *m_back; }
    CUTF8Button& NextButton() const { return *m_next; }
    CUTF8Button& CancelButton() const { return *m_cancel; }
    CZelStatic& TitleStatic() const { return *m_title; }
    CZelStatic& SubtitleStatic() const { return *m_subtitle; }

protected:
    // The concrete wizard's set-up: caption, header picture, steps in order. Called once, when
    // the wizard starts.
    virtual void AddPages() = 0;
    // Destroys the steps now. A wizard whose steps point to its own members calls it in its
    // destructor: the base's destructor, which would destroy them otherwise, runs after those
    // members are gone.
    void RemovePages();

    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(uint32_t id) override;
    bool OnCommand(uint32_t id) override;

private:
    friend class CZelWizardPageCallback;

    // Registers the frame's template; its id.
    static unsigned RegisterTemplate();
    void DoDataExchange();

    void ShowPageWindow(size_t index, const std::string& title,
                        const std::string& subtitle) override;
    void EnableButtons(bool back, bool next, bool cancel) override;
    void HideBackButton() override;
    std::string GetNextCaption() const override;
    void SetNextCaption(const std::string& caption) override;
    void FinishWizard() override;
    void CancelWizard() override;

    CZelStatic* m_picture = nullptr;
    CUTF8Static* m_band = nullptr;
    QWidget* m_pageFrame = nullptr;
    CZelStatic* m_title = nullptr;
    CZelStatic* m_subtitle = nullptr;
    CUTF8Button* m_back = nullptr;
    CUTF8Button* m_next = nullptr;
    CUTF8Button* m_cancel = nullptr;
    int m_imageBitmapId = 0;
    std::vector<std::unique_ptr<CZelWizardPageCallback>> m_pages;
    WizardNavigator m_navigator{*this};
};
