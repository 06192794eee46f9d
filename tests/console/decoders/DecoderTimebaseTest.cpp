/*
 * Checks how the timebase dialog and its model turn the server's mirrored timebase into combo
 * lines and back into a VDM_SetDecoderTimebase message. The scripted decoder manager supplies the
 * mirrored values on connecting, or later by a message, and records what OK sends. A zone line is
 * found by its offset in seconds, and the chosen zone replaces the mirrored one only when the
 * timebase is manual. The model must be built after the script has connected, because it starts
 * from the connection's timebase.
 */
#include "console/decoders/DecoderTimebaseDialog.h"
#include "console/decoders/TimebaseModel.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

// The dialog offers no choice of the decoder itself, so this id must come back unchanged in each
// message sent.
constexpr uint32_t kTimebaseDecoder = 0x0A0B0C0D;

VdmTimebase Mirrored(int8_t automatic, int32_t offset, const std::string& name) {
    return VdmTimebase{{}, automatic, kTimebaseDecoder, offset, name};
}

Bytes TimebaseBytes(int8_t automatic, int32_t offset, const std::string& name) {
    return WireBytes().I8(automatic).U32(kTimebaseDecoder).I32(offset).Text(name).Get();
}

TEST(TimebaseModelTest, TwentyFiveWholeHoursFromGmt) {
    EnglishLanguage english;
    const TimebaseModel model(Mirrored(1, 0, "UTC"));
    EXPECT_EQ(model.GetTimebaseLines(),
              (std::vector<std::string>{"Automatically select the timebase decoder",
                                        "Manually select the timebase decoder"}));
    const std::vector<TimebaseModel::ZoneLine>& lines = model.GetZoneLines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines.front().text, "-12 GMT");
    EXPECT_EQ(lines.front().offsetSeconds, -43200);
    EXPECT_EQ(lines[12].text, "0 GMT");
    EXPECT_EQ(lines.back().text, "12 GMT");
    EXPECT_EQ(lines.back().offsetSeconds, 43200);
}

struct TimebaseCase {
    std::string name;
    VdmTimebase mirrored;
    // The value is -1 when no line has exactly the mirrored offset.
    int selectedZone;             // as the dialog opens
    std::optional<int> timebase;  // the operator's choices
    std::optional<int> zone;
    bool zoneEnabled;  // after the choices
    Bytes sent;
};

TEST(TimebaseModelTest, OkSendsTheChosenOrTheMirroredZone) {
    const std::vector<TimebaseCase> cases = {
        {"one hour east selects 1 GMT",
         Mirrored(0, 3600, "1 GMT"),
         13,
         {},
         {},
         true,
         TimebaseBytes(0, 3600, "1 GMT")},
        {"manual five hours west",
         Mirrored(0, 3600, "1 GMT"),
         13,
         {},
         7,
         true,
         TimebaseBytes(0, -18000, "-5 GMT")},
        {"automatic keeps the mirrored zone",
         Mirrored(1, 3600, "Europe/Amsterdam"),
         13,
         {},
         7,
         false,
         TimebaseBytes(1, 3600, "Europe/Amsterdam")},
        {"switched to automatic", Mirrored(0, 7200, "2 GMT"), 14, 0, 2, false,
         TimebaseBytes(1, 7200, "2 GMT")},
        {"switched to manual", Mirrored(1, 0, "Europe/London"), 12, 1, 24, true,
         TimebaseBytes(0, 43200, "12 GMT")},
        {"half an hour selects no line and goes back as it was",
         Mirrored(0, 19800, "Asia/Kolkata"),
         -1,
         {},
         {},
         true,
         TimebaseBytes(0, 19800, "Asia/Kolkata")},
        {"outside the range",
         Mirrored(0, 46800, "Pacific/Tongatapu"),
         -1,
         {},
         {},
         true,
         TimebaseBytes(0, 46800, "Pacific/Tongatapu")},
        {"the west end",
         Mirrored(0, -43200, "-12 GMT"),
         0,
         {},
         {},
         true,
         TimebaseBytes(0, -43200, "-12 GMT")},
    };
    EnglishLanguage english;
    for (const TimebaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new script for each case keeps the sent list down to that case's message.
        DecoderManagerScript script;
        script.Connect({}, {}, c.mirrored);
        TimebaseModel model(script.Comm().GetTimebase());
        EXPECT_EQ(model.GetZoneSelection(), c.selectedZone);
        // The timebase goes first, as in the dialog, where the zone can be used only after the
        // manual line is chosen. An unset value means that the operator left the combo alone.
        if (c.timebase) {
            model.SelectTimebase(*c.timebase);
        }
        if (c.zone) {
            model.SelectZone(*c.zone);
        }
        EXPECT_EQ(model.IsZoneEnabled(), c.zoneEnabled);
        model.OnOK(script.Comm());
        EXPECT_EQ(script.SentIds(), std::vector<uint16_t>{VDM_SetDecoderTimebase});
        EXPECT_EQ(script.LastSent(VDM_SetDecoderTimebase), c.sent);
    }
}

TEST(TimebaseModelTest, TheMirrorFollowsTheServersTimebaseMessage) {
    DecoderManagerScript script;
    script.Connect({}, {}, Mirrored(1, 0, "UTC"));
    script.Timebase(Mirrored(0, -18000, "America/New_York"));
    const TimebaseModel model(script.Comm().GetTimebase());
    EXPECT_EQ(model.GetTimebaseSelection(), TimebaseModel::kManualLine);
    EXPECT_EQ(model.GetZoneSelection(), 7);
}

class DecoderTimebaseDialogTest : public ::testing::Test {
protected:
    // The application object has to exist before any widget, and the style table must be current
    // before a dialog is built.
    DecoderTimebaseDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
    }
    // Takes the static pointer off m_styles before that member is destroyed.
    ~DecoderTimebaseDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    DecoderManagerScript m_script;
};

TEST_F(DecoderTimebaseDialogTest, TheZoneIsChosenOnlyWithTheManualTimebase) {
    m_script.Connect({}, {}, Mirrored(1, 3600, "Europe/Amsterdam"));
    CDecoderTimebaseDialog dialog(&m_script.Comm());
    dialog.show();
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetWindowTextUtf8(), "Timebase and Timezone Selection");
    EXPECT_EQ(dialog.TimebaseCombo().GetCurSel(), TimebaseModel::kAutomaticLine);
    EXPECT_EQ(dialog.ZoneCombo().GetCount(), 25);
    EXPECT_EQ(dialog.ZoneCombo().GetCurSel(), 13);
    EXPECT_FALSE(dialog.ZoneCombo().isEnabled());
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "decoders", "timebase")));

    // The change must enable the zone combo immediately, without the dialog being reopened.
    dialog.TimebaseCombo().SetCurSel(TimebaseModel::kManualLine);
    EXPECT_TRUE(dialog.ZoneCombo().isEnabled());
    dialog.ZoneCombo().SetCurSel(7);
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_script.LastSent(VDM_SetDecoderTimebase), TimebaseBytes(0, -18000, "-5 GMT"));
}

// The zone is changed before cancelling, so there is a choice that could have been sent.
TEST_F(DecoderTimebaseDialogTest, CancelSendsNothing) {
    m_script.Connect({}, {}, Mirrored(0, 0, "UTC"));
    CDecoderTimebaseDialog dialog(&m_script.Comm());
    dialog.show();
    dialog.InitDialog();
    dialog.ZoneCombo().SetCurSel(3);
    dialog.reject();
    EXPECT_TRUE(m_script.SentIds().empty());
}

}  // namespace
