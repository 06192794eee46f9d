/*
 * Puts a data store into a chosen state by feeding it what a data manager would send, then reads
 * back what it sent and logged. The constructor already makes the store ask its first question, so
 * a test that counts later messages clears the sent list first. Load builds on Greet and Greet on
 * Report, the order in which a connection comes about.
 */
#include "tests/core/comm/DataStoreFixture.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "tests/core/comm/CommTestKit.h"

DataStoreFixture::DataStoreFixture() {
    Data().SetOwnComputer(kOwnComputer);
    Data().Connect(kDataManagerModule, kDataManagerProtocol, 1);
}

void DataStoreFixture::Report(uint64_t computer, uint32_t process, bool connected) {
    Data().OnServerConnection(kDataManagerModule, process, computer, connected);
}

void DataStoreFixture::Greet() {
    Report(kOwnComputer);
    Deliver(DM_Connected, [](CVxBuffer& b) { DMGreetingAnswer{"timing-pc"}.WriteTo(b); });
}

void DataStoreFixture::Load(const ServerForms::FullDataSet& set) {
    Greet();
    Deliver(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
}

std::unique_ptr<CMessage> DataStoreFixture::FromServer(
    uint16_t id, const std::function<void(CVxBuffer&)>& write, int64_t requestNumber) {
    auto message = std::make_unique<CMessage>(id, FakeModule::kModuleId, 0, 0);
    // The source is the own computer even when a test has reported its server on a remote one.
    message->SetSource(kDataManagerModule, kServerProcess, kOwnComputer);
    message->SetRequestTag(requestNumber);
    // An empty function, which is what nullptr becomes, leaves the message without payload;
    // calling it would throw.
    if (write) {
        write(*message);
    }
    message->Rewind();
    return message;
}

void DataStoreFixture::Deliver(CMessage& message) {
    message.Rewind();
    m_comm.HandleMessage(message);
}

void DataStoreFixture::Deliver(uint16_t id, const std::function<void(CVxBuffer&)>& write,
                               int64_t requestNumber) {
    Deliver(*FromServer(id, write, requestNumber));
}

std::vector<uint16_t> DataStoreFixture::SentIds() const {
    std::vector<uint16_t> ids;
    for (const CMessage* message : Sent()) {
        ids.push_back(message->GetId());
    }
    return ids;
}

std::vector<std::string> DataStoreFixture::LogTexts() const {
    return commtest::LogTexts(m_module);
}
