// Reading a large settings-style document: parse throughput (from the UTF-16 text, and from the
// file), and the memory that the document holds and needs at its peak, per byte of the file.

#include "bench/AllocationCounter.h"
#include "core/foundation/XmlDocument.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/foundation/TextEncoding.h"

namespace {

constexpr size_t kDocumentBytes = 10 * 1024 * 1024;

// Modules with nested keys, attributes and the odd non-ASCII name, as settings files have them.
std::string SettingsText() {
    std::string text = "<?xml version=\"1.0\"?>\r\n<settings>\r\n";
    // The size is tested before each module, so none is cut short and the text ends somewhat
    // beyond the limit. A module holds ten elements: itself, maxpriority, Decoders, Count, four
    // decoders, Track and Announcer.
    for (int module = 0; text.size() < kDocumentBytes; ++module) {
        const std::string id = std::to_string(module);
        text += "<Module" + id + ">\r\n<maxpriority>100</maxpriority>\r\n<Decoders>\r\n";
        text += "<Count>4</Count>\r\n";
        for (int decoder = 0; decoder < 4; ++decoder) {
            // The hex escapes are UTF-8 bytes. An escape takes in every hex digit that follows it,
            // so a text going on with a digit or a letter from a to f needs a split literal there.
            text += "<Decoder" + std::to_string(decoder) + " name=\"Loop " + id +
                    " \xE2\x80\x93 sector\" host=\"192.168.1." + std::to_string(decoder + 20) +
                    "\" port=\"5100\" loop=\"" + std::to_string(decoder) + "\"/>\r\n";
        }
        text +=
            "</Decoders>\r\n<Track name=\"Circuit \xC3\x89tang\" length=\"4011\" unit=\"m\"/>\r\n";
        text += "<Announcer>J\xC3\xBCrgen &amp; Co</Announcer>\r\n</Module" + id + ">\r\n";
    }
    return text + "</settings>\r\n";
}

const std::string& Settings() {
    static const std::string text = SettingsText();
    return text;
}

// The settings text as a file, removed when the program ends.
struct SettingsFile {
    SettingsFile()
        : path(std::filesystem::temp_directory_path() /
               ("tramox-xml-bench-" + std::to_string(getpid()) + ".xml")) {
        // Binary mode keeps the line ends as they are, so the file has exactly Settings().size()
        // bytes, the size used for the rates. The stream closes with the constructor, so the file
        // is complete before any load.
        std::ofstream out(path, std::ios::binary);
        out << Settings();
    }
    ~SettingsFile() { std::filesystem::remove(path); }
    std::filesystem::path path;
};

const std::filesystem::path& SettingsPath() {
    static const SettingsFile file;
    return file.path;
}

void BM_LoadSettingsMemory(benchmark::State& state) {
    const std::filesystem::path& file = SettingsPath();
    const double size = static_cast<double>(Settings().size());
    for (auto _ : state) {
        // The baseline is taken after the text and the file are made and before the document
        // exists, so only the document counts. Both figures are read while it is still alive. With
        // 10 MB of file and 25 MB more allocated, held_per_file_byte is 2.5.
        const size_t before = AllocationCounter::ResetPeak();
        CXmlDocument document;
        document.Load(file);
        state.counters["held_per_file_byte"] =
            static_cast<double>(AllocationCounter::Allocated() - before) / size;
        state.counters["peak_per_file_byte"] =
            static_cast<double>(AllocationCounter::Peak() - before) / size;
        state.counters["elements"] = document.GetElementCount();
    }
}
BENCHMARK(BM_LoadSettingsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ParseSettings(benchmark::State& state) {
    const std::u16string text = Utf8StringToWide(Settings());
    // One document serves all iterations, so the time includes replacing the former content; the
    // conversion to UTF-16 stays outside.
    CXmlDocument document;
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.SetDocumentString(text));
    }
    // Counts UTF-8 bytes, not the UTF-16 units parsed, so the rate compares with that of
    // BM_LoadSettings.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Settings().size()));
}
BENCHMARK(BM_ParseSettings)->Unit(benchmark::kMillisecond);

void BM_LoadSettings(benchmark::State& state) {
    const std::filesystem::path& file = SettingsPath();
    for (auto _ : state) {
        // A new document for each iteration puts its construction and destruction into the time.
        CXmlDocument document;
        benchmark::DoNotOptimize(document.Load(file));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Settings().size()));
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMillisecond);

}  // namespace
