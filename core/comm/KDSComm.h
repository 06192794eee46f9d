#pragma once

#include "core/comm/VandrelComm.h"

// The console's mirror of the results-information feed: the multi-loop feed's settings under
// its own ids, without default rates.
class CKDSComm : public CVandrelComm {
public:
    static constexpr int32_t kDefaultTcpPort = 51000;

    explicit CKDSComm(CDatafeedComm* owner);

    bool RequestDefaultRates() override { return false; }
};
