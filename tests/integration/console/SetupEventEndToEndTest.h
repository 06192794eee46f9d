#pragma once

#include "console/app/FrameHost.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryDialog.h"
#include "console/setup/SystemSetupPage.h"
#include "console/ui/ZelDialog.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/StoredDataReader.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/StandInWizard.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>

// The fixture of the set-up end-to-end tests: an operator sets an event up with the console
// against the real timing server, and another client reads back what the server stored after a
// restart. Each test has its own data folders (server, console, second console, reader) and
// ports; on failure the transcript of every process and the console's log are written.
class SetupEventEndToEndTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << m_session.Transcripts() << m_reader.Transcripts();
            if (m_console) {
                std::cerr << "--- console under test\n" << m_console->Log();
            }
        }
        m_console.reset();
    }

    // The console in this process against the race's server, once its pages are built. The
    // race's event has no groups: the group wizard the registration page may open is cancelled.
    // With `data`, on that folder instead of its own (the server's, as on the server's computer).
    void StartConsole(const std::filesystem::path& data = {}) {
        m_console = std::make_unique<ConsoleUnderTest>(data.empty() ? m_consoleData.Path() : data,
                                                       m_session.Port(), m_discovery.Port());
        m_groupWizard = std::make_unique<StandInWizard>("CGroupWizardDialog");
        m_groupWizard->whileShown = [] { CZelDialog::CancelAllModalDialogs(); };
        std::string why;
        ASSERT_TRUE(m_console->Start("127.0.0.1", why)) << why;
        ASSERT_TRUE(m_console->WaitForPages(why)) << why;
    }

    void EndConsole() {
        std::string why;
        EXPECT_TRUE(m_console->End(why)) << why;
        m_console.reset();
    }

    // The case's clock now, in seconds.
    double CaseTime() const {
        return static_cast<double>(LiveRace::NowUtc() - m_race.StartUtc()) / 1e6;
    }

    std::map<std::string, std::string> ConsoleEnvironment(const TempDir& data) const {
        return ConsoleUnderTest::Environment(data.Path(), m_session.Port(), m_discovery.Port());
    }

    // Clicks the dialog's button as the operator does.
    static void Click(CZelDialog& dialog, int id) {
        if (auto* button = dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id))) {
            button->click();
        } else {
            ADD_FAILURE() << "the dialog has no button " << id;
        }
    }

    // The Setup tab of the console's administration window, or null.
    static CSystemSetupPage* SetupTab(const ConsoleUnderTest& console) {
        CFrameLibraryChildWnd* window = console.Window();
        CFrameLibraryDialog* dialog = window != nullptr ? window->GetFrameDialog() : nullptr;
        if (dialog == nullptr) {
            return nullptr;
        }
        for (size_t i = 0; i < dialog->Host().GetPageCount(); ++i) {
            if (auto* page = dynamic_cast<CSystemSetupPage*>(&dialog->Host().GetPage(i))) {
                return page;
            }
        }
        return nullptr;
    }

    // The window's screenshot of the suite "e2e07", which must be written and not blank.
    static void WriteScreenshot(QWidget& window, const std::string& name) {
        const std::string path = Screenshot::Write(window, "e2e07", name);
        EXPECT_FALSE(path.empty()) << "the screenshot " << name << " was not written";
        EXPECT_TRUE(path.empty() || Screenshot::IsNotBlank(path)) << path << " is blank";
    }

    TempDir m_serverData;
    TempDir m_consoleData;
    TempDir m_childData;
    TempDir m_readerData;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    RaceSession m_session{m_serverData.Path(), m_consoleData.Path(), m_discovery.Port()};
    LiveRace m_race{m_session};
    StoredDataReader m_reader{m_session, m_readerData.Path(), m_discovery.Port()};
    std::unique_ptr<ConsoleUnderTest> m_console;
    std::unique_ptr<StandInWizard> m_groupWizard;
};
