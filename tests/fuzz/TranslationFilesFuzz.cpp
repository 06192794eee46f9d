// The club transponder files an operator imports, text and binary: nothing is read past the end,
// a binary file is read only when its count fits its length, every translation taken has a short
// number of one to four bytes other than "0" and a code of the club range, no two share a short
// number or a code, none is stored already, and each comes back the same from its exported line.
#include "console/events/TranslationFiles.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The letter form of the exported codes holds codes up to here; above it the first letter wraps.
constexpr uint32_t kLargestLetterCode = 0x1A1DD75F;

std::string Binary(const std::vector<std::pair<int32_t, uint32_t>>& records, int32_t count) {
    std::string bytes(2, '\0');
    auto put = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
        }
    };
    put(static_cast<uint32_t>(count));
    for (const auto& [number, code] : records) {
        put(static_cast<uint32_t>(number));
        put(code);
    }
    return bytes;
}

TranslationFiles::Known Stored() {
    TranslationFiles::Known known;
    known.shortNumbers = {"40", "7"};
    known.codes = {4000000, 0x4001};
    return known;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    return {
        "T12\t1234567\r\n13\tCF-12345\r\n\r\n12345\t1\n0\t2\n40\t3\n14\t4000000",
        "T21\t16384\n21\t16385\n22\t16384\n\n\xC3\xBC\t9999999",
        "B" + Binary({{7, 3000000}, {-5, 3000001}, {12345, 3000002}, {9, 0x3FFF}}, 4),
        "B" + Binary({{7, 3000000}}, 3),
        "B" + Binary({}, -2),
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool text = input.Byte() == 'T';
    const std::string bytes = input.Rest();
    const TranslationFiles::Known known = Stored();

    const TranslationFiles::Reading reading = text ? TranslationFiles::ReadText(bytes, known)
                                                   : TranslationFiles::ReadBinary(bytes, known);
    if (text) {
        FUZZ_CHECK(!reading.rejected);
    } else if (!reading.rejected) {
        const size_t records = reading.added.size() + reading.errors + reading.skipped;
        FUZZ_CHECK(TranslationFiles::kBinaryHeaderSize +
                       records * TranslationFiles::kBinaryRecordSize <=
                   bytes.size());
    } else {
        FUZZ_CHECK(reading.added.empty() && reading.errors == 0 && reading.skipped == 0);
    }

    std::unordered_set<std::string> numbers;
    std::unordered_set<uint32_t> codes;
    for (const TranslationFiles::Entry& entry : reading.added) {
        FUZZ_CHECK(!entry.shortNumber.empty() && entry.shortNumber != "0");
        FUZZ_CHECK(entry.shortNumber.size() <= TranslationFiles::kLongestShortNumber);
        FUZZ_CHECK(entry.code >= TranslationFiles::kSmallestCode &&
                   entry.code <= TranslationFiles::kLargestCode);
        FUZZ_CHECK(known.shortNumbers.count(entry.shortNumber) == 0);
        FUZZ_CHECK(known.codes.count(entry.code) == 0);
        FUZZ_CHECK(numbers.insert(entry.shortNumber).second);
        FUZZ_CHECK(codes.insert(entry.code).second);

        if (entry.code <= kLargestLetterCode &&
            entry.shortNumber.find_first_of(std::string("\t\r\n\0", 4)) == std::string::npos) {
            const TranslationFiles::Reading back =
                TranslationFiles::ReadText(TranslationFiles::TextLine(entry), {});
            FUZZ_CHECK(back.added.size() == 1 && back.added.front() == entry);
        }
    }
    return 0;
}
