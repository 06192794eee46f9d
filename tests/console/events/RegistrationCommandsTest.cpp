// The registration view's commands over a scripted result manager: resetting transponders in a
// group and in a run, the print parameters, and the names the menu and the list's tips show.
#include "console/events/RegistrationCommands.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests run the registration view's command functions against a result manager scripted in
// memory, without opening a window. The fixture gives a group and a run the same three competitors
// and subscribes to both, so each command works on records the comm already holds. Commands that
// change data are judged by the records left after the echo has answered and by the messages
// journaled, while the naming and print functions are judged by the text or parameters they
// return.
constexpr uint32_t kGroup = 0x80000010;
constexpr uint32_t kRun = RMCommFixture::kRun;

class RegistrationCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        CModifyEvent group;
        group.SetId(kGroup);
        group.SetEventName("Heats");
        group.SetParentId(RMCommFixture::kEvent);
        m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
        // Competitor 3 has no registration: a placeholder made for a passing nobody claimed.
        const std::vector<ResultManagerEcho::Competitor> competitors = {
            {1, "7", "Anna", "Berg", 1001},
            {2, "12", "Ben & Co", "", 1002},
            {3, "-?\?-", "- 1003 -", "", 1003, 0, {}, {}, ""},
        };
        // Both owners get the same ids, so a case can tell from the owner alone whether the
        // group's or the run's copy of a competitor was changed.
        m_echo.SetCompetitors(kGroup, competitors);
        m_echo.SetCompetitors(kRun, competitors);
        m_lists.Attach(m_echo.Comm().FindEvent(kGroup));
        m_lists.Attach(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        ASSERT_EQ(m_echo.Comm().GetCompetitorCount(kRun), 3u);
    }
    // An id that is not held gives 99 rather than 0, so a competitor that has vanished cannot pass
    // for one whose transponders were cleared.
    size_t Transponders(uint32_t owner, uint32_t id) {
        const CBaseCompetitor* held = m_echo.Comm().FindCompetitor(owner, id);
        return held != nullptr ? held->GetTransponders().size() : 99;
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_lists;
};

TEST_F(RegistrationCommandsTest, ResettingTranspondersSparesAnUnregisteredRunCompetitor) {
    struct Case {
        const char* what;
        uint32_t owner;
        std::vector<uint32_t> ids;
        size_t reset;
        std::vector<size_t> left;  // transponders of competitors 1, 2, 3 afterwards
    };
    const Case cases[] = {
        {"in a run the placeholder keeps its transponder", kRun, {1, 3}, 1, {0, 1, 1}},
        {"in a group every selected competitor is cleared", kGroup, {1, 3}, 2, {0, 1, 0}},
        {"without an owner nothing", RegistrationCommands::kNoOwner, {2}, 0, {}},
        {"an id that is not there", kRun, {99}, 0, {}},
    };
    for (const Case& c : cases) {
        // The cases share one fixture and its journal keeps growing, so the size is noted first
        // and just this case's messages are counted.
        const size_t modifications = m_echo.JournalOf(DM_ModifyCompetitor).size();
        EXPECT_EQ(RegistrationCommands::ResetTransponders(m_echo.Comm(), c.owner, c.ids), c.reset)
            << c.what;
        m_echo.Answer();
        // Clearing two competitors of the group must still send a single modify message, because
        // the changes are committed together.
        EXPECT_EQ(m_echo.JournalOf(DM_ModifyCompetitor).size() - modifications,
                  c.reset > 0 ? 1u : 0u)
            << c.what << ": one commit, or none";
        if (!c.left.empty()) {
            EXPECT_EQ((std::vector<size_t>{Transponders(c.owner, 1), Transponders(c.owner, 2),
                                           Transponders(c.owner, 3)}),
                      c.left)
                << c.what;
        }
    }
}

TEST_F(RegistrationCommandsTest, PrintNamesTheSelectionInListOrder) {
    struct Case {
        std::vector<uint32_t> ids;
        const char* filter;
    };
    // The ids are joined in the order given, not sorted: 12 and 7 become "12,7". A number of four
    // digits gets no thousands separator.
    const Case cases[] = {{{}, ""}, {{12, 7}, "12,7"}, {{1000}, "1000"}};
    for (const Case& c : cases) {
        CParameters parameters;
        RegistrationCommands::PrintParameters(parameters, kRun, c.ids);
        EXPECT_EQ(parameters.GetStringValue("FilterCompetitors"), c.filter);
        std::string filter = "(missing)";
        EXPECT_TRUE(parameters.GetString("FilterCompetitors", filter))
            << "an empty selection still sends the key";
        // The id travels as a signed integer. Casting it back restores the bits, which matters for
        // ids with the top bit set, such as the group's 0x80000010.
        int32_t owner = 0;
        EXPECT_TRUE(parameters.GetInt("UniqueID", owner));
        EXPECT_EQ(static_cast<uint32_t>(owner), kRun);
    }
}

TEST_F(RegistrationCommandsTest, TheMenuAndTipsNameTheCompetitors) {
    CRMComm& comm = m_echo.Comm();
    // One competitor that is found gives its own name. An empty selection or an unknown id falls
    // back to the singular word, and several ids give the plural.
    EXPECT_EQ(RegistrationCommands::SelectionName(comm, kRun, {}), "Competitor");
    EXPECT_EQ(RegistrationCommands::SelectionName(comm, kRun, {1, 2}), "Competitors");
    EXPECT_EQ(RegistrationCommands::SelectionName(comm, kRun, {1}),
              comm.FindCompetitor(kRun, 1)->GetDriverDisplayName(0xFF));
    // An ampersand would underline the next letter of the menu text.
    EXPECT_EQ(RegistrationCommands::SelectionName(comm, kRun, {2}).find("Ben && Co"), 0u);
    EXPECT_EQ(RegistrationCommands::SelectionName(comm, kRun, {99}), "Competitor");

    const std::string tip = RegistrationCommands::InfoTip(comm, kRun, 1);
    // Searching backwards from position 0 is a test for a prefix: the result is 0 when the tip
    // starts with the number and npos otherwise.
    EXPECT_EQ(tip.rfind("7 ", 0), 0u) << tip;
    EXPECT_NE(tip.find("\r\n"), std::string::npos) << tip;
    EXPECT_EQ(RegistrationCommands::InfoTip(comm, kRun, 99), "");
    EXPECT_EQ(RegistrationCommands::IconText(comm, kRun, 1).rfind("7 ", 0), 0u);

    EXPECT_EQ(RegistrationCommands::DragLabel({{"7", "Anna & Bea"}}), "7  Anna && Bea");
    // A single row is labelled with number and name, two spaces apart, but more than one row
    // collapses to a fixed text.
    EXPECT_EQ(RegistrationCommands::DragLabel({{"7", "A"}, {"8", "B"}}), "Multiple competitors");
}

}  // namespace
