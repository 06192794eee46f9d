#pragma once

#include "core/foundation/FileHandle.h"
#include "core/kernel/KernelObserver.h"
#include "core/kernel/ModuleDefinition.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CKernelThread;

// The application of the kernel peer program, which tests run as a server or a console
// process. It starts the kernel, registers the recording module when the kernel is ready, writes
// one line to its standard output for every notification of the kernel (and the module writes
// its own), and carries out commands read line by line from its standard input:
//   connect <dotted address> <port>          open a connection
//   search                                   ask discovery for servers
//   start | stop-modules                     start or stop all modules
//   send <module> <process> <computer> <text> the recording module sends the text
//   request <module> <process> <computer> <id> [<payload in hex>]
//                                            the recording module sends that message; answers
//                                            come back as "unexpected <id> from <process> <hex>"
//   tell <module> <text>                     a module of this process gets the text as a
//                                            text message (the recording module's kText)
//   shutdown [forced]                        request the shutdown
// The end of the input requests a forced shutdown. After notification 8 the kernel is deleted
// and Run returns: 0, or 1 when the kernel's services could not start.
//
// Threads: Run, the commands and the notifications run on the main thread; OnMessagePosted
// (kernel's and containers' threads) only wakes it, and the line writer takes lines from any
// thread.
class CPeerApplication : public CKernelObserver {
public:
    // Makes the modules a program adds beside the recording module, each with the line writer. A
    // line is written as it is, with nothing copied on the way: a race console's line naming a
    // long run's million rows is megabytes.
    using LineSink = std::function<void(std::string_view line)>;
    using ModuleMaker = std::function<std::vector<ModuleDefinition>(const LineSink& sink)>;

    explicit CPeerApplication(ModuleMaker extraModules = nullptr);
    ~CPeerApplication() override;

    int Run();

    void OnMessagePosted() override;
    void OnKernelReady() override;
    void OnModuleMessages(uint16_t module) override;
    void OnProcessConnected(uint8_t product, uint32_t processKind, const std::string& host,
                            uint64_t computer, uint32_t address, uint32_t process) override;
    void OnConnectionFailed(const ConnectionFailure& failure) override;
    void OnProcessDisconnected(uint8_t product, uint32_t processKind, const std::string& host,
                               uint64_t computer, uint32_t address, uint32_t process) override;
    void OnTimeSynchronised(uint32_t serverSeconds) override;
    void OnModuleReady(uint16_t module) override;
    void OnAllModulesStopped() override;
    void OnConnectionReady(uint64_t computer, uint32_t process) override;
    void OnVersionMismatch(uint32_t address, uint32_t packageWord, uint8_t product) override;
    void OnKernelInfo(const CKernelInfo& info) override;
    void OnLanguageSelected(uint32_t language) override;

    // Any thread.
    void WriteLine(std::string_view line);

private:
    CKernelThread* Kernel() const;
    void DrainNotifications();
    // Takes what the input holds; false once it has ended.
    bool ReadInput();
    void Execute(const std::string& command);
    // The request command; false when its words are not one.
    bool ExecuteRawRequest(const std::vector<std::string_view>& words);
    void WriteProcessLine(int notification, uint8_t product, uint32_t processKind,
                          const std::string& host, uint64_t computer, uint32_t address,
                          uint32_t process);

    ModuleMaker m_extraModules;
    CFileHandle m_wakeRead;
    CFileHandle m_wakeWrite;
    std::string m_input;
    bool m_inputEnded = false;
    bool m_ended = false;
    std::mutex m_outputMutex;  // guards standard output
};
