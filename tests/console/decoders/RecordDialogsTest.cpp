#include "console/decoders/DMCompetitorDialog.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8ListBox.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMComm.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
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

class CompetitorWatcher : public CCompetitorsObserver {};

// A loaded store with four additional competitor fields (the data set's "Team", free text, a
// choice, an editable choice) and two competitors of the run kRun.
class RecordDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        OffscreenApplication::Get();
        m_echo.Load();
        Field(DM_ModifyField, 0, "Team", 0, {});
        Field(DM_AddField, 1, "lgHeader_CarAdditional0", 0, {});
        Field(DM_AddField, 2, "lgHeader_CarAdditional1", 1, {"Acme", "Bolt", "Crest"});
        Field(DM_AddField, 3, "lgHeader_CarAdditional2", 2, {"Blue", "Red"});
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole"}});
        m_watcher.Attach(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        m_mark = m_echo.SentIds().size();
    }
    void TearDown() override { m_watcher.Detach(m_echo.Comm().FindRun(kRun)); }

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
    std::vector<uint16_t> SentFromHere() const {
        const std::vector<uint16_t> all = m_echo.SentIds();
        return std::vector<uint16_t>(all.begin() + static_cast<std::ptrdiff_t>(m_mark), all.end());
    }
    CBaseCompetitor& Held(uint32_t id) { return *m_echo.Comm().FindCompetitor(kRun, id); }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    ResultManagerEcho m_echo;
    CompetitorWatcher m_watcher;
    size_t m_mark = 0;
};

TEST_F(RecordDialogsTest, CompetitorDialogKeepsAHiddenCompetitorHiddenAndWritesItsFields) {
    ASSERT_EQ(m_echo.Comm().GetFieldCount(3), 4U);
    Held(1).SetRegistration("");
    Held(1).SetHidden(1);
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

    const std::string shot = Screenshot::Write(dialog, "decoders", "competitor-dialog");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    dialog.Edit(CDMCompetitorDialog::kLastNameId).SetWindowTextUtf8("Brink");
    sponsor->SetCurSel(2);
    colour->SetWindowTextUtf8("Teal");
    dialog.accept();
    EXPECT_EQ(SentFromHere(), std::vector<uint16_t>{DM_ModifyCompetitor});
    m_echo.Answer();
    EXPECT_EQ(Held(1).GetHidden(), 1);
    EXPECT_EQ(Held(1).GetLastName(), "Brink");
    EXPECT_EQ(Held(1).GetTexts(), (std::vector<std::string>{"Crew A", "NL", "Crest", "Teal"}));
}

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

}  // namespace
