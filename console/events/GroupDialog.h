#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <memory>

class CRMComm;
class CUTF8Edit;
class GroupSettingsModel;

// "Group settings": a group's name and description, changed in one commit on OK.
class CGroupDialog : public CZelDialog, public IFactoryDialog {
public:
    // Its own template id: the run dialog's General page has 15231.
    static constexpr unsigned kTemplateId = 15391;
    static constexpr int kPictureId = 15392;
    static constexpr int kTitleId = 15393;
    static constexpr int kSubtitleId = 15394;
    enum ControlId : int { kNameId = 1001, kDescriptionId = 1002 };
    static constexpr int kGroupPicture = 11171;

    explicit CGroupDialog(QWidget* parent = nullptr);
    ~CGroupDialog() override;

    // Not owned; it outlives the dialog.
    void SetData(CRMComm* comm) { m_comm = comm; }
    void SetEventID(uint32_t groupId) { m_groupId = groupId; }

    CUTF8Edit& NameEdit() const;
    CUTF8Edit& DescriptionEdit() const;

    // IFactoryDialog
    int DoModal() override;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm = nullptr;
    uint32_t m_groupId = 0xFFFFFFFF;
    std::unique_ptr<GroupSettingsModel> m_model;
};
