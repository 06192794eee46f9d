#pragma once

#include "core/kernel/BaseModule.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The module of the kernel peer program: it reports what the kernel tells it and the texts it
// receives as lines, sends texts on request, and counts bursts of items, answering the last
// item of each burst with the count.
//
// Threads: everything runs on the container's thread; the line sink must take lines from it.
class CRecordingModule : public CBaseModule {
public:
    static constexpr uint16_t kModuleId = 0x0050;
    static constexpr const char* kName = "Recorder";

    // Module messages. A text: the text. A send request, which the module addresses to itself:
    // destination module (16-bit), process (32-bit), computer (64-bit) and the text to send
    // there. A burst item: how many items of the burst follow it (32-bit). The answer to the
    // last item: the number of items counted since the previous answer (32-bit).
    static constexpr uint16_t kText = 0x5001;
    static constexpr uint16_t kSendRequest = 0x5002;
    static constexpr uint16_t kBurstItem = 0x5003;
    static constexpr uint16_t kBurstCounted = 0x5004;
    // A raw send request: destination module, process, computer, the message id (16-bit) and
    // the payload bytes. Messages the module has no case for are written with their payload in
    // hexadecimal, so the answers of other modules can be read from the lines.
    static constexpr uint16_t kRawSendRequest = 0x5005;

    using LineSink = std::function<void(const std::string& line)>;

    explicit CRecordingModule(LineSink sink);
    ~CRecordingModule() override;

    // The request that makes the module send the text to the destination; the caller posts it
    // to the kernel of the module's own process.
    static std::unique_ptr<CMessage> NewSendRequest(uint32_t ownProcess, uint64_t ownComputer,
                                                    uint16_t module, uint32_t process,
                                                    uint64_t computer, const std::string& text);

    // The request that makes the module send a message with the id and payload.
    static std::unique_ptr<CMessage> NewRawSendRequest(uint32_t ownProcess, uint64_t ownComputer,
                                                       uint16_t module, uint32_t process,
                                                       uint64_t computer, uint16_t id,
                                                       const std::vector<uint8_t>& payload);

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                      uint32_t active) override;

private:
    void Send(CMessage& request);
    void SendRaw(CMessage& request);

    LineSink m_sink;
    uint32_t m_counted = 0;
};
