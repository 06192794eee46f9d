/*
 * Opens the competitor, run and range dialogs against a loaded store and checks what they show,
 * what they send on accept and that a cancel sends nothing. A test changes the held record
 * directly or by a delivered message, sets the store and the record on the dialog, shows it, works
 * its controls and then accepts or rejects it. Accepting sends a message and leaves the held
 * record to the echo, so tests that check the changed record call m_echo.Answer() first. The
 * fixture's m_mark separates the messages sent by setup from those sent by the dialog.
 */
#include "console/decoders/DMCompetitorDialog.h"
#include "console/decoders/DMRunDialog.h"
#include "console/decoders/RangeDialog.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8ListBox.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMComm.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
#include "core/model/BaseRange.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;

// Adds nothing to the observer: the fixture needs an instance that it can attach to the run and
// detach again.
class CompetitorWatcher : public CCompetitorsObserver {};

// A loaded store with four additional competitor fields (the data set's "Team", free text, a
// choice, an editable choice) and two competitors of the run kRun.
class RecordDialogsTest : public ::testing::Test {
protected:
    // Load() comes first, because the fields, the competitors and the run that the watcher
    // attaches to belong to the loaded store.
    void SetUp() override {
        OffscreenApplication::Get();
        m_echo.Load();
        // "Team" is modified, not added, since index 0 is already taken; with the three additions
        // the store holds four fields. The number after the name selects the input: 0 gives a
        // plain edit, 1 a fixed list and 2 a list that also accepts typed text.
        Field(DM_ModifyField, 0, "Team", 0, {});
        Field(DM_AddField, 1, "lgHeader_CarAdditional0", 0, {});
        Field(DM_AddField, 2, "lgHeader_CarAdditional1", 1, {"Acme", "Bolt", "Crest"});
        Field(DM_AddField, 3, "lgHeader_CarAdditional2", 2, {"Blue", "Red"});
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole"}});
        m_watcher.Attach(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        // Taken last, so that whatever setup caused to be sent stays out of SentFromHere().
        m_mark = m_echo.SentIds().size();
    }
    // Runs before the members are destroyed, so the run is still there to detach from.
    void TearDown() override { m_watcher.Detach(m_echo.Comm().FindRun(kRun)); }

    // Delivers a field definition as if the server had sent it. The position goes into the buffer
    // before the field object, and the same 3 is the table that GetFieldCount(3) asks about.
    void Field(uint16_t id, uint32_t index, const std::string& name, uint8_t choice,
               const std::vector<std::string>& choices) {
        m_echo.Deliver(id, [&](CVxBuffer& b) {
            DMFieldPosition{3, index}.WriteTo(b, id != DM_AddField);
            CBaseField field;
            field.SetFieldName(name);
            field.SetCaption(name);
            field.SetSize1(80);
            field.SetSize2(20);
            field.SetChoice(choice);
            field.SetChoices(choices);
            WriteVxObject(b, field);
        });
    }
    // Returns the IDs sent since m_mark: with a mark of 3 and five messages sent, the last two.
    // The list is copied once so that both iterators belong to the same vector.
    std::vector<uint16_t> SentFromHere() const {
        const std::vector<uint16_t> all = m_echo.SentIds();
        return std::vector<uint16_t>(all.begin() + static_cast<std::ptrdiff_t>(m_mark), all.end());
    }
    // Dereferences the lookup unchecked, so the ID must be a competitor of kRun. The result is the
    // store's own object: setting a value on it prepares what a dialog will load without sending a
    // message.
    CBaseCompetitor& Held(uint32_t id) { return *m_echo.Comm().FindCompetitor(kRun, id); }
    CRun& Run() { return *m_echo.Comm().FindRun(kRun); }
    // The server adds a range to the run.
    CBaseRange* AddHeldRange(uint32_t first, uint32_t last) {
        m_echo.Deliver(DM_AddRange, [&](CVxBuffer& b) {
            b.PutUInt32(kRun).PutUInt32(first).PutUInt32(last).PutUInt32(0);
        });
        // Relies on a delivered range being appended, which makes the last one the new one.
        return Run().GetRanges().GetAt(Run().GetRanges().GetCount() - 1);
    }
    // Removes by position; the ranges behind the removed one move down by one.
    void DeleteHeldRange(int32_t index) {
        m_echo.Deliver(DM_DeleteRange, [&](CVxBuffer& b) { b.PutUInt32(kRun).PutInt32(index); });
    }

    // The expected texts, such as "Yes", "Running" and the messages of refused input, are English.
    EnglishLanguage m_english;
    TestProfile m_profile;
    // Records the message boxes, so that a test can read their text and caption from
    // messageBox.shown.
    FakeServices m_services;
    // Declared before the watcher and therefore destroyed after it.
    ResultManagerEcho m_echo;
    CompetitorWatcher m_watcher;
    size_t m_mark = 0;
};

TEST_F(RecordDialogsTest, CompetitorDialogKeepsAHiddenCompetitorHiddenAndWritesItsFields) {
    ASSERT_EQ(m_echo.Comm().GetFieldCount(3), 4U);
    // A hidden competitor without a registration: the dialog has to take "Yes" from the hidden
    // value, and saving another field must not clear it.
    Held(1).SetRegistration("");
    Held(1).SetHidden(1);
    // One text for each field, in field order. "Green" is not among the choices of field 3, yet
    // its editable list has to show it.
    Held(1).SetTexts({"Crew A", "NL", "Bolt", "Green"});
    CDMCompetitorDialog dialog;
    dialog.SetComm(&m_echo.Comm());
    dialog.SetRecord(kRun, 1);
    dialog.show();
    EXPECT_EQ(dialog.Hidden().GetWindowTextUtf8(), "Yes");
    EXPECT_EQ(dialog.Edit(CDMCompetitorDialog::kNumberId).GetWindowTextUtf8(), "7");
    EXPECT_EQ(dialog.Edit(CDMCompetitorDialog::kLastNameId).GetWindowTextUtf8(), "Berg");
    EXPECT_EQ(dialog.Edit(CDMCompetitorDialog::kNumberId).maxLength(), 5);
    ASSERT_EQ(dialog.Transponders().count(), 1);
    EXPECT_EQ(dialog.Transponders().GetTextUtf8(0), "1001");
    // A cast yields null if the field got another kind of input; the assertions below stop the
    // test before such a pointer is used.
    auto* nation = dynamic_cast<CUTF8Edit*>(dialog.FieldInput(1));
    auto* sponsor = dynamic_cast<CUTF8ComboBox*>(dialog.FieldInput(2));
    auto* colour = dynamic_cast<CUTF8ComboBox*>(dialog.FieldInput(3));
    ASSERT_NE(nation, nullptr);
    ASSERT_NE(sponsor, nullptr);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(CZelDialog::GetControlId(colour), 847);
    EXPECT_EQ(nation->GetWindowTextUtf8(), "NL");
    EXPECT_FALSE(sponsor->isEditable());
    EXPECT_EQ(sponsor->GetWindowTextUtf8(), "Bolt");
    EXPECT_TRUE(colour->isEditable());
    EXPECT_EQ(colour->GetWindowTextUtf8(), "Green");

    // Written before the edits, so the picture shows the values as loaded.
    const std::string shot = Screenshot::Write(dialog, "decoders", "competitor-dialog");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    dialog.Edit(CDMCompetitorDialog::kLastNameId).SetWindowTextUtf8("Brink");
    // The index counts from 0, so 2 picks "Crest" from Acme, Bolt and Crest.
    sponsor->SetCurSel(2);
    colour->SetWindowTextUtf8("Teal");
    dialog.accept();
    // Three changed inputs go out together as one modification.
    EXPECT_EQ(SentFromHere(), std::vector<uint16_t>{DM_ModifyCompetitor});
    m_echo.Answer();
    EXPECT_EQ(Held(1).GetHidden(), 1);
    EXPECT_EQ(Held(1).GetLastName(), "Brink");
    // The two texts that were not edited must come back as they were, in their old places.
    EXPECT_EQ(Held(1).GetTexts(), (std::vector<std::string>{"Crew A", "NL", "Crest", "Teal"}));
}

// An edited input followed by a cancel must neither send a message nor alter the held competitor.
TEST_F(RecordDialogsTest, CompetitorDialogCancelSendsNothing) {
    CDMCompetitorDialog dialog;
    dialog.SetComm(&m_echo.Comm());
    dialog.SetRecord(kRun, 2);
    dialog.show();
    EXPECT_EQ(dialog.Hidden().GetWindowTextUtf8(), "No");
    dialog.Edit(CDMCompetitorDialog::kFirstNameId).SetWindowTextUtf8("Changed");
    dialog.reject();
    EXPECT_TRUE(SentFromHere().empty());
    EXPECT_EQ(Held(2).GetFirstName(), "Ben");
}

TEST_F(RecordDialogsTest, RunDialogRefusesAnEventOfNoEventAndWritesTheRunOnceWhenSound) {
    Run().SetRunName("Final A");
    Run().SetShortName("F");
    CDMRunDialog dialog;
    dialog.SetComm(&m_echo.Comm());
    dialog.SetRun(kRun);
    dialog.show();
    EXPECT_EQ(dialog.Edit(CDMRunDialog::kNameId).GetWindowTextUtf8(), "Final A");
    EXPECT_TRUE(dialog.Edit(CDMRunDialog::kNameId).isReadOnly());
    EXPECT_EQ(dialog.Edit(CDMRunDialog::kEventId).GetWindowTextUtf8(), "80000001");
    EXPECT_EQ(dialog.Combo(CDMRunDialog::kStateId).GetWindowTextUtf8(), "Running");
    EXPECT_EQ(dialog.Combo(CDMRunDialog::kDeletedId).GetWindowTextUtf8(), "No");
    EXPECT_EQ(dialog.Edit(CDMRunDialog::kPreambleId).GetWindowTextUtf8(), "F");

    const std::string shot = Screenshot::Write(dialog, "decoders", "run-dialog");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    // "12" is a hexadecimal number, but of no event: the run is not moved to it.
    dialog.Edit(CDMRunDialog::kEventId).SetWindowTextUtf8("12");
    dialog.accept();
    // An assertion that ends the test, because the next lines index the first box.
    ASSERT_EQ(m_services.messageBox.shown.size(), 1U);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "\"Event ID (hex)\" names no event.");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Run properties");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(SentFromHere().empty());

    // The refusal left the dialog open, so the same dialog is corrected and accepted again.
    dialog.Edit(CDMRunDialog::kEventId).SetWindowTextUtf8("80000001");
    // The state value serves as the list index, so the order of the combo's entries has to match
    // the RunEdit states.
    dialog.Combo(CDMRunDialog::kStateId).SetCurSel(RunEdit::kStopped);
    dialog.Edit(CDMRunDialog::kPreambleId).SetWindowTextUtf8("Q2");
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(SentFromHere(), std::vector<uint16_t>{DM_ModifyRun});
    m_echo.Answer();
    EXPECT_FALSE(Run().HasFlag(CBaseRun::kFlagStarted));
    EXPECT_TRUE(Run().HasFlag(CBaseRun::kFlagStopped));
    EXPECT_EQ(Run().GetShortName(), "Q2");
    EXPECT_EQ(Run().GetEventId(), RMCommFixture::kEvent);
}

TEST_F(RecordDialogsTest, RunDialogCancelSendsNothing) {
    CDMRunDialog dialog;
    dialog.SetComm(&m_echo.Comm());
    dialog.SetRun(kRun);
    dialog.show();
    dialog.Combo(CDMRunDialog::kDeletedId).SetCurSel(1);
    dialog.reject();
    EXPECT_TRUE(SentFromHere().empty());
    EXPECT_FALSE(Run().HasFlag(CBaseRun::kFlagDeleted));
}

TEST_F(RecordDialogsTest, RangeDialogRefusesAStartAfterTheStopAndKeepsAnOpenEnd) {
    // Puts another range in front, so that the edited one starts at index 1.
    AddHeldRange(50, 60);
    CBaseRange* range = AddHeldRange(100, 200);
    // Moves the mark past anything sent while the ranges were added.
    m_mark = m_echo.SentIds().size();
    CRangeDialog dialog;
    dialog.SetComm(&m_echo.Comm());
    dialog.SetRange(kRun, range);
    dialog.show();
    EXPECT_EQ(dialog.Edit(CRangeDialog::kStartId).GetWindowTextUtf8(), "100");
    EXPECT_EQ(dialog.Edit(CRangeDialog::kStopId).GetWindowTextUtf8(), "200");

    const std::string shot = Screenshot::Write(dialog, "decoders", "range-dialog");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    // 300 lies after the stop ID 200 that is still in the other box.
    dialog.Edit(CRangeDialog::kStartId).SetWindowTextUtf8("300");
    dialog.accept();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1U);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "The start ID lies after the stop ID.");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "New/Modify Range.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(SentFromHere().empty());

    // The range before it goes while the dialog is open: the edited one is found at its new
    // place.
    DeleteHeldRange(0);
    // "-1" asks for an open end. The start box still holds the refused 300, which is valid now
    // that no stop ID lies before it.
    dialog.Edit(CRangeDialog::kStopId).SetWindowTextUtf8("-1");
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    const std::vector<CMessage*> sent = m_echo.Sent();
    // Exactly one message since the mark, which makes back() the modification.
    ASSERT_EQ(sent.size(), m_mark + 1);
    CMessage& modification = *sent.back();
    EXPECT_EQ(modification.GetId(), DM_ModifyRange);
    modification.Rewind();
    uint32_t run = 0;
    // Starts at a value other than the expected 0, so an index that was not read cannot pass.
    int32_t index = -1;
    uint32_t first = 0;
    uint32_t last = 0;
    modification.GetUInt32(run).GetInt32(index).GetUInt32(first).GetUInt32(last);
    EXPECT_EQ(run, kRun);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(first, 300U);
    EXPECT_EQ(last, CBaseRange::kOpen);
}

TEST_F(RecordDialogsTest, RangeDialogStaysOpenWhenItsRangeIsGoneAndAddsANewOne) {
    CBaseRange* range = AddHeldRange(100, 200);
    m_mark = m_echo.SentIds().size();
    CRangeDialog edit;
    edit.SetComm(&m_echo.Comm());
    edit.SetRange(kRun, range);
    edit.show();
    DeleteHeldRange(0);
    // With its range deleted, accepting sends nothing, shows no box and leaves the dialog open
    // until it is cancelled.
    edit.accept();
    EXPECT_TRUE(edit.isVisible());
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    edit.reject();
    EXPECT_FALSE(edit.isVisible());
    EXPECT_TRUE(SentFromHere().empty());

    CRangeDialog add;
    add.SetComm(&m_echo.Comm());
    // A null range asks for a new one: both boxes start empty, and accepting sends an addition.
    // The mark can stay, as the first dialog sent nothing.
    add.SetRange(kRun, nullptr);
    add.show();
    EXPECT_EQ(add.Edit(CRangeDialog::kStartId).GetWindowTextUtf8(), "");
    EXPECT_EQ(add.Edit(CRangeDialog::kStopId).GetWindowTextUtf8(), "");
    add.Edit(CRangeDialog::kStartId).SetWindowTextUtf8("5");
    add.Edit(CRangeDialog::kStopId).SetWindowTextUtf8("-1");
    add.accept();
    EXPECT_FALSE(add.isVisible());
    EXPECT_EQ(SentFromHere(), std::vector<uint16_t>{DM_AddRange});
}

}  // namespace
