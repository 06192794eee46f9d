// The transponder translation dialog offscreen over the scripted result manager: opened by name
// for new translations, Next stores one and empties the fields, a taken short number is refused
// with its message while the values stay; opened on a translation, a change to a code that has a
// translation already is refused and nothing is sent. With the profile's decoder input on, a
// decoder passing fills an empty code while adding. Writes its screenshot.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/events/EventDialogs.h"
#include "console/events/TranslationDialog.h"
#include "console/events/TranslationModel.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTxTranslation.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tests type into the dialog's fields, press its buttons and compare three places afterwards:
// the fields, the translation store behind m_echo.Comm(), and the messages collected in
// m_services.messageBox.shown. The fixture stores code 1234567 with short number 12 and code
// 2000000 with 20, so that both kinds of duplicate can be provoked. Click() joins a button press
// to the echo's answer, which lets a test read the store right after it. The decoder test adds a
// second source of input, a scripted decoder connection whose passings may write into the code
// field.
class TranslationDialogTest : public testing::Test {
protected:
    // The seeds go through TranslationModel, the same rules the dialog is tested against, with a
    // fresh adding model and an answer for each one.
    TranslationDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        TranslationModel adding(m_echo.Comm(), TranslationModel::kAdding);
        adding.Apply({"1234567", "12"});
        m_echo.Answer();
        TranslationModel other(m_echo.Comm(), TranslationModel::kAdding);
        other.Apply({"2000000", "20"});
        m_echo.Answer();
    }
    // Clears the current table before the member it points to is destroyed.
    ~TranslationDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }
    // Opens the dialog the way the application does, by class name. DialogArgs::kNoId means
    // adding, another id means editing that translation. No decoder connection is passed, and the
    // caller owns the result.
    std::unique_ptr<IFactoryDialog> Open(uint32_t id) {
        RegisterEventDialogs();
        DialogArgs args;
        args.rmComm = &m_echo.Comm();
        args.id = id;
        return CDialogFactory::CreateDialog("CTranslationDialog", args);
    }
    // The id must belong to a button, because the cast's result is used unchecked.
    void Click(CTranslationDialog& dialog, int id) {
        dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
        m_echo.Answer();
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
};

TEST_F(TranslationDialogTest, NextStoresOneAfterTheOtherAndADuplicateStaysTyped) {
    std::unique_ptr<IFactoryDialog> made = Open(DialogArgs::kNoId);
    auto* dialog = dynamic_cast<CTranslationDialog*>(made.get());
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    EXPECT_EQ(dialog->GetWindowTextUtf8(), "Club Transponders");
    // Next belongs to adding only; the edit test below expects it hidden.
    EXPECT_TRUE(dialog->NextButton().isVisible());
    EXPECT_EQ(dialog->CodeEdit().maxLength(), 8);
    EXPECT_EQ(dialog->ShortNumberEdit().maxLength(), 5);
    dialog->CodeEdit().SetWindowTextUtf8("3000000");
    dialog->ShortNumberEdit().SetWindowTextUtf8("30");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*dialog, "events", "translation")));
    // Next stores and keeps the dialog open with blank fields, whereas a successful OK closes it.
    Click(*dialog, CTranslationDialog::kNextId);
    EXPECT_EQ(dialog->CodeEdit().GetWindowTextUtf8(), "");
    EXPECT_EQ(dialog->ShortNumberEdit().GetWindowTextUtf8(), "");
    ASSERT_NE(m_echo.Comm().FindTxTranslation(3000000), nullptr);

    // The code is free but short number 12 belongs to 1234567, so only the short number can cause
    // the refusal.
    dialog->CodeEdit().SetWindowTextUtf8("4000000");
    dialog->ShortNumberEdit().SetWindowTextUtf8("12");
    Click(*dialog, IDOK);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    // The message names the typed code 4000000, not 1234567, which holds the short number.
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Short Number already used for Transponder [4000000].");
    EXPECT_EQ(dialog->CodeEdit().GetWindowTextUtf8(), "4000000");
    EXPECT_EQ(dialog->ShortNumberEdit().GetWindowTextUtf8(), "12");
    // Only the short number is corrected, which shows that the refused code was still usable as
    // typed.
    dialog->ShortNumberEdit().SetWindowTextUtf8("40");
    Click(*dialog, IDOK);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(m_echo.Comm().FindTxTranslation(4000000)->GetText(), "40");
}

TEST_F(TranslationDialogTest, AnEditToATakenCodeIsRefusedAndNothingIsSent) {
    CTranslationDialog dialog;
    dialog.SetData(&m_echo.Comm());
    dialog.SetTranslationID(1234567);
    dialog.show();
    EXPECT_FALSE(dialog.NextButton().isVisible());
    EXPECT_EQ(dialog.CodeEdit().GetWindowTextUtf8(), "1234567");
    EXPECT_EQ(dialog.ShortNumberEdit().GetWindowTextUtf8(), "12");
    // The whole journal is counted rather than one message type, so a message of whatever kind
    // would show up.
    const size_t before = m_echo.Journal().size();
    dialog.CodeEdit().SetWindowTextUtf8("2000000");
    Click(dialog, IDOK);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Transponder [2000000] is already used in a Translation.");
    EXPECT_EQ(m_echo.Journal().size(), before) << "nothing sent";
    dialog.CodeEdit().SetWindowTextUtf8("5000000");
    Click(dialog, IDOK);
    EXPECT_FALSE(dialog.isVisible());
    // Changing the code moves the translation: nothing is left under 1234567 and short number 12
    // is found under 5000000.
    EXPECT_EQ(m_echo.Comm().FindTxTranslation(1234567), nullptr);
    EXPECT_EQ(m_echo.Comm().FindTxTranslation(5000000)->GetText(), "12");
}

TEST_F(TranslationDialogTest, ADecoderPassingFillsTheCodeWhenTheProfileSaysSo) {
    TestProfile profile;
    DecoderManagerScript decoders;
    decoders.Connect({}, {});
    // Sends a single passing with the given transponder code through the scripted decoder
    // connection, as if it had just been read.
    const auto pass = [&decoders](uint32_t code) {
        CBasePassing passing(1);
        passing.SetTransponderCode(code);
        decoders.Passings({passing});
    };
    // typed is put into the code field before the passing arrives, and expected is what the field
    // must hold after it.
    struct Case {
        int profileValue;
        uint32_t editedId;  // none: adding
        std::string typed;
        uint32_t passed;
        std::string expected;
    };
    // With the profile on, 5000 is too low to be taken while 123456 fills an empty field and
    // replaces "xyz", which is no code. A valid typed code stays, profile value 0 turns the
    // filling off, and a dialog opened on a translation keeps its code.
    const std::vector<Case> cases = {
        {1, DialogArgs::kNoId, "", 5000, ""},
        {1, DialogArgs::kNoId, "", 123456, TranslationModel::CodeText(123456)},
        {1, DialogArgs::kNoId, "xyz", 123456, TranslationModel::CodeText(123456)},
        {1, DialogArgs::kNoId, "3000000", 123456, "3000000"},
        {0, DialogArgs::kNoId, "", 123456, ""},
        {1, 1234567, "1234567", 123456, "1234567"},
    };
    for (const Case& c : cases) {
        // Written anew for each case and before the dialog is made. The previous case's dialog was
        // destroyed at the end of its pass, so its own write to the profile cannot override this
        // one.
        profile.Profile().WriteProfileInt(CTranslationDialog::kProfileSection,
                                          CTranslationDialog::kProfileEntry, c.profileValue);
        RegisterEventDialogs();
        DialogArgs args;
        args.rmComm = &m_echo.Comm();
        args.dmComm = &decoders.Comm();
        args.id = c.editedId;
        std::unique_ptr<IFactoryDialog> made =
            CDialogFactory::CreateDialog("CTranslationDialog", args);
        auto* dialog = dynamic_cast<CTranslationDialog*>(made.get());
        ASSERT_NE(dialog, nullptr);
        dialog->show();
        // The box stays hidden in every case, even when the profile switches the input on.
        EXPECT_FALSE(dialog->ReadFromDecoderBox().isVisible());
        dialog->CodeEdit().SetWindowTextUtf8(c.typed);
        pass(c.passed);
        EXPECT_EQ(dialog->CodeEdit().GetWindowTextUtf8(), c.expected)
            << c.profileValue << " " << c.typed << " " << c.passed;
    }
    // The box's state goes back to the profile when the dialog goes.
    profile.Profile().WriteProfileInt(CTranslationDialog::kProfileSection,
                                      CTranslationDialog::kProfileEntry, 1);
    {
        // The inner block ends the dialog's life before the profile is read again.
        CTranslationDialog dialog;
        dialog.SetData(&m_echo.Comm());
        dialog.show();
        dialog.ReadFromDecoderBox().setChecked(false);
    }
    // The entry held 1 before the block and 7 is the fallback for a missing one, so a 0 can only
    // have come from the dialog.
    EXPECT_EQ(profile.Profile().GetProfileInt(CTranslationDialog::kProfileSection,
                                              CTranslationDialog::kProfileEntry, 7),
              0);
}

}  // namespace
