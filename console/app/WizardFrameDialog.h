#pragma once

#include "console/ui/ZelWizardDialog.h"
#include "platform/ui/ZDialogTemplate.h"

#include <string>

class CRMComm;

// What the console's wizard frames share: the store, the caption from a language
// key, the header picture and the record-image bitmap the pages build their tree images from.
// A frame holds its own context object and adds its pages in AddPages.
class CWizardFrameDialog : public CZelWizardDialog {
public:
    // The size of a page's area, in dialog units.
    static constexpr int kPageWidth = 370;
    static constexpr int kPageHeight = 208;

    explicit CWizardFrameDialog(QWidget* parent = nullptr);

    // Not owned; it outlives the frame.
    void SetData(CRMComm* comm) { m_comm = comm; }
    CRMComm* GetComm() const { return m_comm; }

    // A page's frame: its size and the dialog font, without controls.
    static ZDialogTemplate PageTemplate(unsigned templateId);

protected:
    // The caption and the header picture, for AddPages.
    void SetUp(const std::string& titleKey, int pictureId);

private:
    CRMComm* m_comm = nullptr;
};
