// Two pages, the one the console's browser shows and the next one it is given (a file's page may
// hold anything), compared for the table rows that changed: whatever the texts, the comparison
// never fails; it is symmetric in the rows it finds; and a page it accepts is the same as itself.
#include "console/ui/HtmlRowChanges.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    const std::string page =
        "<html><body><p>Cup</p><table><tr><th colspan=\"2\">Cup</th></tr>"
        "<tr><td>1</td><td>a</td></tr><tr class=\"odd\"><td>2</td><td>b</td></tr></table>"
        "<table><tr><td>L</td></tr></table></body></html>";
    std::string changed = page;
    changed.replace(changed.find("<td>a</td>"), 10,
                    "<td><a href=\"?action=1&amp;id=2\">c</a></td>");
    return {page + std::string(1, '\0') + changed,
            page + std::string(1, '\0') + page,
            "<tr><td width=3 colspan='2'>x</td></tr>" + std::string(1, '\0') +
                "<TR><TD WIDTH=4>x</TD></TR>",
            "<table><tr><td>1<!-- </tr> --></td></tr></table>" + std::string(1, '\0') + "<table>",
            "<table><tr><td><table><tr><td>1</td></tr></table></td></tr></table>",
            "<td colspan=\"",
            "<tr"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\0');
    const std::string_view shown = text.substr(0, cut);
    const std::string_view page = cut == std::string_view::npos ? text : text.substr(cut + 1);

    CHtmlRowChanges::Skeleton(shown);
    CHtmlRowChanges forward;
    if (!forward.Find(shown, page, 8)) {
        return 0;
    }
    FUZZ_CHECK(forward.Rows().size() <= 8);
    CHtmlRowChanges backward;
    FUZZ_CHECK(backward.Find(page, shown, 8));
    FUZZ_CHECK(backward.Rows().size() == forward.Rows().size());
    for (size_t i = 0; i < forward.Rows().size(); ++i) {
        FUZZ_CHECK(backward.Rows()[i].table == forward.Rows()[i].table);
        FUZZ_CHECK(backward.Rows()[i].row == forward.Rows()[i].row);
        FUZZ_CHECK(backward.Rows()[i].scratchRow == forward.Rows()[i].scratchRow);
        FUZZ_CHECK(i == 0 || forward.Rows()[i - 1].table < forward.Rows()[i].table ||
                   forward.Rows()[i - 1].row < forward.Rows()[i].row);
    }
    CHtmlRowChanges same;
    FUZZ_CHECK(same.Find(page, page, 0) && same.Rows().empty());
    return 0;
}
