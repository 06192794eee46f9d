// The multi-loop and results-information streams with fuzzed input from outside: a console's
// settings payload, and texts of the records (names, announcements). A payload is applied whole
// or not at all: after a refusal the stream reports the settings it had, after an apply exactly
// those sent. A text field never ends a field or the record: a framed record holding fuzzed
// texts is one line that splits back into its fields. The TCP port of a payload is made 0 and
// every COM port leads nowhere, so no input reaches a real port or line.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/FeedPayloads.h"
#include "core/foundation/VxBuffer.h"
#include "feeds/vandrel/OutputStreamKDSFeed.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"

namespace {

// Where the TCP port lies in a settings payload: after three int32 and three bytes.
constexpr size_t kTcpPortOffset = 15;

struct Harness {
    Harness() {
        for (int port = 1; port <= 255; ++port) {
            setenv(("TRAMOX_COM" + std::to_string(port)).c_str(), "/nonexistent/fuzz-line", 1);
        }
    }
    FeedHostModule host;
};

Harness& GetHarness() {
    static Harness harness;
    return harness;
}

std::string SettingsBytes(COutputStreamVDFeed& stream) {
    CVxBuffer buffer(256);
    stream.WriteSettings(buffer);
    return BufferBytes(buffer);
}

// The settings answer a stream gives after taking the payload: its defaults in their place.
std::string ExpectedAnswer(COutputStreamVDFeed& stream, const std::string& payload) {
    CVxBuffer sent(256);
    FillBuffer(sent, payload);
    FeedCommonSettings common;
    VandrelSettingsApply applied;
    FUZZ_CHECK(common.ReadFrom(sent) && applied.ReadFrom(sent));
    CVxBuffer expected(256);
    common.WriteTo(expected);
    VandrelSettingsAnswer answer;
    answer.settings = applied.settings;
    answer.information = {stream.GetDefaultVersionInfo(), stream.GetDefaultStartOfRecord(),
                          stream.GetDefaultRecordSeparator()};
    answer.rates = applied.rates;
    answer.WriteTo(expected);
    return BufferBytes(expected);
}

void ApplySettings(COutputStreamVDFeed& stream, std::string payload) {
    if (payload.size() >= kTcpPortOffset + 4) {
        payload.replace(kTcpPortOffset, 4, std::string(4, '\0'));
    }
    const std::string before = SettingsBytes(stream);
    CVxBuffer message(256);
    FillBuffer(message, payload);
    const bool applied = stream.ReadSettings(message);
    const std::string after = SettingsBytes(stream);
    if (!applied) {
        FUZZ_CHECK(after == before);
        return;
    }
    FUZZ_CHECK(after == ExpectedAnswer(stream, payload));
}

void FrameTexts(COutputStreamVDFeed& stream, const std::string& texts) {
    const std::string first = texts.substr(0, texts.size() / 2);
    const std::string second = texts.substr(texts.size() / 2);
    const std::string body =
        stream.JoinFields({stream.FormatText(first), "1", stream.FormatText(second)});
    const std::string record = stream.FrameRecord('A', 'N', "7", first, body);
    const std::string& terminator = stream.GetRecordTerminator();
    FUZZ_CHECK(record.size() >= terminator.size());
    FUZZ_CHECK(record.compare(record.size() - terminator.size(), terminator.size(), terminator) ==
               0);
    const std::string line = record.substr(0, record.size() - terminator.size());
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    const std::string& separator = stream.GetSeparator();
    size_t separators = 0;
    for (size_t at = line.find(separator); at != std::string::npos;
         at = line.find(separator, at + separator.size())) {
        ++separators;
    }
    // Letter, flag, id, preamble and the three body fields.
    FUZZ_CHECK(separators == 6);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    for (uint8_t choice = 0; choice < 2; ++choice) {
        FeedCommonSettings common;
        common.enabled = choice;
        common.stopBits = 0;
        common.versionInfo = "5.9.0";
        FeedRepeatRates rates;
        rates.rates = {1, 60, 30, 15, 20, 30, 15, 30, 30, 60};
        CVxBuffer buffer(256);
        buffer.PutUInt8(choice);
        common.WriteTo(buffer);
        VandrelSettingsApply{{}, {"$", choice == 0 ? "\xA6" : "\xC2\xA6", 1, 1, 1, 0}, rates}
            .WriteTo(buffer);
        seeds.push_back(BufferBytes(buffer));
    }
    for (uint8_t choice = 2; choice < 4; ++choice) {
        seeds.push_back(std::string(1, static_cast<char>(choice)) +
                        "S\xC3\xA6ther \xC2\xA6 \"Ace\"\r\nLine \xD0\xA6");
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness& harness = GetHarness();
    FuzzInput input(data, size);
    const uint8_t choice = input.Byte();
    const std::string rest = input.Rest();
    harness.host.Forget();
    std::unique_ptr<COutputStreamVDFeed> stream;
    if (choice % 2 == 0) {
        stream = std::make_unique<COutputStreamVDFeed>(harness.host, "DataFeed", "Vandrel", 0);
    } else {
        stream = std::make_unique<COutputStreamKDSFeed>(harness.host, "DataFeed", "KDS", 0);
    }
    if (choice % 4 < 2) {
        ApplySettings(*stream, rest);
    } else {
        FrameTexts(*stream, rest);
    }
    return 0;
}
