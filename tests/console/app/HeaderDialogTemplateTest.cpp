// The header band the small dialogs share: its picture slot holds the console's header pictures
// whole, and the title and subtitle stand beside the picture inside the band.
#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"

#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The ids only have to differ from each other and from the band's and separator's, because the
// controls are looked up by id.
constexpr int kTemplateId = 9871;
constexpr int kPictureId = 9872;
constexpr int kTitleId = 9873;
constexpr int kSubtitleId = 9874;

struct HeaderCase {
    // Goes into the screenshot's name and, with dashes replaced, into the name of the test case.
    const char* name;
    int picture;  // a PNG resource of the console
    int width;    // the dialog's width in dialog units
};

// Makes the languages and styles current in the constructor. The destructor's body runs before the
// members are destroyed, so the global pointers are cleared while their objects still exist.
class HeaderDialogTemplateTest : public ::testing::TestWithParam<HeaderCase> {
protected:
    HeaderDialogTemplateTest() {
        OffscreenApplication::Get();
        const auto english = GetEnglishTexts();
        m_languages.LoadLanguages(english.data(), english.size(), "/nonexistent");
        CLanguages::SetCurrent(&m_languages);
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
    }
    ~HeaderDialogTemplateTest() override {
        CZelStyleTable::SetCurrent(nullptr);
        CLanguages::SetCurrent(nullptr);
        // The registry is shared by the whole process and each case registers its own width under
        // the same template id, so the old template is dropped here.
        ZResources::Instance().Clear();
    }

    CLanguages m_languages;
    CZelStyleTable m_styles;
};

TEST_P(HeaderDialogTemplateTest, ThePictureShowsWholeBesideTheTextsInsideTheBand) {
    const HeaderCase& header = GetParam();
    // The template has to be registered before the dialog is constructed, as the dialog receives
    // nothing but its id.
    ZResources::Instance().RegisterDialog(HeaderDialogTemplate::Make(
        kTemplateId, "lgTitle_Run_Settings", header.width, 80, kPictureId, kTitleId, kSubtitleId));
    CZelDialog dialog(kTemplateId);
    dialog.InitDialog();
    ConsoleDialogLook::SetHeader(dialog, HeaderDialogTemplate::kBandId, kPictureId, header.picture,
                                 kTitleId, "Enter the run settings", kSubtitleId,
                                 "Name, kind and length of the run");
    dialog.show();

    auto* picture = dynamic_cast<CZelStatic*>(dialog.GetDlgItem(kPictureId));
    ASSERT_NE(picture, nullptr);
    // An empty picture has to stop the test here, because it could pass the size checks below
    // without proving anything.
    ASSERT_FALSE(picture->Picture().IsEmpty()) << "picture " << header.picture;
    const QRect slot = picture->geometry();
    EXPECT_GE(slot.width(), picture->Picture().GetWidth()) << "cut off at the right";
    EXPECT_GE(slot.height(), picture->Picture().GetHeight()) << "cut off at the bottom";

    const QRect band = dialog.GetDlgItem(HeaderDialogTemplate::kBandId)->geometry();
    // Widget geometry is relative to the parent, so these rectangles can be compared directly only
    // as long as band, line, picture and texts share one.
    const QRect line = dialog.GetDlgItem(HeaderDialogTemplate::kSeparatorId)->geometry();
    EXPECT_TRUE(band.contains(slot)) << "the picture stands on the white band";
    EXPECT_LE(slot.bottom(), line.top());
    for (const int text : {kTitleId, kSubtitleId}) {
        const QRect place = dialog.GetDlgItem(text)->geometry();
        // QRect::right() is the last column inside, so the strict comparison means no shared
        // column: a slot at 10 with width 48 ends at 57, and a text may start at 58.
        EXPECT_GT(place.left(), slot.right()) << "text " << text << " over the picture";
        EXPECT_LE(place.bottom(), line.top()) << "text " << text << " under the band";
        EXPECT_LE(place.right(), dialog.width()) << "text " << text;
    }
    const std::string path =
        Screenshot::Write(dialog, "console-app", std::string("header-") + header.name);
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

// Works on the template data alone, without creating a dialog: the two buttons are looked up by id
// before and after KeepCloseButton has edited the list of controls.
TEST(HeaderDialogCloseButtonTest, TheKeptButtonBecomesCloseWhereAskedAndTheOtherGoes) {
    struct Case {
        int kept;
        int dropped;
        bool placed;
    };
    const ZRect placed = ZDialogTemplate::At(196, 63, 60, 14);
    // Each button is kept once and dropped once, both with and without a rectangle of its own.
    for (const Case& c : {Case{IDOK, IDCANCEL, false}, Case{IDCANCEL, IDOK, false},
                          Case{IDOK, IDCANCEL, true}, Case{IDCANCEL, IDOK, true}}) {
        ZDialogTemplate dialog = HeaderDialogTemplate::Make(
            kTemplateId, "lgTitle_Run_Settings", 260, 80, kPictureId, kTitleId, kSubtitleId);
        // A copy, not a reference, because KeepCloseButton changes both the vector and the
        // control. Dereferencing the result relies on Make putting an OK and a Cancel button into
        // every template.
        const ZDialogTemplate::Control original = *std::find_if(
            dialog.controls.begin(), dialog.controls.end(),
            [&](const ZDialogTemplate::Control& control) { return control.id == c.kept; });
        const size_t count = dialog.controls.size();
        if (c.placed) {
            HeaderDialogTemplate::KeepCloseButton(dialog, c.kept, placed);
        } else {
            HeaderDialogTemplate::KeepCloseButton(dialog, c.kept);
        }
        ASSERT_EQ(dialog.controls.size(), count - 1) << c.kept;
        std::vector<int> buttons;
        for (const ZDialogTemplate::Control& control : dialog.controls) {
            // Only the two buttons matter here; the band, picture and texts are passed over.
            if (control.id != c.kept && control.id != c.dropped) {
                continue;
            }
            buttons.push_back(control.id);
            EXPECT_EQ(control.text, "lgButton_Close");
            EXPECT_EQ(control.kind, original.kind) << "the button keeps what it does";
            // Without a given rectangle the button must stay where the template had put it, even
            // when its neighbour goes.
            const ZRect expected = c.placed ? placed : original.rect;
            EXPECT_EQ(control.rect.left, expected.left);
            EXPECT_EQ(control.rect.top, expected.top);
            EXPECT_EQ(control.rect.right, expected.right);
            EXPECT_EQ(control.rect.bottom, expected.bottom);
        }
        // Catches what the count alone would miss, such as the wrong button or some other control
        // having been removed.
        EXPECT_EQ(buttons, std::vector<int>{c.kept});
    }
}

// The 48-pixel pictures of the dialogs' headers and a smaller icon, in a narrow and a wide dialog.
INSTANTIATE_TEST_SUITE_P(Pictures, HeaderDialogTemplateTest,
                         ::testing::Values(HeaderCase{"large", 246, 250},
                                           HeaderCase{"large-wide", 10136, 400},
                                           HeaderCase{"icon", 231, 200}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // GoogleTest does not accept a dash in a parameterized test's
                                 // name, so "large-wide" becomes "large_wide". The names must also
                                 // stay distinct after the replacement.
                                 if (c == '-')
                                     c = '_';
                             }
                             return name;
                         });

}  // namespace
