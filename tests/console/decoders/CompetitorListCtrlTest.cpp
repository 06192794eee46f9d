/*
 * Drives the competitor list as an operator would, through menu choices, mouse and keys, and
 * checks the rows shown and the messages sent to a scripted result manager. The server's answers
 * are delivered by hand with m_echo.Deliver; the run then notifies PageWatcher, which passes
 * additions and removals on to the list. SetUp ends by noting in m_mark how many messages its own
 * loading sent, so SentFromHere returns what the test itself caused. Dialogs block their caller,
 * so WhenModal has to be armed before the action that opens one.
 */
#include "console/decoders/CompetitorListCtrl.h"
#include "console/decoders/DMCompetitorDialog.h"
#include "console/ui/UTF8Edit.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMComm.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;

// Acts on the next modal dialog as soon as its loop runs.
void WhenModal(const std::function<void(CZelDialog&)>& act) {
    // The opening call does not return while a modal dialog runs, so the action has to come from
    // inside the dialog's own event loop. A timer of interval 0 fires on each pass of that loop
    // and waits as long as no dialog is on the stack.
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (CZelDialog::ModalStack().empty()) {
            return;
        }
        // Stopped before the action runs, so that an event loop inside the action cannot start it
        // a second time.
        timer->stop();
        // The timer is in the middle of emitting its signal, and deleting it here would destroy
        // the running lambda with its copy of act. deleteLater leaves that to the event loop.
        timer->deleteLater();
        act(*CZelDialog::ModalStack().back());
    });
    timer->start();
}

// What the data page does with the run's competitor notifications: it hands additions and
// removals to the list and has changed rows drawn again.
class PageWatcher : public CCompetitorsObserver {
public:
    // Borrowed from the fixture, and null while the list is not to be touched: during the loading
    // in SetUp and again from TearDown on.
    CCompetitorListCtrl* list = nullptr;

    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* /*subject*/,
                              int64_t /*requestNumber*/) override {
        // SetUp attaches the watcher before it sets the list, so notifications caused by the
        // loading arrive here with nothing to update yet.
        if (list == nullptr) {
            return;
        }
        if (kind == kChangeAdded) {
            list->AddCompetitors(kRun);
        } else if (kind == kChangeRemoved) {
            list->RemoveCompetitors(kRun);
        } else {
            list->RedrawItems(0, list->GetItemCount() - 1);
        }
    }
};

// A loaded store whose competitors have three additional fields ("Team", the ninth, which gets
// no column, and "Make"), and two competitors of the run kRun, listed.
class CompetitorListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        OffscreenApplication::Get();
        m_echo.Load();
        // Field 0 is modified, not added, so it has to exist once Load is done; the two calls
        // below append fields 1 and 2.
        Field(DM_ModifyField, 0, "Team", "Team");
        Field(DM_AddField, 1, "lgHeader_CarAdditional8", "Pit crew");
        // The caption is itself a language key, which the heading shows translated as "Make",
        // while "Team" appears as written.
        Field(DM_AddField, 2, "lgHeader_CarAdditional2", "lgHeader_CarAdditional2");
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole"}});
        m_page.Attach(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        m_page.list = &m_list;
        m_list.resize(720, 200);
        m_list.InitColumns(&m_echo.Comm());
        m_list.Fill(kRun);
        m_list.show();
        // Has to stay the last step: whatever is sent before it is left out of SentFromHere.
        m_mark = m_echo.SentIds().size();
    }
    void TearDown() override {
        // Cleared before detaching, so that no notification reaches the list any more. The
        // detaching itself is needed because m_page is destroyed before m_echo, which would
        // otherwise keep a pointer to a dead observer.
        m_page.list = nullptr;
        m_page.Detach(m_echo.Comm().FindRun(kRun));
    }

    void Field(uint16_t id, uint32_t index, const std::string& name, const std::string& caption) {
        m_echo.Deliver(id, [&](CVxBuffer& b) {
            DMFieldPosition{3, index}.WriteTo(b, id != DM_AddField);
            CBaseField field;
            field.SetFieldName(name);
            field.SetCaption(caption);
            field.SetSize1(90);
            field.SetSize2(20);
            WriteVxObject(b, field);
        });
    }
    std::vector<CMessage*> SentFromHere() const {
        const std::vector<CMessage*> all = m_echo.Sent();
        return std::vector<CMessage*>(all.begin() + static_cast<std::ptrdiff_t>(m_mark), all.end());
    }
    // This is the client's own record, not a copy. Changing it notifies nobody, so a test that
    // does so calls RedrawItems itself.
    CBaseCompetitor& Held(uint32_t id) { return *m_echo.Comm().FindCompetitor(kRun, id); }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < m_list.GetItemCount(); ++row) {
            texts.push_back(m_list.GetItemText(row, column));
        }
        return texts;
    }
    void Select(const std::vector<int>& rows) {
        // Cleared first, so that the selection is exactly the given rows; an empty vector
        // therefore clears it.
        m_list.SelectAll(false);
        for (const int row : rows) {
            m_list.SetRowSelected(row, true);
        }
    }

    // Widgets need the application before they are made.
    bool m_application = (OffscreenApplication::Get(), true);
    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    ResultManagerEcho m_echo;
    PageWatcher m_page;
    // Built before SetUp runs, so it relies on m_application, which is declared above it and
    // therefore initialised earlier.
    CCompetitorListCtrl m_list;
    size_t m_mark = 0;
};

TEST_F(CompetitorListCtrlTest, ListsTheRunsCompetitorsWithTheirAdditionalFields) {
    std::vector<std::string> headers;
    for (int i = 0; i < m_list.GetColumnCount(); ++i) {
        headers.push_back(m_list.GetHeaderText(i));
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"ID", "Number", "Name", "Class", "Tx.No.",
                                                 "Registration", "Team", "Make"}));
    // The texts go by field index, not by column: "Nine" belongs to field 1, which has no column,
    // and "Ford" to field 2, shown in column 7. Competitor 2 has one text, so its column 7 stays
    // empty.
    Held(1).SetTexts({"Crew A", "Nine", "Ford"});
    Held(2).SetTexts({"Crew B"});
    Held(2).SetNumber("");
    Held(2).SetHidden(1);
    m_list.RedrawItems(0, 1);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"0x00000001", "0x00000002"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"7", "----"}));
    EXPECT_EQ(Column(4), (std::vector<std::string>{"1001", "-"}));
    EXPECT_EQ(Column(6), (std::vector<std::string>{"Crew A", "Crew B"}));
    EXPECT_EQ(Column(7), (std::vector<std::string>{"Ford", ""}));
    EXPECT_EQ(m_list.GetCellColors(1, 1),
              (IListSource::CellColors{RGB(255, 0, 0), RGB(192, 192, 192)}));
    // The id cell of the hidden competitor keeps its normal colours; the red on grey applies from
    // the number on.
    EXPECT_EQ(m_list.GetCellColors(1, 0),
              (IListSource::CellColors{RGB(0, 0, 0), RGB(240, 240, 240)}));
    EXPECT_EQ(m_list.GetCellColors(0, 2),
              (IListSource::CellColors{RGB(0, 0, 0), RGB(255, 255, 255)}));
    EXPECT_EQ(m_list.GetItemRecordID(1), 2);

    const std::string shot = Screenshot::Write(m_list, "decoders", "competitor-list");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    // Another owner's competitors are not this list's.
    m_list.AddCompetitors(RMCommFixture::kOtherRun);
    EXPECT_EQ(m_list.GetItemCount(), 2);
}

TEST_F(CompetitorListCtrlTest, DeletesTheSelectionInOneCommitAndDropsTheRowsTheServerRemoves) {
    Select({0, 1});
    // The fake menu runner answers with this command instead of showing a menu.
    m_services.menuRunner.choices = {CompetitorListModel::kDeleteCompetitors};
    m_list.ShowContextMenu({-1, -1});
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1U);
    EXPECT_EQ(m_services.menuRunner.shown[0].back().text, "&Delete competitors\t(Delete)");
    const std::vector<CMessage*> sent = SentFromHere();
    ASSERT_EQ(sent.size(), 1U);
    CMessage& deletion = *sent[0];
    EXPECT_EQ(deletion.GetId(), DM_DeleteCompetitor);
    // Reading starts at the front again, and the fields then have to be taken in the order they
    // were written: run, count, ids.
    deletion.Rewind();
    uint32_t run = 0;
    int32_t count = 0;
    uint32_t first = 0;
    uint32_t second = 0;
    deletion.GetUInt32(run).GetInt32(count).GetUInt32(first).GetUInt32(second);
    EXPECT_EQ(run, kRun);
    EXPECT_EQ(count, 2);
    EXPECT_EQ((std::vector<uint32_t>{first, second}), (std::vector<uint32_t>{1, 2}));

    // The server removes the first one only: the other stays listed and selected.
    m_echo.Deliver(DM_DeleteCompetitor,
                   [](CVxBuffer& b) { b.PutUInt32(kRun).PutInt32(1).PutUInt32(1); });
    EXPECT_EQ(Column(0), std::vector<std::string>{"0x00000002"});
    // Competitor 2 was in row 1. The selection follows it to row 0 instead of staying with the old
    // row number.
    EXPECT_EQ(m_list.GetSelectedRows(), std::vector<int>{0});
}

TEST_F(CompetitorListCtrlTest, ANewCompetitorIsCommittedOnceAndListedWhenTheServerAddsIt) {
    Select({});
    m_services.menuRunner.choices = {CompetitorListModel::kNewCompetitor};
    // Set inside the callback after the cast succeeded. An ASSERT in there leaves the lambda and
    // not the test, so this flag also shows that the right dialog came up.
    bool opened = false;
    WhenModal([&](CZelDialog& dialog) {
        auto* editor = dynamic_cast<CDMCompetitorDialog*>(&dialog);
        ASSERT_NE(editor, nullptr);
        opened = true;
        EXPECT_EQ(editor->Edit(CDMCompetitorDialog::kLastNameId).GetWindowTextUtf8(), "");
        editor->Edit(CDMCompetitorDialog::kNumberId).SetWindowTextUtf8("99");
        editor->Edit(CDMCompetitorDialog::kLastNameId).SetWindowTextUtf8("Dorn");
        editor->accept();
    });
    m_list.ShowContextMenu({-1, -1});
    EXPECT_TRUE(opened);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1U);
    // With nothing selected the menu holds one item, the new competitor.
    EXPECT_EQ(m_services.menuRunner.shown[0].size(), 1U);
    ASSERT_EQ(SentFromHere().size(), 1U);
    EXPECT_EQ(SentFromHere()[0]->GetId(), DM_AddCompetitor);

    // The server gives it an id and sends it back, twice: it is listed once.
    for (int i = 0; i < 2; ++i) {
        m_echo.Deliver(DM_AddCompetitor, [](CVxBuffer& b) {
            CBaseCompetitor added;
            added.SetId(3);
            added.SetNumber("99");
            added.SetLastName("Dorn");
            b.PutUInt32(kRun).PutInt32(1);
            added.Serialize(b, false);
        });
    }
    // The second delivery carries id 3 again and finds it listed, so it adds no fourth row.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"7", "12", "99"}));
}

TEST_F(CompetitorListCtrlTest, ADoubleClickEditsTheCompetitorUnderTheMouseAndCancelSendsNothing) {
    // Row 1 is competitor 2, Ben Cole, and column 2 is the name.
    const QRect second = m_list.visualRect(m_list.model()->index(1, 2));
    ASSERT_TRUE(second.isValid());
    std::string shown;
    WhenModal([&](CZelDialog& dialog) {
        auto* editor = dynamic_cast<CDMCompetitorDialog*>(&dialog);
        ASSERT_NE(editor, nullptr);
        shown = editor->Edit(CDMCompetitorDialog::kLastNameId).GetWindowTextUtf8();
        editor->Edit(CDMCompetitorDialog::kLastNameId).SetWindowTextUtf8("Changed");
        editor->reject();
    });
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(m_list.viewport(), Qt::LeftButton, {}, second.center());
    // The double click returns after the modal editor has closed, so the callback has already
    // filled this in.
    EXPECT_EQ(shown, "Cole");
    EXPECT_TRUE(SentFromHere().empty());

    // Delete on the keyboard acts as the menu does.
    QTest::keyClick(&m_list, Qt::Key_Delete);
    // The clicks above left row 1 selected, which is what Delete acts on. The cancelled edit sent
    // nothing, so this is the first message.
    ASSERT_EQ(SentFromHere().size(), 1U);
    EXPECT_EQ(SentFromHere()[0]->GetId(), DM_DeleteCompetitor);
}

}  // namespace
