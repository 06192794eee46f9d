// What an operator types into the run dialog: the laps of the auto finish page and the numbers of
// the qualification page, with any rule, criterion and time. A finish is written with a number
// of laps, a time or neither as its rule says, never a wrapped distance; a finish the dialog
// accepts keeps the laps typed; a top X average the dialog accepts reads back as the top X and
// percentage typed.
#include "console/events/AutoFinishRules.h"
#include "console/events/QualificationCodec.h"
#include "core/model/ModifyRun.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
// The edits take at most this many characters.
constexpr size_t kLapsLimit = 4;
constexpr size_t kValueLimit = 7;

std::string Text(FuzzInput& input, size_t limit) {
    std::string read;
    for (uint8_t byte = input.Byte(); byte != 0 && read.size() < limit; byte = input.Byte()) {
        read.push_back(static_cast<char>(byte));
    }
    return read;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    return {
        std::string("\x02\x00\x00\x00\x00"
                    "12\0"
                    "\x03"
                    "107.5\0"
                    "3\0",
                    17),
        std::string("\x03\x01\x40\x42\x0f"
                    "-1\0"
                    "\x03"
                    "999\0"
                    "-2\0",
                    15),
        std::string("\xff\x01\x00\x00\x00"
                    "9999\0"
                    "\x02"
                    "1,5\0",
                    12),
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t ruleByte = input.Byte();
    const int rule = ruleByte == 0xFF ? AutoFinishRules::kSingleCompetitorQualifying : ruleByte % 8;
    const int64_t timeUs = static_cast<int64_t>(input.UInt32() & 0x7FFFFFFF) * 1000;
    const std::string laps = Text(input, kLapsLimit);
    const int criterion = input.Byte() % 10 - 1;
    const std::string value = Text(input, kValueLimit);
    const std::string top = Text(input, kValueLimit);
    const char mark = (criterion & 1) != 0 ? ',' : '.';

    const int read = AutoFinishRules::ReadLaps(laps);
    FUZZ_CHECK(read >= 0 && read < 0xFFFF);
    const AutoFinishRules::Values finish{rule, timeUs, laps};
    CModifyRun run;
    AutoFinishRules::Save(finish, run);
    FUZZ_CHECK(run.GetFinishMethod() <= AutoFinishRules::kIndividualOnTime);
    FUZZ_CHECK((run.GetRaceDistance() == AutoFinishRules::kNoDistance) ==
               (run.GetFinishMethod() == 0 || run.GetFinishMethod() == AutoFinishRules::kTime ||
                run.GetFinishMethod() == AutoFinishRules::kIndividualOnTime));
    FUZZ_CHECK((run.GetRaceTime() == kNoTime) ==
               (run.GetFinishMethod() == 0 || run.GetFinishMethod() == AutoFinishRules::kLaps ||
                run.GetFinishMethod() == AutoFinishRules::kIndividualOnLaps));
    const bool usesLaps = AutoFinishRules::ControlsFor(rule).lapsEnabled;
    if (AutoFinishRules::Validate(finish) == AutoFinishRules::Refusal::kNone && usesLaps) {
        FUZZ_CHECK(run.GetRaceDistance() == read && read > 0);
    }

    const QualificationCodec::Values typed{criterion, value, top, timeUs};
    QualificationCodec::Save(typed, run, mark);
    FUZZ_CHECK(std::isfinite(run.GetQualificationValue()));
    const QualificationCodec::Values shown =
        QualificationCodec::Load(run.GetQualificationType(), run.GetQualificationValue(), mark);
    if (criterion == QualificationCodec::kTopAveragePercentage &&
        QualificationCodec::Validate(typed, mark) == QualificationCodec::Refusal::kNone) {
        FUZZ_CHECK(QualificationCodec::ReadWhole(shown.topText) ==
                   QualificationCodec::ReadWhole(top));
        FUZZ_CHECK(std::fabs(QualificationCodec::ReadDecimal(shown.valueText, mark) -
                             QualificationCodec::ReadDecimal(value, mark)) < 0.01);
    }
    return 0;
}
