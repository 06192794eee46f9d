// The event tree offscreen over a scripted result manager: the context menu's commands reach the
// console's dialog helper, Delete asks before a finished run is marked deleted, and a run dragged
// onto another group is copied there through the drop menu. Writes events-event-tree.png.
#include "console/app/DialogLib.h"
#include "console/controls/RecordStripImages.h"
#include "console/events/EventTreeCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Operates the event tree as a user would, with keys, a context menu and a drag, while fakes stand
// in for menus, message boxes and dialogs. The fixture builds two groups under one event, puts
// both runs into the first, and then sets up the dialog helper and the tree on the same
// connection. Scripted choices are queued before the action that asks for them. Changes to runs
// are checked after Answer() has echoed the requests back.
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kHeats = 0x80000010;
constexpr uint32_t kFinals = 0x80000011;
constexpr uint32_t kRunning = RMCommFixture::kRun;
constexpr uint32_t kFinished = RMCommFixture::kOtherRun;

// Member order matters here: members are built from top to bottom and destroyed in reverse.
class EventTreeCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        for (const auto& [id, name] : {std::pair{kHeats, "Heats"}, std::pair{kFinals, "Finals"}}) {
            CModifyEvent group;
            group.SetId(id);
            group.SetEventName(name);
            group.SetParentId(kEvent);
            m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
        }
        // Both runs start in the heats, which leaves the finals empty. Whatever the drag test
        // later finds there must come from the drop.
        for (const uint32_t id : {kRunning, kFinished}) {
            CModifyRun run;
            static_cast<CBaseRun&>(run) = *m_echo.Comm().FindRun(id);
            run.SetEventId(kHeats);
            m_echo.Deliver(DM_ModifyRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
        }
        // The helper is global and is given this fixture's connection, so TearDown destroys it
        // before the connection goes away.
        CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
        m_tree.SetData(&m_echo.Comm());
        m_tree.LoadImages(RecordStripImages::kRunStrip);
        m_tree.Init(nullptr);
        m_tree.AttachStore(false);
        m_tree.SetFilterEvent(kEvent);
        // Items in collapsed branches have no visible rectangle, and the drag test needs one to
        // aim at. Expanding, sizing, showing and processing the events gives the items their
        // places first.
        m_tree.expandAll();
        m_tree.resize(320, 240);
        m_tree.show();
        QApplication::processEvents();
    }
    void TearDown() override {
        CDialogLib::Destroy();
        CZelStyleTable::SetCurrent(nullptr);
    }
    // A failed assertion leaves this helper only; the calling test goes on with the previous
    // selection.
    void Select(uint32_t id) {
        ASSERT_NE(m_tree.FindItem(id), nullptr) << id;
        m_tree.setCurrentItem(m_tree.FindItem(id));
    }

    // Comes first because the tree below is a widget, and Qt needs the application to exist before
    // a widget is constructed.
    QApplication& m_application = OffscreenApplication::Get();
    EnglishLanguage m_english;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    // Comes last, so it is destroyed before the connection and the styles it works with.
    CEventTreeCtrl m_tree;
};

TEST_F(EventTreeCtrlTest, TheMenuAndTheKeysReachTheDialogHelper) {
    Select(kRunning);
    m_services.menuRunner.choices = {EventTreeMenu::kModifyRun};
    m_tree.ShowContextMenu({10, 10});
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.ShownClasses(), std::vector<std::string>{"CRunDialog"});
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(m_tree, "events", "event-tree")));
    // Enter on a group modifies it.
    Select(kFinals);
    QTest::keyClick(&m_tree, Qt::Key_Return);
    // The list of shown dialogs keeps growing: the run dialog from the menu is the first entry,
    // the one opened by Enter the second.
    EXPECT_EQ(m_dialogs.ShownClasses().size(), 2u);

    // Delete on a running run does nothing; on a finished one it asks with the warning.
    Select(kRunning);
    QTest::keyClick(&m_tree, Qt::Key_Delete);
    // No question is the visible sign that the key was ignored, since a deletion would have to ask
    // first.
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    Select(kFinished);
    m_services.messageBox.answers = {IDYES};
    QTest::keyClick(&m_tree, Qt::Key_Delete);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_NE(
        m_services.messageBox.shown[0].text.find("Warning: This will also delete the Results!"),
        std::string::npos);
    m_echo.Answer();
    // The run can still be found afterwards and carries the deleted flag, so deleting marks the
    // record and does not take it out of the list.
    EXPECT_NE(m_echo.Comm().FindRun(kFinished)->GetFlags() & CBaseRun::kFlagDeleted, 0u);
}

TEST_F(EventTreeCtrlTest, ARunDraggedOntoAnotherGroupIsCopiedThroughTheDropMenu) {
    const std::string name = m_echo.Comm().FindRun(kFinished)->GetRunName();
    ASSERT_TRUE(m_tree.CanStartDrag(m_tree.FindItem(kFinished)));
    QTreeWidgetItem* finals = m_tree.FindItem(kFinals);
    // The item's rectangle is relative to the viewport while the drag handler is given screen
    // coordinates, hence the conversion.
    const QPoint over = m_tree.viewport()->mapToGlobal(m_tree.visualItemRect(finals).center());
    m_tree.OnDragOver(&m_tree, over.x(), over.y());
    // The end of the drag is passed no position, so the target has to be remembered from this last
    // move; the highlighted item shows which one it is.
    ASSERT_EQ(m_tree.GetDropHilightItem(), finals);
    m_services.menuRunner.choices = {EventTreeDrop::kCopyHere};
    m_tree.OnDragEnd(&m_tree);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(m_services.menuRunner.shown[0].size(), 4u) << "copy, move, a separator, cancel";
    m_echo.Answer();
    std::vector<std::string> inFinals;
    // The position of this walk is kept by the connection, as GetNextRun() takes no argument. A
    // second walk started inside the loop would disturb it.
    for (CRun* run = m_echo.Comm().GetFirstRun(); run != nullptr;
         run = m_echo.Comm().GetNextRun()) {
        if (run->GetEventId() == kFinals) {
            inFinals.push_back(run->GetRunName());
            // The source run has finished, but its copy must begin with these three state bits
            // cleared.
            EXPECT_EQ(run->GetFlags() & 0x07u, 0u);
        }
    }
    // Exactly one run arrived, under its unchanged name, as the copy went to a different group.
    EXPECT_EQ(inFinals, std::vector<std::string>{name});
    // The drop also clears the highlight, so no target is left over for the next drag.
    EXPECT_EQ(m_tree.GetDropHilightItem(), nullptr);
}

}  // namespace
