// The test kit's screenshot writer: copies of one test run at once and write the same picture, so a
// picture is put in place whole and the writer's own part file never stays behind.
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/support/TempDir.h"

#include <QImage>
#include <QLabel>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(ScreenshotTest, AWrittenPictureReplacesTheLastOneWholeAndLeavesNoPartBehind) {
    OffscreenApplication::Get();
    TempDir artifacts;
    const char* previous = std::getenv("TRAMOX_TEST_ARTIFACTS");
    const std::string saved = previous ? previous : "";
    setenv("TRAMOX_TEST_ARTIFACTS", artifacts.Path().c_str(), 1);

    QLabel small(QStringLiteral("first"));
    small.resize(60, 20);
    QLabel large(QStringLiteral("second, wider"));
    large.resize(160, 40);
    const std::string first = Screenshot::Write(small, "kit", "label");
    const std::string second = Screenshot::Write(large, "kit", "label");

    EXPECT_EQ(first, (artifacts.Path() / "screenshots" / "kit-label.png").string());
    EXPECT_EQ(second, first);
    const QImage picture(QString::fromStdString(second));
    EXPECT_EQ(picture.width(), large.grab().width()) << "the second picture replaced the first";
    EXPECT_TRUE(Screenshot::IsNotBlank(second));
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(artifacts.Path() / "screenshots")) {
        EXPECT_EQ(entry.path().filename(), "kit-label.png") << "left behind: " << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 1);

    if (previous)
        setenv("TRAMOX_TEST_ARTIFACTS", saved.c_str(), 1);
    else
        unsetenv("TRAMOX_TEST_ARTIFACTS");
}

}  // namespace
