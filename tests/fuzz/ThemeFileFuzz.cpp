// Theme files travel between computers and are edited by hand, and colour, alignment and position
// texts come from sequence files and operators. A theme read from any document, written and read
// again is the same theme, and writing it again gives the same text; colour chains of any shape
// resolve; a colour text that reads writes back to the same colour; alignments settle after one
// round; expressions evaluate without undefined behaviour.
#include "console/monitor/ResultText.h"
#include "console/monitor/Theme.h"
#include "core/foundation/XmlDocument.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <vector>

namespace {

// The theme without the records' ids, which depend on the order they were read in.
std::vector<std::string> Describe(const CTheme& theme) {
    std::vector<std::string> lines{theme.GetName(), theme.GetDescription()};
    for (const auto* records : {&theme.GetColors(), &theme.GetSpecialColors()}) {
        for (const auto& [name, color] : *records) {
            lines.insert(lines.end(), {name, color.GetDescription(), color.GetValue()});
        }
    }
    for (const auto& [name, font] : theme.GetFonts()) {
        const LogFont& f = font.GetLogFont();
        lines.insert(lines.end(), {name, font.GetDescription(), f.faceName});
        for (const int32_t field :
             {f.height, f.width, f.escapement, f.orientation, f.weight, int32_t{f.italic},
              int32_t{f.underline}, int32_t{f.strikeOut}, int32_t{f.charSet},
              int32_t{f.outPrecision}, int32_t{f.clipPrecision}, int32_t{f.quality},
              int32_t{f.pitchAndFamily}}) {
            lines.push_back(std::to_string(field));
        }
    }
    for (const auto& [key, value] : theme.GetDefaults()) {
        lines.insert(lines.end(), {key, value});
    }
    return lines;
}

std::string Write(CTheme& theme) {
    CXmlDocument document;
    theme.Exchange(document, false);
    return document.GetDocumentUtf8();
}

void Read(CTheme& theme, const std::string& text) {
    CXmlDocument document;
    document.SetDocumentUtf8(text);
    theme.Exchange(document, true);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    CTheme theme(nullptr);
    theme.SetName("Night & <Day>");
    CColorInfo* blue = theme.AddColor("track_blue2");
    blue->SetDescription("a&b \"c\" ü");
    blue->SetValue("rgb(0, 0, 200)");
    theme.AddColor("loop_a")->SetValue("Loop_B");
    theme.AddColor("loop_b")->SetValue("loop_a");
    theme.FindSpecialColor("personalbest")->SetValue("track_blue2");
    LogFont font;
    font.height = -27;
    font.weight = 700;
    font.escapement = 900;
    font.charSet = 238;
    font.faceName = "DejaVu Sans";
    theme.AddFont("rows")->SetLogFont(font);
    return {
        std::string(1, '\0') + Write(theme),
        std::string(1, '\1') +
            "<theme><defaults><Font>rows</Font></defaults><fonts><ROWS "
            "height=\"-99999999999\" charset=\"300\"/></fonts><colors/></theme>",
        std::string(1, '\2') + "rgb(300, -1, 5)",
        std::string(1, '\2') + "#FF80zz",
        std::string(1, '\3') + "right;vcenter",
        std::string(1, '\4') + "1920-200/2*3+0-2147483648/4294967295",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t kind = input.Byte();
    const std::string text = input.Rest();
    switch (kind % 5) {
        case 0:
        case 1: {
            CTheme first(nullptr);
            Read(first, text);
            const std::string written = Write(first);
            CTheme second(nullptr);
            Read(second, written);
            FUZZ_CHECK(Describe(second) == Describe(first));
            FUZZ_CHECK(Write(second) == written);
            // Every colour and default resolves, whatever chains the names make.
            for (const auto& [name, color] : first.GetColors()) {
                first.GetColor(name);
            }
            for (const auto& [key, value] : first.GetDefaults()) {
                first.GetColor(value);
            }
            break;
        }
        case 2: {
            COLORREF color = 0;
            if (ParseColorText(text, color)) {
                COLORREF again = ~color;
                FUZZ_CHECK(ParseColorText(FormatColorText(color), again) && again == color);
            }
            break;
        }
        case 3: {
            const unsigned flags = ParseAlignment(text);
            FUZZ_CHECK(flags <= (DT_RIGHT | DT_BOTTOM | DT_CENTER | DT_VCENTER));
            FUZZ_CHECK(ParseAlignment(FormatAlignment(flags)) == flags);
            break;
        }
        default:
            EvaluatePositionExpression(text);
            break;
    }
    return 0;
}
