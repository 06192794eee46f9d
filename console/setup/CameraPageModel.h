#pragma once

#include "console/setup/SettingsPageModel.h"

#include <string>

class CRMComm;

// The base address of the Al Kamel finish-camera system, from which the timing windows open the
// camera's page of a passing.
class CameraPageModel : public SettingsPageModel {
public:
    static constexpr const char* kSettingKey = "AlKamelCameraHostURLKey";
    // Shown, and stored on OK, while the server holds no address.
    static constexpr const char* kPlaceholderAddress = "http://127.0.0.1/";

    explicit CameraPageModel(CRMComm& comm);

    void Read() override;
    void Apply() override;

    const std::string& GetAddress() const { return m_address; }
    void SetAddress(const std::string& address) { m_address = address; }

private:
    CRMComm& m_comm;
    std::string m_address;
};
