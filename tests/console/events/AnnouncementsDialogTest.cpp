// The announcements list offscreen over the scripted result manager: made by name for a run, it
// shows the run's announcements view under the run's name, adds one and edits the first selected
// one through the announcement editor, and deletes only the first selected row. Writes its
// screenshot.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/controls/RMListCtrl.h"
#include "console/events/AnnouncementDialog.h"
#include "console/events/AnnouncementModel.h"
#include "console/events/AnnouncementsDialog.h"
#include "console/events/EventDialogs.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/AnnouncementsObserver.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPoint>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = ResultManagerEcho::kRun;
// Times are in microseconds, so a minute is 60 million.
constexpr int64_t kMinute = 60'000'000;
using Dialog = CAnnouncementsDialog;

// Builds a run with three announcements, a view that lists them, and the dialog made through the
// factory. The tests drive the dialog by its menu and look at the model, the journal or the list
// afterwards.
class AnnouncementsDialogTest : public testing::Test {
protected:
    AnnouncementsDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        Comm().FindRun(kRun)->Attach(&m_watcher);
        m_echo.Answer();
        // Each announcement is saved and answered by itself, so the three are stored one after the
        // other before their keys are read.
        for (const auto& [type, text] : std::vector<std::pair<int, std::string>>{
                 {0, "Track clear"}, {1, "Car 12 under investigation"}, {0, "Last lap"}}) {
            AnnouncementModel(Comm(), kRun, AnnouncementModel::kNew).Save(type, text);
            m_echo.Answer();
        }
        // The list shows rows of a view, not the announcements themselves, so the view is filled
        // here from the stored ones. Row i then belongs to m_keys[i].
        std::vector<resultviews::AnnouncementRow> rows;
        int minute = 1;
        // First and next share a position kept in the result manager, so nothing in this loop may
        // start another walk over the announcements.
        for (const CBaseAnnouncement* a = Comm().GetFirstAnnouncement(kRun); a != nullptr;
             a = Comm().GetNextAnnouncement(kRun)) {
            m_keys.push_back(a->GetId());
            // Values in braces are evaluated from left to right, so the time uses minute before
            // the text raises it: the first row gets 60,000,000 and "14:01", the second
            // 120,000,000 and "14:02".
            rows.push_back(
                {static_cast<int32_t>(a->GetId()), minute * kMinute,
                 "14:0" + std::to_string(minute++),
                 a->GetType() == 0x1 ? "Printout and online results" : "Race control and announcer",
                 a->GetText()});
        }
        m_echo.SetAnnouncementRows(kRun, rows);
        // The factory finds the dialog by its name, so the registration has to come before
        // CreateDialog.
        RegisterEventDialogs();
        DialogArgs args;
        args.rmComm = &Comm();
        args.id = kRun;
        m_made = CDialogFactory::CreateDialog("CAnnouncementsDialog", args);
        // m_made owns the dialog and m_dialog only points into it. The pointer is null if the
        // factory made nothing or another type, which is why the tests assert it first.
        m_dialog = dynamic_cast<Dialog*>(m_made.get());
    }
    ~AnnouncementsDialogTest() override {
        // The dialog goes first, while the result manager and the style table it was made with are
        // still there.
        m_made.reset();
        Comm().FindRun(kRun)->Detach(&m_watcher);
        CZelStyleTable::SetCurrent(nullptr);
    }
    CRMComm& Comm() { return m_echo.Comm(); }
    // Begin starts the dialog's work for its run, and the answer comes before show, so the list is
    // filled when it first appears.
    void Open() {
        m_dialog->Begin();
        m_echo.Answer();
        m_dialog->show();
    }
    std::string Title() const {
        return dynamic_cast<QLabel*>(m_dialog->GetDlgItem(Dialog::kTitleId))->text().toStdString();
    }
    // Queues the choice before the menu opens, since the fake runner answers at once in place of
    // an operator; 0 chooses no command. The result refers to the runner's own record, so read it
    // before calling Menu again.
    const std::vector<ZMenuItem>& Menu(uint32_t choice) {
        m_services.menuRunner.choices.push_back(choice);
        m_dialog->ShowMenu(QPoint(5, 5));
        return m_services.menuRunner.shown.back();
    }
    // Acts on the announcement editor from inside its modal loop, once it shows; whatever the
    // action leaves open is cancelled.
    void WhenEditorShows(std::function<void(CAnnouncementDialog&)> act) {
        // Has to be armed before the menu command, because that command does not return until the
        // editor closes. The timer keeps ticking inside the editor's modal loop and polls until
        // the editor is on top and visible.
        auto* timer = new QTimer(m_dialog);
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, [this, timer, act] {
            const std::vector<CZelDialog*>& stack = CZelDialog::ModalStack();
            auto* editor =
                stack.empty() ? nullptr : dynamic_cast<CAnnouncementDialog*>(stack.back());
            if (editor == nullptr || !editor->isVisible()) {
                return;
            }
            // Stopped before the action runs, so that a nested event loop can't enter it twice.
            // The timer is deleted later because this code is running inside its own signal.
            timer->stop();
            timer->deleteLater();
            m_editorSeen = true;
            act(*editor);
            // OK normally takes the editor off the stack, so the pointer is compared first and
            // used only if it is still there. Without the cancel, an editor left open would keep
            // the test in the modal loop for good.
            if (!CZelDialog::ModalStack().empty() && CZelDialog::ModalStack().back() == editor) {
                editor->EndDialog(IDCANCEL);
            }
        });
        timer->start();
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    CAnnouncementsObserver m_watcher;
    std::vector<uint32_t> m_keys;
    std::unique_ptr<IFactoryDialog> m_made;
    Dialog* m_dialog = nullptr;
    // Tells a test that the action really ran; expectations inside it would otherwise be skipped
    // unnoticed.
    bool m_editorSeen = false;
};

TEST_F(AnnouncementsDialogTest, ShowsTheRunsAnnouncementsUnderItsName) {
    ASSERT_NE(m_dialog, nullptr);
    ASSERT_EQ(m_keys.size(), 3u);
    Open();
    EXPECT_EQ(m_dialog->GetWindowTextUtf8(), "Announcements");
    EXPECT_EQ(Title(), "Announcements of " + Comm().FindRun(kRun)->GetRunName());
    ASSERT_EQ(m_dialog->List().GetItemCount(), 3);
    EXPECT_EQ(m_dialog->List().GetRowID(1), static_cast<int>(m_keys[1]));
    std::vector<std::string> names;
    m_dialog->List().GetColumnNames(names);
    // The columns are known by their language keys, not by the translated headings.
    EXPECT_EQ(names, (std::vector<std::string>{"lgHeader_Time", "lgHeader_Type", "lgHeader_Text"}));
    const std::vector<ZMenuItem>& menu = Menu(0);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_TRUE(menu[0].enabled);
    for (const ZMenuItem& item : menu) {
        EXPECT_FALSE(item.pictures.empty()) << item.text;
    }
    // The menu holds add, modify and delete in that order. Adding needs only an owner, while the
    // other two also need a selected row.
    EXPECT_FALSE(menu[1].enabled) << "no row selected";
    EXPECT_FALSE(menu[2].enabled);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*m_dialog, "events", "announcements")));
    // End drops the owner, so the title asks for a run again and even adding is disabled.
    m_dialog->End();
    EXPECT_EQ(Title(), "Select a Run");
    EXPECT_EQ(m_dialog->OwnerId(), Dialog::kNoOwner);
    EXPECT_FALSE(Menu(0)[0].enabled) << "no owner";
}

TEST_F(AnnouncementsDialogTest, AddAndModifyGoThroughTheEditor) {
    ASSERT_NE(m_dialog, nullptr);
    Open();
    WhenEditorShows([](CAnnouncementDialog& editor) {
        editor.TypeCombo().SetCurSel(1);
        editor.TextEdit().SetWindowTextUtf8("Safety car in");
        dynamic_cast<QAbstractButton*>(editor.GetDlgItem(IDOK))->click();
    });
    Menu(Dialog::kAddCommand);
    EXPECT_TRUE(m_editorSeen);
    m_echo.Answer();
    ASSERT_EQ(Comm().GetAnnouncementCount(kRun), 4u);

    // Reset so that the second check can't pass on the first editor.
    m_editorSeen = false;
    // Row 2 is selected before row 0 on purpose: the first selected row is the topmost in the
    // list, not the one selected earliest.
    m_dialog->List().SetRowSelected(2, true);
    m_dialog->List().SetRowSelected(0, true);
    std::string shown;
    // Capturing shown by reference works because Menu returns only after the editor has closed,
    // while the variable is still alive.
    WhenEditorShows([&shown](CAnnouncementDialog& editor) {
        shown = editor.TextEdit().GetWindowTextUtf8();
        editor.TextEdit().SetWindowTextUtf8("Track clear, green flag");
        dynamic_cast<QAbstractButton*>(editor.GetDlgItem(IDOK))->click();
    });
    Menu(Dialog::kModifyCommand);
    EXPECT_TRUE(m_editorSeen);
    m_echo.Answer();
    EXPECT_EQ(shown, "Track clear") << "the first selected row";
    EXPECT_EQ(Comm().GetAnnouncement(kRun, m_keys[0])->GetText(), "Track clear, green flag");
    EXPECT_EQ(Comm().GetAnnouncement(kRun, m_keys[2])->GetText(), "Last lap");
    m_dialog->End();
}

TEST_F(AnnouncementsDialogTest, DeleteRemovesOnlyTheFirstSelectedRow) {
    ASSERT_NE(m_dialog, nullptr);
    Open();
    for (const int row : {0, 1, 2}) {
        m_dialog->List().SetRowSelected(row, true);
    }
    // The difference in the journal shows that one delete message went out for three selected
    // rows; the lookups below show which announcement it named.
    const size_t before = m_echo.JournalOf(DM_DeleteAnnouncement).size();
    Menu(Dialog::kDeleteCommand);
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_DeleteAnnouncement).size() - before, 1u);
    EXPECT_EQ(Comm().GetAnnouncement(kRun, m_keys[0]), nullptr);
    EXPECT_NE(Comm().GetAnnouncement(kRun, m_keys[1]), nullptr);
    EXPECT_NE(Comm().GetAnnouncement(kRun, m_keys[2]), nullptr);
    m_dialog->End();
}

TEST_F(AnnouncementsDialogTest, AnOwnerThatIsNeitherARunNorAMergeHasAnEmptyName) {
    // Made directly, without the factory, to pass an owner id that matches nothing. Begin and End
    // must cope with it, and the title keeps its fixed part with no name after it.
    CAnnouncementsDialog dialog(nullptr, &Comm(), 0x80000001);
    dialog.Begin();
    EXPECT_EQ(dynamic_cast<QLabel*>(dialog.GetDlgItem(Dialog::kTitleId))->text().toStdString(),
              "Announcements of ");
    dialog.End();
}

}  // namespace
