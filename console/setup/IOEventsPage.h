#pragma once

#include "console/setup/SettingsPage.h"

class IOEventsPageModel;

// "I/O events settings": the I/O terminal of the J6 appliance and, for each of its eight
// channels, the flag a signal raises. Disabled until the server's answer is in and while the
// server is not connected to the appliance, which the group's caption then says.
class IOEventsPage : public SettingsPage {
public:
    static constexpr unsigned kTemplateId = 14779;
    enum ControlId : int {
        kGroupId = 1000,
        kRestrictId,
        kDeviceId,
        kFlagGroupId,
        kDeviceLabelId,
        kFirstChannelId = 100,  // channels 1 to 8: 100 + channel
        kFirstLabelId = 200,    // their labels: 200 + channel
    };

    IOEventsPage(IOEventsPageModel& model, QWidget* parent);
    ~IOEventsPage() override;

    void ShowValues() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    IOEventsPageModel& m_model;
};
