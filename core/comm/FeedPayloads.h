#pragma once

#include "core/foundation/PayloadFields.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Payloads of the feed modules' messages (modules 32 and 67).

// The answer to FEED_Connect.
struct FeedConnectReply : CPayload<FeedConnectReply> {
    std::string hostName;
    uint32_t comPortMask = 0;  // bit n: COMn present
    std::vector<uint32_t> addresses;  // IPv4, as the socket layer stores them
    template <typename F>
    void Fields(F& f) { f(hostName); f(comPortMask); f.List(addresses); }
};

// The settings every stream has, in wire order. Parity: 0 none, 1 even, 2 odd, 3 mark, 4
// space; stop bits: 0 one, 1 one and a half, 2 two.
struct FeedCommonSettings : CPayload<FeedCommonSettings> {
    int32_t enabled = 0;
    int32_t comPort = 0;
    int32_t baudRate = 9600;
    uint8_t parity = 0;
    uint8_t dataBits = 8;
    uint8_t stopBits = 1;
    int32_t tcpPort = 0;
    std::string versionInfo;
    template <typename F>
    void Fields(F& f) {
        f(enabled); f(comPort); f(baudRate); f(parity); f(dataBits); f(stopBits); f(tcpPort);
        f(versionInfo);
    }
};

// What the scoreboard stream adds to the common settings, in wire order.
struct SorvaneStreamSettings : CPayload<SorvaneStreamSettings> {
    int32_t corEnable = 0;
    int32_t enableSP = 0;
    int32_t enableSR = 0;
    int32_t numberOfLines = 75;
    template <typename F>
    void Fields(F& f) { f(corEnable); f(enableSP); f(enableSR); f(numberOfLines); }
};

// What the scoreboard feed adds to its stream's settings, in wire order (a flag is one byte).
struct ScoreboardFeedSettings : CPayload<ScoreboardFeedSettings> {
    uint8_t legacyMode = 0;
    uint8_t autoRefreshMode = 0;
    uint32_t autoRefreshInterval = 5;
    template <typename F>
    void Fields(F& f) { f(legacyMode); f(autoRefreshMode); f(autoRefreshInterval); }
};

// The local app feed's settings: all it has.
struct AppFeedStreamSettings : CPayload<AppFeedStreamSettings> {
    int32_t enabled = 0;
    int32_t tcpPort = 0;
    template <typename F>
    void Fields(F& f) { f(enabled); f(tcpPort); }
};

// One output queue of a status record.
struct FeedQueueStatus {
    std::string name;
    uint32_t valueA = 0;
    uint32_t valueB = 0;
    uint32_t clientKey = 0;
    std::array<uint32_t, 3> counters{};
    template <typename F>
    void Fields(F& f) {
        f(name); f(valueA); f(valueB); f(clientKey);
        for (uint32_t& counter : counters) { f(counter); }
    }
};

// A stream's status: the serial port's queue (port 0 when none is open) and one per TCP client.
struct FeedStatus : CPayload<FeedStatus> {
    uint32_t serialPort = 0;
    std::array<uint32_t, 3> serialCounters{};
    std::vector<FeedQueueStatus> clients;
    template <typename F>
    void Fields(F& f) {
        f(serialPort);
        for (uint32_t& counter : serialCounters) { f(counter); }
        f.List(clients);
    }
};

// The ten repeat rates of the multi-loop stream, keyed by record kind 0 to 9 (H A C E F I R S T
// V), always travelling in the key order 0, 4, 9, 3, 1, 6, 8, 2, 7, 5.
struct FeedRepeatRates : CPayload<FeedRepeatRates> {
    static constexpr std::array<int, 10> kWireOrder = {0, 4, 9, 3, 1, 6, 8, 2, 7, 5};
    std::array<int32_t, 10> rates{};
    template <typename F>
    void Fields(F& f) {
        for (int key : kWireOrder) { f(rates[static_cast<size_t>(key)]); }
    }
};

// The multi-loop stream's settings after the common ones; the three information texts come only
// with the settings answer and are never sent back.
struct VandrelSettings {
    std::string startOfRecord;
    std::string recordSeparator;
    int32_t useDefRecordSeparator = 1;
    int32_t useMilliseconds = 1;
    int32_t sendEvents = 0;
    int32_t sendDriverID = 0;
    template <typename F>
    void Fields(F& f) {
        f(startOfRecord); f(recordSeparator); f(useDefRecordSeparator); f(useMilliseconds);
        f(sendEvents); f(sendDriverID);
    }
};

// The multi-loop stream's part of the settings answer: its settings, the built-in banner, start
// of record and field separator (for a dialog to offer them), and the repeat rates.
struct VandrelSettingsAnswer : CPayload<VandrelSettingsAnswer> {
    VandrelSettings settings;
    std::array<std::string, 3> information;
    FeedRepeatRates rates;
    template <typename F>
    void Fields(F& f) {
        settings.Fields(f);
        for (std::string& text : information) { f(text); }
        rates.Fields(f);
    }
};

// The multi-loop stream's part of the settings a console applies.
struct VandrelSettingsApply : CPayload<VandrelSettingsApply> {
    VandrelSettings settings;
    FeedRepeatRates rates;
    template <typename F>
    void Fields(F& f) {
        settings.Fields(f);
        rates.Fields(f);
    }
};
