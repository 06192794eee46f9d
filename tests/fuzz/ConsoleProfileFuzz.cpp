// The console's profile file as anyone may have edited it. Reading never fails on content but
// refuses what is no text; what it read writes out the same once normalised, every entry it
// lists reads back, and the integer and binary value forms read what they wrote.
#include "console/ui/ZProfile.h"
#include "console/ui/ZProfileDocument.h"
#include "core/foundation/XmlCodePoints.h"
#include "tests/fuzz/FuzzTarget.h"

#include <optional>

#include <string>
#include <vector>

// Feeds one input through the profile document and back. The first bytes give a section and entry
// name to probe, and the rest is parsed as the profile text. A document that parses is written,
// parsed and written again, then probed, and changed only at the end, so the earlier checks see
// just what was read.
std::vector<std::string> MakeFuzzSeeds() {
    ZProfileDocument document;
    document.Set("Frame", "Status", "3");
    document.Set("Modules\\ResultPage", "EventSplitter", "220");
    document.Set("listctrl", "RaceSetup_column_order", ZProfile::FormatBinary({1, 0, 0, 0, 2}));
    document.Set("General", "ALKamelCameraServerRegex", "%h/Show_Event_TM?Event_Time=%t");
    return {
        document.Serialize(),
        "; comment\n[Window]\nCompetitorDatabaseTop=-40\nbroken line\n\n[window]\nx=1\n",
        "\xEF\xBB\xBF[General]\r\nShowHeader=1\r\n",
        "=no name\n[]\n[ spaced ]\nname = value with blanks \n",
        std::string("[A]\nb=\xFF\x00", 8),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // Each name has 0 to 15 bytes: a length byte of 0x23 is 35, and 35 % 16 asks for 3.
    const std::string probeSection = input.Bytes(input.Byte() % 16);
    const std::string probeEntry = input.Bytes(input.Byte() % 16);
    const std::string text = input.Rest();

    ZProfileDocument document;
    if (!document.Parse(text)) {
        return 0;
    }
    const std::string written = document.Serialize();
    ZProfileDocument again;
    FUZZ_CHECK(again.Parse(written));
    // Compared with the first writing, not with the input, since comments, blank lines or broken
    // lines need not survive.
    FUZZ_CHECK(again.Serialize() == written);

    if (const auto value = document.Get(probeSection, probeEntry)) {
        int number = 0;
        if (ZProfile::ParseInt(*value, number)) {
            int back = 0;
            // The numbers are compared, not the texts, as one number may be spelled in several
            // ways.
            FUZZ_CHECK(ZProfile::ParseInt(std::to_string(number), back) && back == number);
        }
        std::vector<uint8_t> bytes;
        if (ZProfile::ParseBinary(*value, bytes)) {
            std::vector<uint8_t> back;
            FUZZ_CHECK(ZProfile::ParseBinary(ZProfile::FormatBinary(bytes), back) && back == bytes);
        }
    }
    if (ZProfileDocument::IsValidSectionName(probeSection) &&
        ZProfileDocument::IsValidEntryName(probeEntry) && IsUtf8Text(probeSection) &&
        IsUtf8Text(probeEntry)) {
        document.Set(probeSection, probeEntry, "value=1");
        // The value holds an equals sign itself, so the entry's line must be split at the first
        // one when it is read back.
        FUZZ_CHECK(document.Get(probeSection, probeEntry) == std::optional<std::string>("value=1"));
        ZProfileDocument reread;
        FUZZ_CHECK(reread.Parse(document.Serialize()));
        FUZZ_CHECK(reread.Get(probeSection, probeEntry) == std::optional<std::string>("value=1"));
    }
    return 0;
}
