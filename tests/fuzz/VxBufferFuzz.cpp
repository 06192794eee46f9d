// Message buffers and parameter sets read from outside bytes. A buffer read by a sequence of
// typed reads never reads past its end, stops for good at the first failed read, and what the
// reads took, written in the same order, reads back the same. A parameter set read from a buffer
// or from its XML line form writes what it read.
#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The first input byte modulo kModeCount picks the mode, and each seed starts with one of these
// values.
enum Mode : uint8_t { kTypedReads, kParameterSet, kParameterValues, kParameterXml, kModeCount };

// Must match the cases of ReadKind and WriteKind, where the default stands for kind 7. A new kind
// needs both switches and a value in the typed seed.
constexpr int kKinds = 8;

// Values are compared as bytes, not as numbers, so a double that is NaN still equals itself after
// the round trip.
template <typename T>
std::string Raw(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// The string must hold at least sizeof(T) bytes. That is so because WriteKind gets each value with
// the kind that ReadKind produced it for.
template <typename T>
T FromRaw(const std::string& raw) {
    T value{};
    std::memcpy(&value, raw.data(), sizeof value);
    return value;
}

// One value of the kind, as its bytes in memory (texts and vectors as their content); false
// when the read failed.
bool ReadKind(CVxBuffer& buffer, int kind, std::string& value) {
    switch (kind) {
        case 0: { uint8_t v = 0; buffer.GetUInt8(v); value = Raw(v); break; }
        case 1: { int16_t v = 0; buffer.GetInt16(v); value = Raw(v); break; }
        case 2: { uint32_t v = 0; buffer.GetUInt32(v); value = Raw(v); break; }
        case 3: { int64_t v = 0; buffer.GetInt64(v); value = Raw(v); break; }
        case 4: { double v = 0; buffer.GetDouble(v); value = Raw(v); break; }
        case 5: { buffer.GetString(value); break; }
        case 6: {
            std::vector<uint8_t> v;
            buffer.GetByteVector(v);
            value.assign(v.begin(), v.end());
            break;
        }
        default: { bool v = false; buffer.GetBool(v); value = Raw(v); break; }
    }
    // Success is judged by the buffer's state alone. After a failure the value still holds
    // something, which the caller must drop.
    return !buffer.Failed();
}

// The mirror of ReadKind: each case must put the type that the same case there gets, or the second
// reading goes out of step.
void WriteKind(CVxBuffer& buffer, int kind, const std::string& value) {
    switch (kind) {
        case 0: buffer.PutUInt8(FromRaw<uint8_t>(value)); break;
        case 1: buffer.PutInt16(FromRaw<int16_t>(value)); break;
        case 2: buffer.PutUInt32(FromRaw<uint32_t>(value)); break;
        case 3: buffer.PutInt64(FromRaw<int64_t>(value)); break;
        case 4: buffer.PutDouble(FromRaw<double>(value)); break;
        case 5: buffer.PutString(value); break;
        case 6: buffer.PutByteVector(std::vector<uint8_t>(value.begin(), value.end())); break;
        default: buffer.PutBool(FromRaw<bool>(value)); break;
    }
}

// The values that the reads of the kinds take, up to the first that fails.
std::vector<std::string> ReadAll(CVxBuffer& buffer, const std::string& kinds) {
    std::vector<std::string> values;
    for (const char kind : kinds) {
        std::string value;
        const uint32_t before = buffer.GetPosition();
        // The cast comes first because char may be signed: byte 0xFE gives 254 % 8 = 6, while -2 %
        // 8 would be -2 and fall to the default case.
        if (!ReadKind(buffer, static_cast<uint8_t>(kind) % kKinds, value)) {
            // A failed read moves nothing, and every later one fails too.
            FUZZ_CHECK(buffer.GetPosition() == before);
            // Every kind is tried, so even a one-byte read that would still fit in the remaining
            // bytes must be refused.
            for (int k = 0; k < kKinds; ++k) {
                std::string ignored;
                FUZZ_CHECK(!ReadKind(buffer, k, ignored));
                FUZZ_CHECK(buffer.GetPosition() == before);
            }
            break;
        }
        FUZZ_CHECK(buffer.GetPosition() <= buffer.GetLength());
        // Values are added without gaps, so values[i] always belongs to kinds[i]. Callers rely on
        // this to pair them.
        values.push_back(std::move(value));
    }
    return values;
}

void CheckTypedReads(FuzzInput& input) {
    // The input is a count byte, that many kind bytes, and then the content of the buffer.
    const std::string kinds = input.Bytes(input.Byte());
    CVxBuffer buffer(16);
    FillBuffer(buffer, input.Rest());
    const std::vector<std::string> values = ReadAll(buffer, kinds);
    CVxBuffer written(16);
    for (size_t i = 0; i < values.size(); ++i)
        WriteKind(written, static_cast<uint8_t>(kinds[i]) % kKinds, values[i]);
    FUZZ_CHECK(!written.Failed());
    // Writing leaves the position at the end, so the buffer is rewound before it is read.
    written.Rewind();
    // Only the kinds that succeeded are read again. If the fourth of five fails, three values were
    // written and the first three kinds must return them.
    FUZZ_CHECK(ReadAll(written, kinds.substr(0, values.size())) == values);
}

void CheckParameterXml(const std::string& name, const std::string& text) {
    CParameters first(name);
    std::string source = text;
    ReadXmlParameters(source, first);
    std::string written;
    WriteXmlParameters(written, first);
    CParameters second(name);
    ReadXmlParameters(written, second);
    std::string again;
    WriteXmlParameters(again, second);
    // Compares the two writings, not the source: fuzzed text may be malformed or spaced
    // differently, but once written by this code the form must stay the same.
    FUZZ_CHECK(again == written);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    CVxBuffer typed(16);
    // One value for each kind from 0 to 7 in order, to match the kind bytes 0 to 7 built below, so
    // all eight reads succeed.
    typed.PutUInt8(7).PutInt16(-2).PutUInt32(0x8E8F).PutInt64(-1).PutDouble(0.25);
    typed.PutString("text").PutByteVector({1, 2, 3}).PutBool(true);
    std::string kinds;
    for (char kind = 0; kind < kKinds; ++kind)
        kinds += kind;

    CParameters params("Run");
    // Holds an ampersand, quotes and angle brackets, which have a meaning in XML and must survive
    // the line form.
    params.SetString("name", "A&B \"quoted\" <x>");
    params.SetInt("laps", 12);
    params.SetDouble("factor", 1.5);
    params.SetString("unset", "(NULL)");
    CVxBuffer set(16);
    WriteParameters(set, params);
    CVxBuffer values(16);
    // A count of two, then name and value pairs, the second with an empty value.
    values.PutInt32(2).PutString("a").PutString("1").PutString("b").PutString("");
    std::string xml;
    WriteXmlParameters(xml, params);

    return {std::string(1, kTypedReads) + static_cast<char>(kinds.size()) + kinds +
                BufferBytes(typed),
            std::string(1, kParameterSet) + BufferBytes(set),
            std::string(1, kParameterValues) + BufferBytes(values),
            std::string(1, kParameterXml) + "Run\n" + xml,
            std::string(1, kParameterXml) + "Run\n<Run a='1' b=\"x'y\" c=2 d/>"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    switch (input.Byte() % kModeCount) {
        case kTypedReads:
            CheckTypedReads(input);
            break;
        case kParameterSet:
            CheckRoundTrip<CParameters>(
                input.Rest(), [] { return CParameters(); },
                [](CParameters& params, CVxBuffer& buffer) {
                    // The outcome is taken from the buffer, so the round trip learns of a refused
                    // read that way.
                    ReadParameters(buffer, params);
                    return !buffer.Failed();
                },
                [](CParameters& params, CVxBuffer& buffer) { WriteParameters(buffer, params); });
            break;
        case kParameterValues: {
            // Older data: a refused read leaves the set as it was.
            CParameters params("kept");
            // A marker to recognise the old content by. It is checked only after a failed read,
            // since a successful one may change the set.
            params.SetString("k", "v");
            CVxBuffer buffer(16);
            FillBuffer(buffer, input.Rest());
            params.ReadValues(buffer);
            if (buffer.Failed()) {
                std::string value;
                FUZZ_CHECK(params.GetString("k", value) && value == "v");
            }
            // Whether the read was refused or not, the set must still be one that can be written
            // and read.
            CVxBuffer written(16);
            WriteParameters(written, params);
            written.Rewind();
            CParameters again;
            ReadParameters(written, again);
            // Checked after the reading, so it covers both the writing and the reading of the set.
            FUZZ_CHECK(!written.Failed());
            break;
        }
        case kParameterXml: {
            const std::string rest = input.Rest();
            // The first line is the set's name and the rest is the XML. Without a line break the
            // whole input is the name and the text is empty; the test for npos matters, as npos +
            // 1 wraps to 0 and would pass the name as text too.
            const size_t line = rest.find('\n');
            CheckParameterXml(rest.substr(0, line),
                              line == std::string::npos ? std::string() : rest.substr(line + 1));
            break;
        }
    }
    return 0;
}
