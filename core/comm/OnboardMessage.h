#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class CVxBuffer;

// One message of the onboard feed to a competitor's onboard display, as the server reports it:
// a header and the body of its kind (256 lap message, 257 gap message, 258 personal message).
// The appliance link reads it and the J6 data manager writes it with these same readers and
// writers.
class OnboardMessage {
public:
    static constexpr uint16_t kLap = 256;
    static constexpr uint16_t kGap = 257;
    static constexpr uint16_t kPersonal = 258;
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    struct GapEntry {
        uint8_t kind = 255;
        uint16_t laps = 0xFFFF;
        int64_t time = kNoTime;
    };

    OnboardMessage() = default;
    OnboardMessage(int64_t key, uint16_t kind);

    // The header's defaults with the key and kind.
    void Init(int64_t key, uint16_t kind);
    // The header's and the kind's body defaults.
    void InitKind256(int64_t key);
    void InitKind257(int64_t key);
    void InitKind258(int64_t key);

    // The header after key and kind, which the reader takes first; the writer writes them too.
    // A short read leaves the message unchanged (false).
    bool ReadHeader(CVxBuffer& buffer);
    void WriteHeader(CVxBuffer& buffer) const;
    // The body of each kind, after the header.
    bool ReadKind256(CVxBuffer& buffer);
    bool ReadKind257(CVxBuffer& buffer);
    bool ReadKind258(CVxBuffer& buffer);
    void WriteKind256(CVxBuffer& buffer) const;
    void WriteKind257(CVxBuffer& buffer) const;
    void WriteKind258(CVxBuffer& buffer) const;

    // The raw data, each byte as two hex digits and a space, "|" before every byte but the
    // first.
    std::string FormatTitle() const;
    // The delivery status's text; empty for an unknown status.
    std::string GetStatusText() const;

    // Header
    int64_t key = 0;
    uint16_t kind = kLap;
    uint32_t transponder = 0xFFFFFFFF;
    uint8_t sequenceNumber = 255;
    uint32_t messageNumber = 0xFFFFFFFF;
    uint16_t status = 0xFFFF;
    std::vector<uint8_t> rawData;
    uint32_t value = 0xFFFFFFFF;
    int64_t time = kNoTime;
    int64_t secondTime = 0;
    uint8_t flag = 0;
    uint16_t version = 0;

    // Kind 256
    uint8_t runType = 255;
    int32_t classBasedResults = 1;
    uint8_t positionSign = 255;
    uint8_t position = 255;
    uint8_t trend = 255;
    int64_t lapTime = kNoTime;
    uint16_t laps = 0xFFFF;
    uint16_t lapsToGo = 0xFFFF;
    int64_t timeToGo = kNoTime;
    uint8_t displayVersion = 255;

    // Kind 257: ahead, behind, difference.
    std::array<GapEntry, 3> gaps{};
    uint16_t numberBehind = 0xFFFF;

    // Kind 258
    uint8_t lastLapSign = 255;
    int64_t lastLapDifference = kNoTime;
    uint8_t bestSign = 255;
    int64_t bestDifference = kNoTime;

    template <typename F>
    void HeaderFields(F& f) {
        f(transponder); f(sequenceNumber); f(messageNumber); f(status); f(rawData); f(value);
        f(time); f(secondTime); f(flag); f(version);
    }
    template <typename F>
    void Kind256Fields(F& f) {
        f(runType); f(classBasedResults); f(positionSign); f(position); f(trend); f(lapTime);
        f(laps); f(lapsToGo); f(timeToGo); f(displayVersion);
    }
    template <typename F>
    void Kind257Fields(F& f) {
        for (GapEntry& gap : gaps) {
            f(gap.kind); f(gap.laps); f(gap.time);
        }
        f(numberBehind);
    }
    template <typename F>
    void Kind258Fields(F& f) {
        f(lastLapSign); f(lastLapDifference); f(bestSign); f(bestDifference);
    }
};
