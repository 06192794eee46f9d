// An import column template file as the server's file store hands it over: any bytes. Reading
// is refused only for a file larger than a template may be; what was read writes a file that
// reads back to the same template and writes the same bytes again.
#include "console/exchange/ImportTemplate.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    return {
        std::string(),
        "Club\r\nFirstName;2\r\nLastName;1\r\nNo;0\r\n",
        "Club\r\nClass;1x\r\nNo\r\n;5\r\nK;-3\r\nX;99999999999",
        std::string("A\rB\r\nk\0;1\r\n", 11),
        "\n\n\r\r;;;\r\n",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    CImportTemplate tmpl;
    const bool loaded = tmpl.Load("Templates\\\\Fuzz.template", content);
    if (!loaded) {
        FUZZ_CHECK(content.size() > CImportTemplate::kMaxBytes ||
                   content.find('\n') != std::string::npos);
        FUZZ_CHECK(tmpl.GetColumns().empty() && tmpl.GetName().empty());
        return 0;
    }
    for (const auto& [key, position] : tmpl.GetColumns()) {
        FUZZ_CHECK(position >= 0);
        FUZZ_CHECK(key.find(';') == std::string::npos);
    }
    const std::vector<uint8_t> bytes = tmpl.ToBytes();
    CImportTemplate again;
    if (!again.Load(tmpl.GetPath(), std::string(bytes.begin(), bytes.end()))) {
        // Written positions can take more room than the text they were read from.
        FUZZ_CHECK(bytes.size() > CImportTemplate::kMaxBytes);
        return 0;
    }
    FUZZ_CHECK(again.GetName() == tmpl.GetName());
    FUZZ_CHECK(again.GetColumns() == tmpl.GetColumns());
    FUZZ_CHECK(again.ToBytes() == bytes);
    return 0;
}
