// A console of the end-to-end tests in a process of its own: the same console as in the test
// process, for the steps that need a second console process. The test sets its environment as
// for any console (ConsoleUnderTest::Environment), writes commands to its standard input and
// reads what it says from its standard output, one line each.
//
//   console_child launchpad
//     The launchpad (no console function on the command line), connected to the server at
//     127.0.0.1 through its connect strip: "connected" once it is; when the server is lost it
//     writes the screenshot e2e-launchpad-server-lost.png and says "lost <path>". Commands:
//     "connect" clicks Connect again on what the host box offers, "quit" ends it in order
//     ("ended").
//
//   console_child layout <run id>
//     The administration (as "tramox-console 127.0.0.1" runs it) with the run's results list
//     opened as in the test process: once the list has its columns and rows it says "columns
//     <key>:<width> ..." (the shown columns in display order, widths in pixels), then ends in
//     order ("ended").
//
//   console_child championships <name>
//     The administration with its championship page shown, watching the championship of the
//     name as the server's records bring it: each time its standings change it says "standings
//     <number> ..." (the numbers in their order, as the console's model calculates them from the
//     record); once the championship was seen and is deleted, and the page shows the index, it
//     writes the screenshot e2e08-championship-index.png and says "index <path>". Command:
//     "quit" ends it in order ("ended").
//
//   console_child diagnostics <run id>
//     The diagnostics console (as "tramox-console 127.0.0.1 diagnostics" runs it) with the run
//     chosen on its data page: once the page lists the run's passings it says "watching
//     <count>", then "passing <id> bits <bits>" whenever a listed passing's bits change (a
//     deletion, an invalidation and their undoing coming back from the server). Commands:
//     "quit" ends it in order ("ended").
//
//   console_child administration
//     The administration (as "tramox-console 127.0.0.1" runs it) once its pages are built says
//     "remote <0|1>" (whether it counts the server as remote), "pages <caption>|..." (the tabs
//     of its window in order), "file-menu <item>|..." (the File menu's items, separators left
//     out); then it closes as the operator does, answering every question with the box's first
//     button, and says "questions <count>" and each question as "question <text>", then "ended".
//
//   console_child events
//     The administration (as "tramox-console 127.0.0.1" runs it) once its pages are built says
//     "watching", then "event <id> <name>" whenever the event its window shows changes (as
//     the server makes another event the active one), "event none" while it shows none.
//     Commands: "quit" ends it in order ("ended").
//
// The race's event has no groups, so the registration page of every mode may open the group
// wizard by itself a moment after it is shown; the operator of this console cancels it. A modal
// wizard left open would hold the console in its own loop, and the process would never say its
// next line.
//
// Every wait is bounded; a failure says "failed <why>" and ends the process with status 1.
#include "console/app/ConnectServerDialog.h"
#include "console/app/FrameHost.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryDialog.h"
#include "console/app/IFrameLibraryPage.h"
#include "console/app/MainDialog.h"
#include "console/app/MainFrame.h"
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/ChampionshipPage.h"
#include "console/championship/ChampionshipPagePresenter.h"
#include "console/championship/Standing.h"
#include "console/controls/RMRunResultListCtrl.h"
#include "console/decoders/DataPage.h"
#include "console/decoders/PassingListCtrl.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/VxView.h"
#include "core/foundation/Package.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/DiagnosticsPage.h"
#include "tests/integration/console/RaceResultsWindow.h"
#include "tests/integration/console/StandInWizard.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Lines of the standard input, read without blocking the user interface.
class InputLines {
public:
    InputLines() { fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK); }

    std::optional<std::string> Next() {
        char buffer[256];
        ssize_t got = 0;
        while ((got = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
            m_pending.append(buffer, static_cast<size_t>(got));
        }
        if (got == 0 && m_pending.empty()) {
            // The test went away: as if it had said so.
            return std::string("quit");
        }
        const size_t end = m_pending.find('\n');
        if (end == std::string::npos) {
            return std::nullopt;
        }
        std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return line;
    }

private:
    std::string m_pending;
};

void Say(const std::string& line) {
    std::cout << line << std::endl;
}

int Fail(const std::string& why) {
    Say("failed " + why);
    return 1;
}

uint16_t EnvironmentPort(const char* name) {
    const char* value = std::getenv(name);
    return static_cast<uint16_t>(value != nullptr ? std::atoi(value) : 0);
}

CMainDialog* FindLaunchpad() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* launchpad = dynamic_cast<CMainDialog*>(widget)) {
            return launchpad;
        }
    }
    return nullptr;
}

int RunLaunchpad(ConsoleUnderTest& console) {
    std::string why;
    if (!console.Start("", why)) {
        return Fail(why);
    }
    CMainDialog* launchpad = FindLaunchpad();
    if (launchpad == nullptr || launchpad->ConnectStrip() == nullptr) {
        return Fail("the launchpad is not shown");
    }
    CConnectServerDialog& strip = *launchpad->ConnectStrip();
    // The first connection types the server's address; a connection again clicks Connect on
    // what the host box offers.
    const auto connect = [&](bool typed) {
        if (typed) {
            strip.HostBox().SetWindowTextUtf8("127.0.0.1");
        }
        Say("connecting to " + strip.HostBox().GetWindowTextUtf8());
        strip.OnConnect();
        if (!ConsoleUnderTest::RunUntil(
                [&] { return strip.GetState() == CConnectServerDialog::kConnected; })) {
            return false;
        }
        Say("connected");
        return true;
    };
    if (!connect(true)) {
        return Fail("the launchpad did not connect to the server");
    }
    InputLines input;
    bool connected = true;
    for (;;) {
        std::optional<std::string> command;
        ConsoleUnderTest::RunUntil(
            [&] {
                command = input.Next();
                return command.has_value() ||
                       (connected && strip.GetState() != CConnectServerDialog::kConnected);
            },
            std::chrono::hours(1));
        if (connected && strip.GetState() != CConnectServerDialog::kConnected) {
            connected = false;
            Say("lost " + Screenshot::Write(*launchpad, "e2e", "launchpad-server-lost"));
            continue;
        }
        if (!command) {
            continue;
        }
        if (*command == "connect") {
            if (!connect(false)) {
                return Fail("the launchpad did not connect to the server again");
            }
            connected = true;
        } else if (*command == "quit") {
            if (!console.End(why)) {
                return Fail(why);
            }
            Say("ended");
            return 0;
        }
    }
}

int RunLayout(ConsoleUnderTest& console, uint32_t runId) {
    std::string why;
    if (!console.Start("127.0.0.1", why) || !console.WaitForPages(why)) {
        return Fail(why);
    }
    std::string columns;
    {
        RaceResultsWindow results(*console.Frame(), *console.Main(), runId);
        const CRMRunResultListCtrl& list = results.List();
        if (!ConsoleUnderTest::RunUntil([&] {
                return list.GetView() != nullptr && list.GetView()->GetColumnCount() > 0 &&
                       list.GetItemCount() > 0;
            })) {
            return Fail("the results list got no columns and rows");
        }
        std::vector<std::string> names;
        std::vector<int> widths;
        list.GetColumnNames(names);
        list.GetColumnWidths(widths, false);
        for (size_t i = 0; i < names.size() && i < widths.size(); ++i) {
            columns += " " + names[i] + ":" + std::to_string(widths[i]);
        }
    }
    Say("columns" + columns);
    if (!console.End(why)) {
        return Fail(why);
    }
    Say("ended");
    return 0;
}

// The numbers of the standings of the list's championship of the name, in their order; nothing
// while the list holds no such championship.
std::optional<std::string> StandingsOf(CChampionshipList& list, const std::string& name) {
    for (Championship::CChampionship* c = list.GetFirst(); c != nullptr; c = list.GetNext()) {
        if (c->GetName() != name) {
            continue;
        }
        c->Calculate();
        std::string numbers = "standings";
        for (const auto& standing : c->GetStandings().Items()) {
            numbers += " " + standing->GetNumber();
        }
        return numbers;
    }
    return std::nullopt;
}

int RunChampionships(ConsoleUnderTest& console, const std::string& name) {
    std::string why;
    if (!console.Start("127.0.0.1", why) || !console.WaitForPages(why)) {
        return Fail(why);
    }
    CChampionshipPage* page = console.ChampionshipPage();
    if (page == nullptr) {
        return Fail("the administration holds no championship page");
    }
    console.ShowPage(page);
    if (!ConsoleUnderTest::RunUntil([&] {
            return page->Presenter() != nullptr && page->Presenter()->GetList() != nullptr;
        })) {
        return Fail("the championship page holds no championship list");
    }
    ChampionshipPagePresenter& presenter = *page->Presenter();
    Say("watching");
    InputLines input;
    std::optional<std::string> said;
    bool seen = false;
    bool indexSaid = false;
    for (;;) {
        std::optional<std::string> command;
        std::optional<std::string> standings;
        ConsoleUnderTest::RunUntil(
            [&] {
                command = input.Next();
                standings = StandingsOf(*presenter.GetList(), name);
                const bool gone =
                    seen && !standings && !indexSaid && presenter.GetShownChampionship() == nullptr;
                return command.has_value() || standings != said || gone;
            },
            std::chrono::hours(1));
        if (standings != said) {
            said = standings;
            if (standings) {
                seen = true;
                Say(*standings);
            }
        }
        if (seen && !standings && !indexSaid && presenter.GetShownChampionship() == nullptr) {
            indexSaid = true;
            QCoreApplication::processEvents();
            Say("index " + Screenshot::Write(*console.Frame(), "e2e08", "championship-index"));
        }
        if (command && *command == "quit") {
            if (!console.End(why)) {
                return Fail(why);
            }
            Say("ended");
            return 0;
        }
    }
}

int RunDiagnostics(ConsoleUnderTest& console, uint32_t runId) {
    std::string why;
    if (!console.Start("127.0.0.1 diagnostics", why)) {
        return Fail(why);
    }
    CDataPage* page = nullptr;
    if (!ConsoleUnderTest::RunUntil([&] {
            page = DiagnosticsPage::Find(console);
            return page != nullptr && DiagnosticsPage::ChooseRun(*page, runId) &&
                   page->Passings().Model().RowCount() > 0;
        })) {
        return Fail("the data page does not list the passings of run " + std::to_string(runId));
    }
    const RunPassingsModel& model = page->Passings().Model();
    // The bits of every listed passing, by id.
    std::map<int64_t, unsigned> bits;
    const auto look = [&](bool say) {
        for (int row = 0; row < model.RowCount(); ++row) {
            const CBasePassing* passing = model.PassingAt(row);
            if (passing == nullptr) {
                continue;
            }
            const int64_t id = model.RowId(row);
            const unsigned now = passing->GetBits();
            const auto held = bits.find(id);
            if (say && held != bits.end() && held->second != now) {
                Say("passing " + std::to_string(id) + " bits " + std::to_string(now));
            }
            bits[id] = now;
        }
    };
    look(false);
    Say("watching " + std::to_string(bits.size()));
    InputLines input;
    for (;;) {
        std::optional<std::string> command;
        ConsoleUnderTest::RunUntil(
            [&] {
                look(true);
                command = input.Next();
                return command.has_value();
            },
            std::chrono::hours(1));
        if (command == "quit") {
            if (!console.End(why)) {
                return Fail(why);
            }
            Say("ended");
            return 0;
        }
    }
}

// One line of texts, each with its line breaks as spaces.
std::string Joined(const std::vector<std::string>& texts) {
    std::string line;
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string text = texts[i];
        for (char& c : text) {
            if (c == '\r' || c == '\n') {
                c = ' ';
            }
        }
        line += (i == 0 ? "" : "|") + text;
    }
    return line;
}

int RunAdministration(ConsoleUnderTest& console) {
    std::string why;
    if (!console.Start("127.0.0.1", why) || !console.WaitForPages(why)) {
        return Fail(why);
    }
    const CPackage* package = CPackage::Current();
    Say(std::string("remote ") + (package != nullptr && package->IsRemote() ? "1" : "0"));
    std::vector<std::string> pages;
    CFrameLibraryChildWnd* window = console.Window();
    if (CFrameLibraryDialog* dialog = window != nullptr ? window->GetFrameDialog() : nullptr) {
        const FrameHost& host = dialog->Host();
        for (size_t i = 0; i < host.GetPageCount(); ++i) {
            pages.push_back(host.GetPage(i).GetCaption());
        }
    }
    Say("pages " + Joined(pages));
    std::vector<std::string> items;
    const QList<QAction*> menus = console.Frame()->menuBar()->actions();
    if (!menus.isEmpty() && menus.front()->menu() != nullptr) {
        for (QAction* item : menus.front()->menu()->actions()) {
            if (!item->isSeparator()) {
                items.push_back(item->text().toStdString());
            }
        }
    }
    Say("file-menu " + Joined(items));
    const size_t before = console.Services().messageBox.shown.size();
    if (!console.End(why)) {
        return Fail(why);
    }
    const auto& shown = console.Services().messageBox.shown;
    Say("questions " + std::to_string(shown.size() - before));
    for (size_t i = before; i < shown.size(); ++i) {
        Say("question " + Joined({shown[i].text}));
    }
    Say("ended");
    return 0;
}

// The event the console's window shows, as the line that names it.
std::string ShownEvent(const ConsoleUnderTest& console) {
    const CBaseEvent* event = console.CurrentEvent();
    return event == nullptr
               ? std::string("event none")
               : "event " + std::to_string(event->GetId()) + " " + event->GetEventName();
}

int RunEvents(ConsoleUnderTest& console) {
    std::string why;
    if (!console.Start("127.0.0.1", why) || !console.WaitForPages(why)) {
        return Fail(why);
    }
    Say("watching");
    InputLines input;
    std::string said = ShownEvent(console);
    Say(said);
    for (;;) {
        std::optional<std::string> command;
        ConsoleUnderTest::RunUntil(
            [&] {
                command = input.Next();
                return command.has_value() || ShownEvent(console) != said;
            },
            std::chrono::hours(1));
        if (const std::string shown = ShownEvent(console); shown != said) {
            said = shown;
            Say(said);
        }
        if (command == "quit") {
            if (!console.End(why)) {
                return Fail(why);
            }
            Say("ended");
            return 0;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const char* data = std::getenv("TRAMOX_DATA");
    if (data == nullptr) {
        return Fail("TRAMOX_DATA is not set");
    }
    ConsoleUnderTest console(data, EnvironmentPort("TRAMOX_SERVER_PORT"),
                             EnvironmentPort("TRAMOX_DISCOVERY_PORT"));
    // After the console made its dialogs, so that the stand-in takes the wizard's place.
    StandInWizard groupWizard("CGroupWizardDialog");
    groupWizard.whileShown = [] { CZelDialog::CancelAllModalDialogs(); };
    if (mode == "launchpad") {
        return RunLaunchpad(console);
    }
    if (mode == "administration") {
        return RunAdministration(console);
    }
    if (mode == "events") {
        return RunEvents(console);
    }
    if (mode == "layout" && argc > 2) {
        return RunLayout(console, static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)));
    }
    if (mode == "championships" && argc > 2) {
        return RunChampionships(console, argv[2]);
    }
    if (mode == "diagnostics" && argc > 2) {
        return RunDiagnostics(console, static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)));
    }
    return Fail("unknown mode \"" + mode + "\"");
}
