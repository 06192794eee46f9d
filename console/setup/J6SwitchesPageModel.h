#pragma once

#include "console/setup/SettingsPageModel.h"

class CJ6DataComm;

// The two switches of the J6 data manager: exporting the active run's competitors to the J6
// appliance platform and sending a passing trigger. A switch whose state the server has not
// reported cannot be changed, and a switch is sent only when the operator changed it, so that
// an OK never turns either off by accident.
class J6SwitchesPageModel : public SettingsPageModel {
public:
    // The comm may be null: nothing is known and nothing is sent.
    explicit J6SwitchesPageModel(CJ6DataComm* comm);

    void Read() override;
    void Apply() override;

    bool IsExportKnown() const { return m_exportKnown; }
    bool IsTriggerKnown() const { return m_triggerKnown; }
    bool GetExport() const { return m_export; }
    void SetExport(bool on) { m_export = on; }
    bool GetTrigger() const { return m_trigger; }
    void SetTrigger(bool on) { m_trigger = on; }

private:
    CJ6DataComm* m_comm;
    bool m_exportKnown = false;
    bool m_triggerKnown = false;
    bool m_export = false;
    bool m_trigger = false;
};
