#include "tests/core/comm/DataStoreFixture.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/LogItem.h"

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
    message->SetSource(kDataManagerModule, kServerProcess, kOwnComputer);
    message->SetRequestTag(requestNumber);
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
    std::vector<std::string> texts;
    for (const auto& message : m_module.m_sent) {
        if (message->GetId() == FakeModule::kLogItem) {
            // A reserved word heads the log item.
            CLogItem item;
            uint32_t reserved = 0;
            message->Rewind();
            message->GetUInt32(reserved);
            ReadVxObject(*message, item);
            texts.push_back(item.GetText());
        }
    }
    return texts;
}
