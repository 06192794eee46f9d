// The track configuration wizard's rules: its pages in each mode, the configurations listed by
// driving direction under one header per timeline count, when a page may be left, and the
// sections written back with the rule that a section showing a speed needs a length.
#include "console/setup/TrackWizardModel.h"

#include "console/setup/TrackLayout.h"
#include "core/model/BaseSection.h"
#include "core/model/ModifySection.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/setup/LayoutBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Model = TrackWizardModel;
using Page = TrackWizardModel::Page;
using Mode = TrackWizardModel::Mode;

// The caller owns the layout, so a test that passes raw pointers on has to keep the returned
// pointer alive as long as they are used. In the lists expected below, direction 0 shows up
// whichever way is listed, 1 only among the clockwise ones and 2 only among the counter-clockwise
// ones.
std::unique_ptr<CTrackLayout> Layout(const std::string& name, size_t timelines, int32_t direction,
                                     size_t sections = 0) {
    auto layout = layouts::Numbered(timelines, sections);
    layout->SetName(name);
    layout->SetDirection(direction);
    return layout;
}

TEST(TrackWizardModelTest, PagesOfEachMode) {
    struct Case {
        bool editSettings;
        int32_t track;
        Mode mode;
        std::vector<Page> pages;
        Page finish;
    };
    // A track of -1 means none exists yet, so the wizard gets the extra create page. With track 12
    // the edit flag alone decides between the four pages and the single track page.
    const Case cases[] = {
        {false,
         -1,
         Mode::kNewTrack,
         {Page::kTrack, Page::kConfiguration, Page::kSections, Page::kFinish, Page::kCreate},
         Page::kCreate},
        {false,
         12,
         Mode::kExistingTrack,
         {Page::kTrack, Page::kConfiguration, Page::kSections, Page::kFinish},
         Page::kFinish},
        {true, 12, Mode::kEditSettings, {Page::kTrack}, Page::kTrack},
    };
    for (const Case& c : cases) {
        const Mode mode = Model::ModeOf(c.editSettings, c.track);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(Model::Pages(mode), c.pages);
        // Asking about every page of the mode proves that exactly one finishes it. kFinish is the
        // case to watch: it ends the wizard for an existing track, but for a new one kCreate still
        // follows and kFinish must answer false.
        for (Page page : c.pages) {
            EXPECT_EQ(Model::IsFinishPage(page, mode), page == c.finish);
        }
    }
}

TEST(TrackWizardModelTest, NextOnlyWithCompleteValues) {
    EXPECT_FALSE(Model::IsTrackPageComplete(""));
    EXPECT_TRUE(Model::IsTrackPageComplete("Club"));
    const auto sections = Layout("Oval", 2, 0, 1);
    const auto none = Layout("Line", 1, 0, 0);
    // No layout and a layout without sections differ here: with null the page cannot be left,
    // while "Line" is a complete choice. Both skip the section page, because neither has a section
    // to edit.
    EXPECT_FALSE(Model::IsConfigurationPageComplete(nullptr));
    EXPECT_TRUE(Model::IsConfigurationPageComplete(none.get()));
    EXPECT_TRUE(Model::SkipsSectionPage(nullptr));
    EXPECT_TRUE(Model::SkipsSectionPage(none.get()));
    EXPECT_FALSE(Model::SkipsSectionPage(sections.get()));
    // Cancel on the create page waits for the server to be late.
    EXPECT_FALSE(Model::CanCancel(Page::kCreate, true, false));
    EXPECT_TRUE(Model::CanCancel(Page::kCreate, true, true));
    // Cancel is refused only for the combination of the create page, a true second argument and a
    // false third one. Changing any one of the three, as these cases do, allows it again.
    EXPECT_TRUE(Model::CanCancel(Page::kCreate, false, false));
    EXPECT_TRUE(Model::CanCancel(Page::kFinish, true, false));
}

TEST(TrackWizardModelTest, LayoutsByDirectionUnderTimelineCountHeaders) {
    EnglishLanguage english;
    // Sorted as the item sorts them: fewest timelines first, then by name.
    const auto line = Layout("Line", 1, 0);
    const auto ovalCcw = Layout("Oval ccw", 2, 2);
    const auto oval = Layout("Oval", 2, 1);
    const auto short2 = Layout("Short", 2, 0);
    const auto club = Layout("Club", 3, 1);
    const auto clubCcw = Layout("Club ccw", 3, 2);
    // The vector only borrows the layouts owned above. The expected lists keep its order, so a
    // layout added here has to go in at its sorted place.
    const std::vector<CTrackLayout*> all{line.get(),   oval.get(), ovalCcw.get(),
                                         short2.get(), club.get(), clubCcw.get()};
    struct Case {
        const char* name;
        int32_t direction;
        const CTrackLayout* chosen;
        std::vector<std::string> items;
        // The index counts header rows too. Clockwise, "Club" is 6: three headers and the layouts
        // Line, Oval and Short come before it. The fallback is 1 and not 0, because row 0 is the
        // header "1 Timeline", which stands for no layout.
        int selected;
        const CTrackLayout* result;
        // The button offers the direction that is not being shown, so listing direction 1 expects
        // the counter-clockwise key.
        std::string button;
    };
    const Case cases[] = {
        {"counter-clockwise, nothing chosen",
         2,
         nullptr,
         {"1 Timeline", "Line", "2 Timelines", "Oval ccw", "Short", "3 Timelines", "Club ccw"},
         1,
         line.get(),
         "lgButton_ShowClockwiseTracks"},
        {"clockwise, the chosen one listed",
         1,
         club.get(),
         {"1 Timeline", "Line", "2 Timelines", "Oval", "Short", "3 Timelines", "Club"},
         6,
         club.get(),
         "lgButton_ShowCounterClockwiseTracks"},
        {"clockwise, the chosen one not listed",
         1,
         clubCcw.get(),
         {"1 Timeline", "Line", "2 Timelines", "Oval", "Short", "3 Timelines", "Club"},
         1,
         line.get(),
         "lgButton_ShowCounterClockwiseTracks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Model::Combo combo = Model::FillLayouts(all, c.direction, c.chosen);
        std::vector<std::string> texts;
        for (const Model::ComboItem& item : combo.items) {
            texts.push_back(item.text);
            // A null layout marks a header. Headers are flush left and the layouts below them are
            // indented by 2.
            EXPECT_EQ(item.indent, item.layout == nullptr ? 0 : 2) << item.text;
        }
        EXPECT_EQ(texts, c.items);
        EXPECT_EQ(combo.selected, c.selected);
        EXPECT_EQ(combo.chosen, c.result);
        EXPECT_EQ(combo.buttonKey, c.button);
    }
    // Only directed layouts of the other way: nothing to choose, the chosen one stays.
    const Model::Combo empty = Model::FillLayouts({clubCcw.get()}, 1, nullptr);
    // The only layout is filtered out and its "3 Timelines" header goes with it, so the list has
    // no rows at all and the selection is -1 instead of the usual first layout at 1.
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.selected, -1);
    EXPECT_EQ(empty.chosen, nullptr);
    EXPECT_EQ(Model::OtherDirection(2), 1);
    EXPECT_EQ(Model::OtherDirection(1), 2);
}

TEST(TrackWizardModelTest, SectionsAreWrittenBackAndSpeedNeedsALength) {
    EnglishLanguage english;
    FakeServices services;
    // flags and changed are compared only where stored is true, while storedLength is checked for
    // refused cases as well.
    struct Case {
        const char* name;
        int display;  // of the second row
        std::string length;
        bool stored;
        uint8_t flags;  // the second section's afterwards
        double storedLength;
        bool changed;
    };
    // Both "0.00000" and an empty text count as no length, so the number decides and not whether
    // something was typed. A section showing only its time is accepted with "0".
    const Case cases[] = {
        {"time without length", Model::kTime, "0", true, 0x01, 0, false},
        {"speed with length", Model::kSpeed, "0.25", true, 0x01 | CBaseSection::kShowSpeed, 0.25,
         true},
        {"speed without length", Model::kSpeed, "0.00000", false, 0, 0, true},
        {"time and speed without length", Model::kTimeAndSpeed, "", false, 0, 0, true},
        {"time and speed with length", Model::kTimeAndSpeed, "1.5", true,
         0x01 | CBaseSection::kShowTimeAndSpeed, 1.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The services are shared by all cases, so earlier messages are dropped here; otherwise
        // the count of one message after a refusal would include those of previous cases.
        services.messageBox.shown.clear();
        auto layout = Layout("Oval", 4, 0, 3);
        for (size_t i = 0; i < layout->GetSectionCount(); ++i) {
            // Bit 0x01 is set beforehand to show that writing back keeps it: the time case expects
            // 0x01 plus the pit flag. On its own it reads as kTime.
            layout->GetSection(i)->SetFlags(0x01);
        }
        std::vector<Model::SectionRow> rows = Model::RowsOf(*layout);
        ASSERT_EQ(rows.size(), 3u);
        // The display choices have to be copied before the rows are edited, since StoreSections
        // gets them as the state to compare with. In the time case row 1 keeps its choice and
        // changed stays false, although names and extras differ; switching to speed makes it true.
        std::vector<int> first;
        for (const auto& row : rows) {
            first.push_back(row.display);
        }
        rows[0].name = "Back straight";
        rows[0].extra = Model::kBestLap;
        rows[1].name = "Pit lane";
        rows[1].shortName = "PIT";
        rows[1].display = c.display;
        rows[1].length = c.length;
        rows[1].extra = Model::kPitSection;
        rows[2].name = "Last";
        bool changed = false;
        EXPECT_EQ(Model::StoreSections(*layout, rows, first, changed, nullptr), c.stored);
        // The rows before a refused one keep their new values.
        EXPECT_EQ(layout->GetSection(0)->GetName(), "Back straight");
        EXPECT_EQ(layout->GetSection(0)->GetFlags() & CBaseSection::kBestLap,
                  CBaseSection::kBestLap);
        // Even the refused row has its short name written before its missing length stops the
        // call, so a refusal does not leave the layout as it was.
        EXPECT_EQ(layout->GetSection(1)->GetShortName(), "PIT");
        EXPECT_DOUBLE_EQ(layout->GetSection(1)->GetLength(), c.storedLength);
        if (c.stored) {
            // The bitwise or yields an int, so the cast brings it back to the type of the flags.
            EXPECT_EQ(layout->GetSection(1)->GetFlags(),
                      static_cast<uint8_t>(c.flags | CBaseSection::kPitInOut));
            EXPECT_EQ(layout->GetSection(2)->GetName(), "Last");
            EXPECT_EQ(changed, c.changed);
            EXPECT_TRUE(services.messageBox.shown.empty());
        } else {
            // The third section is never reached after a refusal of the second.
            EXPECT_NE(layout->GetSection(2)->GetName(), "Last");
            ASSERT_EQ(services.messageBox.shown.size(), 1u);
            // The message uses the name just typed into the row, not the one the layout had
            // before.
            EXPECT_EQ(services.messageBox.shown[0].text, "Please specify the length of Pit lane");
            EXPECT_EQ(services.messageBox.shown[0].caption, "Section Length Required");
        }
    }
}

// This is the way back from stored flags to the choices of a row. Without a speed flag the display
// is kTime, even when 0x01 is missing, as the pit case shows.
TEST(TrackWizardModelTest, ChoicesFromFlags) {
    const struct {
        uint8_t flags;
        int display;
        int extra;
    } cases[] = {
        {0x01, Model::kTime, Model::kNone},
        {0x01 | CBaseSection::kShowSpeed, Model::kSpeed, Model::kNone},
        {CBaseSection::kShowTimeAndSpeed | CBaseSection::kBestLap, Model::kTimeAndSpeed,
         Model::kBestLap},
        {CBaseSection::kPitInOut, Model::kTime, Model::kPitSection},
    };
    for (const auto& c : cases) {
        // The flags are printed as an int because a uint8_t would be streamed as a character.
        EXPECT_EQ(Model::DisplayOf(c.flags), c.display) << int(c.flags);
        EXPECT_EQ(Model::ExtraOf(c.flags), c.extra) << int(c.flags);
    }
}

}  // namespace
