// The announcement editor's rules over a scripted result manager: a new announcement is sent with
// the chosen type's bit, key 0 and time 0; an edit keeps the bits the editor does not own; a text
// over the limit and an announcement gone are refused with nothing sent.
#include "console/events/AnnouncementModel.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/AnnouncementsObserver.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/ModifyAnnouncement.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr uint32_t kRun = ResultManagerEcho::kRun;
using Saved = AnnouncementModel::Saved;

// Runs the model without any dialog, so the tests can count the messages that reach the scripted
// result manager. The watcher is attached before the first Answer and detached in TearDown, while
// both it and the run still exist.
class AnnouncementModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        m_echo.Comm().FindRun(kRun)->Attach(&m_watcher);
        m_echo.Answer();
    }
    void TearDown() override { m_echo.Comm().FindRun(kRun)->Detach(&m_watcher); }
    // Counts every message with this id in the journal since loading, not just those of the last
    // step; a test that needs a difference must take a count beforehand.
    size_t Sent(uint16_t id) const { return m_echo.JournalOf(id).size(); }
    // The only announcement of the run.
    const CBaseAnnouncement* Only() {
        EXPECT_EQ(m_echo.Comm().GetAnnouncementCount(kRun), 1u);
        return m_echo.Comm().GetFirstAnnouncement(kRun);
    }

    ResultManagerEcho m_echo;
    CAnnouncementsObserver m_watcher;
};

TEST_F(AnnouncementModelTest, ANewAnnouncementCarriesTheChosenTypeBitOnly) {
    AnnouncementModel added(m_echo.Comm(), kRun, AnnouncementModel::kNew);
    EXPECT_EQ(added.TypeIndex(), 0);
    EXPECT_EQ(added.Text(), "");
    EXPECT_EQ(added.Save(1, "Car 12 under investigation"), Saved::kSaved);
    m_echo.Answer();
    EXPECT_EQ(Sent(DM_AddAnnouncement), 1u);
    const CBaseAnnouncement* stored = Only();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetType(), 0x2);
    EXPECT_EQ(stored->GetTimestamp(), 0);
    EXPECT_EQ(stored->GetText(), "Car 12 under investigation");
}

TEST_F(AnnouncementModelTest, AnEditKeepsTheForeignBitsAndRefusesALongText) {
    AnnouncementModel added(m_echo.Comm(), kRun, AnnouncementModel::kNew);
    ASSERT_EQ(added.Save(0, "Last lap"), Saved::kSaved);
    m_echo.Answer();
    const uint32_t key = Only()->GetId();
    CModifyAnnouncement* foreign = m_echo.Comm().ModifyAnnouncement(kRun, key);
    ASSERT_NE(foreign, nullptr);
    // 0xF3 sets both type bits, 0x1 and 0x2, besides the foreign bits 0xF0. With both set, bit 0x1
    // decides and the entry shown is 0.
    foreign->SetType(0xF3);
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();

    AnnouncementModel edited(m_echo.Comm(), kRun, key);
    ASSERT_TRUE(edited.Found());
    EXPECT_EQ(edited.TypeIndex(), 0) << "0x1 set";
    EXPECT_EQ(edited.Text(), "Last lap");
    // The foreign change above went through the same kind of message, so the refused save is
    // measured against this count and not against zero.
    const size_t before = Sent(DM_ModifyAnnouncement);
    EXPECT_EQ(edited.Save(1, std::string(101, 'x')), Saved::kTooLong);
    m_echo.Answer();
    EXPECT_EQ(Sent(DM_ModifyAnnouncement), before) << "nothing sent";
    // A refusal leaves the model usable: the same object saves once the text fits.
    EXPECT_EQ(edited.Save(1, "Final lap"), Saved::kSaved);
    m_echo.Answer();
    // Entry 1 clears 0x1 and keeps 0x2, so 0xF3 becomes 0xF2.
    EXPECT_EQ(Only()->GetType(), 0xF2);
    EXPECT_EQ(Only()->GetText(), "Final lap");

    // No announcement has this key, as the run holds only one. The model can still be built, but
    // it finds nothing and Save has nothing to change.
    AnnouncementModel gone(m_echo.Comm(), kRun, key + 100);
    EXPECT_FALSE(gone.Found());
    EXPECT_EQ(gone.Save(0, "x"), Saved::kNothing);
}

}  // namespace
