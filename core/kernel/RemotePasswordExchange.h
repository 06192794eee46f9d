#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class CMessage;
class CVxBuffer;

// Message 0x101C between kernels: a console changes the remote-access password of the servers
// it is linked to without the password crossing the link. Three steps, the first int32 of the
// payload telling which:
//   1 (console to server): asks for a challenge.
//   2 (server to console): the stored value's parameters (RemotePasswordParameters) and a fresh
//     random challenge for that console.
//   3 (console to server): the proof of the old password over the challenge bound to both
//     processes, and the stored form of the new password (salted hash, made by the console).
// Inside a process, 0x101C keeps its two texts (new and old password) from the application.
struct RemotePasswordStep {
    static constexpr int32_t kAskChallenge = 1;
    static constexpr int32_t kChallenge = 2;
    static constexpr int32_t kChange = 3;

    int32_t step = 0;
    std::string parameters;  // step 2
    std::string challenge;   // step 2
    std::string proof;       // step 3
    std::string newStored;   // step 3

    void WriteTo(CVxBuffer& buffer) const;
    // False for a short payload or an unknown step.
    bool ReadFrom(CVxBuffer& buffer);
};

// The password exchange of one kernel, held by its thread. Processes are named by computer and
// process id, as in the messages' source and destination.
class CRemotePasswordExchange {
public:
    struct Process {
        uint64_t computer = 0;
        uint32_t process = 0;
        // The check misreads the comparison the compiler writes for a defaulted <=>.
        auto operator<=>(const Process&) const = default;  // NOLINT(modernize-use-nullptr)
    };

    enum class Outcome {
        kNone,        // nothing this end handles
        kChallenged,  // server: a console was given a challenge
        kChanged,     // server: the proof held, the stored value is the new one
        kRefused,     // server: the proof did not hold or no challenge was open; nothing changed
    };

    explicit CRemotePasswordExchange(Process own) : m_own(own) {}

    // Console: keeps the request for the challenges to come; the message to send every server.
    std::unique_ptr<CMessage> Request(std::string password, std::string oldPassword);
    // Handles a step that came over a link; the answer to send its sender, or null. A server
    // answers step 1 with a challenge and applies step 3 to `stored`; a console answers step 2
    // while a request waits.
    std::unique_ptr<CMessage> OnLinkMessage(CMessage& message, bool server, std::string& stored,
                                            Outcome& outcome);

    // The text a proof covers: the challenge and both ends.
    static std::string BoundChallenge(std::string_view challenge, Process server, Process console);

private:
    std::unique_ptr<CMessage> Answer(const RemotePasswordStep& step, Process peer) const;

    Process m_own;
    // Console: the request that waits for the servers' challenges.
    std::optional<std::pair<std::string, std::string>> m_request;
    // Server: the challenge each console was given, used once.
    std::map<Process, std::string> m_challenges;
};
