#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/events/DriverIdRows.h"
#include "console/ui/ZelDialog.h"

class CRMComm;

// "Driver ID Editor": the six drivers of a team, each with a transponder and a name. The
// competitor editor owns one, fills its rows from the competitor on screen, shows it from its
// Edit drivers button and reads the rows back when it saves; the dialog itself changes no record.
// Close and Escape both keep what was typed. User interface thread.
class CDriverIDDialog : public CZelDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 11135;
    static constexpr int kPictureId = 11136;
    static constexpr int kTitleId = 11137;
    static constexpr int kSubtitleId = 11138;
    // Row n's controls: transponder label, transponder field, driver label, name field.
    static constexpr int kTransponderLabelId = 11140;
    static constexpr int kTransponderId = 11150;
    static constexpr int kDriverLabelId = 11160;
    static constexpr int kNameId = 11170;
    static constexpr int kHeaderPicture = 11167;
    static constexpr int kTransponderLimit = 9;
    static constexpr int kNameLimit = 40;

    explicit CDriverIDDialog(QWidget* parent = nullptr);
    ~CDriverIDDialog() override;

    // The comm whose transponder translations a typed short number is looked up in. Not owned.
    void SetData(CRMComm* comm) { m_comm = comm; }
    DriverIdRows& Rows() { return m_rows; }
    const DriverIdRows& Rows() const { return m_rows; }

    int DoModal() override { return CZelDialog::DoModal(); }
    // The six rows from the fields.
    virtual void ReadControls();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm = nullptr;
    DriverIdRows m_rows;
};
