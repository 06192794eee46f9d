/*
 * Sets up the results-information variant of the multi-loop feed, replacing one builder of the
 * base class and passing messages to the shared family handler under ids of its own.
 */
#include "feeds/vandrel/KDSFeed.h"

#include "core/comm/FeedMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/kernel/Message.h"
#include "feeds/vandrel/OutputStreamKDSFeed.h"
#include "feeds/vandrel/VDResultsKDS.h"

void CKDSFeed::CreateBuilders(COutputStreamVDFeed& stream) {
    // The base goes first: run afterwards, it would put its own results builder back in place of
    // this one.
    CVandrelFeed::CreateBuilders(stream);
    // Made before any run is attached, so the replaced builder never followed one.
    m_results = std::make_unique<CVDResultsKDS>(GetRMComm(), stream);
}

std::unique_ptr<CMessage> CKDSFeed::HandleMessage(uint16_t id, CMessage& message) {
    using namespace FeedMessageIds;
    // The 0 fills the place of the repeat-rate reset, which this feed does without.
    static constexpr Family kKDS = {FEED_KDSStatus, FEED_KDSSettings, FEED_KDSSetSettings, 0};
    return HandleFamily(kKDS, id, message);
}

std::unique_ptr<CDataFeed> CreateKDSFeed(CBaseModule& host, CRMComm& rmComm) {
    auto feed = std::make_unique<CKDSFeed>(host, rmComm);
    feed->SetStream(std::make_unique<COutputStreamKDSFeed>(host, "DataFeed", "KDS",
                                                           COutputStreamKDSFeed::kDefaultPort));
    return feed;
}
