#pragma once

#include "console/setup/SettingsPageModel.h"

#include <cstdint>

class CRMComm;

// How the several transponders of one competitor count: automatic (0), manual (1), driver id (2),
// or none chosen (-1). A change is stored with its log line; an unchanged mode sends and logs
// nothing.
class TransponderUsagePageModel : public SettingsPageModel {
public:
    static constexpr int32_t kNoneChosen = -1;

    explicit TransponderUsagePageModel(CRMComm& comm);

    void Read() override;
    void Apply() override;

    int32_t GetMode() const { return m_mode; }
    void SetMode(int32_t mode) { m_mode = mode; }

private:
    // The stored mode as the page shows it: 0, 1, 2 or -1.
    int32_t Stored() const;

    CRMComm& m_comm;
    int32_t m_mode = kNoneChosen;
};
