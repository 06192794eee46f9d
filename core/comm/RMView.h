#pragma once

#include "core/comm/VxView.h"

#include <cstdint>
#include <string>

class CMessage;
class CRMData;
class CVxViewObserver;

// A table view of the result manager: it subscribes to the view (RM_ViewSubscribe) when it
// gets its first observer and releases it (RM_ViewRelease) when it loses its last. The release
// goes after the view has been emptied, so it carries an empty name and parameter set: the
// server knows the view by its id.
//
// Used on the thread of the owner module.
class CRMView : public CVxView {
public:
    // The bridge, not owned, addresses and sends the messages through the owner module.
    CRMView(const std::string& name, int32_t id, bool isPrivate, const CParameters& parameters,
            int32_t grouping, CRMData* bridge);
    ~CRMView() override;

    bool AttachObserver(CVxViewObserver* observer) override;
    void DetachObserver(CVxViewObserver* observer) override;

    // The payload of both messages: view name, int32 view id, parameter set.
    void WriteSubscription(CMessage& message);

private:
    void SendSubscription(uint16_t id);

    CRMData* m_bridge;
};
