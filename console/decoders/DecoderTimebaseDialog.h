#pragma once

#include "console/decoders/TimebaseModel.h"
#include "console/ui/ZelDialog.h"

class CDMComm;
class CUTF8ComboBox;

// "Timebase and Timezone Selection": whether the server picks the time base decoder itself, and
// the decoders' time zone. It reads the client's mirrored values when it is made and sends the
// new ones on OK; Cancel sends nothing. User interface thread.
class CDecoderTimebaseDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 16570;
    static constexpr int kTimebaseComboId = 16639;
    static constexpr int kZoneComboId = 16640;
    static constexpr int kDescriptionId = 16641;

    // The client is not owned.
    explicit CDecoderTimebaseDialog(CDMComm* comm, QWidget* parent = nullptr);

    TimebaseModel& Model() { return m_model; }
    CUTF8ComboBox& TimebaseCombo() const;
    CUTF8ComboBox& ZoneCombo() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    CDMComm* m_comm;
    TimebaseModel m_model;
};
