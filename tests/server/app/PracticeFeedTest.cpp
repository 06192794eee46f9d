/*
 * Drives a practice feed through real loopback connections and compares the bytes that its clients
 * read. The fixture's view list makes plain local views, which the tests fill with hand-built
 * column and row blocks; the feed turns the rows into XML-like lines and sends them to its
 * clients. StartAndFillViews has to run before Client, which connects to the port the feed is
 * listening on. Settings go to a map inside the module, where the port test reads them back.
 */
#include "server/app/PracticeFeed.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewList.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ViewMessages;

namespace {

// A module that keeps its settings in a map and drops what it sends.
class SettingsModule : public CBaseModule {
public:
    // The hooks answer for the kernel: a sent message is destroyed and reported as 1, and settings
    // go to the map. Two of them capture this, so the object must stay at its address for as long
    // as the hooks are in use.
    SettingsModule() {
        KernelHooks hooks;
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        hooks.kernelSetSetting = [this](const std::string& key, const std::string& value) {
            settings[key] = value;
            return true;
        };
        hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                        const std::string& fallback) {
            // The result tells whether the key exists, not whether it has text: a key stored with
            // an empty value returns true and the empty value, and the fallback is used for a
            // missing key.
            const auto it = settings.find(key);
            value = it != settings.end() ? it->second : fallback;
            return it != settings.end();
        };
        Bind(reinterpret_cast<CModuleContainer*>(this), 32, std::move(hooks));
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage&) override { return nullptr; }
    void NotifyClients(const CMessage&, uint32_t) override {}

    std::map<std::string, std::string> settings;
};

// Views as a client without a server makes them: they are filled by hand below.
class LocalViewList : public CVxViewList {
protected:
    std::unique_ptr<CVxView> CreateView(const std::string& name, int32_t id, bool isPrivate,
                                        const CParameters& parameters,
                                        int32_t grouping) override {
        return std::make_unique<CVxView>(name, id, isPrivate, parameters, grouping);
    }
};

// Cells carry no column name, so the texts must come in the order of the view's column block.
Bytes TextRow(int32_t id, const std::vector<std::string>& texts) {
    std::vector<Bytes> cells;
    for (const std::string& text : texts) {
        cells.push_back(StringCell(text));
    }
    return Row(id, 0, Cat(cells));
}

// The practice view's columns, in an order of the server's own (not the line's), plus one the
// feed does not write.
Bytes PracticeColumns() {
    // Laps come first here but fifth in the line, so a feed that took cells by position would mix
    // up the values. lgHeader_Pos is the extra column: no expected line contains it.
    return ColumnBlock({}, {{3, "lgHeader_Laps", "Laps"},
                            {3, "lgHeader_DisplayName", "Name"},
                            {3, "lgHeader_Transponder", "Tx"},
                            {3, "lgHeader_Pos", "Pos"},
                            {3, "lgHeader_BestTm", "Best"},
                            {3, "lgHeader_LastTm", "Last"},
                            {3, "lgHeader_TotalTm", "Total"},
                            {3, "lgHeader_LastPassingTime", "Passing"}});
}

// Times and counts are kept as ready text because they travel as string cells; the feed is
// expected to pass them on apart from escaping.
struct Competitor {
    int32_t id;
    std::string name;
    std::string transponder;
    std::string best;
    std::string last;
    std::string laps;
    std::string total;
    std::string passing;
};

// Must follow the order of PracticeColumns. The fourth cell, the position, is filled with the
// row's id, since its value reaches no line.
Bytes PracticeRow(const Competitor& c) {
    return TextRow(c.id, {c.laps, c.name, c.transponder, std::to_string(c.id), c.best, c.last,
                          c.total, c.passing});
}

// The three rows cover different cases: Ada has quotes and angle brackets, Bob an ampersand, and
// Cid no best time.
const Competitor kAda{1, "Ada \"Flash\" <Lovelace>", "1234567", "1:02.345", "1:03.000", "7",
                      "7:30.100", "14:02:03.456"};
const Competitor kBob{2, "Bob & Co", "7654321", "1:05.000", "1:05.500", "3", "3:20.000",
                      "14:02:01.000"};
const Competitor kCid{3, "Cid", "555", "", "1:10.000", "1", "1:10.000", "14:01:59.000"};

// Compared byte for byte: the order of the attributes, the two spaces before the slash and the
// closing CR LF all count.
const std::string kAdaLine =
    "<practice name=\"Ada &quot;Flash&quot; &lt;Lovelace&gt;\" transponder=\"1234567\" "
    "besttime=\"1:02.345\" lasttime=\"1:03.000\" laps=\"7\" totaltime=\"7:30.100\" "
    "passingtime=\"14:02:03.456\"  />\r\n";
const std::string kBobLine =
    "<practice name=\"Bob &amp; Co\" transponder=\"7654321\" besttime=\"1:05.000\" "
    "lasttime=\"1:05.500\" laps=\"3\" totaltime=\"3:20.000\" passingtime=\"14:02:01.000\"  />\r\n";
// An empty cell still gives its attribute, besttime="", rather than leaving it out.
const std::string kCidLine =
    "<practice name=\"Cid\" transponder=\"555\" besttime=\"\" lasttime=\"1:10.000\" laps=\"1\" "
    "totaltime=\"1:10.000\" passingtime=\"14:01:59.000\"  />\r\n";

class PracticeFeedTest : public ::testing::Test {
protected:
    // Port 0 lets the system choose a free port, so parallel test runs do not collide. Clients
    // therefore have to ask for GetListeningPort.
    PracticeFeedTest() : m_clients(&m_module), m_feed(m_module, m_views, m_clients, 0) {}
    // Stops the feed while the module, views and clients that it works on still exist.
    ~PracticeFeedTest() override { m_feed.Stop(); }

    // Returns void because the ASSERT macros need that. A failed ASSERT leaves just this function,
    // so the view pointers may still be null when the test goes on.
    void StartAndFillViews() {
        m_feed.Start();
        ASSERT_TRUE(WaitUntil([this] { return m_feed.IsListening(); }));
        Practice() = FindView(CPracticeFeed::kPracticeView);
        Info() = FindView(CPracticeFeed::kPracticeInfoView);
        ASSERT_NE(Practice(), nullptr);
        ASSERT_NE(Info(), nullptr);
        ApplyColumns(*Practice(), PracticeColumns());
        ApplyColumns(*Info(), ColumnBlock({}, {{3, "lgHeader_TimeOfDay", "Time"},
                                               {3, "lgHeader_BestTm", "Best"}}));
    }

    // Searches by name, as the tests do not choose the ids. It tries ids 0 to 15, so a view with a
    // higher id would give null.
    CVxView* FindView(const std::string& name) {
        for (int32_t id = 0; id < 16; ++id) {
            if (CVxView* view = m_views.FindView(id); view != nullptr && view->GetName() == name) {
                return view;
            }
        }
        return nullptr;
    }

    // A TCP connection can be complete before the server has accepted it. Waiting for the count to
    // rise by one makes sure that the feed knows the client before a test changes rows; otherwise
    // the client could miss the first lines.
    std::unique_ptr<LoopbackClient> Client() {
        const size_t before = m_feed.GetClientCount();
        auto client = std::make_unique<LoopbackClient>(m_feed.GetListeningPort());
        EXPECT_TRUE(client->IsConnected());
        EXPECT_TRUE(WaitUntil([&] { return m_feed.GetClientCount() == before + 1; }));
        return client;
    }

    // Returns a reference to the pointer so that StartAndFillViews can assign through it. It is
    // null until then.
    CVxView*& Practice() { return m_practice; }
    CVxView*& Info() { return m_info; }

    // The order of the members matters: the feed is built from the module, views and clients, so
    // it comes after them and is destroyed before them.
    CKernelTestEnvironment m_environment;
    SettingsModule m_module;
    LocalViewList m_views;
    CClientList m_clients;
    CPracticeFeed m_feed;
    CVxView* m_practice = nullptr;
    CVxView* m_info = nullptr;
};

TEST_F(PracticeFeedTest, LoopbackClientReadsEscapedLinesOfFullAndChangedRows) {
    StartAndFillViews();
    auto first = Client();
    auto second = Client();

    // Both clients have to receive the same complete text, one line per row in row order.
    ApplyFull(*Practice(), Update({}, {PracticeRow(kAda), PracticeRow(kBob), PracticeRow(kCid)}));
    const std::string full = kAdaLine + kBobLine + kCidLine;
    EXPECT_EQ(first->Read(full.size()), full);
    EXPECT_EQ(second->Read(full.size()), full);

    // Three modified rows send exactly three lines, in the order of the changed list.
    Competitor ada = kAda;
    ada.laps = "8";
    Competitor cid = kCid;
    cid.best = "1:09.000";
    RecordingViewObserver watcher;
    std::vector<std::string> lines;
    // Formats the rows inside the change callback, while the view's changed list describes this
    // update. The result is what the sockets are compared with below.
    watcher.onChanged = [&](int32_t, CVxView* view) {
        for (const CVxViewRow* row : view->GetChangedRows()) {
            lines.push_back(m_feed.FormatPracticeLine(*view, *row));
        }
    };
    // Attached after the full update, so the collected lines belong to the modification alone.
    watcher.AttachView(Practice());
    // The ids arrive as 3, 2, 1, the reverse of the full update, which shows that the changed list
    // sets the order. Bob's cells are the same as before, yet his row is in the list and gets a
    // line.
    ApplyModified(*Practice(), Update({}, {PracticeRow(cid), PracticeRow(kBob), PracticeRow(ada)}));
    ASSERT_EQ(lines.size(), 3u);
    const Competitor* order[] = {&cid, &kBob, &ada};
    std::string changed;
    for (size_t i = 0; i < 3; ++i) {
        // Three letters are enough to tell the rows apart and stop before the characters that
        // would be escaped.
        EXPECT_NE(lines[i].find("name=\"" + order[i]->name.substr(0, 3)), std::string::npos);
        changed += lines[i];
    }
    EXPECT_NE(changed.find("laps=\"8\""), std::string::npos);
    EXPECT_NE(changed.find("besttime=\"1:09.000\""), std::string::npos);
    EXPECT_EQ(first->Read(changed.size()), changed);

    // Removing rows sends nothing; the status line comes from the first info row.
    ApplyRemoved(*Practice(), WireBytes().I32(1).I32(2).Get());
    ApplyFull(*Info(), Update({}, {TextRow(1, {"14:03:00", "1:02.345"}),
                                   TextRow(2, {"x", "y"})}));
    // The info view has the time first and the best time second, while the line puts besttime
    // first: again the columns are found by name, not by position.
    const std::string status = "<status besttime=\"1:02.345\" timeofday=\"14:03:00\"  />\r\n";
    EXPECT_EQ(first->Read(status.size()), status);
    // The second client reads both parts in one go. Anything sent for the removed rows would stand
    // between them and break the comparison.
    EXPECT_EQ(second->Read(changed.size() + status.size()), changed + status);
}

TEST_F(PracticeFeedTest, PortSettingHoldsThePortAfterStartAndStop) {
    m_feed.Start();
    EXPECT_EQ(m_module.settings[CPracticeFeed::kPortSetting], "0");
    // Clearing the map proves that Stop writes the setting itself; otherwise the value left by
    // Start would satisfy the next check.
    m_module.settings.clear();
    m_feed.Stop();
    EXPECT_EQ(m_module.settings[CPracticeFeed::kPortSetting], "0");
    // Either no view has id 0 any more, or it has no observer left: a stopped feed must not stay
    // attached to a view.
    EXPECT_TRUE(m_views.FindView(0) == nullptr || m_views.FindView(0)->GetObserverCount() == 0);

    SettingsModule other;
    CClientList clients(&other);
    // Neither a port argument nor a stored setting is given, so the default applies. The feed is
    // not started, so no fixed port is taken.
    CPracticeFeed byDefault(other, m_views, clients);
    EXPECT_EQ(byDefault.GetConfiguredPort(), CPracticeFeed::kDefaultPort);
}

TEST_F(PracticeFeedTest, AtMostTenClients) {
    StartAndFillViews();
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < CPracticeFeed::kMaximumClients; ++i) {
        clients.push_back(Client());
    }
    // Connects directly, because Client would wait for a count that must not rise. The connection
    // itself may succeed at first; the refusal shows as a close by the feed.
    LoopbackClient eleventh(m_feed.GetListeningPort());
    EXPECT_TRUE(eleventh.WaitForClose());
    EXPECT_EQ(m_feed.GetClientCount(), 10u);
}

TEST_F(PracticeFeedTest, ControlCharactersCannotSplitALine) {
    StartAndFillViews();
    ApplyFull(*Practice(), Update({}, {PracticeRow(kAda)}));
    Competitor odd = kCid;
    // Sent raw, this CR LF would end the line in the middle of the name, and a client reading by
    // lines would see two broken ones.
    odd.name = "Cid\r\nX";
    ApplyAdded(*Practice(), Update({}, {PracticeRow(odd)}));
    ASSERT_NE(Practice()->FindRow(3), nullptr);
    const std::string line = m_feed.FormatPracticeLine(*Practice(), *Practice()->FindRow(3));
    // A search backwards from position 0 can match at the start alone, so this is a test for the
    // prefix.
    EXPECT_EQ(line.rfind("<practice name=\"Cid&#13;&#10;X\" ", 0), 0u) << line;
    // The first line feed must be the last character, so the line contains exactly one.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
}

}  // namespace
