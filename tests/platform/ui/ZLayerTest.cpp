// Fonts, dialog units and resources of the UI layer.
#include "platform/ui/ZDialogUnits.h"
#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZLog.h"
#include "platform/ui/ZResourcePixmap.h"
#include "platform/ui/ZResources.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the log lines written during its lifetime by putting its own sink in place and
// restoring the earlier one at the end. The sink holds a pointer to this object, so the object
// must stay at its address while it is installed. Nested instances have to be destroyed in reverse
// order, as local variables are, or an outdated sink would be put back.
class LogLines {
public:
    LogLines() {
        // The line arrives as a view, so it is copied into a string that can outlive the call.
        m_previous = ZLog::SetSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogLines() { ZLog::SetSink(m_previous); }
    std::vector<std::string> lines;

private:
    ZLog::Sink m_previous;
};

}  // namespace

TEST(ZFontSpecTest, DialogFontNamesMapToTheGeneralFont) {
    OffscreenApplication::Get();
    // The general font differs between machines, so the expected family is asked of Qt rather than
    // written out. An empty face name falls back to it too, while a real family name passes
    // through unchanged.
    const std::string general =
        QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
    EXPECT_EQ(ZFontSpec::Points("MS Shell Dlg 2", 8).ResolvedFace(), general);
    EXPECT_EQ(ZFontSpec::Points("MS Shell Dlg", 8).ResolvedFace(), general);
    EXPECT_EQ(ZFontSpec::Points("", 8).ResolvedFace(), general);
    EXPECT_EQ(ZFontSpec::Points("DejaVu Serif", 8).ResolvedFace(), "DejaVu Serif");

    // A negative height gives the same pixel size as its absolute value: -14 becomes 14. The
    // weight 700 is Qt's Bold.
    ZFontSpec spec = ZFontSpec::Pixels("DejaVu Sans", -14, 700);
    spec.italic = true;
    spec.underline = true;
    const QFont font = spec.ToQFont();
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(ZFontSpec::Points("DejaVu Sans", 9).ToQFont().pointSize(), 9);
}

TEST(ZDialogUnitsTest, ConvertsByAQuarterOfTheWidthAndAnEighthOfTheHeight) {
    // With base units 6 and 13, x is units * 6 / 4 and y is units * 13 / 8, rounded to the nearest
    // pixel with halves going up.
    const ZDialogUnits units(6, 13);
    EXPECT_EQ(units.ToPixelsX(4), 6);
    EXPECT_EQ(units.ToPixelsX(10), 15);
    EXPECT_EQ(units.ToPixelsX(1), 2);  // 1.5 rounds up
    EXPECT_EQ(units.ToPixelsY(8), 13);
    EXPECT_EQ(units.ToPixelsY(14), 23);  // 22.75
    // Each edge is converted by itself: 7 gives 10.5, so 11, across and 11.375, so 11, down; 57
    // gives 85.5, so 86; 21 gives 34.125, so 34. Width and height follow from the rounded edges
    // and are not converted separately.
    EXPECT_EQ(units.ToPixels({7, 7, 57, 21}), (ZRect{11, 11, 86, 34}));
}

TEST(ZDialogUnitsTest, MeasuresTheTestFont) {
    OffscreenApplication::Get();
    const ZFontSpec spec = ZFontSpec::Points("DejaVu Sans", 8);
    const ZDialogUnits units(spec);
    const QFontMetrics metrics(spec.ToQFont());
    EXPECT_EQ(units.BaseUnitY(), metrics.height());
    // The base width need not equal Qt's average character width, so two pixels either way are
    // accepted. The height has to match exactly.
    EXPECT_GE(units.BaseUnitX(), metrics.averageCharWidth() - 2);
    EXPECT_LE(units.BaseUnitX(), metrics.averageCharWidth() + 2);
    // Four horizontal units are one base width by definition, whatever the font measures.
    EXPECT_EQ(units.ToPixelsX(4), units.BaseUnitX());
}

TEST(ZResourcesTest, AMissingIdGivesNothingAndOneLogLine) {
    OffscreenApplication::Get();
    LogLines log;
    ZResources& resources = ZResources::Instance();
    EXPECT_TRUE(resources.GetPicture(999001).empty());
    // The first lookup is checked for its exact text; the two that follow only have to add one
    // line each, which makes three.
    EXPECT_EQ(log.lines, std::vector<std::string>{"resource missing: picture 999001"});
    EXPECT_EQ(resources.GetDialog(999002), nullptr);
    EXPECT_TRUE(resources.GetMenu(999003).empty());
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST(ZResourcesTest, APictureLoadsAsAPixmapAndANonPictureLeavesItAlone) {
    OffscreenApplication::Get();
    LogLines log;
    ZResources& resources = ZResources::Instance();
    QImage drawn(6, 4, QImage::Format_ARGB32);
    drawn.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(drawn.save(&buffer, "PNG"));
    resources.RegisterPicture(999201, png.toStdString());
    // The bytes begin like a PNG but cannot be decoded. The hex escape ends at the P, which is no
    // hex digit.
    resources.RegisterPicture(999202, "\x89PNG but cut");

    QPixmap picture;
    ASSERT_TRUE(LoadResourcePixmap(999201, picture));
    EXPECT_EQ(picture.size(), QSize(6, 4));
    EXPECT_EQ(picture.toImage().pixelColor(0, 0), QColor(Qt::red));
    // The two ids fail in different ways: 999202 is registered but cannot be decoded, 999203 was
    // never registered. Both must leave the earlier 6 x 4 picture in place, and only the second
    // counts as missing in the log.
    for (const int unreadable : {999202, 999203}) {
        EXPECT_FALSE(LoadResourcePixmap(unreadable, picture)) << unreadable;
        EXPECT_EQ(picture.size(), QSize(6, 4)) << "left as it was";
    }
    EXPECT_EQ(log.lines, std::vector<std::string>{"resource missing: picture 999203"});
    // Instance() hands out the store shared by these tests, so whatever is registered here would
    // stay visible to later ones without this call.
    resources.Clear();
}

TEST(ZResourcesTest, RegisteredResourcesComeBackById) {
    OffscreenApplication::Get();
    ZResources& resources = ZResources::Instance();
    // Four bytes are enough here, since GetPicture returns the registered bytes without decoding
    // them.
    resources.RegisterPicture(999101, "\x89PNG");
    ZDialogTemplate dialog;
    dialog.id = 999102;
    dialog.caption = "lgCaption_Test";
    dialog.controls.push_back(
        {1001, ZDialogTemplate::Kind::kStatic, "lgLabel_Name:", {7, 7, 50, 10}});
    resources.RegisterDialog(dialog);
    resources.RegisterMenu(999103, {ZMenuItem::Command(32779, "Open"), ZMenuItem::Separator()});
    EXPECT_EQ(resources.GetPicture(999101), "\x89PNG");
    ASSERT_NE(resources.GetDialog(999102), nullptr);
    // The control's text comes back as registered, with its lgLabel_ key still in place.
    EXPECT_EQ(resources.GetDialog(999102)->FindControl(1001)->text, "lgLabel_Name:");
    EXPECT_EQ(resources.GetDialog(999102)->FindControl(1002), nullptr);
    EXPECT_EQ(resources.GetMenu(999103).size(), 2u);
    resources.Clear();
}
