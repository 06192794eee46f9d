// The announcement dialog offscreen over the scripted result manager: a new announcement sent
// with the chosen type, an edit that keeps the foreign type bits, a text over the limit refused
// with a message while the dialog stays open; writes its screenshot.
#include "console/events/AnnouncementDialog.h"
#include "console/events/AnnouncementModel.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStyleTable.h"
#include "core/model/AnnouncementsObserver.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/ModifyAnnouncement.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr uint32_t kRun = ResultManagerEcho::kRun;

// Gives each test a loaded result manager with a watcher attached to the run, and a current style
// table. Both the table and the watcher are members that outside objects point to, so the
// destructor unhooks them before the members go. The watcher is declared after m_echo and is
// destroyed first, which is why it can't be left attached.
class AnnouncementDialogTest : public testing::Test {
protected:
    AnnouncementDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.Comm().FindRun(kRun)->Attach(&m_watcher);
        m_echo.Answer();
    }
    ~AnnouncementDialogTest() override {
        m_echo.Comm().FindRun(kRun)->Detach(&m_watcher);
        CZelStyleTable::SetCurrent(nullptr);
    }
    // Looks the announcement up afresh on each call, so it shows the state after the last answer.
    // A wrong count fails the test but does not stop it, and the result can be null when the run
    // has none.
    const CBaseAnnouncement* Only() {
        EXPECT_EQ(m_echo.Comm().GetAnnouncementCount(kRun), 1u);
        return m_echo.Comm().GetFirstAnnouncement(kRun);
    }
    // The id must belong to a button of the dialog. Answer runs after the click so that whatever
    // OK sent has been replied to before the test looks at the model.
    void Click(CAnnouncementDialog& dialog, int id) {
        dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
        m_echo.Answer();
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    CAnnouncementsObserver m_watcher;
};

TEST_F(AnnouncementDialogTest, AddsThenEditsKeepingTheForeignBits) {
    {
        CAnnouncementDialog dialog;
        dialog.SetData(&m_echo.Comm());
        dialog.SetAnnouncement(AnnouncementModel::kNew, kRun);
        dialog.show();
        const auto* title = dynamic_cast<QLabel*>(dialog.GetDlgItem(CAnnouncementDialog::kTitleId));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text().toStdString(), "Add Announcement");
        ASSERT_EQ(dialog.TypeCombo().count(), 2);
        EXPECT_EQ(dialog.TypeCombo().GetCurSel(), 0);
        dialog.TypeCombo().SetCurSel(1);
        dialog.TextEdit().SetWindowTextUtf8("Car 12 under investigation");
        // The picture is taken while the fields are filled, because OK closes the dialog.
        EXPECT_TRUE(
            Screenshot::IsNotBlank(Screenshot::Write(dialog, "events", "announcement-dialog")));
        Click(dialog, IDOK);
        EXPECT_FALSE(dialog.isVisible());
    }
    ASSERT_NE(Only(), nullptr);
    // Entry 0 of the type list stands for bit 0x1 and entry 1 for bit 0x2, so the second entry is
    // stored as 0x2.
    EXPECT_EQ(Only()->GetType(), 0x2);
    EXPECT_EQ(Only()->GetText(), "Car 12 under investigation");
    const uint32_t key = Only()->GetId();
    // Plays another program that sets bits the dialog does not show: 0xF2 is the type bit 0x2 plus
    // the foreign bits 0xF0. The change must be committed and answered before the second dialog
    // reads the announcement.
    m_echo.Comm().ModifyAnnouncement(kRun, key)->SetType(0xF2);
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();

    CAnnouncementDialog dialog;
    dialog.SetData(&m_echo.Comm());
    dialog.SetAnnouncement(key, kRun);
    dialog.show();
    EXPECT_EQ(dialog.TypeCombo().GetCurSel(), 1);
    EXPECT_EQ(dialog.TextEdit().GetWindowTextUtf8(), "Car 12 under investigation");
    EXPECT_EQ(dialog.TextEdit().maxLength(), 100);
    dialog.TypeCombo().SetCurSel(0);
    dialog.TextEdit().SetWindowTextUtf8("Car 12: 5 s penalty");
    Click(dialog, IDOK);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    // Choosing entry 0 swaps 0x2 for 0x1 and leaves 0xF0 alone, so 0xF2 becomes 0xF1.
    EXPECT_EQ(Only()->GetType(), 0xF1);
    EXPECT_EQ(Only()->GetText(), "Car 12: 5 s penalty");
}

TEST_F(AnnouncementDialogTest, ATextOverTheLimitIsRefusedWithAMessage) {
    CAnnouncementDialog dialog;
    dialog.SetData(&m_echo.Comm());
    dialog.SetAnnouncement(AnnouncementModel::kNew, kRun);
    dialog.show();
    dialog.TextEdit().setMaxLength(200);  // as pasted text could arrive
    // The edit field normally stops at 100 characters, so its limit has to be raised for 101
    // characters to reach the check behind OK.
    dialog.TextEdit().SetWindowTextUtf8(std::string(101, 'x'));
    Click(dialog, IDOK);
    EXPECT_TRUE(dialog.isVisible()) << "stays open with the text typed";
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "An announcement holds at most 100 characters. Please shorten the text.");
    // The refusal happens before anything is stored. Cancel must still be able to close the dialog
    // afterwards.
    EXPECT_EQ(m_echo.Comm().GetAnnouncementCount(kRun), 0u);
    Click(dialog, IDCANCEL);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
