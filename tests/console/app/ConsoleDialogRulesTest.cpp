// The small dialogs' rules without widgets: the language list and choice, the appliance
// connection's restart question, the remote password, the splash window's shape and the texts
// laid over the pictures. The kernel is a fake observer whose requests are read back.
#include "console/app/ApplianceConnectionChoice.h"
#include "console/app/LanguageChoice.h"
#include "console/app/PictureTextLayout.h"
#include "console/app/RemotePasswordChoice.h"
#include "console/app/SplashRegion.h"
#include "core/foundation/Languages.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KernelObserver.h"
#include "core/kernel/Message.h"
#include "platform/ui/ZBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A kernel observer whose requests land in a queue the test reads.
class FakeKernelObserver : public CKernelObserver {
public:
    // The queue is a member and already constructed when this body runs, so its address can be
    // handed to the base class here.
    FakeKernelObserver() { SetKernelQueue(&m_kernel); }
    void OnMessagePosted() override {}

    // Each request as its id and payload read as the kernel reads it.
    std::vector<std::string> Requests() {
        std::vector<std::string> requests;
        // Takes messages until the queue yields null, so the queue is drained and a later call
        // returns only what was posted since.
        while (auto message = m_kernel.GetMessage(false)) {
            std::string line;
            switch (message->GetId()) {
                case KernelMessageId::kSelectLanguage: {
                    uint32_t language = 0;
                    message->GetUInt32(language);
                    line = "language " + std::to_string(language);
                    break;
                }
                case KernelMessageId::kKtxConnection: {
                    // The start value matches neither expected line, "appliance 0" nor "appliance
                    // 1".
                    int32_t enabled = -1;
                    message->GetInt32(enabled);
                    line = "appliance " + std::to_string(enabled);
                    break;
                }
                case KernelMessageId::kRemotePassword: {
                    std::string password, current;
                    // The payload holds the new password first and the current one second;
                    // swapping the reads would swap them in the line.
                    message->GetString(password).GetString(current);
                    line = "password '" + password + "' with '" + current + "'";
                    break;
                }
                default:
                    // A request of an unexpected kind still gives a line, so it fails the
                    // comparison instead of passing unseen.
                    line = "other " + std::to_string(message->GetId());
            }
            requests.push_back(line);
        }
        return requests;
    }

private:
    CZelMessageQueue m_kernel;
};

using Lines = std::vector<std::string>;

TEST(LanguageChoiceTest, NamesAreListedOnceTheFirstNumberKept) {
    CLanguages languages;
    // Loading may put entries of its own in the list, which is why the test compares only the last
    // two entries and asks for at least three.
    languages.LoadLanguages(nullptr, 0, "/nonexistent");
    languages.AddLanguage(7, 0, "Deutsch", "/languages/de.lang");
    languages.AddLanguage(19, 0, "Nederlands", "/languages/nl.lang");
    // The same name under a second number: 31 must vanish and 7 stay.
    languages.AddLanguage(31, 0, "Deutsch", "/languages/de-ch.lang");
    const auto entries = LanguageChoice::Entries(languages);
    std::vector<std::string> shown;
    for (const auto& entry : entries)
        shown.push_back(entry.name + " " + std::to_string(entry.number));
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(shown.end() - 2, shown.end()),
              (Lines{"Deutsch 7", "Nederlands 19"}));
    // Counts over the whole list, since a second "Deutsch" further up would escape the check of
    // the last two.
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& line) { return line.rfind("Deutsch", 0) == 0; }),
              1);
}

TEST(LanguageChoiceTest, OnlyAChangedLanguageIsSent) {
    FakeKernelObserver kernel;
    // The first argument is the choice and the second the language in use: 9 over 9 sends nothing,
    // while 7 over 9 sends 7.
    EXPECT_FALSE(LanguageChoice::Apply(9, 9, kernel));
    EXPECT_TRUE(kernel.Requests().empty());
    EXPECT_TRUE(LanguageChoice::Apply(7, 9, kernel));
    EXPECT_EQ(kernel.Requests(), Lines{"language 7"});
}

TEST(ApplianceConnectionChoiceTest, AChangeIsSentOnlyAfterTheRestartIsConfirmed) {
    struct Case {
        bool current;
        bool chosen;
        ApplianceConnectionChoice::Step step;
        bool yes;
        bool closes;
        Lines sent;
    };
    using Step = ApplianceConnectionChoice::Step;
    // Equal values close without a question, so the answer in those two rows is never used. In the
    // last row the user declines the restart: nothing is sent and the dialog stays open.
    const Case cases[] = {
        {false, false, Step::kClose, false, true, {}},
        {true, true, Step::kClose, false, true, {}},
        {false, true, Step::kAskRestart, true, true, {"appliance 1"}},
        {true, false, Step::kAskRestart, true, true, {"appliance 0"}},
        {false, true, Step::kAskRestart, false, false, {}},
    };
    for (const Case& c : cases) {
        // A new observer for each case keeps one case's requests out of the next one's list.
        FakeKernelObserver kernel;
        const ApplianceConnectionChoice choice(c.current);
        const Step step = choice.OnOK(c.chosen);
        EXPECT_EQ(step, c.step);
        // Stands for the step that closes at once; only the restart question can turn it to false.
        bool closes = true;
        if (step == Step::kAskRestart)
            closes = choice.OnRestartAnswer(c.yes, c.chosen, kernel);
        EXPECT_EQ(closes, c.closes);
        EXPECT_EQ(kernel.Requests(), c.sent);
    }
}

TEST(RemotePasswordChoiceTest, ThePasswordIsSentWithTheCurrentOne) {
    struct Case {
        bool protect;
        const char* current;
        const char* password;
        const char* confirmation;
        RemotePasswordChoice::Outcome outcome;
        Lines sent;
    };
    using Outcome = RemotePasswordChoice::Outcome;
    // With protection on, the two entries must match, and two empty ones do. With protection off,
    // both are ignored, even when they differ as "typed" and "other" do, and an empty password
    // goes out with the current one.
    const Case cases[] = {
        {true, "old", "s3cret", "s3cret", Outcome::kSent, {"password 's3cret' with 'old'"}},
        {true, "old", "s3cret", "s3cr3t", Outcome::kMismatch, {}},
        {true, "", "", "", Outcome::kSent, {"password '' with ''"}},
        {false, "old", "typed", "other", Outcome::kSent, {"password '' with 'old'"}},
    };
    for (const Case& c : cases) {
        FakeKernelObserver kernel;
        EXPECT_EQ(
            RemotePasswordChoice::Apply(c.protect, c.current, c.password, c.confirmation, kernel),
            c.outcome);
        EXPECT_EQ(kernel.Requests(), c.sent);
    }
}

// The first row sets the width, so there must be at least one row and none may be shorter than the
// first. Any character other than '.' and 'g' becomes black.
ZBitmap Mask(const std::vector<std::string>& rows) {
    ZBitmap mask(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.At(x, y) =
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '.'
                    ? 0xFFFFFFFF
                    : (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == 'g' ? 0xFFFEFEFE
                                                                                   : 0xFF000000);
    return mask;
}

TEST(SplashRegionTest, RunsOfNonWhitePixelsPerRow) {
    // '.' white (outside), '#' black, 'g' almost white, which is inside.
    const ZBitmap mask = Mask({
        "..##..",
        "######",
        "#..#.g",
        "......",
    });
    const std::vector<ZRect> runs = SplashRegion::FromMask(mask);
    // Right and bottom are exclusive: row 2, "#..#.g", gives columns 0 to 1, 3 to 4 and 5 to 6.
    // Runs are not joined across rows, and the all-white last row adds none.
    EXPECT_EQ(runs, (std::vector<ZRect>{
                        {2, 0, 4, 1}, {0, 1, 6, 2}, {0, 2, 1, 3}, {3, 2, 4, 3}, {5, 2, 6, 3}}));
    // A bitmap without pixels gives no runs.
    EXPECT_TRUE(SplashRegion::FromMask(ZBitmap()).empty());
}

// Texts placed below a 647 x 349 picture, as the templates place them.
PictureTextLayout::Controls OutsideThePicture() {
    PictureTextLayout::Controls c;
    c.rights = {0, 400, 200, 412};
    c.notice = {0, 420, 300, 470};
    c.product = {500, 400, 600, 415};
    c.version = {500, 420, 560, 432};
    c.build = {500, 440, 580, 452};
    c.release = {500, 460, 580, 472};
    c.title = {300, 500, 470, 524};
    c.ok = {600, 500, 675, 523};
    return c;
}

TEST(PictureTextLayoutTest, TextsGoToTheBottomCornersOfThePicture) {
    const PictureTextLayout::Controls c = OutsideThePicture();
    const auto placed = PictureTextLayout::LayoutSplash(c, {647, 349});
    // The notice keeps its size of 300 x 50 and stands 10 from the left on the bottom edge: 349 -
    // 50 = 299. The rights text, 12 high, sits directly on it from 287.
    EXPECT_EQ(placed.notice, (ZRect{10, 299, 310, 349}));
    EXPECT_EQ(placed.rights, (ZRect{10, 287, 210, 299}));
    // The product text is 100 wide and ends 10 short of the right edge, so it starts at 647 - 10 -
    // 100 = 537. The version and build texts share that left edge and follow without gaps, each
    // keeping its own size.
    EXPECT_EQ(placed.product, (ZRect{537, 299, 637, 314}));
    EXPECT_EQ(placed.version, (ZRect{537, 314, 597, 326}));
    EXPECT_EQ(placed.build, (ZRect{537, 326, 617, 338}));

    PictureTextLayout::Controls inside = c;
    // Only the build text is moved inside; the others still lie below the picture, so it alone
    // decides whether the layout changes.
    inside.build = {10, 10, 90, 22};
    EXPECT_EQ(PictureTextLayout::LayoutSplash(inside, {647, 349}).notice, c.notice)
        << "nothing moves while the build text lies inside";
}

TEST(PictureTextLayoutTest, TheAboutBoxGrowsUnderThePictureForItsButton) {
    const PictureTextLayout::Controls c = OutsideThePicture();
    // Passed in as the current size and changed by the call to the size the box needs.
    ZSize client{700, 450};
    const auto placed = PictureTextLayout::LayoutAbout(c, {0, 0, 647, 349}, client);
    // The width shrinks to the picture's 647, and the height becomes 349 plus a band of 46, twice
    // the button's height of 23.
    EXPECT_EQ(client, (ZSize{647, 395}));
    // The column of texts ends on the picture's bottom edge; the button stands centred in the
    // band under the picture, clear of it and of the texts.
    EXPECT_EQ(placed.product, (ZRect{537, 298, 637, 313}));
    EXPECT_EQ(placed.version, (ZRect{537, 313, 597, 325}));
    EXPECT_EQ(placed.build, (ZRect{537, 325, 617, 337}));
    // The four heights add up to 15 + 12 + 12 + 12 = 51, so the column starts at 349 - 51 = 298
    // and this last text ends on 349.
    EXPECT_EQ(placed.release, (ZRect{537, 337, 617, 349}));
    // The title is aligned by its right edge, 637, not by the column's left edge: 637 - 170 = 467.
    EXPECT_EQ(placed.title, (ZRect{467, 39, 637, 63}));
    // Centring leaves (46 - 23) / 2 = 11 whole pixels above the button, hence 349 + 11 = 360. Its
    // right edge is 637 too.
    EXPECT_EQ(placed.ok, (ZRect{562, 360, 637, 383}));
    EXPECT_GE(placed.ok.top, 349);
    EXPECT_LE(placed.ok.bottom, client.cy);
}

}  // namespace
