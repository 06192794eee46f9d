// The publish dialog over a championship list fed by a scripted result manager and a scripted
// results service: what OK shows while it sends, where it stops, and its screenshot.
#include "console/championship/UploadChampionshipDialog.h"

#include "console/championship/Championship.h"
#include "console/championship/ChampionshipCheckList.h"
#include "console/championship/ChampionshipList.h"
#include "console/ui/UTF8Edit.h"
#include "distribution/online/OnlineAccount.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/championship/FakeUploadConnection.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Championship::CChampionship;
using Answer = FakeUploadConnection::Answer;

// The fixture saves two championships, each with three rounds, through a list attached to the
// echoing result manager; Open then builds the dialog over that list with a fake connection of its
// own. Nothing is answered on its own: a test presses OK through accept() and then calls Respond
// once per request, so it can look at the dialog between any two steps. The account password is
// static state in COnlineAccount, so it is forgotten before and after each test.
class UploadChampionshipDialogTest : public ::testing::Test {
protected:
    UploadChampionshipDialogTest() {
        OffscreenApplication::Get();
        COnlineAccount::Forget();
        m_echo.Load();
        m_list.Attach(&m_echo.m_module, &m_echo.Comm());
        for (const char* name : {"Club Cup", "Winter Series"}) {
            std::unique_ptr<CChampionship> made = m_list.CreateChampionship();
            made->SetName(name);
            made->SetSeason("2026");
            ChampionshipRounds::AddThreeRounds(*made);
            m_list.SaveChampionship(std::move(made));
            // Each save is answered before the next championship is made, so both are settled when
            // a test begins.
            m_echo.Answer();
        }
    }
    // The first test ends with "pa55" still kept, which a later test would find in its password
    // field.
    ~UploadChampionshipDialogTest() override { COnlineAccount::Forget(); }

    // GetNext takes no argument, so the list itself keeps the position of the walk: don't start
    // another walk inside the loop. A name that isn't found gives null, which Open also takes on
    // purpose as "check nothing", so a misspelt name shows up only in the row checks.
    CChampionship* Find(const std::string& name) {
        for (CChampionship* c = m_list.GetFirst(); c != nullptr; c = m_list.GetNext()) {
            if (c->GetName() == name) {
                return c;
            }
        }
        return nullptr;
    }

    // A dialog on a fresh scripted connection, initialised.
    std::unique_ptr<CUploadChampionshipDialog> Open(CChampionship* checked) {
        auto connection = std::make_unique<FakeUploadConnection>();
        // The plain pointer is taken before the move, which leaves `connection` empty. It refers
        // to the connection of the latest dialog opened, so a second Open redirects later Respond
        // calls.
        m_connection = connection.get();
        auto dialog = std::make_unique<CUploadChampionshipDialog>(std::move(connection));
        // The context goes in first, so that InitDialog has the list and the championship to
        // check.
        dialog->SetContext(&m_echo.Comm(), &m_list, checked);
        dialog->InitDialog();
        return dialog;
    }

    // Rows are looked up by the name in column 0, so the tests don't depend on the order of the
    // list. The result is -1 if no row has the name.
    static int RowOf(CUploadChampionshipDialog& dialog, const std::string& name) {
        for (int row = 0; row < dialog.List().GetRowCount(); ++row) {
            if (dialog.List().GetText(row, 0) == name) {
                return row;
            }
        }
        return -1;
    }

    static Answer Confirm(const std::string& id) {
        Answer answer;
        answer.general = {{"championship", id}, {"url", "champ/" + id}};
        return answer;
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    ResultManagerEcho m_echo;
    // Declared after m_echo and so destroyed before it, as the list is attached to the echo's
    // module and comm.
    CChampionshipList m_list;
    FakeUploadConnection* m_connection = nullptr;
};

TEST_F(UploadChampionshipDialogTest, OkLogsInSendsTheCheckedRowsAndClosesAfterTheLast) {
    auto dialog = Open(Find("Club Cup"));
    const int club = RowOf(*dialog, "Club Cup");
    const int winter = RowOf(*dialog, "Winter Series");
    ASSERT_GE(club, 0);
    ASSERT_GE(winter, 0);
    EXPECT_TRUE(dialog->List().IsChecked(club));
    EXPECT_FALSE(dialog->List().IsChecked(winter));
    EXPECT_EQ(dialog->PasswordEdit().echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog->OpenAfterBox().isChecked());
    // With two rows to send there is a moment between the uploads, which the checks on the status
    // column need.
    dialog->List().SetChecked(winter, true);
    dialog->UserEdit().SetWindowTextUtf8("club-admin");
    dialog->PasswordEdit().SetWindowTextUtf8("pa55");

    // Shown first, so that the later check that the dialog is no longer visible proves that it
    // closed.
    dialog->show();
    dialog->accept();
    QWidget* ok = dialog->GetDlgItem(IDOK);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(dialog->GetMessageText(), "Verifying Username and Password");
    Answer loggedIn;
    loggedIn.loggedIn = true;
    m_connection->Respond(loggedIn);
    // The last request is now the first upload, and its own id is sent back as confirmed. The
    // dialog then sends the second upload before Respond returns.
    m_connection->Respond(Confirm(m_connection->LastField("id")));
    // One done, the next one on its way: the rows say so, and the rows still to send stay
    // checked.
    const int first = m_connection->LastField("name") == "Club Cup" ? winter : club;
    // LastField now names the second upload, so the other row is the finished one. This holds
    // whichever championship the dialog sends first.
    const int second = first == club ? winter : club;
    EXPECT_EQ(dialog->List().GetText(first, CUploadChampionshipDialog::kStatusColumn), "Done");
    EXPECT_FALSE(dialog->List().IsChecked(first));
    EXPECT_EQ(dialog->List().GetText(second, CUploadChampionshipDialog::kStatusColumn),
              "Uploading data");
    EXPECT_TRUE(dialog->List().IsChecked(second));
    const std::string path = Screenshot::Write(*dialog, "championship", "upload");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(path));

    m_connection->Respond(Confirm(m_connection->LastField("id")));
    // A completed upload closes with IDCANCEL; OK with nothing to send closes with IDOK, as the
    // next test shows.
    EXPECT_EQ(dialog->result(), IDCANCEL);
    EXPECT_FALSE(dialog->isVisible());
    // Two uploads open just one page. The rfind call at position 0 is a prefix test, which leaves
    // the id at the end open.
    ASSERT_EQ(m_services.urlOpener.opened.size(), 1U);
    EXPECT_EQ(m_services.urlOpener.opened[0].rfind("https://base/champ/", 0), 0U);

    // The password stays for the session: the next dialog offers it.
    auto next = Open(nullptr);
    EXPECT_EQ(next->PasswordEdit().GetWindowTextUtf8(), "pa55");
}

TEST_F(UploadChampionshipDialogTest, AFailedLoginShowsItsTextAndEnablesOkAgain) {
    auto dialog = Open(Find("Winter Series"));
    dialog->UserEdit().SetWindowTextUtf8("racer");
    dialog->PasswordEdit().SetWindowTextUtf8("pw");
    dialog->OpenAfterBox().setChecked(false);
    dialog->accept();
    Answer racer;
    racer.failure = "NOTANORGANIZATION";
    m_connection->Respond(racer);
    EXPECT_TRUE(dialog->GetDlgItem(IDOK)->isEnabled());
    EXPECT_EQ(dialog->GetMessageText().rfind("You are logged in as a Racer", 0), 0U);
    EXPECT_TRUE(dialog->List().IsChecked(RowOf(*dialog, "Winter Series")));
    // The default of 7 tells a stored 0 from an entry that was never written.
    EXPECT_EQ(m_profile.Profile().GetProfileInt("Dorvik", "OpenChampionship", 7), 0);
    // A password is kept only after a login that worked; here "pw" was refused.
    EXPECT_EQ(COnlineAccount::GetPassword(), "");

    // Nothing checked: OK closes without a login.
    dialog->List().SetChecked(RowOf(*dialog, "Winter Series"), false);
    // The failed login is still recorded, so the list is emptied to make a new request visible.
    m_connection->requests.clear();
    dialog->accept();
    EXPECT_TRUE(m_connection->requests.empty());
    EXPECT_EQ(dialog->result(), IDOK);
}

}  // namespace
