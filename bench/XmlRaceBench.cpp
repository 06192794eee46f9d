// A race file of 60,000 elements (about 5 MB) read and built by the document class, each beside
// the same work done by pugixml, the fastest open parser, as the yardstick: parse plus reading
// every attribute of every element by name, and building the document by edits.

#include "core/foundation/XmlDocument.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace {

constexpr int kCompetitors = 1000;
constexpr int kPassings = 59'000;

// Keys and values are paired by index, so the order here must match the order in CompetitorValues.
const std::array<const char*, 7> kCompetitorKeys = {
    "id", "no", "class", "firstname", "lastname", "transponders", "registration"};
const std::array<const char*, 6> kPassingKeys = {"id",   "competitor", "transponder",
                                                 "time", "loop",       "flags"};

// The attribute values of the element: of competitor `n` or of passing `n`.
std::array<std::string, 7> CompetitorValues(int n) {
    const std::string id = std::to_string(n);
    // For n = 50 this gives no 150, class Junior since 50 % 3 is 2, the non-ASCII last name since
    // 50 % 50 is 0, and transponder 1000050. The ampersand is raw here: Escaped encodes it for the
    // text, while the edit benchmarks pass the value as it is.
    return {id,
            std::to_string(n + 100),
            n % 3 == 0 ? "Senior" : "Junior",
            "First" + id,
            n % 50 == 0 ? "M\xC3\xBCller & S\xC3\xB8n" : "Last" + id,
            std::to_string(1'000'000 + n),
            "R" + id};
}

std::array<std::string, 6> PassingValues(int n) {
    // Cycles through the competitors, 59 passings each; the transponder below is the one that
    // CompetitorValues gives to the same number.
    const int competitor = n % kCompetitors;
    // Passings lie 37 ms apart. For n = 7 the sum is 43,200,259 ms, written as 12:00:00.259; the
    // last, n = 58,999, gives 12:36:22.963. The text takes 12 characters, well inside the array.
    const int64_t ms = 43'200'000 + int64_t{n} * 37;
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", static_cast<int>(ms / 3'600'000),
                  static_cast<int>(ms / 60'000 % 60), static_cast<int>(ms / 1000 % 60),
                  static_cast<int>(ms % 1000));
    return {std::to_string(n + 1),
            std::to_string(competitor),
            std::to_string(1'000'000 + competitor),
            time,
            std::to_string(n % 4),
            std::to_string(n % 7 == 0 ? 64 : 0)};
}

std::string Escaped(const std::string& value) {
    std::string out;
    // Replacing the ampersand is enough for the values made here; a quote or a less-than sign
    // would need its own case. Going byte by byte suits UTF-8, whose multi-byte characters hold no
    // byte below 0x80.
    for (char c : value) {
        out += c == '&' ? std::string("&amp;") : std::string(1, c);
    }
    return out;
}

// N is deduced from both arrays, so keys and values of different sizes don't compile.
template <size_t N>
void AppendElement(std::string& text, const char* name, const std::array<const char*, N>& keys,
                   const std::array<std::string, N>& values) {
    text += "  <";
    text += name;
    for (size_t i = 0; i < N; ++i) {
        text += ' ';
        text += keys[i];
        text += "=\"";
        text += Escaped(values[i]);
        text += '"';
    }
    text += "/>\r\n";
}

std::string RaceText() {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<race name=\"24 Hours\">\r\n";
    text += "<competitors>\r\n";
    for (int n = 0; n < kCompetitors; ++n) {
        AppendElement(text, "competitor", kCompetitorKeys, CompetitorValues(n));
    }
    text += "</competitors>\r\n<passings>\r\n";
    for (int n = 0; n < kPassings; ++n) {
        AppendElement(text, "passing", kPassingKeys, PassingValues(n));
    }
    return text + "</passings>\r\n</race>\r\n";
}

const std::string& Race() {
    static const std::string text = RaceText();
    return text;
}

// Every attribute of the elements of the current list element, each read by name.
template <size_t N>
int64_t ReadList(CXmlDocument& document, const std::array<const char*, N>& keys) {
    int64_t bytes = 0;
    // Steps down to the list's children; the matching LeaveElement returns to the list, so that
    // the caller can search for the next list beside it.
    document.EnterElement();
    // Each search moves on from the current element, and null takes any name, so one loop serves
    // both lists.
    while (document.FindElement(nullptr)) {
        for (const char* key : keys) {
            bytes += static_cast<int64_t>(document.GetAttributeUtf8(key).size());
        }
    }
    document.LeaveElement();
    return bytes;
}

void BM_RaceParseAndReadAttributes(benchmark::State& state) {
    Race();  // made before the measurement
    int64_t bytes = 0;
    for (auto _ : state) {
        CXmlDocument document;
        document.SetDocumentUtf8(Race());
        document.FindElement(u"race");
        document.EnterElement();
        document.FindElement(u"competitors");
        // The first list assigns and the second adds, so bytes holds the total of one pass,
        // whatever the iteration count.
        bytes = ReadList(document, kCompetitorKeys);
        document.FindElement(u"passings");
        bytes += ReadList(document, kPassingKeys);
        benchmark::DoNotOptimize(bytes);
    }
    // The pugixml benchmark reports the same counter over the same text; different values would
    // mean that the two readers didn't see the same attributes.
    state.counters["value_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Race().size()));
}
BENCHMARK(BM_RaceParseAndReadAttributes)->Unit(benchmark::kMillisecond);

template <size_t N>
int64_t ReadList(const pugi::xml_node& list, const std::array<const char*, N>& keys) {
    int64_t bytes = 0;
    for (const pugi::xml_node& element : list.children()) {
        for (const char* key : keys) {
            // value() is a C string, so its length is measured here. A missing attribute gives a
            // null handle with an empty value and adds nothing.
            bytes += static_cast<int64_t>(
                std::char_traits<char>::length(element.attribute(key).value()));
        }
    }
    return bytes;
}

void BM_RaceParseAndReadAttributesPugixml(benchmark::State& state) {
    Race();
    int64_t bytes = 0;
    for (auto _ : state) {
        pugi::xml_document document;
        // load_buffer parses a private copy, so the shared text stays intact for the next
        // iteration. parse_declaration is added because parse_default drops the XML declaration.
        document.load_buffer(Race().data(), Race().size(),
                             pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
        const pugi::xml_node race = document.child("race");
        bytes = ReadList(race.child("competitors"), kCompetitorKeys);
        bytes += ReadList(race.child("passings"), kPassingKeys);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["value_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Race().size()));
}
BENCHMARK(BM_RaceParseAndReadAttributesPugixml)->Unit(benchmark::kMillisecond);

// Building: each element added after the last, then its attributes set one by one.
template <size_t N>
void AddList(CXmlDocument& document, const char* name, int count,
             const std::array<const char*, N>& keys, std::array<std::string, N> (*values)(int)) {
    // The added element becomes the current one, which EnterElement goes into and SetAttributeUtf8
    // writes to. LeaveElement at the end makes the list current again, so the next list lands
    // beside it, not inside.
    document.AddElementUtf8(name, "");
    document.EnterElement();
    // Comparing with a std::string compares the characters; two const char pointers would compare
    // addresses.
    const std::string element = name == std::string("competitors") ? "competitor" : "passing";
    for (int n = 0; n < count; ++n) {
        document.AddElementUtf8(element, "");
        // Making the values is part of the timed work, in the pugixml version as well, so it
        // weighs on both.
        const std::array<std::string, N> v = values(n);
        for (size_t i = 0; i < N; ++i) {
            document.SetAttributeUtf8(keys[i], v[i]);
        }
    }
    document.LeaveElement();
}

void BM_RaceBuildByEdits(benchmark::State& state) {
    size_t size = 0;
    for (auto _ : state) {
        CXmlDocument document;
        document.AddElementUtf8("race", "");
        document.SetAttributeUtf8("name", "24 Hours");
        document.EnterElement();
        AddList(document, "competitors", kCompetitors, kCompetitorKeys, CompetitorValues);
        AddList(document, "passings", kPassings, kPassingKeys, PassingValues);
        size = document.GetDocumentText().size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["characters"] = static_cast<double>(size);
}
BENCHMARK(BM_RaceBuildByEdits)->Unit(benchmark::kMillisecond);

template <size_t N>
void AddList(pugi::xml_node& parent, const char* name, int count,
             const std::array<const char*, N>& keys, std::array<std::string, N> (*values)(int)) {
    pugi::xml_node list = parent.append_child(name);
    const std::string element = name == std::string("competitors") ? "competitor" : "passing";
    for (int n = 0; n < count; ++n) {
        pugi::xml_node child = list.append_child(element.c_str());
        const std::array<std::string, N> v = values(n);
        for (size_t i = 0; i < N; ++i) {
            // set_value copies the characters into the document, so v may go at the end of the
            // round. append_attribute doesn't look for an existing name, so the keys must be
            // distinct.
            child.append_attribute(keys[i]).set_value(v[i].c_str());
        }
    }
}

void BM_RaceBuildByEditsPugixml(benchmark::State& state) {
    for (auto _ : state) {
        // The tree is freed at the end of each iteration, within the timed part.
        pugi::xml_document document;
        pugi::xml_node race = document.append_child("race");
        race.append_attribute("name").set_value("24 Hours");
        AddList(race, "competitors", kCompetitors, kCompetitorKeys, CompetitorValues);
        AddList(race, "passings", kPassings, kPassingKeys, PassingValues);
        benchmark::DoNotOptimize(race);
    }
}
BENCHMARK(BM_RaceBuildByEditsPugixml)->Unit(benchmark::kMillisecond);

}  // namespace
