/*
 * Checks the table of image formats behind the file dialogs and the picture class that loads,
 * saves and asks for file names through it. Two kinds of number run through the tests: a fixed
 * format id, and a filter index that counts the rows usable for opening or for saving, so one id
 * can have two indexes. The table tests pass in made-up sets of library formats, while the picture
 * tests use the table of the installed library. Those also work with a temporary folder, a fake
 * file dialog that records what it was asked and replays queued answers, and a profile where the
 * id of the last saved format is kept.
 */
#include "console/ui/ZelImage.h"

#include "console/ui/ImageFormatTable.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// A library that handles every format of the table, and one that handles a few.
std::set<std::string> Everything() {
    std::set<std::string> names;
    for (const ImageFormatTable::Format& format : ImageFormatTable::AllFormats()) {
        // Rows that share a library name add it once, since the set drops duplicates.
        names.insert(format.library);
    }
    return names;
}

TEST(ImageFormatTableTest, EveryRowOpensButWmfAndRawDoNotSave) {
    const ImageFormatTable table(Everything(), Everything());
    int count = 0;
    // The id -5 matches no row, so the index is -1, yet the count is still filled in: 17 rows open
    // and 15 save, the difference being WMF and RAW.
    EXPECT_EQ(table.GetFilterIndex(-5, true, &count), -1);
    EXPECT_EQ(count, 17);
    EXPECT_EQ(table.GetFilterIndex(-5, false, &count), -1);
    EXPECT_EQ(count, 15);
    EXPECT_EQ(table.BuildFilter(false).find("WMF"), std::string::npos);
    EXPECT_EQ(table.BuildFilter(false).find("RAW"), std::string::npos);
    EXPECT_NE(table.BuildFilter(true).find("WMF EMF files (*.wmf *.emf)"), std::string::npos);
    EXPECT_FALSE(table.CanSave(10));
    EXPECT_FALSE(table.CanSave(19));
    EXPECT_FALSE(table.CanSave(2));
    EXPECT_TRUE(table.CanSave(14));
}

TEST(ImageFormatTableTest, IndexesCountTheRowsUsableInEachDirection) {
    const ImageFormatTable table(Everything(), Everything());
    const struct {
        int id;
        int open;
        int save;
    } cases[] = {{1, 0, 0}, {3, 1, 1}, {10, 9, -1}, {11, 10, 9}, {14, 14, 13}, {19, 16, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(table.GetFilterIndex(c.id, true), c.open) << c.id;
        EXPECT_EQ(table.GetFilterIndex(c.id, false), c.save) << c.id;
        EXPECT_EQ(table.GetFormatAtFilterIndex(c.open, true), c.id) << c.id;
        // A save index of -1 has no row to map back to the id.
        if (c.save >= 0) {
            EXPECT_EQ(table.GetFormatAtFilterIndex(c.save, false), c.id) << c.id;
        }
    }
    // Opening has 17 rows at 0 to 16, so 17 is one past the end.
    EXPECT_EQ(table.GetFormatAtFilterIndex(17, true), -1);
    EXPECT_EQ(table.GetFormatAtFilterIndex(-1, false), -1);
    EXPECT_EQ(table.GetFormatDescription(17), "MNG files");
    // The patterns are joined by semicolons here, while the dialog filter puts spaces between
    // them. The default extension is the first pattern without its "*.".
    EXPECT_EQ(table.GetFormatPatterns(3), "*.jpg;*.jpeg");
    EXPECT_EQ(table.GetFormatDescription(99), "");
    EXPECT_EQ(table.GetDefaultExtension(3), "jpg");
    EXPECT_EQ(table.GetDefaultExtension(99), "");
}

TEST(ImageFormatTableTest, FormatsTheLibraryLacksAreLeftOutOfBothDialogs) {
    const ImageFormatTable table({"bmp", "png", "jpeg", "ico"}, {"bmp", "png"});
    EXPECT_EQ(table.BuildFilter(true),
              "BMP files (*.bmp);;JPG files (*.jpg *.jpeg);;PNG files (*.png);;"
              "ICO CUR files (*.ico *.cur)");
    EXPECT_EQ(table.BuildFilter(false), "BMP files (*.bmp);;PNG files (*.png)");
    // JPG can be read but not written with these sets, so PNG moves up to index 1 for saving,
    // right behind BMP.
    EXPECT_EQ(table.GetFilterIndex(4, false), 1);
    EXPECT_EQ(table.GetFilterIndex(6, true), -1);
    EXPECT_EQ(table.GetFormatDescription(6), "");
}

class ZelImageTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so their constructors cannot count on this
    // call.
    ZelImageTest() { OffscreenApplication::Get(); }

    CZelImage Picture() {
        CZelImage image(4, 3, 24, 0);
        // The three colour bytes differ and the point is off the diagonal, so swapped channels or
        // swapped axes would show when the picture is read back.
        image.SetPixel(1, 2, 0xFF102030);
        return image;
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    TempDir m_folder;
};

TEST_F(ZelImageTest, ThisInstallationReadsAndWritesBmpPngAndJpeg) {
    for (const int id : {1, 3, 4}) {
        EXPECT_TRUE(CZelImage::Formats().CanSave(id)) << id;
        EXPECT_GE(CZelImage::Formats().GetFilterIndex(id, true), 0) << id;
    }
    EXPECT_FALSE(CZelImage::Formats().CanSave(10));
}

TEST_F(ZelImageTest, SavedPicturesReadBack) {
    const CZelImage image = Picture();
    // JPEG is left out because its compression is lossy and an exact pixel comparison would not
    // hold.
    for (const int id : {1, 4}) {
        // The names a1 and a4 have no extension, so the format has to come from the id.
        const std::string path = (m_folder.Path() / ("a" + std::to_string(id))).string();
        ASSERT_TRUE(image.Save(path, id)) << id;
        CZelImage back;
        ASSERT_TRUE(back.Load(path, id)) << id;
        EXPECT_EQ(back.GetWidth(), 4);
        EXPECT_EQ(back.GetHeight(), 3);
        EXPECT_EQ(back.ToBitmap().At(1, 2), 0xFF102030u) << id;
    }
    EXPECT_FALSE(image.Save((m_folder.Path() / "x.wmf").string(), 10));
    // Save does not create a missing folder; it fails.
    EXPECT_FALSE(image.Save((m_folder.Path() / "missing" / "x.bmp").string(), 1));
}

TEST_F(ZelImageTest, DataThatIsNoPictureLeavesItEmpty) {
    // The text begins with the BMP signature "BM", so the signature alone must not make the
    // picture valid.
    const std::string junk = "BM this is not a bitmap";
    CZelImage image(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), 1);
    EXPECT_FALSE(image.IsValid());
    EXPECT_TRUE(image.ToBitmap().IsEmpty());
    EXPECT_FALSE(image.Decode(nullptr, 0, 0));
}

TEST_F(ZelImageTest, TheSaveDialogStartsOnTheLastFormatSaved) {
    CZelImage image = Picture();
    // No answer is queued, which the fake dialog treats as a cancel; the request is still
    // recorded.
    EXPECT_FALSE(image.SaveToFile("frame"));  // cancelled
    ASSERT_EQ(m_services.fileDialog.asked.size(), 1u);
    EXPECT_EQ(m_services.fileDialog.asked[0].title, "Save Image File");
    EXPECT_EQ(m_services.fileDialog.asked[0].start, "frame");
    EXPECT_EQ(m_services.fileDialog.asked[0].filterIndex, 0) << "BMP when nothing was saved";
    EXPECT_EQ(m_services.fileDialog.asked[0].filter, CZelImage::Formats().BuildFilter(false));

    // The index has to be taken for saving, because the answer is read against the save filter.
    const int png = CZelImage::Formats().GetFilterIndex(4, false);
    m_services.fileDialog.answers.push_back({true, (m_folder.Path() / "frame").string(), png});
    ASSERT_TRUE(image.SaveToFile("frame"));
    EXPECT_TRUE(fs::exists(m_folder.Path() / "frame.png")) << "the format's extension is added";
    // The profile keeps the format id 4, not the filter index, which depends on the formats the
    // library can write.
    EXPECT_EQ(m_profile.Profile().GetProfileInt("General", "LastImageType", 0), 4);
    // Cancelled again for want of an answer, but the dialog already starts on the PNG row.
    image.SaveToFile("next");
    EXPECT_EQ(m_services.fileDialog.asked.back().filterIndex, png);
}

TEST_F(ZelImageTest, AFormatNotInTheTableStartsOnTheFirstRow) {
    // 99 belongs to no row, so its index would be -1; the dialog has to get 0 instead.
    m_profile.Profile().WriteProfileInt("General", "LastImageType", 99);
    CZelImage image = Picture();
    image.SaveToFile("frame");
    ASSERT_EQ(m_services.fileDialog.asked.size(), 1u);
    EXPECT_EQ(m_services.fileDialog.asked[0].filterIndex, 0);
    int format = 19;  // RAW: opens, never saves
    std::string path;
    CZelImage::ShowFileDialog(path, false, &format);
    EXPECT_EQ(m_services.fileDialog.asked.back().filterIndex, 0);
    EXPECT_EQ(m_services.fileDialog.asked.back().title, "Save Image File");
}

TEST_F(ZelImageTest, TheOpenDialogGivesBackTheChosenFormat) {
    int format = 1;
    // The index is looked up for opening, and the dialog turns it back into id 3, replacing the 1
    // passed in.
    const int jpeg = CZelImage::Formats().GetFilterIndex(3, true);
    m_services.fileDialog.answers.push_back({true, "/pictures/a", jpeg});
    std::string path;
    ASSERT_TRUE(CZelImage::ShowFileDialog(path, true, &format));
    EXPECT_EQ(format, 3);
    EXPECT_EQ(path, "/pictures/a") << "opening adds no extension";
    EXPECT_EQ(m_services.fileDialog.asked.back().kind, "open");
    EXPECT_EQ(m_services.fileDialog.asked.back().title, "Open Image File");
}

}  // namespace
