// The real timing server killed in the middle of taking passings: a console sends 10,000
// passings in batches of 100 and asks after each of the first half which passings the file
// holds; what those answers report is acknowledged. The rest are sent without waiting and the
// server is killed with SIGKILL while it still writes them. After a restart every
// acknowledged passing reads back unchanged under its id, the file holds whole records only,
// and every passing it holds of the console's is one that was sent, whole and in order. A
// competitor added to a running run is likewise kept once its echo reached the console.
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/PeerProcess.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestLocation.h"
#include "tests/support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Stream = Subprocess::Stream;

const auto kWait = ScaledTimeout(30s);
constexpr const char* kReady = "The kernel is ready; connections on port ";
constexpr uint32_t kBatch = 100;
constexpr uint32_t kBatches = 100;
constexpr uint32_t kAcknowledgedBatches = 50;
constexpr uint32_t kConsoleDecoder = 0xBEEF;  // marks the console's passings among the live ones
constexpr uint32_t kAnswerMost = 10000;
constexpr uint32_t kWhole = 0xFFFFFFFF;

std::string Hex(const uint8_t* bytes, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        hex += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
    }
    return hex;
}

std::vector<uint8_t> Unhex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The console's passing number `sequence`.
CBasePassing ConsolePassing(uint32_t sequence) {
    CBasePassing p(sequence);
    p.SetBits(0x0C);
    p.SetDecoderId(kConsoleDecoder);
    p.SetDecoderPassingId(sequence);
    p.SetTransponderCode(100000 + sequence);
    p.SetRtcTime(int64_t{sequence} * 1000 + 7);
    p.SetUtcTime(int64_t{sequence} * 1000 + 9);
    p.SetHits(sequence % 100);
    p.SetPassingBits(0x01);
    return p;
}

// DM_AddPassings with the batch: the run id, the count, the passings in their message form.
std::string AddPassingsPayload(uint32_t batch) {
    CVxBuffer payload(8 + kBatch * CBasePassing::kPackedSize);
    payload.PutUInt32(kWhole).PutUInt32(kBatch);
    for (uint32_t i = 0; i < kBatch; ++i) {
        ConsolePassing(batch * kBatch + i).Serialize(payload, false);
    }
    return Hex(payload.GetData(), payload.GetLength());
}

std::string RangeRequest(uint32_t first, uint32_t last) {
    CVxBuffer payload(12);
    payload.PutUInt32(kWhole).PutUInt32(first).PutUInt32(last);
    return Hex(payload.GetData(), payload.GetLength());
}

class PassingFileKillTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& server : m_servers) {
                std::cerr << "--- tramox-server " << server->Pid() << "\n"
                          << server->Transcript();
            }
            for (const auto& console : m_consoles) {
                std::cerr << "--- console " << console->Pid() << "\n"
                          << console->Process().Transcript();
            }
        }
    }

    std::map<std::string, std::string> Environment(const TempDir& data) const {
        return {{"TRAMOX_DATA", data.Path().string()},
                {"TRAMOX_CONNECTION_PORT", "0"},
                {"TRAMOX_TIME_SERVICE_PORT", "0"},
                {"TRAMOX_DISCOVERY_PORT", std::to_string(m_discovery.Port())},
                {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}};
    }

    // A ready server on the data folder and a console connected to its data manager.
    bool StartServerAndConsole() {
        m_servers.push_back(std::make_unique<Subprocess>(TestLocation("TRAMOX_SERVER"),
                                                         std::vector<std::string>{"--no-tray"},
                                                         Environment(m_serverData)));
        const auto ready = m_servers.back()->WaitForLine(Stream::kError, kReady, kWait);
        if (!ready) {
            return false;
        }
        std::string port = ready->substr(ready->find(kReady) + std::string(kReady).size());
        port = port.substr(0, port.find_first_not_of("0123456789"));

        m_consoles.push_back(std::make_unique<PeerProcess>(TestLocation("KERNEL_PEER"), "console",
                                                           Environment(m_consoleData)));
        PeerProcess& console = *m_consoles.back();
        if (!console.Expect({"notify", "0"})) {
            return false;
        }
        const size_t from = console.Mark();
        console.Command("start");
        console.Command("connect 127.0.0.1 " + port);
        const auto linked = console.Expect({"notify", "9"}, from);
        if (!linked || linked->size() != 4) {
            return false;
        }
        m_computer = (*linked)[2];
        m_process = (*linked)[3];
        return console.Expect({"module-info", "0x0004", m_process, m_computer, "1"}, from)
            .has_value();
    }

    PeerProcess& Console() { return *m_consoles.back(); }

    void Send(uint16_t id, const std::string& payloadHex) {
        char idText[8];
        std::snprintf(idText, sizeof idText, "0x%04X", id);
        ASSERT_TRUE(Console().Command("request 4 " + m_process + " " + m_computer + " " + idText +
                                      " " + payloadHex));
    }

    // The file's passings first..last as the server answers them: each id with the hex of its
    // message form.
    std::map<uint32_t, std::string> Read(uint32_t first, uint32_t last) {
        std::map<uint32_t, std::string> read;
        const size_t from = Console().Mark();
        Send(0x0070, RangeRequest(first, last));
        const auto answer = Console().Expect(
            [&](const std::vector<std::string>& words) {
                return words.size() >= 4 && words[0] == "unexpected" && words[1] == "0x0070" &&
                       words[3] == m_process;
            },
            from, kWait);
        EXPECT_TRUE(answer && answer->size() == 5);
        if (!answer || answer->size() != 5) {
            return read;
        }
        const std::vector<uint8_t> bytes = Unhex((*answer)[4]);
        EXPECT_GE(bytes.size(), 8u);
        uint32_t count = 0;
        std::memcpy(&count, bytes.data() + 4, sizeof count);
        EXPECT_EQ(bytes.size(), 8 + size_t{count} * CBasePassing::kPackedSize);
        for (uint32_t i = 0; i < count && 8 + (i + 1) * CBasePassing::kPackedSize <= bytes.size();
             ++i) {
            const uint8_t* form = bytes.data() + 8 + i * CBasePassing::kPackedSize;
            uint32_t id = 0;
            std::memcpy(&id, form, sizeof id);
            read[id] = Hex(form, CBasePassing::kPackedSize);
        }
        return read;
    }

    static CBasePassing Parse(const std::string& hex) {
        const std::vector<uint8_t> bytes = Unhex(hex);
        CVxBuffer buffer(CBasePassing::kPackedSize);
        buffer.PutBytes(bytes.data(), bytes.size());
        buffer.Rewind();
        uint32_t id = 0;
        buffer.GetUInt32(id);
        CBasePassing p(id);
        p.Serialize(buffer, true);
        return p;
    }

    TempDir m_serverData;
    TempDir m_consoleData;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    std::vector<std::unique_ptr<Subprocess>> m_servers;
    std::vector<std::unique_ptr<PeerProcess>> m_consoles;
    std::string m_process;
    std::string m_computer;
};

TEST_F(PassingFileKillTest, EveryAcknowledgedPassingSurvivesASigkillMidIngest) {
    ASSERT_TRUE(StartServerAndConsole());

    // Acknowledged: what the file answers hold of the console's passings, by id.
    std::map<uint32_t, std::string> acknowledged;
    uint32_t nextId = 0;
    uint32_t consolePassings = 0;
    for (uint32_t batch = 0; batch < kAcknowledgedBatches; ++batch) {
        Send(0x0071, AddPassingsPayload(batch));
        // Until this batch is in an answer: the live passings of the simulated appliance may
        // come between.
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (consolePassings < (batch + 1) * kBatch &&
               std::chrono::steady_clock::now() < deadline) {
            for (const auto& [id, hex] : Read(nextId, kWhole)) {
                nextId = id + 1;
                if (Parse(hex).GetDecoderId() == kConsoleDecoder) {
                    acknowledged[id] = hex;
                    ++consolePassings;
                }
            }
        }
        ASSERT_EQ(consolePassings, (batch + 1) * kBatch) << "batch " << batch;
    }

    // The second half goes without waiting; the server dies while it writes them.
    for (uint32_t batch = kAcknowledgedBatches; batch < kBatches; ++batch) {
        Send(0x0071, AddPassingsPayload(batch));
    }
    std::this_thread::sleep_for(50ms);
    m_servers.back()->Kill(SIGKILL);
    ASSERT_TRUE(m_servers.back()->Wait(kWait).has_value());

    ASSERT_TRUE(StartServerAndConsole());
    std::map<uint32_t, std::string> stored;
    for (uint32_t first = 0;; first += kAnswerMost) {
        const auto part = Read(first, first + kAnswerMost - 1);
        stored.insert(part.begin(), part.end());
        if (part.empty() || part.rbegin()->first < first + kAnswerMost - 1) {
            break;
        }
    }

    for (const auto& [id, hex] : acknowledged) {
        const auto found = stored.find(id);
        ASSERT_NE(found, stored.end()) << "acknowledged passing " << id << " is gone";
        EXPECT_EQ(found->second, hex) << "acknowledged passing " << id << " changed";
    }
    // Ids are dense and every record whole.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.begin()->first, 0u);
    EXPECT_EQ(stored.rbegin()->first + 1, stored.size());
    const auto size = std::filesystem::file_size(m_serverData.Path() / "Data" / "Passings.data");
    EXPECT_EQ(size, 4 + 60 * stored.size());
    // The console's passings are the ones sent, each once and in the order sent.
    uint32_t expected = 0;
    for (const auto& [id, hex] : stored) {
        const CBasePassing p = Parse(hex);
        if (p.GetDecoderId() != kConsoleDecoder) {
            continue;
        }
        const CBasePassing sent = ConsolePassing(expected);
        EXPECT_EQ(p.GetDecoderPassingId(), expected) << "passing " << id;
        EXPECT_EQ(p.GetTransponderCode(), sent.GetTransponderCode()) << "passing " << id;
        EXPECT_EQ(p.GetRtcTime(), sent.GetRtcTime()) << "passing " << id;
        EXPECT_EQ(p.GetUtcTime(), sent.GetUtcTime()) << "passing " << id;
        EXPECT_EQ(p.GetHits(), sent.GetHits()) << "passing " << id;
        ++expected;
    }
    EXPECT_GE(expected, kAcknowledgedBatches * kBatch);
    EXPECT_LE(expected, kBatches * kBatch);
    std::cout << "console passings stored before the kill: " << expected << " of "
              << kBatches * kBatch << ", acknowledged " << acknowledged.size() << "\n";
}

// A competitor added to a running run is on the disk once its echo reached the console: the
// server killed with SIGKILL right after the echo has the competitor after its restart.
TEST_F(PassingFileKillTest, ACompetitorAddedToARunningRunSurvivesASigkillAfterItsEcho) {
    ASSERT_TRUE(StartServerAndConsole());
    // The reply to a request: the hex of its payload.
    auto ask = [&](uint16_t id, const std::string& payloadHex) -> std::string {
        char idText[8];
        std::snprintf(idText, sizeof idText, "0x%04X", id);
        const size_t from = Console().Mark();
        Send(id, payloadHex);
        const auto answer = Console().Expect(
            [&](const std::vector<std::string>& words) {
                return words.size() == 5 && words[0] == "unexpected" && words[1] == idText &&
                       words[3] == m_process;
            },
            from, kWait);
        return answer ? (*answer)[4] : std::string();
    };
    auto firstWord = [](const std::string& hex) {
        const std::vector<uint8_t> bytes = Unhex(hex);
        uint32_t value = 0;
        if (bytes.size() >= sizeof value) {
            std::memcpy(&value, bytes.data(), sizeof value);
        }
        return value;
    };
    auto hexOf = [](CVxBuffer& buffer) { return Hex(buffer.GetData(), buffer.GetLength()); };

    CBaseEvent event;
    event.SetId(0x80000099);
    event.SetEventName("Kill meeting");
    event.SetParentId(0xFFFFFFFF);
    CVxBuffer eventPayload(256);
    WriteVxObject(eventPayload, event);
    const uint32_t eventId = firstWord(ask(0x0031, hexOf(eventPayload)));
    ASSERT_NE(eventId, 0u);

    CBaseRun run;
    run.SetId(0x40000001);
    run.SetRunName("Kill heat");
    run.SetEventId(eventId);
    CVxBuffer runPayload(512);
    WriteVxObject(runPayload, run);
    const uint32_t runId = firstWord(ask(0x0041, hexOf(runPayload)));
    ASSERT_NE(runId, 0u);
    run.SetId(runId);
    run.SetFlags(run.GetFlags() | CBaseRun::kFlagStarted);
    CVxBuffer started(512);
    WriteVxObject(started, run);
    ASSERT_FALSE(ask(0x0042, hexOf(started)).empty()) << "the run is started";

    CVxBuffer open(4);
    open.PutUInt32(runId);
    ASSERT_FALSE(ask(0x0049, hexOf(open)).empty());
    CBaseCompetitor competitor;
    competitor.SetNumber("42");
    competitor.SetRegistration("KILLED-AFTER-ECHO");
    CVxBuffer add(256);
    add.PutUInt32(runId).PutUInt32(1);
    competitor.Serialize(add, false);
    const std::string echo = ask(0x0062, hexOf(add));
    ASSERT_FALSE(echo.empty()) << "the console heard of the competitor";
    m_servers.back()->Kill(SIGKILL);
    ASSERT_TRUE(m_servers.back()->Wait(kWait).has_value());

    ASSERT_TRUE(StartServerAndConsole());
    const std::string reopened = ask(0x0049, hexOf(open));
    const std::string registration = "KILLED-AFTER-ECHO";
    EXPECT_NE(reopened.find(Hex(reinterpret_cast<const uint8_t*>(registration.data()),
                                registration.size())),
              std::string::npos)
        << "the competitor echoed before the kill is gone after the restart";
}

}  // namespace
