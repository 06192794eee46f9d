// The console's buttons, statics, links, counter, tabs, child frames and folder picker as
// widgets, and the gallery picture of them.
#include "console/ui/ChildFramePlacement.h"
#include "console/ui/ZelBaseChildWnd.h"
#include "console/ui/ZelBitmapDC.h"
#include "console/ui/ZelButton.h"
#include "console/ui/ZelCounter.h"
#include "console/ui/ZelDirDialog.h"
#include "console/ui/ZelLink.h"
#include "console/ui/ZelMemoryDC.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "console/ui/ZelTabCtrl.h"
#include "platform/ui/ZQtDC.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestPng.h"
#include "tests/console/kit/TestProfile.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A round picture: opaque in the middle, fading to transparent at the edge.
CZelPng Ball(int size, uint8_t red, uint8_t green, uint8_t blue) {
    TestPng file;
    file.colorType = TestPng::kRgba;
    file.width = size;
    file.height = size;
    // The centre lies between pixels when the size is even: 7.5 for 16. Distances are divided by
    // half the side, so 1 is the edge of the circle, and the corner at 0,0 comes to about 1.33 and
    // is transparent.
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double distance = std::hypot(x - centre, y - centre) / (size / 2.0);
            // Alpha falls with the square of the distance. In a ball of 16 the pixel 8,8 gets 253
            // and the pixel 3,8 gets 173.
            const int alpha = distance >= 1 ? 0 : static_cast<int>(255 * (1 - distance * distance));
            file.samples.insert(file.samples.end(), {red, green, blue, uint32_t(alpha)});
        }
    }
    const std::string bytes = file.Encode();
    CZelPng png;
    png.ReadFromMemory(bytes.data(), bytes.size());
    return png;
}

CZelPng Band(int width, int height) {
    // A picture without alpha, three samples to a pixel: red grows from left to right, green from
    // top to bottom, and blue stays at 160. Stretching or turning it would show.
    TestPng file;
    file.width = width;
    file.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            file.samples.insert(file.samples.end(), {uint32_t(20 + 200 * x / width),
                                                     uint32_t(60 + 120 * y / height), 160});
    const std::string bytes = file.Encode();
    CZelPng png;
    png.ReadFromMemory(bytes.data(), bytes.size());
    return png;
}

// Qt needs its application object before any widget is made, so each test fetches it here first.
// The fake services stand in for the file dialog and the message box.
class ControlsTest : public ::testing::Test {
protected:
    ControlsTest() { OffscreenApplication::Get(); }
    FakeServices m_services;
};

// Delivers one mouse event to the middle of the widget. sendEvent returns once the widget has
// handled it, so a test can check the result at once without running an event loop.
void Click(QWidget& widget, QEvent::Type type) {
    const QPointF point(widget.width() / 2.0, widget.height() / 2.0);
    // For a release Qt reports the buttons still held, which no longer include the one let go; for
    // a press or a double click the left button counts as held.
    QMouseEvent event(type, point, widget.mapToGlobal(point), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

}  // namespace

TEST_F(ControlsTest, ADoubleClickGivesTwoClicks) {
    CZelButton button;
    button.resize(80, 24);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    // Qt reports a double click as press, release, double click, release: the second press comes
    // as MouseButtonDblClick. The button has to take that event as a press, or quick clicking
    // would lose every second click.
    Click(button, QEvent::MouseButtonPress);
    Click(button, QEvent::MouseButtonRelease);
    Click(button, QEvent::MouseButtonDblClick);
    Click(button, QEvent::MouseButtonRelease);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ControlsTest, CheckBoxModeTogglesOnClicksAndLatchedButtonsPaintPressed) {
    CZelButton box;
    box.SetCheckBoxMode(true);
    box.click();
    EXPECT_TRUE(box.IsCheckBoxChecked());
    EXPECT_TRUE(box.CurrentLook().pressed);
    box.click();
    EXPECT_FALSE(box.CurrentLook().pressed);

    CZelButton latched;
    latched.SetChecked(true);
    EXPECT_TRUE(latched.GetChecked());
    // The look is compared as values, without painting: a latched button has the sunken border and
    // its content moved one pixel right and down, as if held.
    const auto look = latched.CurrentLook();
    EXPECT_TRUE(look.pressed);
    EXPECT_EQ(look.border, ButtonLook::Border::kSunken);
    EXPECT_EQ(look.shift, (ZPoint{1, 1}));
    EXPECT_EQ(latched.SetColor(4, 0), 3);
    EXPECT_EQ(latched.SetColor(3, 0), 0);
}

TEST_F(ControlsTest, OnlyAHoveredPictureShowsInEveryStateAndFadesWhenDisabled) {
    CZelButton button;
    const CZelPng ball = Ball(16, 200, 0, 0);
    // Only the first picture is given, null stands for the other. Picture 0 must then serve at
    // rest too, and picture 2, for the disabled state, is made from it.
    button.SetPngPictures(ball, nullptr);
    EXPECT_EQ(button.CurrentLook().imageIndex, 0);
    const CZelPng& disabled = button.Picture(2);
    for (const auto& [x, y] : {std::pair{8, 8}, std::pair{3, 8}, std::pair{0, 0}}) {
        // The alpha is multiplied before the division, in int, so 253 * 2 = 506 doesn't overflow
        // and gives 101. The three points cover a nearly opaque pixel, one of 173 that becomes 69,
        // and a transparent one that stays 0.
        EXPECT_EQ(disabled.AlphaGet(x, y), static_cast<uint8_t>(ball.AlphaGet(x, y) * 2 / 5));
    }
    button.setEnabled(false);
    EXPECT_EQ(button.CurrentLook().imageIndex, 2);

    // A picture without alpha fades to 40 % all over.
    CZelButton plain;
    // Without alpha a picture counts as opaque, 255, and 255 * 2 / 5 = 102.
    plain.SetPngPictures(Band(8, 8), nullptr);
    EXPECT_EQ(plain.Picture(2).AlphaGet(4, 4), 102);
}

TEST_F(ControlsTest, StyleButtonGivesTheStandardLook) {
    CZelButton button;
    CZelStyleTable::StyleButtonEx(button, "Start the run", 0, 0);
    EXPECT_EQ(button.toolTip().toStdString(), "Start the run");
    EXPECT_EQ(button.CurrentLook().border, ButtonLook::Border::kRaised);  // no longer flat
    button.ActivateTooltip(false);
    EXPECT_TRUE(button.toolTip().isEmpty());
}

TEST_F(ControlsTest, AStaticWithABackgroundAndNoPictureShowsOnlyItsColour) {
    CZelStatic label;
    label.SetWindowTextUtf8("Leader");
    // White on blue, so a single drawn pixel of the text would break the check below.
    label.SetTextColor(RGB(255, 255, 255));
    label.SetBackColor(RGB(0, 120, 200));
    label.resize(60, 20);
    // QImage gives pixels as alpha, red, green, blue. The mask drops alpha, and 0, 120, 200 reads
    // 0x0078C8.
    const QImage image = label.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0x0078C8u) << x << "," << y;
}

TEST_F(ControlsTest, ALinksDrawnTextChangesWithoutItsWindowText) {
    CZelLink link;
    // The title is set first, so it shows that SetWindowTextUtf8 on a link changes the drawn text
    // alone, while GetWindowTextUtf8 still gives the title.
    link.setWindowTitle("window text");
    link.SetWindowTextUtf8("Upload results");
    EXPECT_EQ(link.GetDrawnText(), "Upload results");
    EXPECT_EQ(link.GetWindowTextUtf8(), "window text");
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ControlsTest, CounterValuesAndSpans) {
    CZelCounter counter;
    EXPECT_EQ(counter.GetText(), "0");
    counter.SetIntValue(7);
    // The counter's starting format pads a whole number to three digits, though the untouched
    // counter shows a plain "0".
    EXPECT_EQ(counter.GetText(), "007");
    counter.SetFloatValue(2.5f, true, "%.2f");
    EXPECT_EQ(counter.GetText(), "2.50");
    // This format drops the padding for the values that follow. 250 lies above the range 0 to 99
    // and is held at 99.
    counter.SetFormat("%d");
    counter.SetIntValueInRange(250, true, 0, 99);
    EXPECT_EQ(counter.GetText(), "99");
    EXPECT_TRUE(counter.SetTimeValue(1, 1, 1, 1, "%D %H:%M:%S"));
    EXPECT_EQ(counter.GetText(), "1 01:01:01");
    // An unknown field in the format makes the call fail, and the text of the last good call
    // stays.
    EXPECT_FALSE(counter.SetTimeValue(1, 0, 0, 0, "%Q"));
    EXPECT_EQ(counter.GetText(), "1 01:01:01");
}

TEST_F(ControlsTest, ChildFramePlacementKeys) {
    TestProfile test;
    // A section that was never written gives no placement, which a caller can tell from one saved
    // with zeros.
    EXPECT_FALSE(ChildFramePlacement::Read(test.Profile(), "Modules\\Timing"));
    ChildFramePlacement placement;
    placement.flags = 2;
    placement.showCmd = ChildFramePlacement::SW_SHOWMAXIMIZED;
    placement.minPosition = {-1, -2};
    placement.maxPosition = {-8, -30};
    // The rectangle is given as left, top, right, bottom, but the file has top, bottom, left,
    // right. The four different numbers show that each ends up under its own key.
    placement.normalPosition = {10, 20, 810, 620};
    placement.Write(test.Profile(), "Modules\\Timing");
    ASSERT_TRUE(test.Profile().Flush());
    EXPECT_EQ(
        test.FileText(),
        "[Modules\\Timing]\r\nFlags=2\r\nShowCmd=3\r\nMinPosition_x=-1\r\nMinPosition_y=-2\r\n"
        "MaxPosition_x=-8\r\nMaxPosition_y=-30\r\nNormalPosition_top=20\r\n"
        "NormalPosition_bottom=620\r\nNormalPosition_left=10\r\nNormalPosition_right=810\r\n");
    EXPECT_EQ(ChildFramePlacement::Read(*test.OpenAnother(), "Modules\\Timing"), placement);
    // Flags decides whether a placement counts as saved: with -1 there Read gives nothing,
    // although the other keys are all still in the section.
    test.Profile().WriteProfileInt("Modules\\Timing", "Flags", -1);
    EXPECT_FALSE(ChildFramePlacement::Read(test.Profile(), "Modules\\Timing"));
}

TEST_F(ControlsTest, AChildFrameWithoutSavedFlagsOpensAtItsDefaultPlace) {
    TestProfile test;
    CZelBaseChildWnd frame;
    frame.SetSectionName("Modules\\Announcer");
    frame.setGeometry(30, 40, 300, 200);
    // With nothing saved the answer is -1 and the frame is left where it was put, so the caller's
    // own geometry acts as the default.
    EXPECT_EQ(frame.RestorePlacement(), -1);
    EXPECT_EQ(frame.geometry(), QRect(30, 40, 300, 200));
    frame.SavePlacement();
    // This frame is given the section name and no geometry, so the rectangle it ends up with can
    // only come from what the first one saved.
    CZelBaseChildWnd again;
    again.SetSectionName("Modules\\Announcer");
    EXPECT_EQ(again.RestorePlacement(), ChildFramePlacement::SW_SHOWNORMAL);
    EXPECT_EQ(again.geometry(), QRect(30, 40, 300, 200));
}

TEST_F(ControlsTest, FolderPickerStartsWithoutTheTrailingSeparatorAndAsksUntilAFolderIsValid) {
    // A trailing separator of either kind is removed, and blanks at the end as well. The root "/"
    // is kept, since nothing would be left of it.
    EXPECT_EQ(CZelDirDialog::StartFolder("C:\\Data\\"), "C:\\Data");
    EXPECT_EQ(CZelDirDialog::StartFolder("/srv/backup/  "), "/srv/backup");
    EXPECT_EQ(CZelDirDialog::StartFolder("/"), "/");

    // Refuses one folder, so that DoBrowse has to ask again. The status is filled for both
    // folders, but only the refusal may bring up a message box, hence one message for two answers.
    struct BackupPicker : CZelDirDialog {
        bool ValidatePath(const std::string& path, std::string& status) override {
            status = "Choose a folder on another disk";
            return path != "/data";
        }
    } picker;
    picker.m_initialFolder = "/data/";
    picker.m_statusText = true;
    // The answers are used up in order: /data is refused and /mnt/backup accepted. None is left
    // for the second DoBrowse below, which ends as cancelled.
    m_services.fileDialog.answers = {{true, "/data"}, {true, "/mnt/backup"}};
    EXPECT_TRUE(picker.DoBrowse());
    EXPECT_EQ(picker.m_selectedFolder, "/mnt/backup");
    // Both requests must exist before the first is read. It starts at "/data", the initial folder
    // without its separator.
    ASSERT_EQ(m_services.fileDialog.asked.size(), 2u);
    EXPECT_EQ(m_services.fileDialog.asked[0].start, "/data");
    EXPECT_EQ(m_services.fileDialog.asked[0].title, "Open");
    EXPECT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_FALSE(picker.DoBrowse());  // cancelled
}

TEST_F(ControlsTest, BitmapAndMemoryDCs) {
    CZelBitmapDC bitmap(10, 6, RGB(0, 0, 255));
    ASSERT_NE(bitmap.DC(), nullptr);
    bitmap.DC()->FillSolidRect({0, 0, 2, 2}, RGB(255, 0, 0));
    // The picture leaves the bitmap DC with this call: afterwards there is no DC to draw with, and
    // a second detach gives a null image. Drawing has to be finished before it.
    const QImage taken = bitmap.DetachBitmap();
    EXPECT_EQ(bitmap.DC(), nullptr);
    EXPECT_EQ(taken.size(), QSize(10, 6));
    EXPECT_EQ(taken.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(taken.pixel(9, 5) & 0xFFFFFF, 0x0000FFu);
    EXPECT_TRUE(bitmap.DetachBitmap().isNull());

    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        // The block sets the moment of copying: the memory DC passes its buffer on when it is
        // destroyed. Locals go in reverse order, so memory ends while dc, which it draws to, still
        // exists. Declared the other way round, it would copy to a DC already gone.
        ZQtDC dc(&target);
        CZelMemoryDC memory(dc, {5, 5, 15, 15});
        EXPECT_TRUE(memory.IsBuffered());
        // The buffer keeps the target's coordinates: 5,5 is the same place in both, and the
        // callers need no offset of their own.
        EXPECT_EQ(memory.DC().GetClipBox(), (ZRect{5, 5, 15, 15}));
        memory.DC().FillSolidRect({5, 5, 10, 10}, RGB(0, 255, 0));
        EXPECT_EQ(target.pixel(6, 6) & 0xFFFFFF, 0xFFFFFFu);  // not yet copied
    }
    EXPECT_EQ(target.pixel(6, 6) & 0xFFFFFF, 0x00FF00u);
    // Outside the rectangle handed to the memory DC the target must stay white.
    EXPECT_EQ(target.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
    {
        // With true as its second argument the DC gets no buffer, and what is drawn through the
        // memory DC goes straight to the target.
        ZQtDC page(&target, true);
        CZelMemoryDC straight(page, {0, 0, 20, 20});
        EXPECT_FALSE(straight.IsBuffered());
        straight.DC().SetPixel(1, 1, RGB(0, 0, 0));
    }
    EXPECT_EQ(target.pixel(1, 1) & 0xFFFFFF, 0u);
}

// Puts the controls in their states side by side for a person to look at. The test itself checks
// only that a picture was written and isn't blank. The controls are created with new and belong to
// gallery, which deletes them as their parent.
TEST_F(ControlsTest, Gallery) {
    CZelStyleTable styles;
    styles.LoadDefaults();
    QWidget gallery;
    gallery.resize(560, 250);
    gallery.setAutoFillBackground(true);
    const CZelPng ball = Ball(16, 30, 140, 40);

    const char* captions[] = {"At rest", "Hovered", "Pressed", "Latched", "Disabled", "Default"};
    // The index picks the state that the caption names. Buttons 84 wide at steps of 90 leave gaps
    // of 6, and the last ends at 544, inside the width of 560.
    for (int i = 0; i < 6; ++i) {
        auto* button = new CZelButton(&gallery);
        button->SetWindowTextUtf8(captions[i]);
        button->setGeometry(10 + 90 * i, 10, 84, 28);
        button->SetPngPictures(ball, nullptr);
        button->SetFlat(i != 5);
        // Hovering and pressing are set by hand here, as no mouse event reaches these buttons.
        if (i == 1)
            button->SetHoverForTest(true);
        if (i == 2)
            button->SetSelectedForTest(true);
        if (i == 3)
            button->SetChecked(true);
        if (i == 4)
            button->setEnabled(false);
        if (i == 5)
            button->setDefault(true);
    }
    // A button with a picture and no caption, and with its border on, whatever the variable is
    // called.
    auto* flat = new CZelButton(&gallery);
    flat->SetPngPictures(ball, nullptr);
    flat->SetFlat(false);
    flat->setGeometry(10, 46, 28, 28);

    auto* label = new CZelStatic(&gallery);
    label->setGeometry(50, 46, 150, 28);
    label->SetBackColor(styles.GetStyle(0x107));

    auto* link = new CZelLink(&gallery);
    link->setGeometry(210, 46, 340, 40);
    // The band is 32 by 8 and the link 340 by 40, so the picture has to be stretched to fill it.
    link->SetPicture(Band(32, 8));
    link->SetStretchImage(true);
    link->SetTextColor(RGB(255, 255, 255));
    link->SetFont(styles.GetHeadingFont());
    link->SetWindowTextUtf8("Results online");

    auto* counter = new CZelCounter(&gallery);
    counter->setGeometry(10, 100, 340, 80);
    // The text below has exactly eight characters, sign, colon and point included, so it fills the
    // minimum length.
    counter->SetMinimumLength(8);
    counter->SetText("-12:34.5");

    auto* alert = new CZelCounter(&gallery);
    alert->setGeometry(360, 100, 190, 80);
    alert->SetColors(RGB(255, 210, 0), RGB(20, 20, 20));
    alert->SetAlertColor(RGB(90, 0, 0));
    alert->SetTimeValue(5, 4, 0, 0, "%M:%S");

    auto* tabs = new CZelTabCtrl(&gallery);
    tabs->SetColors(RGB(230, 230, 230), RGB(0, 0, 0));
    tabs->InsertItemUtf8(0, "Results");
    tabs->InsertItemUtf8(1, "Lap chart");
    tabs->setGeometry(10, 195, 300, 30);

    gallery.show();
    // Write gives back the path of the picture, empty if it failed, so the path is checked before
    // the file is opened for the blank test.
    const std::string path = Screenshot::Write(gallery, "console-ui", "controls-gallery");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}
