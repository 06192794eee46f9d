#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <memory>

class CRMComm;
class CUTF8Edit;
class TranslationModel;

// "Club Transponders": adds a transponder translation (code to short number), one after the
// other with Next, or changes one. Every refusal leaves the window open with the values typed.
class CTranslationDialog : public CZelDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 15311;
    static constexpr int kPictureId = 15312;
    static constexpr int kTitleId = 15313;
    static constexpr int kSubtitleId = 15314;
    enum ControlId : int { kCodeId = 1001, kShortNumberId = 1002, kNextId = 1003 };
    static constexpr int kNewPicture = 15201;
    static constexpr int kModifyPicture = 15202;
    static constexpr int kCodeLimit = 8;
    static constexpr int kShortNumberLimit = 5;

    explicit CTranslationDialog(QWidget* parent = nullptr);
    ~CTranslationDialog() override;

    // Not owned; it outlives the dialog.
    void SetData(CRMComm* comm) { m_comm = comm; }
    // 0xFFFFFFFF adds new translations; any other value edits the translation of that code.
    void SetTranslationID(uint32_t id) { m_id = id; }

    CUTF8Edit& CodeEdit() const;
    CUTF8Edit& ShortNumberEdit() const;
    QWidget& NextButton() const;

    // IFactoryDialog
    int DoModal() override;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();
    // Stores what is typed; false (with a message for a duplicate) when nothing was stored.
    bool Apply();
    void OnNext();

    CRMComm* m_comm = nullptr;
    uint32_t m_id = 0xFFFFFFFF;
    std::unique_ptr<TranslationModel> m_model;
};
