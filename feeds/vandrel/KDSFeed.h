#pragma once

#include "feeds/vandrel/VandrelFeed.h"

#include <cstdint>
#include <memory>

// The results-information feed: the multi-loop feed under its own message ids, without the
// repeat-rate reset, with section times kept per competitor and section.
//
// Threads: the host module's thread.
class CKDSFeed : public CVandrelFeed {
public:
    using CVandrelFeed::CVandrelFeed;

    void CreateBuilders(COutputStreamVDFeed& stream) override;
    std::unique_ptr<CMessage> HandleMessage(uint16_t id, CMessage& message) override;
};

// The server's results-information feed on "KDS/", port 51000 unless set.
std::unique_ptr<CDataFeed> CreateKDSFeed(CBaseModule& host, CRMComm& rmComm);
