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
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"

#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kTemplateId = 9871;
constexpr int kPictureId = 9872;
constexpr int kTitleId = 9873;
constexpr int kSubtitleId = 9874;

struct HeaderCase {
    const char* name;
    int picture;  // a PNG resource of the console
    int width;    // the dialog's width in dialog units
};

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
        ZResources::Instance().Clear();
    }

    CLanguages m_languages;
    CZelStyleTable m_styles;
};

TEST_P(HeaderDialogTemplateTest, ThePictureShowsWholeBesideTheTextsInsideTheBand) {
    const HeaderCase& header = GetParam();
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
    ASSERT_FALSE(picture->Picture().IsEmpty()) << "picture " << header.picture;
    const QRect slot = picture->geometry();
    EXPECT_GE(slot.width(), picture->Picture().GetWidth()) << "cut off at the right";
    EXPECT_GE(slot.height(), picture->Picture().GetHeight()) << "cut off at the bottom";

    const QRect band = dialog.GetDlgItem(HeaderDialogTemplate::kBandId)->geometry();
    const QRect line = dialog.GetDlgItem(HeaderDialogTemplate::kSeparatorId)->geometry();
    EXPECT_TRUE(band.contains(slot)) << "the picture stands on the white band";
    EXPECT_LE(slot.bottom(), line.top());
    for (const int text : {kTitleId, kSubtitleId}) {
        const QRect place = dialog.GetDlgItem(text)->geometry();
        EXPECT_GT(place.left(), slot.right()) << "text " << text << " over the picture";
        EXPECT_LE(place.bottom(), line.top()) << "text " << text << " under the band";
        EXPECT_LE(place.right(), dialog.width()) << "text " << text;
    }
    const std::string path =
        Screenshot::Write(dialog, "console-app", std::string("header-") + header.name);
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

// The 48-pixel pictures of the dialogs' headers and a smaller icon, in a narrow and a wide dialog.
INSTANTIATE_TEST_SUITE_P(Pictures, HeaderDialogTemplateTest,
                         ::testing::Values(HeaderCase{"large", 246, 250},
                                           HeaderCase{"large-wide", 10136, 400},
                                           HeaderCase{"icon", 231, 200}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (c == '-')
                                     c = '_';
                             }
                             return name;
                         });

}  // namespace
