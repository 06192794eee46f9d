/*
 * Checks how CVxViewList hands out views: when a request shares an existing view, when it gets a
 * new one, and how ids are given. PlainViewList supplies the factory method that the list calls
 * for a new view; the list owns the result and the tests hold plain pointers. Attaching and
 * detaching observers and applying full views change what the list reports as pending and which
 * views it shares.
 */
#include "core/comm/VxViewList.h"

#include "core/comm/VxView.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A list that makes plain views, counting from 0 as the result-manager client does.
class PlainViewList : public CVxViewList {
public:
    // A request answered with an existing view adds nothing here, which is how a test tells
    // sharing from creating.
    std::vector<std::string> created;

protected:
    std::unique_ptr<CVxView> CreateView(const std::string& name, int32_t id, bool isPrivate,
                                        const CParameters& parameters, int32_t grouping) override {
        created.push_back(name);
        return std::make_unique<CVxView>(name, id, isPrivate, parameters, grouping);
    }
};

CParameters RunParameters(int32_t run) {
    CParameters parameters;
    parameters.SetInt("runid", run);
    return parameters;
}

TEST(VxViewListTest, SharedRequestsForTheSameViewGetOneView) {
    PlainViewList list;
    CVxView* first = list.GetView("lgView_Results", false, RunParameters(1), 0);
    CVxView* second = list.GetView("lgView_Results", false, RunParameters(1), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetId(), 0);
    EXPECT_EQ(list.created.size(), 1u);
    struct Case {
        const char* name;
        std::string view;
        bool isPrivate;
        int32_t run;
        int32_t grouping;
    };
    const Case others[] = {
        {"other parameters", "lgView_Results", false, 2, 0},
        {"other name", "lgView_LapTimes", false, 1, 0},
        {"other grouping", "lgView_Results", false, 1, 1},
        {"private", "lgView_Results", true, 1, 0},
    };
    // Each case differs from the first request in one point, so it must create a view and take the
    // next id, 1 to 4.
    int32_t id = 1;
    for (const Case& c : others) {
        SCOPED_TRACE(c.name);
        CVxView* view = list.GetView(c.view, c.isPrivate, RunParameters(c.run), c.grouping);
        EXPECT_NE(view, first);
        EXPECT_EQ(view->GetId(), id++);
    }
}

TEST(VxViewListTest, PrivateRequestsGetViewsOfTheirOwn) {
    PlainViewList list;
    CVxView* a = list.GetView("lgView_Competitors", true, 0);
    CVxView* b = list.GetView("lgView_Competitors", true, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->GetId(), a->GetId() + 1);
    // A shared request never finds a private view.
    EXPECT_NE(list.GetView("lgView_Competitors", false, 0), a);
}

TEST(VxViewListTest, AViewItsLastObserverLeftIsNotHandedOutAgain) {
    PlainViewList list;
    CVxView* view = list.GetView("lgView_Runs", false, 0);
    EXPECT_TRUE(list.IsAnyViewPending());
    RecordingViewObserver observer;
    observer.AttachView(view);
    observer.DetachView(view);
    EXPECT_FALSE(list.IsAnyViewPending());
    CVxView* again = list.GetView("lgView_Runs", false, 0);
    EXPECT_NE(again, view);
    EXPECT_EQ(again->GetId(), 1);
    // The view without observers stays in the list under id 0, so a lookup by id finds it and the
    // count includes it, although a new request passes it by.
    EXPECT_EQ(list.FindView(0), view);
    EXPECT_EQ(list.GetViewCount(), 2u);
}

TEST(VxViewListTest, PendingUntilEveryViewHasItsFirstFullView) {
    PlainViewList list;
    EXPECT_FALSE(list.IsAnyViewPending());
    CVxView* a = list.GetView("lgView_Runs", false, 0);
    CVxView* b = list.GetView("lgView_Events", false, 0);
    RecordingViewObserver observer;
    observer.AttachView(a);
    observer.AttachView(b);
    // An update with no attributes and no rows still counts as a first full view.
    ApplyFull(*a, ViewMessages::Update({}, {}));
    EXPECT_TRUE(list.IsAnyViewPending());
    ApplyFull(*b, ViewMessages::Update({}, {}));
    EXPECT_FALSE(list.IsAnyViewPending());
}

TEST(VxViewListTest, DeletingAllViewsTellsTheirObserversAndKeepsNumbering) {
    PlainViewList list;
    CVxView* view = list.GetView("lgView_Runs", false, 0);
    RecordingViewObserver observer;
    observer.AttachView(view);
    list.DeleteAllViews();
    EXPECT_EQ(observer.events, std::vector<std::string>{"destroyed"});
    EXPECT_TRUE(observer.GetViews().empty());
    EXPECT_EQ(list.GetViewCount(), 0u);
    EXPECT_EQ(list.FindView(0), nullptr);
    // Id 0 belonged to the deleted view and is not given out a second time, so the same request
    // now gets 1.
    EXPECT_EQ(list.GetView("lgView_Runs", false, 0)->GetId(), 1);
}

TEST(VxViewListTest, ViewsLogThroughTheListsWriter) {
    PlainViewList list;
    ViewLogRecorder log;
    list.SetLogWriter(&log);
    CVxView* view = list.GetView("lgView_Runs", false, 0);
    // Two bytes are fewer than the four of the group count that opens a column block, so the block
    // cannot be read and one line reaches the list's writer.
    ApplyColumns(*view, Bytes{1, 2});
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
