// An operator sets an event up with the console against the real timing server, and what the
// console wrote is read back by another client after a restart of the server. Each test is one
// group of steps with its own data folders and ports; every wait has a time-out, and a failure
// names what was awaited and what arrived, with the transcript of every process.
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/StoredDataReader.h"
#include "tests/integration/console/ConsoleRace.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The texts of a "<word> <text>|<text>..." line of a console process.
std::vector<std::string> Texts(const std::string& line) {
    std::vector<std::string> texts;
    const size_t space = line.find(' ');
    if (space == std::string::npos) {
        return texts;
    }
    std::string rest = line.substr(space + 1);
    for (size_t start = 0;;) {
        const size_t bar = rest.find('|', start);
        texts.push_back(rest.substr(start, bar - start));
        if (bar == std::string::npos) {
            return texts;
        }
        start = bar + 1;
    }
}

bool Holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A File menu item of backups: its text names the backup or restore.
bool IsBackupItem(const std::string& item) {
    for (const char* word : {"Backup", "backup", "Restore", "restore"}) {
        if (item.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class SetupEventEndToEndTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << m_session.Transcripts() << m_reader.Transcripts();
        }
    }

    std::map<std::string, std::string> ConsoleEnvironment(const TempDir& data) const {
        return ConsoleUnderTest::Environment(data.Path(), m_session.Port(), m_discovery.Port());
    }

    TempDir m_serverData;
    TempDir m_consoleData;
    TempDir m_childData;
    TempDir m_readerData;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    RaceSession m_session{m_serverData.Path(), m_consoleData.Path(), m_discovery.Port()};
    LiveRace m_race{m_session};
    StoredDataReader m_reader{m_session, m_readerData.Path(), m_discovery.Port()};
};

// Step 11: a console on another computer. console_child sits in a folder without tramox-server,
// so it counts every server as remote: against the server it shows no Setup tab and no backup
// items in its File menu, and closes without a question.
TEST_F(SetupEventEndToEndTest, RemoteConsole) {
    const ConsoleRace race(3);
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, ConsoleRace::kFinishLine}}));
    using Stream = Subprocess::Stream;
    Subprocess child(TestLocation("CONSOLE_CHILD"), {"administration"},
                     ConsoleEnvironment(m_childData));
    const auto line = [&](const std::string& word) {
        return child.WaitForLine(
            Stream::kOutput,
            [&](const std::string& text) {
                return text.rfind(word + " ", 0) == 0 || text == word ||
                       text.rfind("failed", 0) == 0;
            },
            RaceSession::Wait());
    };
    const std::optional<std::string> remote = line("remote");
    ASSERT_TRUE(remote) << child.Transcript();
    EXPECT_EQ(*remote, "remote 1") << "console_child must count the server as remote";

    const std::optional<std::string> pages = line("pages");
    ASSERT_TRUE(pages) << child.Transcript();
    const std::vector<std::string> captions = Texts(*pages);
    EXPECT_TRUE(Holds(captions, "Registration")) << *pages;
    EXPECT_FALSE(Holds(captions, "Setup")) << "a remote console shows the Setup tab: " << *pages;

    const std::optional<std::string> menu = line("file-menu");
    ASSERT_TRUE(menu) << child.Transcript();
    const std::vector<std::string> items = Texts(*menu);
    EXPECT_TRUE(Holds(items, "E&xit")) << *menu;
    for (const std::string& item : items) {
        EXPECT_FALSE(IsBackupItem(item))
            << "a remote console's File menu holds \"" << item << "\": " << *menu;
    }

    const std::optional<std::string> questions = line("questions");
    ASSERT_TRUE(questions) << child.Transcript();
    EXPECT_EQ(*questions, "questions 0") << "a remote console asked on closing\n"
                                         << child.Transcript();
    EXPECT_TRUE(line("ended")) << child.Transcript();
    EXPECT_EQ(child.Wait(RaceSession::Wait()), 0) << child.Transcript();
}

}  // namespace
