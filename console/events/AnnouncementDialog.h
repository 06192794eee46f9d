#pragma once

#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <memory>

class AnnouncementModel;
class CRMComm;
class CUTF8ComboBox;
class CUTF8Edit;

// "Announcements": adds an announcement to a run or merge, or edits one: where it is published
// (printout and online results, or race control and the announcer) and its text of at most 100
// characters. Made on the stack by the announcements list.
class CAnnouncementDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 15301;
    static constexpr int kPictureId = 15302;
    static constexpr int kTitleId = 15303;
    static constexpr int kSubtitleId = 15304;
    enum ControlId : int { kTypeId = 1001, kTextId = 1002 };
    static constexpr int kNewPicture = 11159;
    static constexpr int kModifyPicture = 11157;

    explicit CAnnouncementDialog(QWidget* parent = nullptr);
    ~CAnnouncementDialog() override;

    // Not owned; it outlives the dialog.
    void SetData(CRMComm* comm) { m_comm = comm; }
    // key -1 adds a new announcement to the owner (a run or merge).
    void SetAnnouncement(int64_t key, uint32_t ownerId);

    CUTF8ComboBox& TypeCombo() const;
    CUTF8Edit& TextEdit() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm = nullptr;
    int64_t m_key = -1;
    uint32_t m_ownerId = 0xFFFFFFFF;
    std::unique_ptr<AnnouncementModel> m_model;
};
