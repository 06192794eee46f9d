// What an operator types into the correction, total-time penalty, announcement and translation
// editors, with any stored corrections and results: a stored time correction never lands on the
// "no correction" value nor wraps, a laps or points text never gives an unusable number, a
// shortened announcement is a whole-character prefix within the limit, and a typed code never
// carries the transponder kind bits.
#include "console/events/AnnouncementRules.h"
#include "console/events/PenaltyModel.h"
#include "console/events/PenaltyRules.h"
#include "console/events/TranslationModel.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Splits one input into two 64-bit numbers, three short texts and a remainder, and checks the
// editors' rules on them. The same two numbers serve in turn as times, penalties, laps, a decoder
// code and type bits, so one input reaches several rules. Time corrections come first, then laps
// and points, then codes, and the announcement takes whatever bytes are left.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

// Ends at a zero byte or at the limit. The byte is read before the limit is tested, so a full text
// also uses up the byte after it: with limit 4, "12345" gives "1234" and consumes all five.
std::string Text(FuzzInput& input, size_t limit) {
    std::string read;
    for (uint8_t byte = input.Byte(); byte != 0 && read.size() < limit; byte = input.Byte()) {
        read.push_back(static_cast<char>(byte));
    }
    return read;
}

// The low half comes first, in separate statements that fix the order: words 1 and 2 give
// 0x0000000200000001.
int64_t Int64(FuzzInput& input) {
    const uint64_t low = input.UInt32();
    const uint64_t high = input.UInt32();
    return static_cast<int64_t>((high << 32) | low);
}

bool InStoredRange(int64_t value) {
    return value >= PenaltyRules::kSmallestTimeCorrection &&
           value <= PenaltyRules::kLargestTimeCorrection;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    // The lengths are given because the texts hold zero bytes. Each text is its own literal, since
    // a zero escape followed directly by the digits of "12.5" would be read as a longer octal
    // escape.
    return {
        std::string("\xff\xff\xff\xff\xff\xff\xff\x7f"
                    "\x40\x4b\x4c\x00\x00\x00\x00\x00"
                    "21\0"
                    "12.5\0"
                    "CF-12345\0"
                    "\xc3\xbc\xc3\xbc\xe2\x82\xac\0",
                    41),
        std::string("\x00\x00\x00\x00\x00\x00\x00\x80"
                    "\x00\x00\x00\x00\x00\x00\x00\x80"
                    "-9999\0"
                    "1e308\0"
                    "99999999\0",
                    37),
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const int64_t stored = Int64(input);
    const int64_t other = Int64(input);
    const std::string laps = Text(input, 4);
    const std::string points = Text(input, 6);
    const std::string code = Text(input, 8);
    const std::string announcement = input.Bytes(input.Left());

    const int64_t penalised = PenaltyRules::AddTimePenalty(stored, other);
    FUZZ_CHECK(InStoredRange(penalised));
    // Here other is the correction and stored the time. The field may come back disabled only for
    // kNoTime, and saving it must then return stored unchanged.
    const PenaltyRules::TimeField field = PenaltyRules::LoadTime(other, stored);
    if (field.enabled) {
        FUZZ_CHECK(InStoredRange(PenaltyRules::SaveTime(field, stored, stored)));
        FUZZ_CHECK(
            !PenaltyRules::FormatTimeDifference(field.corrected - field.current / 2).empty());
    } else {
        FUZZ_CHECK(other == kNoTime && PenaltyRules::SaveTime(field, 0, stored) == stored);
    }
    FUZZ_CHECK(!PenaltyRules::FormatTimeCell(stored).empty());

    const int64_t lapsRead = PenaltyModel::ReadInteger(laps);
    const int16_t lapsSaved = PenaltyRules::SaveLaps(static_cast<int16_t>(stored), lapsRead);
    FUZZ_CHECK(!PenaltyRules::FormatLapsCell(lapsSaved).empty());
    const double pointsRead = PenaltyModel::ReadDecimal(points);
    // Six characters are enough for "1e999", which is beyond the range of a double, so infinity
    // has to be ruled out.
    FUZZ_CHECK(std::isfinite(pointsRead));
    FUZZ_CHECK(!PenaltyRules::FormatPointsCell(pointsRead).empty());
    FUZZ_CHECK(!PenaltyRules::FormatPoints(pointsRead).empty());
    // Two texts may not each come before the other; neither coming first is allowed, as for equal
    // texts.
    FUZZ_CHECK(PenaltyRules::DigitsBefore(laps, code) != PenaltyRules::DigitsBefore(code, laps) ||
               !PenaltyRules::DigitsBefore(laps, code));

    const uint32_t read = TranslationModel::ReadCode(code);
    FUZZ_CHECK((read & ~TranslationModel::kLargestCode) == 0);
    std::string field2 = code;
    if (TranslationModel::TakeDecoderCode(static_cast<uint32_t>(stored), field2)) {
        FUZZ_CHECK(TranslationModel::ReadCode(field2) != 0);
    }

    const std::string limited = AnnouncementRules::Limited(announcement);
    FUZZ_CHECK(AnnouncementRules::TextFits(limited));
    FUZZ_CHECK(announcement.compare(0, limited.size(), limited) == 0);
    if (limited.size() < announcement.size()) {
        // The first byte cut off must not be a UTF-8 continuation byte. Cutting C3 BC in the
        // middle would leave BC, and BC & C0 is 80.
        FUZZ_CHECK((static_cast<unsigned char>(announcement[limited.size()]) & 0xC0U) != 0x80U);
        // Text may be dropped only when the limit is reached exactly.
        FUZZ_CHECK(AnnouncementRules::CharacterCount(limited) ==
                   AnnouncementRules::kMaxTextCharacters);
    }
    const uint8_t bits = static_cast<uint8_t>(stored);
    const uint8_t saved = AnnouncementRules::TypeBits(bits, static_cast<int>(other & 1));
    // Only the two lowest bits may change; the other six must be kept.
    FUZZ_CHECK((saved & 0xFCU) == (bits & 0xFCU));
    FUZZ_CHECK(AnnouncementRules::TypeIndex(saved, 5) == static_cast<int>(other & 1));
    return 0;
}
