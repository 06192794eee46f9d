/*
 * Drives three record builders that share one output stream: the timer and the run calls are
 * passed on to each builder, while messages read or change the stream's settings. The stream has
 * to be set before a run is attached or a refresh is asked for, because those calls use the stream
 * and builders without a null test. The timer and the default-rates message do test for them.
 */
#include "feeds/vandrel/VandrelFeed.h"

#include <utility>

#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/comm/RMComm.h"
#include "core/kernel/Message.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"
#include "feeds/vandrel/VDData.h"
#include "feeds/vandrel/VDInformation.h"
#include "feeds/vandrel/VDResults.h"

namespace {

constexpr int32_t kSecondMs = 1000;

}  // namespace

CVandrelFeed::CVandrelFeed(CBaseModule& host, CRMComm& rmComm) : CDataFeed(host, rmComm) {}

CVandrelFeed::~CVandrelFeed() {
    // The builders were made with a reference to the stream, which the base owns. They end here,
    // before the base's destructor runs.
    m_data.reset();
    m_information.reset();
    m_results.reset();
}

void CVandrelFeed::SetStream(std::unique_ptr<COutputStreamVDFeed> stream) {
    // The plain pointer is taken first, since the move below leaves the parameter empty. The
    // stream must not be null: it is used right after the hand-over.
    m_vdStream = stream.get();
    CDataFeed::SetStream(std::move(stream));
    m_vdStream->LoadSettings();
    // This virtual call is made here and not in the constructor, where a derived class's override
    // would not be reached.
    CreateBuilders(*m_vdStream);
}

void CVandrelFeed::CreateBuilders(COutputStreamVDFeed& stream) {
    m_data = std::make_unique<CVDData>(GetRMComm(), stream);
    m_information = std::make_unique<CVDInformation>(GetRMComm(), stream);
    m_results = std::make_unique<CVDResults>(GetRMComm(), stream);
}

std::unique_ptr<CMessage> CVandrelFeed::HandleMessage(uint16_t id, CMessage& message) {
    using namespace FeedMessageIds;
    static constexpr Family kVandrel = {FEED_VandrelStatus, FEED_VandrelSettings,
                                        FEED_VandrelSetSettings, FEED_VandrelDefaultRates};
    return HandleFamily(kVandrel, id, message);
}

std::unique_ptr<CMessage> CVandrelFeed::HandleFamily(const Family& family, uint16_t id,
                                                     CMessage& message) {
    if (id == family.status) {
        return MakeStatusReply(id);
    }
    if (id == family.settings) {
        return MakeSettingsReply(id);
    }
    if (id == family.setSettings) {
        // The stream refuses a payload cut short or one it cannot keep whole, and logs it; the
        // consoles are answered with the settings in force.
        return ApplySettings(message) ? nullptr : MakeSettingsReply(family.settings);
    }
    // The test against 0 keeps a message with id 0 from matching a family that has no such
    // message.
    if (family.defaultRates != 0 && id == family.defaultRates && m_vdStream != nullptr) {
        m_vdStream->ResetRepeatRates();
        // The reset rates are saved before the reply is built, and the reply carries the rates
        // read back from the stream under the request's own id.
        SaveSettingsNow();
        auto reply = std::make_unique<CMessage>(id, 0, 0, 0);
        FeedRepeatRates rates = m_vdStream->GetRepeatRates();
        rates.WriteTo(*reply);
        return reply;
    }
    return nullptr;
}

void CVandrelFeed::OnTimer(int32_t intervalMs) {
    if (m_vdStream == nullptr || m_data == nullptr || m_information == nullptr ||
        m_results == nullptr) {
        return;
    }
    // New clients are served before the tick, so they get the kept records ahead of anything this
    // tick adds.
    if (m_vdStream->CheckNewClients() != 0) {
        m_data->Refresh();
        m_results->Refresh();
        m_information->Refresh();
    }
    if (m_vdStream->TakeSeparatorChanged()) {
        m_information->ResetCache();
        m_data->ResetTexts();
        m_results->Reset();
    }
    // The interval is counted with or without a run. Without one, a count starting at 0 with 250
    // ms ticks reaches 1000 on the fourth tick, and the heartbeat goes out on that same tick.
    m_information->AddElapsed(intervalMs);
    if (GetRun() != nullptr) {
        m_data->OnTick(intervalMs);
        m_results->OnTick(intervalMs);
        m_information->OnTick(intervalMs);
    } else if (m_information->GetElapsed() >= kSecondMs) {
        m_information->SendHeartbeatRecord("");
    }
}

void CVandrelFeed::AttachRun(CRun* /*run*/, uint32_t runId) {
    m_data->AttachRun(runId);
    m_results->AttachRun(runId);
    m_information->AttachRun(runId);
}

void CVandrelFeed::DetachRun() {
    m_information->DetachRun();
    m_data->DetachRun();
    m_results->DetachRun();
}

void CVandrelFeed::Refresh() {
    // The serial queue is emptied before the builders repeat their records; emptied afterwards, it
    // could lose the repeats as well.
    m_vdStream->ClearSerialQueue();
    m_information->Refresh();
    m_data->Refresh();
    m_results->Refresh();
}

std::unique_ptr<CDataFeed> CreateVandrelFeed(CBaseModule& host, CRMComm& rmComm) {
    auto feed = std::make_unique<CVandrelFeed>(host, rmComm);
    // Setting the stream also makes the builders, so the feed is returned ready for the timer and
    // for a run.
    feed->SetStream(std::make_unique<COutputStreamVDFeed>(host, "DataFeed", "Vandrel",
                                                          COutputStreamVDFeed::kDefaultPort));
    return feed;
}
