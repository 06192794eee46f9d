// The links the championship page's browser hands over when the operator clicks one: whatever the
// address, reading it never fails; only a query that starts with "action=" carries an action, a web
// address never does, and an action and id written as the page writes them read back as written.
#include "console/championship/ChampionshipPagePresenter.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using P = ChampionshipPagePresenter;

constexpr const char* kPageFile = "/tmp/preview.HTML";

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    return {"?action=1&id=2",
            "?action=5",
            "?action=x&id=3",
            "action=8",
            "?action=1&id=99999999999",
            "?action=-2147483648&id=2147483647",
            "https://example.org/?action=1&id=2",
            "file:///tmp/preview.HTML?action=7#top",
            "other.html?action=5&id=1",
            std::string("?action=1\0&id=2", 15)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const P::Action action = P::ParseAction(text);
    const std::string query = !text.empty() && text.front() == '?' ? text.substr(1) : text;
    if (query.rfind("action=", 0) != 0) {
        FUZZ_CHECK(action.action == -1 && action.id == -1);
    }

    const P::Action link = P::ParseLink(text, kPageFile);
    if (StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://")) {
        FUZZ_CHECK(link.action == -1 && link.id == -1);
    }

    // Two numbers taken from the input, written as the page writes its links, read back.
    if (size >= 8) {
        int32_t number = 0;
        int32_t id = 0;
        std::memcpy(&number, data, sizeof number);
        std::memcpy(&id, data + 4, sizeof id);
        const std::string written =
            "?action=" + std::to_string(number) + "&id=" + std::to_string(id);
        const P::Action read = P::ParseAction(written);
        FUZZ_CHECK(read.action == number && read.id == id);
        const P::Action clicked = P::ParseLink(written, kPageFile);
        FUZZ_CHECK(clicked.action == number && clicked.id == id);
    }
    return 0;
}
