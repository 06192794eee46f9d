#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelDialog.h"
#include "core/model/DMCommObserver.h"

#include <cstdint>
#include <memory>

class CDMComm;
class CRMComm;
class QAbstractButton;
class CUTF8Edit;
class TranslationModel;

// "Club Transponders": adds a transponder translation (code to short number), one after the
// other with Next, or changes one. Every refusal leaves the window open with the values typed.
class CTranslationDialog : public CZelDialog, public IFactoryDialog, public CDMCommObserver {
public:
    static constexpr unsigned kTemplateId = 15311;
    static constexpr int kPictureId = 15312;
    static constexpr int kTitleId = 15313;
    static constexpr int kSubtitleId = 15314;
    enum ControlId : int {
        kCodeId = 1001,
        kShortNumberId = 1002,
        kNextId = 1003,
        kReadFromDecoderId = 1004
    };
    // Whether a new translation takes its code from the next decoder passing.
    static constexpr const char* kProfileSection = "Translation";
    static constexpr const char* kProfileEntry = "ReadFromDecoder";
    static constexpr int kNewPicture = 15316;
    static constexpr int kModifyPicture = 15315;
    static constexpr int kCodeLimit = 8;
    static constexpr int kShortNumberLimit = 5;

    explicit CTranslationDialog(QWidget* parent = nullptr);
    ~CTranslationDialog() override;

    // Not owned; it outlives the dialog.
    void SetData(CRMComm* comm) { m_comm = comm; }
    // The virtual decoder manager whose passings fill the code while adding; may be null. Not
    // owned; it outlives the dialog.
    void SetDecoders(CDMComm* decoders) { m_decoders = decoders; }
    // 0xFFFFFFFF adds new translations; any other value edits the translation of that code.
    void SetTranslationID(uint32_t id) { m_id = id; }

    CUTF8Edit& CodeEdit() const;
    CUTF8Edit& ShortNumberEdit() const;
    QWidget& NextButton() const;
    // The decoder-input box: hidden, it keeps the profile's choice.
    QAbstractButton& ReadFromDecoderBox() const;

    // A passing's transponder fills an empty or invalid code while adding.
    void OnPassings(const std::vector<CBasePassing>& passings) override;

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
    CDMComm* m_decoders = nullptr;
    bool m_started = false;
    uint32_t m_id = 0xFFFFFFFF;
    std::unique_ptr<TranslationModel> m_model;
};
