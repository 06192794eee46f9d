// A console shows a column's caption from the built-in English texts when the column has no
// title of its own; a key without a text reaches the operator as the bare key.
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Parameters.h"
#include "server/views/BaseView.h"
#include "server/views/ViewGenerator.h"
#include "tests/server/views/RaceRun.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace {

using namespace racerun;

bool HasEnglishText(const std::string& key) {
    const auto texts = GetEnglishTexts();
    const auto found = std::lower_bound(
        texts.begin(), texts.end(), key,
        [](const LanguagePair& pair, const std::string& wanted) { return pair.key < wanted; });
    return found != texts.end() && found->key == key;
}

// A column caption key: the numbered families (sections, pit sections, drivers, print cells) end
// in a number and carry titles of their own or are no caption; texts such as "Ph Time" serve as
// their own caption.
bool IsCaptionKey(const std::string& key) {
    return key.starts_with("lgHeader_") && !std::isdigit(static_cast<unsigned char>(key.back()));
}

// Every view the server offers, built over a finished race with sections, names each caption
// column without a title of its own by a key the English texts hold.
TEST(ViewColumnTextsTest, EveryColumnKeyOfEveryViewHasAnEnglishText) {
    const RaceCase raceCase =
        ReadCase(std::string(TestLocation("TRAMOX_VIEW_RACE_CASES")) + "/lap-views-pit-lapped");
    size_t checked = 0;
    for (const auto& [name, creator] : CViewGenerator::MakeRegistry(nullptr)) {
        SCOPED_TRACE(name);
        RaceRun run(raceCase, {});
        run.Subscribe(name, CParameters());
        run.PlayUntil(raceCase.clockEnd);
        const CBaseView* view = run.Loopback().Generator().GetView(0);
        ASSERT_NE(view, nullptr);
        for (size_t i = 0; i < view->GetColumnCount(); ++i) {
            const CBaseView::Column& column = view->GetColumn(i);
            if (!column.title.empty() || !IsCaptionKey(column.key)) {
                continue;
            }
            ++checked;
            EXPECT_TRUE(HasEnglishText(column.key)) << column.key;
        }
    }
    EXPECT_GT(checked, 100u);
}

}  // namespace
