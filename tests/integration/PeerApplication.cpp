/*
 * Runs a kernel under the control of text commands on standard input and reports what happens as
 * lines on standard output. Run waits on two descriptors: a pipe that OnMessagePosted writes to,
 * and standard input, whose lines go to Execute. Each wake-up dispatches the queued messages
 * before new input is read. The loop goes on until OnAllModulesStopped sets m_ended, so a shutdown
 * is only requested by a command or the end of input and completes later. WriteLine is shared with
 * the modules, which get it as a callback.
 */
#include "tests/integration/PeerApplication.h"

#include "core/foundation/Package.h"
#include "core/kernel/KernelInfo.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/kernel/ModuleDefinition.h"
#include "tests/integration/RecordingModule.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// The address is in network byte order, as inet_pton leaves it in Execute, so it goes through
// without a swap.
std::string Dotted(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr value{};
    value.s_addr = address;
    inet_ntop(AF_INET, &value, text, sizeof text);
    return text;
}

// The words of a command line; the last one takes the rest of the line when `words` is reached.
std::vector<std::string_view> Split(std::string_view line, size_t words) {
    // The parts are views into `line`, which must outlive them. Runs of spaces count as one
    // separator, except inside the last part: "tell 5 big  race" split into 3 words ends with "big
    // race".
    std::vector<std::string_view> parts;
    size_t start = line.find_first_not_of(' ');
    while (start != std::string_view::npos) {
        if (parts.size() + 1 == words) {
            parts.push_back(line.substr(start));
            break;
        }
        const size_t end = line.find(' ', start);
        parts.push_back(line.substr(start, end - start));
        start = end == std::string_view::npos ? end : line.find_first_not_of(' ', end);
    }
    return parts;
}

// A decimal number, or a hexadecimal one after "0x".
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    int base = 10;
    // from_chars takes no "0x" itself, so the prefix is cut off: "0x0004" is read as 4. A bare
    // "0x" stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used and fit the type: "12a" fails, and so does 70000 for a uint16_t.
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

CPeerApplication::CPeerApplication(ModuleMaker extraModules)
    : m_extraModules(std::move(extraModules)) {
    int fds[2];
    // Neither end may block: Run reads until the pipe is empty, and a poster must not wait when it
    // is full. If the pipe can't be made, the descriptors stay invalid and Run returns 2.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead.Reset(fds[0]);
        m_wakeWrite.Reset(fds[1]);
    }
}

CPeerApplication::~CPeerApplication() {
    // The kernel's modules write through this object, so the kernel goes while the mutex and the
    // pipe still exist; members are destroyed only after this body.
    DeleteKernel();
}

int CPeerApplication::Run() {
    if (!m_wakeRead.IsValid()) {
        return 2;
    }
    StartKernel();
    while (!m_ended) {
        // poll skips a negative descriptor. Without that, an ended standard input would be
        // reported ready on every pass and the loop would spin.
        pollfd fds[2] = {{m_wakeRead.Get(), POLLIN, 0},
                         {m_inputEnded ? -1 : STDIN_FILENO, POLLIN, 0}};
        // An interrupted poll leaves the zeros set above in revents, so the pass merely drains the
        // queue and polls again.
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        if (fds[0].revents != 0) {
            char bytes[256];
            // Many posts may share one wake-up. The pipe is emptied before the queue, so a message
            // posted during the drain leaves a new byte and the next poll returns at once.
            while (read(m_wakeRead.Get(), bytes, sizeof bytes) > 0) {
            }
        }
        // Whatever was posted before the wake-up bytes were read is in the queue now.
        DrainNotifications();
        if (fds[1].revents != 0 && !ReadInput()) {
            m_inputEnded = true;
            // With the input gone no command can end the process any more, so the shutdown is
            // forced; the loop still runs until the modules have stopped.
            RequestShutdown(true);
        }
    }
    CKernelThread* kernel = Kernel();
    // Copied out before the kernel that holds it is deleted.
    const std::string failure = kernel != nullptr ? kernel->GetStartFailure() : "no kernel";
    DeleteKernel();
    WriteLine(failure.empty() ? "ended" : "ended with failure " + failure);
    return failure.empty() ? 0 : 1;
}

void CPeerApplication::OnMessagePosted() {
    // The value means nothing; the byte only makes the pipe readable so that poll returns.
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = write(m_wakeWrite.Get(), &byte, 1);
}

void CPeerApplication::DrainNotifications() {
    while (std::unique_ptr<CMessage> message = GetMessage(false)) {
        Dispatch(*message);
    }
}

bool CPeerApplication::ReadInput() {
    char bytes[4096];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    // Nothing to read just now isn't the end of the input; a read of 0 bytes is.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    if (n <= 0) {
        return false;
    }
    m_input.append(bytes, static_cast<size_t>(n));
    size_t end;
    // One read may bring several commands or part of one. After "start\nsea" the first is carried
    // out and "sea" waits for the rest of its line.
    while ((end = m_input.find('\n')) != std::string::npos) {
        const std::string command = m_input.substr(0, end);
        m_input.erase(0, end + 1);
        Execute(command);
    }
    return true;
}

void CPeerApplication::Execute(const std::string& command) {
    // Five words suit "send", whose text is the fifth and may hold spaces. The verbs with another
    // layout split the command again.
    const std::vector<std::string_view> words = Split(command, 5);
    if (words.empty()) {
        return;
    }
    const std::string_view verb = words[0];
    // A request has at most six words. Splitting into seven makes a surplus word visible, so it is
    // refused instead of joining the payload. A refused request matches no verb below and ends at
    // the error line.
    if (verb == "request" && ExecuteRawRequest(Split(command, 7))) {
        return;
    }
    if (verb == "connect" && words.size() == 3) {
        in_addr address{};
        uint16_t port = 0;
        if (inet_pton(AF_INET, std::string(words[1]).c_str(), &address) == 1 &&
            ParseNumber(words[2], port)) {
            OpenConnection(address.s_addr, port);
            return;
        }
    } else if (verb == "search" && words.size() == 1) {
        SendRequest36();
        return;
    } else if (verb == "start" && words.size() == 1) {
        SendRequest1012();
        return;
    } else if (verb == "stop-modules" && words.size() == 1) {
        SendRequest102A();
        return;
    } else if (verb == "shutdown" &&
               (words.size() == 1 || (words.size() == 2 && words[1] == "forced"))) {
        RequestShutdown(words.size() == 2);
        return;
    } else if (verb == "tell" && words.size() >= 3) {
        // Split again so that the text keeps its spaces: "tell 4 a b c" gives "a b c", where the
        // five-word split has only "a".
        const std::vector<std::string_view> parts = Split(command, 3);
        uint16_t module = 0;
        CKernelThread* kernel = Kernel();
        if (kernel != nullptr && ParseNumber(parts[1], module)) {
            const CPackage& package = *CPackage::Current();
            auto text = std::make_unique<CMessage>(CRecordingModule::kText, module, 0, 0);
            text->SetSource(CRecordingModule::kModuleId, package.GetProcessId(),
                            package.GetMacAddress());
            text->PutString(std::string(parts[2]));
            kernel->PostMessage(std::move(text));
            return;
        }
    } else if (verb == "send" && words.size() == 5) {
        uint16_t module = 0;
        uint32_t process = 0;
        uint64_t computer = 0;
        CKernelThread* kernel = Kernel();
        if (kernel != nullptr && ParseNumber(words[1], module) && ParseNumber(words[2], process) &&
            ParseNumber(words[3], computer)) {
            const CPackage& package = *CPackage::Current();
            kernel->PostMessage(
                CRecordingModule::NewSendRequest(package.GetProcessId(), package.GetMacAddress(),
                                                 module, process, computer, std::string(words[4])));
            return;
        }
    }
    // Reached by unknown verbs, and also by known ones whose arguments don't parse or that find no
    // kernel.
    WriteLine("error bad command: " + command);
}

// Everything is checked before anything is posted, so a false result means that nothing was sent.
bool CPeerApplication::ExecuteRawRequest(const std::vector<std::string_view>& words) {
    uint16_t module = 0;
    uint32_t process = 0;
    uint64_t computer = 0;
    uint16_t id = 0;
    CKernelThread* kernel = Kernel();
    if (kernel == nullptr || (words.size() != 5 && words.size() != 6) ||
        !ParseNumber(words[1], module) || !ParseNumber(words[2], process) ||
        !ParseNumber(words[3], computer) || !ParseNumber(words[4], id)) {
        return false;
    }
    std::vector<uint8_t> payload;
    // The payload may be left out and is then empty. Otherwise two digits make a byte: "0a1F"
    // gives 10 and 31.
    const std::string_view hex = words.size() == 6 ? words[5] : std::string_view();
    if (hex.size() % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < hex.size(); i += 2) {
        uint8_t byte = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
        // from_chars stops quietly at a bad second digit, reading "1g" as 1; comparing the end
        // catches that.
        if (error != std::errc() || end != hex.data() + i + 2) {
            return false;
        }
        payload.push_back(byte);
    }
    const CPackage& package = *CPackage::Current();
    kernel->PostMessage(CRecordingModule::NewRawSendRequest(
        package.GetProcessId(), package.GetMacAddress(), module, process, computer, id, payload));
    return true;
}

CKernelThread* CPeerApplication::Kernel() const {
    // Null when there is no kernel or it is of another type, so callers test the result before
    // using it.
    return dynamic_cast<CKernelThread*>(GetKernel());
}

void CPeerApplication::WriteLine(std::string_view line) {
    // Keeps a line and its line break together when several threads write.
    std::lock_guard lock(m_outputMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is held in a buffer, so a reader waiting for this line would not get it
    // without the flush.
    std::fflush(stdout);
}

void CPeerApplication::WriteProcessLine(int notification, uint8_t product, uint32_t processKind,
                                        const std::string& host, uint64_t computer,
                                        uint32_t address, uint32_t process) {
    WriteLine("notify " + std::to_string(notification) + " " + std::to_string(product) + " " +
              std::to_string(processKind) + " " + host + " " + std::to_string(computer) + " " +
              Dotted(address) + " " + std::to_string(process));
}

void CPeerApplication::OnKernelReady() {
    CKernelThread* kernel = Kernel();
    if (kernel == nullptr) {
        return;
    }
    WriteLine("notify 0 " + std::to_string(kernel->GetConnectionPort()));
    ModuleDefinition definition;
    definition.moduleId = CRecordingModule::kModuleId;
    definition.name = CRecordingModule::kName;
    // The factory and the writer inside it keep `this`, so the application has to outlive the
    // modules made here.
    definition.factory = [this] {
        return std::make_unique<CRecordingModule>(
            [this](const std::string& line) { WriteLine(line); });
    };
    kernel->AddModule(definition);
    if (m_extraModules) {
        for (const ModuleDefinition& extra :
             m_extraModules([this](std::string_view line) { WriteLine(line); })) {
            kernel->AddModule(extra);
        }
    }
}

void CPeerApplication::OnModuleMessages(uint16_t module) {
    if (CKernelThread* kernel = Kernel()) {
        // A module that the kernel doesn't find is passed over.
        if (CModuleContainer* container = kernel->FindModule(module)) {
            container->ProcessMessages(false);
        }
    }
}

void CPeerApplication::OnProcessConnected(uint8_t product, uint32_t processKind,
                                          const std::string& host, uint64_t computer,
                                          uint32_t address, uint32_t process) {
    WriteProcessLine(NotificationId(KernelNotification::kProcessConnected), product, processKind,
                     host, computer, address, process);
}

void CPeerApplication::OnConnectionFailed(const ConnectionFailure& failure) {
    WriteLine("notify 4 " + Dotted(failure.address));
}

void CPeerApplication::OnProcessDisconnected(uint8_t product, uint32_t processKind,
                                             const std::string& host, uint64_t computer,
                                             uint32_t address, uint32_t process) {
    WriteProcessLine(NotificationId(KernelNotification::kProcessDisconnected), product, processKind,
                     host, computer, address, process);
}

void CPeerApplication::OnTimeSynchronised(uint32_t serverSeconds) {
    WriteLine("notify 6 " + std::to_string(serverSeconds));
}

void CPeerApplication::OnModuleReady(uint16_t module) {
    WriteLine("notify 7 " + std::to_string(module));
}

void CPeerApplication::OnAllModulesStopped() {
    WriteLine("notify 8");
    // Run tests this only at the top of its loop, so the pass under way is finished before the
    // kernel is deleted.
    m_ended = true;
}

void CPeerApplication::OnConnectionReady(uint64_t computer, uint32_t process) {
    // The computer comes before the process here, while "request" and "send" take the process
    // first.
    WriteLine("notify 9 " + std::to_string(computer) + " " + std::to_string(process));
}

void CPeerApplication::OnVersionMismatch(uint32_t address, uint32_t packageWord, uint8_t product) {
    WriteLine("notify 10 " + Dotted(address) + " " + std::to_string(packageWord) + " " +
              std::to_string(product));
}

void CPeerApplication::OnKernelInfo(const CKernelInfo& info) {
    // The host leads in this line; in the process lines the product and the process kind stand
    // before it.
    WriteLine("notify 1 " + info.m_hostName + " " + Dotted(info.m_address) + " " +
              std::to_string(info.m_port) + " " + std::to_string(info.m_processKind) + " " +
              std::to_string(info.m_productNumber));
}

void CPeerApplication::OnLanguageSelected(uint32_t language) {
    WriteLine("notify 11 " + std::to_string(language));
}
