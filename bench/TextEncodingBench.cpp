/*
 * Measures the conversion of text between UTF-8, UTF-16 and code page 1252, for a short and a long
 * input. Each benchmark builds its input before the timed loop, so the figures cover the
 * conversion and the making of its result. Throughput is based on the actual input size, which can
 * exceed the requested one.
 */
#include "core/foundation/TextEncoding.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A competitor list line: mostly ASCII with some accented letters.
std::string SampleText(size_t length) {
    const std::string line = "42;M\xC3\xBCller;J\xC3\xA9r\xC3\xB4me;Z\xC3\xBCrich;1:02:03.456\n";
    std::string text;
    // Whole 40-byte lines are appended, so no multi-byte letter is cut: a request for 64 gives 80
    // bytes.
    while (text.size() < length) {
        text += line;
    }
    return text;
}

void BM_Utf8StringToWide(benchmark::State& state) {
    const std::string text = SampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Utf8StringToWide(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8StringToWide)->Arg(64)->Arg(64 * 1024);

void BM_WStringToUtf8(benchmark::State& state) {
    const std::u16string text = Utf8StringToWide(SampleText(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(WStringToUtf8(text));
    }
    // The size counts UTF-16 units of two bytes each, so the rate refers to the UTF-16 input.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_WStringToUtf8)->Arg(64)->Arg(64 * 1024);

void BM_Utf8ToCodePage1252(benchmark::State& state) {
    const std::string text = SampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Utf8ToCodePage(text, 1252));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToCodePage1252)->Arg(64)->Arg(64 * 1024);

// Every character missing from the code page: must stay linear in the length.
void BM_Utf8ToCodePageUnmappable(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<size_t>(state.range(0))) {
        text += "\xE6\x97\xA5";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Utf8ToCodePage(text, 1252));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToCodePageUnmappable)->Arg(64)->Arg(64 * 1024);

}  // namespace
