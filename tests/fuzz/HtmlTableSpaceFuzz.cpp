// The white space the console's browser drops from a page before showing it: whatever the page,
// only runs of white space go, every other character stays in its order, and a page without a
// table's tags keeps every byte.
#include "console/ui/HtmlTableSpace.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <vector>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string WithoutSpace(const std::string& text) {
    std::string kept;
    for (const char c : text) {
        if (!IsSpace(c)) {
            kept += c;
        }
    }
    return kept;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    return {"<table>\n<tr class=\"odd\">\n<td>1</td>\n<td> a b </td>\n</tr>\n</table>",
            "<TABLE> <TR> <TH colspan='2'/> <TD>x</TD> </TR> </TABLE>",
            "<pre>\n<tr>\n<td>kept</td>\n</tr>\n</pre><tr> <td",
            "<!-- <tr> --> <td>a</td> <td title=\"a>b\">c</td> <b>x</b> <i>y</i>",
            "<td/>\r\n\t<td/> </tr >< /tr> <tr",
            std::string("<tr>\0 <td>", 10)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    const std::string kept = HtmlTableSpace::Drop(page);
    FUZZ_CHECK(kept.size() <= page.size());
    FUZZ_CHECK(WithoutSpace(kept) == WithoutSpace(page));
    // What went is white space only, taken from between the kept characters: the kept text is
    // the page with some characters left out.
    size_t at = 0;
    for (const char c : kept) {
        while (at < page.size() && page[at] != c) {
            FUZZ_CHECK(IsSpace(page[at]));
            ++at;
        }
        FUZZ_CHECK(at < page.size());
        ++at;
    }
    if (page.find('<') == std::string::npos) {
        FUZZ_CHECK(kept == page);
    }
    return 0;
}
