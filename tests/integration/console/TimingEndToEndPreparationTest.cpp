// The preparation of a race day on the registration page: the operator drops six competitors of
// the competitor database on the final's run (they join the run with start places 1-6 and its
// group with them) and shifts the day's schedule by ten minutes in the run schedule editor; the
// server holds the new start times.
#include "console/app/FrameLibraryPage.h"
#include "console/app/ICompetitorDatabaseWindow.h"
#include "console/app/IEventFormView.h"
#include "console/app/IRegistrationView.h"
#include "console/app/Main.h"
#include "console/app/RegistrationFrameWnd.h"
#include "console/app/RegistrationPage.h"
#include "console/app/RegistrationPageModel.h"
#include "console/controls/RMEventComboBox.h"
#include "console/controls/RMTreeCtrl.h"
#include "console/events/CompetitorDatabaseDialog.h"
#include "console/events/DatabaseCompetitorListCtrl.h"
#include "console/events/EventRunCompetitorListCtrl.h"
#include "console/events/RunScheduleDialog.h"
#include "console/events/RunScheduleModel.h"
#include "console/events/RunScheduleSettingsDialog.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/ZWnd.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/TimingEndToEnd.h"
#include "tests/integration/console/TimingRace.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRunTypeRace = 2;

class TimingEndToEndPreparationTest : public TimingEndToEnd {
protected:
    CRMComm& Comm() { return *m_console->Main()->GetRMComm(); }

    // The day the race console's setup leaves no room for: a group "Finals" in the race's event
    // with a heat at 13:30 and the final at 14:00 of one day, and six competitors in the
    // database. The console's store sends them as another operator's console would have.
    void MakeTheFinalsGroup() {
        CRun* race = Comm().FindRun(m_race.RunId());
        ASSERT_NE(race, nullptr);
        m_eventId = race->GetEventId();
        CModifyEvent* group = Comm().NewEvent();
        ASSERT_NE(group, nullptr);
        group->SetEventName("Finals");
        group->SetParentId(m_eventId);
        ASSERT_TRUE(Comm().CommitChanges(0, 0));
        ASSERT_TRUE(RunUntil([&] { return (m_groupId = FindGroup("Finals")) != 0; }))
            << "the group \"Finals\" did not come back from the server";

        m_day = QDateTime(QDate(2026, 6, 13), QTime(13, 30));
        for (const auto& [name, minutes] :
             {std::pair<const char*, int>{"Heat", 0}, {"Final", 30}}) {
            CModifyRun* run = Comm().NewRun();
            ASSERT_NE(run, nullptr);
            run->SetRunName(name);
            run->SetEventId(m_groupId);
            run->SetType(kRunTypeRace);
            run->SetDateTime(static_cast<uint32_t>(m_day.addSecs(60 * minutes).toSecsSinceEpoch()));
        }
        ASSERT_TRUE(Comm().CommitChanges(0, 0));
        ASSERT_TRUE(RunUntil([&] {
            m_heatId = FindRun("Heat");
            m_finalId = FindRun("Final");
            return m_heatId != 0 && m_finalId != 0;
        })) << "the heat and the final did not come back from the server";
        static const char* const kNames[] = {"Abel", "Baum", "Cruz", "Dahl", "Ende", "Fox"};
        for (size_t i = 0; i < 6; ++i) {
            ASSERT_NO_FATAL_FAILURE(AddToTheDatabase(std::to_string(31 + i), kNames[i]));
        }
    }

    uint32_t FindGroup(const std::string& name) {
        for (Cevent* event = Comm().GetFirstEvent(); event != nullptr;
             event = Comm().GetNextEvent()) {
            if (event->GetParentId() == m_eventId && event->GetEventName() == name) {
                return event->GetId();
            }
        }
        return 0;
    }

    uint32_t FindRun(const std::string& name) {
        for (CRun* run = Comm().GetFirstRun(); run != nullptr; run = Comm().GetNextRun()) {
            if (run->GetEventId() == m_groupId && run->GetRunName() == name) {
                return run->GetId();
            }
        }
        return 0;
    }

    // The owner's competitors by registration, with their start places.
    std::map<std::string, uint16_t> Places(uint32_t ownerId) {
        std::map<std::string, uint16_t> places;
        for (CBaseCompetitor* competitor = Comm().GetFirstCompetitor(ownerId);
             competitor != nullptr; competitor = Comm().GetNextCompetitor(ownerId)) {
            places[competitor->GetRegistration()] = competitor->GetStartPosition();
        }
        return places;
    }

    static std::string Describe(const std::map<std::string, uint16_t>& places) {
        std::string text;
        for (const auto& [registration, place] : places) {
            text += " " + registration + "@" + std::to_string(place);
        }
        return text.empty() ? " (none)" : text;
    }

    CRegistrationPage& Page() { return *FindPage<CRegistrationPage>(); }

    // The operator picks the final in the event tree; the competitor list shows its competitors.
    void SelectTheFinal() {
        m_console->ShowPage(&Page());
        // The race's event in the page's event selector, as the operator picks it.
        CRMEventComboBox& selector = *Page().GetSelector();
        int line = -1;
        ASSERT_TRUE(RunUntil([&] {
            for (int i = 0; i < selector.GetCount(); ++i) {
                line = selector.GetItemData(i) == static_cast<int64_t>(m_eventId) ? i : line;
            }
            return line >= 0;
        })) << "the page's event selector does not list the race's event";
        selector.setCurrentIndex(line);
        emit selector.activated(line);
        const CBaseEvent* current = Page().Model().GetCurrentEvent();
        ASSERT_TRUE(current != nullptr && current->GetId() == m_eventId)
            << "the page's event is " << (current != nullptr ? current->GetId() : 0);
        IEventFormView* tree = Page().GetFrame()->GetEventFormView();
        ASSERT_NE(tree, nullptr) << "the registration page has no event tree";
        IRegistrationView* view = Page().GetFrame()->GetView();
        ASSERT_NE(view, nullptr) << "the registration page has no competitor list";
        ASSERT_TRUE(RunUntil([&] {
            tree->SelectItem(m_finalId);
            return view->GetOwnerId() == m_finalId;
        })) << "the competitor list shows the owner "
            << view->GetOwnerId() << ", not the final " << m_finalId << "; the tree selects "
            << tree->GetTree()->GetSelectedRun() << ", the page's event is "
            << (m_console->CurrentEvent() != nullptr ? m_console->CurrentEvent()->GetId() : 0)
            << ", the race's " << m_eventId << ", the page's selection "
            << Page().Model().GetSelectedId()
            << "; the tree holds the group: " << (tree->GetTree()->FindItem(m_groupId) != nullptr)
            << ", the final: " << (tree->GetTree()->FindItem(m_finalId) != nullptr)
            << ", the event: " << (tree->GetTree()->FindItem(m_eventId) != nullptr)
            << ", top items " << tree->GetTree()->topLevelItemCount();
    }

    // The database window from the page's task; its list shows the six once the server sent
    // them.
    CDatabaseCompetitorListCtrl& OpenTheDatabase() {
        Page().PostMessage(WM_COMMAND, RegistrationPageModel::kShowCompetitorDatabase, 0);
        auto* window = dynamic_cast<CCompetitorDatabaseDialog*>(Page().GetDatabaseWindow());
        EXPECT_TRUE(RunUntil([&] {
            window = dynamic_cast<CCompetitorDatabaseDialog*>(Page().GetDatabaseWindow());
            return window != nullptr && window->isVisible() &&
                   window->Competitors().GetItemCount() == 6;
        })) << "the competitor database window does not show the six competitors ("
            << (window == nullptr ? std::string("no window")
                                  : std::to_string(window->Competitors().GetItemCount()) + " rows")
            << ")";
        return window->Competitors();
    }

    uint32_t m_eventId = 0;
    uint32_t m_groupId = 0;
    uint32_t m_heatId = 0;
    uint32_t m_finalId = 0;
    QDateTime m_day;
};

// The six dropped on the final: each joins the run with the next start place and the final's
// group with it, all sent together. Then the heat's start is moved ten minutes later in the run
// schedule editor with the rest of its day, and the server holds both new start times.
TEST_F(TimingEndToEndPreparationTest, DatabaseCompetitorsDroppedAndTheDayShifted) {
    const TimingRace race(0);
    ASSERT_NO_FATAL_FAILURE(BeginRace(race));
    ASSERT_NO_FATAL_FAILURE(MakeTheFinalsGroup());
    ASSERT_NO_FATAL_FAILURE(SelectTheFinal());
    // The group's competitors are mirrored while someone looks at them, as the tree's are.
    CCompetitorsObserver groupWatch;
    groupWatch.Attach(Comm().FindEvent(m_groupId));

    CDatabaseCompetitorListCtrl& database = OpenTheDatabase();
    ASSERT_FALSE(HasFailure());
    database.SelectAll(true);
    ASSERT_EQ(database.GetSelectedRows().size(), 6u);
    auto* list = dynamic_cast<CEventRunCompetitorListCtrl*>(
        Page().GetFrame()->GetView()->GetCompetitorList());
    ASSERT_NE(list, nullptr);
    const QPoint over = list->mapToGlobal(list->rect().center());
    list->OnDragOver(&database, over.x(), over.y());
    list->OnDragEnd(&database);

    const std::map<std::string, uint16_t> wanted = {{"DB31", 1}, {"DB32", 2}, {"DB33", 3},
                                                    {"DB34", 4}, {"DB35", 5}, {"DB36", 6}};
    EXPECT_TRUE(RunUntil([&] { return Places(m_finalId) == wanted; }))
        << "the final holds" << Describe(Places(m_finalId)) << Told();
    std::set<std::string> inGroup;
    EXPECT_TRUE(RunUntil([&] {
        inGroup.clear();
        for (const auto& [registration, place] : Places(m_groupId)) {
            inGroup.insert(registration);
        }
        return inGroup.size() == 6 && inGroup.count("DB31") == 1 && inGroup.count("DB36") == 1;
    })) << "the group holds"
        << Describe(Places(m_groupId));
    EXPECT_TRUE(RunUntil([&] { return list->GetItemCount() == 6; }))
        << "the final's competitor list shows " << list->GetItemCount() << " rows";
    EXPECT_TRUE(m_console->Services().messageBox.shown.empty()) << Told();
    // The page's panes: the event selector and the tasks, the event tree with the final
    // chosen, and the final's six competitors.
    // The test's screen is 800 pixels wide, and the page's window grows to 100 pixels more:
    // the panes are shown as wide as they go there, as on an operator's wider screen.
    const QSize size = m_console->Frame()->size();
    m_console->Frame()->resize(900, size.height());
    WriteScreenshot(*m_console->Frame(), "registration");
    m_console->Frame()->resize(size);

    // The schedule: the operator clicks the heat, the first run of the day, gives it a start
    // ten minutes later for it and the rest of its day, and closes the editor.
    const uint32_t heatStart = Comm().FindRun(m_heatId)->GetDateTime();
    const uint32_t finalStart = Comm().FindRun(m_finalId)->GetDateTime();
    std::string done;
    QTimer operatorHand;
    operatorHand.setInterval(10);
    const auto handStarted = std::chrono::steady_clock::now();
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        const std::vector<CZelDialog*>& open = CZelDialog::ModalStack();
        // An operator who cannot go on closes what is open, so that the test fails, not hangs.
        if (std::chrono::steady_clock::now() - handStarted > ConsoleUnderTest::Wait()) {
            done += " gave up";
            CZelDialog::CancelAllModalDialogs();
            return;
        }
        if (open.empty()) {
            return;
        }
        if (auto* settings = dynamic_cast<CRunScheduleSettingsDialog*>(open.back())) {
            settings->TimeEdit().setTime(settings->TimeEdit().time().addSecs(600));
            settings->RescheduleButton().click();
            done += " settings";
            dynamic_cast<QAbstractButton*>(settings->GetDlgItem(IDOK))->click();
        } else if (auto* schedule = dynamic_cast<CRunScheduleDialog*>(open.back())) {
            if (done.empty()) {
                const int line = schedule->Model()->FindLine(m_heatId);
                if (line < 0) {
                    done = " no heat line";
                    schedule->List().SelectAll(false);
                } else {
                    schedule->List().SetRowSelected(line, true);
                    done = " heat";
                    // The click's editor runs its own loop: it opens once this turn is over, so
                    // that this timer goes on in it.
                    QTimer::singleShot(0, schedule, [schedule] { schedule->OnListClick(); });
                }
            } else {
                done += " close";
                dynamic_cast<QAbstractButton*>(schedule->GetDlgItem(IDOK))->click();
            }
        }
    });
    operatorHand.start();
    Page().PostMessage(WM_COMMAND, RegistrationPageModel::kModifyTimeSchedule, 0);
    EXPECT_TRUE(RunUntil([&] {
        CRun* heat = Comm().FindRun(m_heatId);
        CRun* final = Comm().FindRun(m_finalId);
        return heat != nullptr && final != nullptr && heat->GetDateTime() == heatStart + 600 &&
               final->GetDateTime() == finalStart + 600;
    })) << "the server holds the heat at "
        << Comm().FindRun(m_heatId)->GetDateTime() << " and the final at "
        << Comm().FindRun(m_finalId)->GetDateTime() << " (before: " << heatStart << " and "
        << finalStart << "); the operator's steps:" << done << Told();
    operatorHand.stop();
    EXPECT_TRUE(CZelDialog::ModalStack().empty()) << "a dialog stays open";
    EXPECT_EQ(done, " heat settings close");
    ExpectAQuietLog();
}

}  // namespace
