// The list a dialog is handed as its context: a result list and a plain list are the same list to
// the reader; anything else is none.
#include "console/app/ContextList.h"

#include "console/controls/RMListCtrl.h"
#include "console/ui/ZelListCtrl.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

namespace {

TEST(ContextListTest, EitherListKindIsTheListAndAnythingElseIsNone) {
    OffscreenApplication::Get();
    CRMListCtrl results;
    CZelListCtrl plain;
    struct Case {
        std::string name;
        std::any context;
        CZelListCtrl* expected;
    };
    const std::vector<Case> cases = {
        {"a result list", &results, &results},
        {"a plain list", &plain, &plain},
        {"a result list put as a plain one", static_cast<CZelListCtrl*>(&results), &results},
        {"a null list", static_cast<CRMListCtrl*>(nullptr), nullptr},
        {"nothing", std::any(), nullptr},
        {"a number", 42, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContextList(c.context), c.expected);
    }
}

}  // namespace
