// The result monitor theme's work while a screen paints and when a theme is chosen: colour texts
// resolved (an rgb text, a hash text, a name followed three steps) beside a bare parse of the rgb
// text; a 20-character line drawn through the theme into a full-HD picture beside a bare DrawText
// of it; a theme file of 60 colours and 20 fonts loaded beside pugixml's parse of its bytes.
#include "console/monitor/ResultText.h"
#include "console/monitor/Theme.h"
#include "platform/ui/ZQtDC.h"

#include <QImage>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kRgbText = "rgb(255, 128, 0)";
constexpr const char* kLine = "12  Rallye Team Süd ";  // 20 characters

// A theme as the designer keeps one: 60 colours, some naming others, and 20 fonts.
void FillTheme(CTheme& theme) {
    for (int i = 0; i < 60; ++i) {
        CColorInfo* color = theme.AddColor("color_" + std::to_string(i));
        color->SetDescription("Colour number " + std::to_string(i));
        color->SetValue(i % 3 == 0 ? "color_" + std::to_string(i + 1)
                                   : FormatColorText(RGB(i * 4, 255 - i * 4, i)));
    }
    theme.AddColor("step_1")->SetValue("Step_2");
    theme.AddColor("step_2")->SetValue("step_3");
    theme.AddColor("step_3")->SetValue(kRgbText);
    for (int i = 0; i < 20; ++i) {
        LogFont font;
        font.height = -(12 + i);
        font.weight = i % 2 == 0 ? 400 : 700;
        font.faceName = "DejaVu Sans";
        CFontInfo* info = theme.AddFont("font_" + std::to_string(i));
        info->SetLogFont(font);
        info->SetDescription("Font number " + std::to_string(i));
    }
}

void ResolveColor(benchmark::State& state, const char* text) {
    CTheme theme(nullptr);
    FillTheme(theme);
    const std::string colorText = text;
    for (auto _ : state) {
        benchmark::DoNotOptimize(theme.GetColor(colorText));
    }
}

void BM_GetColorRgb(benchmark::State& state) {
    ResolveColor(state, kRgbText);
}
BENCHMARK(BM_GetColorRgb);

void BM_GetColorHash(benchmark::State& state) {
    ResolveColor(state, "#FF8000");
}
BENCHMARK(BM_GetColorHash);

void BM_GetColorThreeStepName(benchmark::State& state) {
    ResolveColor(state, "step_1");
}
BENCHMARK(BM_GetColorThreeStepName);

// The baseline: the rgb text parsed alone.
void BM_ParseColorTextRgb(benchmark::State& state) {
    const std::string text = kRgbText;
    for (auto _ : state) {
        COLORREF color = 0;
        benchmark::DoNotOptimize(ParseColorText(text, color));
        benchmark::DoNotOptimize(color);
    }
}
BENCHMARK(BM_ParseColorTextRgb);

// A full-HD picture to draw on, with the theme the lines are drawn in.
struct Screen {
    Screen() : picture(1920, 1080, QImage::Format_ARGB32_Premultiplied), dc(&picture) {
        FillTheme(theme);
        picture.fill(0);
    }
    CTheme theme{nullptr};
    QImage picture;
    ZQtDC dc;
};

void BM_DrawTextBox(benchmark::State& state) {
    Screen screen;
    const std::string line = kLine;
    for (auto _ : state) {
        screen.theme.DrawTextBox(screen.dc, {100, 100, 600, 130}, "font_10", "color_1", "", line,
                                 DT_LEFT);
    }
}
BENCHMARK(BM_DrawTextBox)->Unit(benchmark::kMicrosecond);

// The baseline: the same line in the same font and colour, drawn alone.
void BM_BareDrawText(benchmark::State& state) {
    Screen screen;
    screen.dc.SelectFont(screen.theme.GetFont("font_10")->GetFontSpec());
    screen.dc.SetTextColor(screen.theme.GetColor("color_1"));
    screen.dc.SetBkMode(TRANSPARENT);
    const std::string line = kLine;
    for (auto _ : state) {
        ZRect rect{103, 100, 597, 130};
        benchmark::DoNotOptimize(
            screen.dc.DrawText(line, rect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX));
    }
}
BENCHMARK(BM_BareDrawText)->Unit(benchmark::kMicrosecond);

// The theme file, written once into the temporary folder.
const std::string& ThemeFile() {
    static const std::string path = [] {
        CTheme theme(nullptr);
        FillTheme(theme);
        const std::string file =
            (std::filesystem::temp_directory_path() / "tramox-theme-bench.xtheme").string();
        theme.SaveToFile(file);
        return file;
    }();
    return path;
}

void BM_LoadFromFile(benchmark::State& state) {
    CTheme theme(nullptr);
    const std::string& path = ThemeFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(theme.LoadFromFile(path));
    }
    state.counters["colors"] = static_cast<double>(theme.GetColors().size());
    state.counters["fonts"] = static_cast<double>(theme.GetFonts().size());
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMicrosecond);

// The baseline: pugixml parsing the same bytes from memory.
void BM_PugixmlParse(benchmark::State& state) {
    std::ifstream file(ThemeFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMicrosecond);

}  // namespace
