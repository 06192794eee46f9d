// What the operator types into the diagnostics run and range editors. The run editor's event id
// is refused, with nothing sent, unless it is a hexadecimal number of at most eight digits naming
// an event the store holds; otherwise one run modification goes out and, read back, moves the run
// to exactly that event with the state chosen. The range editor's ids are refused, with nothing
// sent, unless both are decimal passing ids below the open end's, the stop id may be -1 (open),
// and the start does not lie after a closed stop; otherwise one new range goes out with exactly
// those ids.
#include "console/decoders/RangeEdit.h"
#include "console/decoders/RunEdit.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseRun.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kOpen = CBaseRange::kOpen;

std::string Line(FuzzInput& input) {
    std::string line;
    while (!input.Empty()) {
        const char c = static_cast<char>(input.Byte());
        if (c == '\n') {
            break;
        }
        line += c;
    }
    return line;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of the digits in the base, when every character is one and there are 1 to `most`.
std::optional<uint64_t> Value(const std::string& digits, unsigned base, size_t most) {
    if (digits.empty() || digits.size() > most) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value;
}

std::optional<uint64_t> EventId(const std::string& text) {
    std::string digits = Trimmed(text);
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.erase(0, 2);
    }
    return Value(digits, 16, 8);
}

std::optional<uint64_t> PassingId(const std::string& text, bool openAllowed) {
    const std::string digits = Trimmed(text);
    if (digits == "-1") {
        return openAllowed ? std::optional<uint64_t>(kOpen) : std::nullopt;
    }
    const std::optional<uint64_t> value = Value(digits, 10, 10);
    return value && *value < kOpen ? value : std::nullopt;
}

void EditRun(FuzzInput& input) {
    ResultManagerEcho echo;
    echo.Load();
    CRMComm& comm = echo.Comm();
    const size_t mark = echo.SentIds().size();
    RunEdit::Values values = RunEdit::Load(comm.FindRun(kRun));
    values.state = input.Byte() % 4;  // 3 is none of the choices: it reads as "None"
    values.deleted = false;
    values.preamble = "Q";
    values.eventId = Line(input);
    const std::optional<uint64_t> expected = EventId(values.eventId);
    const bool sound =
        expected.has_value() && comm.FindEvent(static_cast<uint32_t>(*expected)) != nullptr;

    const std::string refusal = RunEdit::Commit(comm, kRun, values);
    const std::vector<uint16_t> all = echo.SentIds();
    const std::vector<uint16_t> sent(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
    FUZZ_CHECK(refusal.empty() == sound);
    if (!sound) {
        FUZZ_CHECK(sent.empty());
        return;
    }
    FUZZ_CHECK(sent == std::vector<uint16_t>{DM_ModifyRun});
    echo.Answer();
    const CRun* run = comm.FindRun(kRun);
    FUZZ_CHECK(run != nullptr);
    FUZZ_CHECK(run->GetEventId() == *expected);
    FUZZ_CHECK(run->HasFlag(CBaseRun::kFlagStarted) == (values.state == RunEdit::kRunning));
    FUZZ_CHECK(run->HasFlag(CBaseRun::kFlagStopped) ==
               (values.state == RunEdit::kRunning || values.state == RunEdit::kStopped));
}

void EditRange(FuzzInput& input) {
    ResultManagerEcho echo;
    echo.Load();
    CRMComm& comm = echo.Comm();
    const size_t mark = echo.Sent().size();
    const RangeEdit::Values values{Line(input), Line(input)};
    const std::optional<uint64_t> first = PassingId(values.start, false);
    const std::optional<uint64_t> last = PassingId(values.stop, true);
    const bool sound = first && last && (*last == kOpen || *first <= *last);

    const RangeEdit::Result result =
        RangeEdit::Commit(comm, kRun, std::optional<RangeEdit::RangeKey>(), values);
    const std::vector<CMessage*> sent = echo.Sent();
    FUZZ_CHECK((result.outcome == RangeEdit::Outcome::kCommitted) == sound);
    FUZZ_CHECK((result.outcome == RangeEdit::Outcome::kRefused) == !sound);
    FUZZ_CHECK(result.message.empty() == sound);
    if (!sound) {
        FUZZ_CHECK(sent.size() == mark);
        return;
    }
    FUZZ_CHECK(sent.size() == mark + 1);
    CMessage& added = *sent.back();
    FUZZ_CHECK(added.GetId() == DM_AddRange);
    added.Rewind();
    uint32_t run = 0;
    uint32_t begin = 0;
    uint32_t end = 0;
    added.GetUInt32(run).GetUInt32(begin).GetUInt32(end);
    FUZZ_CHECK(!added.Failed());
    FUZZ_CHECK(run == kRun);
    FUZZ_CHECK(begin == *first);
    FUZZ_CHECK(end == *last);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    return {
        std::string("\x00\x01"
                    "80000001",
                    10),
        std::string("\x00\x02"
                    " 0x80000001\t",
                    14),
        std::string("\x00\x00"
                    "abc",
                    5),
        std::string("\x00\x01"
                    "180000001",
                    11),
        "\x01"
        "10\n25",
        "\x01"
        "10\n-1",
        "\x01"
        "10\n5",
        "\x01"
        "-1\n5",
        "\x01"
        "4294967294\n4294967295",
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    if (input.Byte() % 2 == 0) {
        EditRun(input);
    } else {
        EditRange(input);
    }
    return 0;
}
