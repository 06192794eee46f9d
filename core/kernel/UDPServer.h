#pragma once

#include "core/foundation/FileHandle.h"
#include "core/kernel/DiscoverySettings.h"
#include "core/kernel/K5Parser.h"
#include "core/kernel/KernelInfo.h"
#include "core/kernel/KernelMessageIds.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>

class CZelMessageQueue;

// Server discovery: every kernel runs it. It broadcasts queries as K5 records in UDP datagrams,
// answers the queries of others with a description of its own kernel, and reports every kernel
// that answers its own latest query to the kernel thread (message 0x37 with a CKernelInfo).
//
// Its receive thread does all the work; the kernel thread only starts, stops and asks for a
// search. Datagrams are taken one at a time and every field is checked before it is used: an
// answer with a field too short for its value is dropped. The list of kernels found is capped.
class CUDPServer : public CK5Parser {
public:
    static constexpr uint16_t kKernelFoundId = KernelMessageId::kKernelFound;
    static constexpr uint16_t kRecordType = 1;
    static constexpr uint8_t kFirstField = 1;
    static constexpr uint8_t kStampField = 15;
    static constexpr size_t kMaxDatagram = 1024;
    static constexpr size_t kMaxKernelsFound = 256;

    // Describes the own kernel for an answer: host, address, netmask, connection port, computer
    // id, product number, language, package and version words, process kind, short name and
    // version text. Called on the receive thread.
    using SelfDescription = std::function<CKernelInfo()>;

    CUDPServer(CZelMessageQueue* kernel, const DiscoverySettings& settings,
               SelfDescription describeSelf);
    ~CUDPServer() override;

    // Opens the socket and starts the receive thread; the first query goes out within a tick.
    // On failure `error` says why and the result is false.
    bool Start(std::string& error);
    // Ends the receive thread and closes the socket. Does nothing when not running.
    void Stop();
    // A query goes out within a tick. Any thread.
    void RequestSearch() { m_searchRequested.store(true); }

    bool IsRunning() const { return m_running.load(); }
    // The port bound; 0 when not running.
    uint16_t GetPort() const { return m_port; }

protected:
    void OnRecords(uint32_t context) override;

private:
    bool OpenSocket(std::string& error);
    void ReceiveThread();
    void SendQuery();
    void Answer(CK5Record& query);
    void TakeAnswer(CK5Record& answer, uint32_t sender);
    void Broadcast(const std::vector<uint8_t>& bytes);
    void Report(const CKernelInfo& info);

    CZelMessageQueue* const m_kernel;
    const DiscoverySettings m_settings;
    const SelfDescription m_describeSelf;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_searchRequested{true};
    CFileHandle m_socket;
    uint16_t m_port = 0;
    std::thread m_thread;

    // Receive thread only.
    int64_t m_queryStamp = 0;
    std::map<int64_t, CKernelInfo> m_kernelsFound;
};
