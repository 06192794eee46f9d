/*
 * Turns what the kernel hands to one module into text lines for a sink, and sends messages out
 * when asked to. A request made by one of the two static builders arrives in HandleMessage, whose
 * helper unpacks the fields in the order they were packed and gives a fresh message to the kernel.
 * Burst items share one counter, which the item that ends a burst reports and resets.
 */
#include "tests/integration/RecordingModule.h"

#include "core/kernel/Message.h"

#include <cstdio>

namespace {

// Writes message ids as well as module ids: 0x50 becomes "0x0050". Six characters and the
// terminator fit in the eight bytes for any 16-bit value.
std::string ModuleText(uint16_t module) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(module));
    return text;
}

}  // namespace

CRecordingModule::CRecordingModule(LineSink sink) : m_sink(std::move(sink)) {}

// The sink is called during destruction, so whatever it captures has to outlive the module.
CRecordingModule::~CRecordingModule() {
    m_sink("module-stop " + ModuleText(GetModuleId()));
}

std::unique_ptr<CMessage> CRecordingModule::NewSendRequest(uint32_t ownProcess,
                                                           uint64_t ownComputer, uint16_t module,
                                                           uint32_t process, uint64_t computer,
                                                           const std::string& text) {
    // Send reads these fields back in the same order, so a change here needs the same change
    // there. The computer id travels as a signed number and is cast back on arrival, which keeps
    // an id with its top bit set intact.
    auto request = std::make_unique<CMessage>(kSendRequest, kModuleId, 0, 0);
    request->SetSource(kModuleId, ownProcess, ownComputer);
    request->PutUInt16(module).PutUInt32(process).PutInt64(static_cast<int64_t>(computer));
    request->PutString(text);
    return request;
}

std::unique_ptr<CMessage> CRecordingModule::NewRawSendRequest(uint32_t ownProcess,
                                                              uint64_t ownComputer, uint16_t module,
                                                              uint32_t process, uint64_t computer,
                                                              uint16_t id,
                                                              const std::vector<uint8_t>& payload) {
    auto request = std::make_unique<CMessage>(kRawSendRequest, kModuleId, 0, 0);
    request->SetSource(kModuleId, ownProcess, ownComputer);
    request->PutUInt16(module).PutUInt32(process).PutInt64(static_cast<int64_t>(computer));
    request->PutUInt16(id).PutByteVector(payload);
    return request;
}

std::unique_ptr<CMessage> CRecordingModule::HandleMessage(CMessage& message) {
    message.Rewind();
    switch (message.GetId()) {
        case kText: {
            std::string text;
            if (!message.GetString(text).Failed()) {
                m_sink("received " + ModuleText(message.GetId()) + " " + text + " from " +
                       std::to_string(message.GetSourceProcess()));
            }
            return nullptr;
        }
        case kSendRequest:
            Send(message);
            return nullptr;
        case kRawSendRequest:
            SendRaw(message);
            return nullptr;
        // An item that does not read is not counted. Items announcing 2, 1 and 0 followers raise
        // the counter to 1, 2 and 3, and the third is answered with 3; had the middle one been
        // lost, the answer would be 2, which shows the sender the gap.
        case kBurstItem: {
            uint32_t following = 0;
            if (message.GetUInt32(following).Failed()) {
                return nullptr;
            }
            ++m_counted;
            if (following != 0) {
                return nullptr;
            }
            auto answer = std::make_unique<CMessage>(kBurstCounted, message);
            answer->PutUInt32(m_counted);
            // Reset only after the count is in the answer, so that the next burst starts from
            // zero.
            m_counted = 0;
            return answer;
        }
        default: {
            std::string hex;
            const uint8_t* bytes = message.GetData();
            // Two digits for each byte, so the bytes 0x0a and 0xff give "0aff"; an empty payload
            // leaves the line ending in the space after the process number.
            for (uint32_t i = 0; i < message.GetLength(); ++i) {
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
                hex += pair;
            }
            m_sink("unexpected " + ModuleText(message.GetId()) + " from " +
                   std::to_string(message.GetSourceProcess()) + " " + hex);
            return nullptr;
        }
    }
}

void CRecordingModule::NotifyClients(const CMessage& /*message*/, uint32_t /*flag*/) {}

void CRecordingModule::OnStart() {
    m_sink("module-start " + ModuleText(GetModuleId()));
}

void CRecordingModule::OnModuleInfo(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                                    uint32_t active) {
    m_sink("module-info " + ModuleText(moduleId) + " " + std::to_string(processId) + " " +
           std::to_string(computerId) + " " + std::to_string(active));
}

void CRecordingModule::Send(CMessage& request) {
    uint16_t module = 0;
    uint32_t process = 0;
    int64_t computer = 0;
    std::string text;
    request.GetUInt16(module).GetUInt32(process).GetInt64(computer).GetString(text);
    // One check stands for the whole chain of reads, and it comes before the fields are used so
    // that no text goes to a half-read destination.
    if (request.Failed()) {
        m_sink("error malformed send request");
        return;
    }
    auto message =
        std::make_unique<CMessage>(kText, module, process, static_cast<uint64_t>(computer));
    message->PutString(text);
    KernelSendMessage(std::move(message));
}

void CRecordingModule::SendRaw(CMessage& request) {
    uint16_t module = 0;
    uint32_t process = 0;
    int64_t computer = 0;
    uint16_t id = 0;
    std::vector<uint8_t> payload;
    request.GetUInt16(module).GetUInt32(process).GetInt64(computer).GetUInt16(id);
    request.GetByteVector(payload);
    if (request.Failed()) {
        m_sink("error malformed raw send request");
        return;
    }
    auto message = std::make_unique<CMessage>(id, module, process, static_cast<uint64_t>(computer));
    // The bytes go in with PutRawVector, not the PutByteVector that carried them in the request,
    // as the caller has already laid out the body for the destination.
    message->PutRawVector(payload);
    KernelSendMessage(std::move(message));
}
