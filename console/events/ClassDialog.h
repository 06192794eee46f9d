#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <memory>
#include <string>

class ClassModel;
class CRMComm;
class CUTF8Edit;
class QListWidget;
class ZImageList;

// "Class Settings": a new class (its image holder in the competitor database), or a class
// renamed across one container with its image. The images are those of the class list that
// opened the dialog.
class CClassDialog : public CZelDialog, public IFactoryDialog {
public:
    // Its own template id: the run dialog's Timing page has 15241.
    static constexpr unsigned kTemplateId = 15401;
    static constexpr int kPictureId = 15402;
    static constexpr int kTitleId = 15403;
    static constexpr int kSubtitleId = 15404;
    enum ControlId : int { kNameId = 1001, kImageListId = 1002 };
    static constexpr int kClassPicture = 15203;

    explicit CClassDialog(QWidget* parent = nullptr);
    ~CClassDialog() override;

    // None is owned; all outlive the dialog.
    void SetData(CRMComm* comm) { m_comm = comm; }
    void SetClass(const std::string& name, bool add) {
        m_className = name;
        m_add = add;
    }
    void SetContainer(uint32_t containerId) { m_container = containerId; }
    void SetImages(const ZImageList* images) { m_images = images; }

    CUTF8Edit& NameEdit() const;
    QListWidget& ImageList() const;

    // IFactoryDialog
    int DoModal() override;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm = nullptr;
    uint32_t m_container = 0;
    std::string m_className;
    bool m_add = false;
    const ZImageList* m_images = nullptr;
    std::unique_ptr<ClassModel> m_model;
};
