// The appliance's competitors and transponders through module 3: read for the clients, written
// from translations and exported competitors by the master only.
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "server/appliance/SdkAccessors.h"
#include "tests/server/appliance/ModuleOnAppliance.h"
#include "tests/server/appliance/SimulatorTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

// The answers to request 0x0131 come under these two ids; the translation test expects one message
// of each, add before modify, with the same payload.
constexpr uint16_t kAddTranslation = 0x0080;
constexpr uint16_t kModifyTranslation = 0x0081;

// Transponder 1234 starts with number 7 and the label "Seven", so a test can tell a kept value
// from a written one. 99 has neither number nor label, and 555 is absent, which lets a write show
// that it adds.
constexpr const char* kScenario = R"({
    "systemSetup": {"name": "Club"},
    "devices": [{"id": 5001, "loop": 1}], "loops": [{"id": 1}],
    "transponders": [{"code": 1234, "number": 7, "label": "Seven"}, {"code": 99}]})";

// The main fields hold different values, so a mixed-up pair of them shows in the comparisons.
// AB-12, the car registration, is also the key under which the tests look the stored competitor
// up.
J6CompetitorExport Anna() {
    J6CompetitorExport exported;
    exported.transponder = 1234;
    exported.number = "7";
    exported.firstName = "Anna";
    exported.lastName = "Berg";
    exported.className = "Senior";
    exported.carRegistration = "AB-12";
    exported.driverRegistration = "D-77";
    exported.secondTransponder = "4321";
    exported.thirdTransponder = "555";
    exported.points = "42";
    // Fills the array by its own size, counting the texts from 1: slot 0 holds "extra 1". The list
    // test expects eight of them on the wire.
    for (size_t i = 0; i < exported.additional.size(); ++i) {
        exported.additional[i] = "extra " + std::to_string(i + 1);
    }
    exported.label = "Anna B";
    return exported;
}

// Serializes into a scratch message and hands back its bytes, so that a test can send them under
// the id it wants or shorten them first.
Bytes Written(const J6CompetitorExport& exported) {
    CMessage buffer(0, 0, 0, 0);
    exported.WriteTo(buffer);
    return Content(buffer);
}

// What another session of the appliance sees.
class Viewer {
public:
    // Joins the appliance on construction. The tests build a Viewer after sending the request
    // whose effect they look up.
    explicit Viewer(ModuleOnAppliance& harness) : m_session(harness.appliance) {
        m_session.Join();
    }
    // Hands out a copy rather than the session's pointer, so the record stays usable after a
    // Viewer made for a single expression is gone.
    std::optional<SdkCompetitor> Competitor(const std::string& key) {
        const auto* found = SdkAs<SdkCompetitor>(
            m_session.sdk.Find(m_session.handle, SdkList::kCompetitor, key));
        return found ? std::optional(*found) : std::nullopt;
    }
    std::optional<SdkTransponder> Transponder(uint32_t code) {
        const auto* found = SdkAs<SdkTransponder>(
            m_session.sdk.Find(m_session.handle, SdkList::kTransponder, code));
        return found ? std::optional(*found) : std::nullopt;
    }
    // Keeps a missing key apart from an empty text: nullopt for the first, an optional holding ""
    // for the second. The check of an empty label relies on that difference.
    std::optional<std::string> UserData(SdkList list, int64_t id, const std::string& key) {
        std::string value;
        if (!m_session.sdk.GetUserData(m_session.handle, list, id, key, value)) {
            return std::nullopt;
        }
        return value;
    }

private:
    simtest::TestServer m_session;
};

using ConnectorCompetitorsTest = ModuleOnApplianceTest;

}  // namespace

TEST_F(ConnectorCompetitorsTest, AnExportedCompetitorIsReadBackWithEveryText) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    harness.ConnectAsMaster();
    // The scenario has no competitors, so the reply before the export is a bare count of 0.
    harness.Send(VDM_Message0x0128);
    EXPECT_EQ(harness.Received(VDM_CompetitorList),
              std::vector<Bytes>{WireBytes().U32(0).Get()});

    harness.Send(VDM_ExportCompetitor, Written(Anna()), false);
    // Drops the empty list received above; otherwise the comparison below would find two lists.
    harness.Clear();
    harness.Send(VDM_Message0x0128);
    WireBytes expected;
    // The record has an empty text after the class and another after the label. AB-12 appears
    // nowhere in it, although the competitor is stored under that registration.
    expected.U32(1).U32(1234).Text("7").Text("Anna").Text("Berg").Text("Senior").Text("");
    expected.Text("D-77").Text("4321").Text("555").Text("42");
    for (int i = 1; i <= 8; ++i) {
        expected.Text("extra " + std::to_string(i));
    }
    expected.Text("Anna B").Text("");
    EXPECT_EQ(harness.Received(VDM_CompetitorList), std::vector<Bytes>{expected.Get()});

    // The transponder carries the competitor's texts too.
    Viewer viewer(harness);
    const auto transponder = viewer.Transponder(1234);
    ASSERT_TRUE(transponder);
    EXPECT_EQ(GetSdkText(transponder->label), "Anna B");
    // Here the car registration does appear, under its own key, unlike in the competitor list.
    // Additional8 stands for the last of the eight extra texts.
    const std::pair<const char*, const char*> texts[] = {
        {"tramox_FirstName", "Anna"}, {"tramox_LastName", "Berg"},
        {"tramox_No", "7"},           {"tramox_Class", "Senior"},
        {"tramox_CarBikeReg", "AB-12"}, {"tramox_DriverReg", "D-77"},
        {"tramox_SecondTransponder", "4321"}, {"tramox_ThirdTransponder", "555"},
        {"tramox_Points", "42"},      {"tramox_Additional8", "extra 8"}};
    for (const auto& [key, value] : texts) {
        EXPECT_EQ(viewer.UserData(SdkList::kTransponder, 1234, key), std::optional<std::string>(value))
            << key;
    }
    // The second transponder was exported as the text "4321" and is read back as a number.
    const auto competitor = viewer.Competitor("AB-12");
    ASSERT_TRUE(competitor);
    EXPECT_EQ(GetCompetitorTransponder(*competitor), std::optional<uint32_t>(1234));
    EXPECT_EQ(GetCompetitorSecondTransponder(*competitor), std::optional<uint32_t>(4321));
    EXPECT_FALSE(viewer.UserData(SdkList::kCompetitor, competitor->id, "tramox_FirstName"))
        << "names are fields of the competitor, not user data";
}

TEST_F(ConnectorCompetitorsTest, ExportsWithoutOptionalValues) {
    struct Case {
        const char* name;
        uint32_t transponder;
        std::string secondTransponder;
        std::string label;
    };
    // Each case empties one value of Anna's export and leaves the rest, so a difference in the
    // result belongs to that value.
    const Case cases[] = {
        {"no second transponder", 1234, "", "Anna B"},
        {"transponder 0", 0, "4321", "Anna B"},
        {"no label", 1234, "4321", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case keeps the competitor exported by the previous one out of the
        // lookup.
        ModuleOnAppliance& harness = Make(kScenario);
        harness.Start();
        harness.ConnectAsMaster();
        J6CompetitorExport exported = Anna();
        exported.transponder = c.transponder;
        exported.secondTransponder = c.secondTransponder;
        exported.label = c.label;
        harness.Send(VDM_ExportCompetitor, Written(exported), false);

        Viewer viewer(harness);
        const auto competitor = viewer.Competitor("AB-12");
        ASSERT_TRUE(competitor);
        EXPECT_EQ(GetSdkText(competitor->number), "7");
        EXPECT_EQ(GetSdkText(competitor->firstName), "Anna");
        // Value and presence bit have to agree: transponder 0 is stored as 0 with the bit off,
        // 1234 with the bit on. The second transponder follows the same rule, with an empty text
        // counting as 0.
        EXPECT_EQ(competitor->transponder, c.transponder);
        EXPECT_EQ(GetSdkBit(competitor->flags, SdkCompetitor::kTransponderPresentBit),
                  c.transponder != 0);
        EXPECT_EQ(competitor->secondTransponder, c.secondTransponder.empty() ? 0U : 4321U);
        EXPECT_EQ(GetSdkBit(competitor->flags, SdkCompetitor::kSecondTransponderPresentBit),
                  !c.secondTransponder.empty());
        // The label on the competitor is written even when empty; the transponder keeps its own.
        EXPECT_EQ(viewer.UserData(SdkList::kCompetitor, competitor->id, "tramox_Label"),
                  std::optional<std::string>(c.label));
        // With transponder 0 the export names no transponder record to compare. For 1234 the label
        // becomes "Anna B" in the first case and stays "Seven" in the third.
        if (c.transponder != 0) {
            EXPECT_EQ(GetSdkText(viewer.Transponder(1234)->label),
                      c.label.empty() ? "Seven" : c.label);
        }
    }
}

TEST_F(ConnectorCompetitorsTest, TranspondersWithANumberBecomeTranslations) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    harness.ConnectAsMaster();
    harness.Send(VDM_Message0x0131);
    // Of the scenario's two transponders only 1234 has a number; 99 has none and appears in
    // neither message.
    const Bytes translation = WireBytes().U32(1234).Text("7").Get();
    EXPECT_EQ(harness.ReceivedIds(), (std::vector<uint16_t>{kAddTranslation, kModifyTranslation}));
    EXPECT_EQ(harness.Received(kAddTranslation), std::vector<Bytes>{translation});
    EXPECT_EQ(harness.Received(kModifyTranslation), std::vector<Bytes>{translation});
}

TEST_F(ConnectorCompetitorsTest, TheMasterWritesTranspondersAndASlaveRefuses) {
    // The same request is sent in both roles, so the role alone explains the different answers and
    // records.
    for (const bool master : {true, false}) {
        SCOPED_TRACE(master ? "master" : "slave");
        ModuleOnAppliance& harness = Make(kScenario);
        harness.Start();
        if (master) {
            harness.ConnectAsMaster();
        } else {
            harness.Connect(255, 0);
        }
        // The count claims more pairs than the request holds: the two present are written.
        harness.Send(VDM_Message0x0130,
                     WireBytes().U32(1000).U32(1234).U32(12).U32(555).U32(3).Get());
        // The refusal is answered as well: 1 for the master's write, 0 for the slave's.
        EXPECT_EQ(harness.Received(VDM_Message0x0140),
                  std::vector<Bytes>{WireBytes().I32(master ? 1 : 0).Get()});
        Viewer viewer(harness);
        // 1234 shows an existing number changed from 7 to 12, 555 a transponder added with number
        // 3. On the slave the scenario's 7 stays and 555 does not exist.
        EXPECT_EQ(viewer.Transponder(1234)->translatedNumber, master ? 12 : 7);
        const auto added = viewer.Transponder(555);
        EXPECT_EQ(added.has_value(), master);
        if (added) {
            EXPECT_EQ(added->translatedNumber, 3);
        }
    }
}

TEST_F(ConnectorCompetitorsTest, ASlaveExportsNothingAndShortRequestsAreRefused) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    harness.Connect(255, 0);
    harness.Send(VDM_ExportCompetitor, Written(Anna()), false);
    EXPECT_FALSE(Viewer(harness).Competitor("AB-12"));
    // The slave drops the export without a log line, in contrast to the short requests below,
    // which are logged.
    EXPECT_TRUE(harness.lines.empty());

    ModuleOnAppliance& master = Make(kScenario);
    master.Start();
    master.ConnectAsMaster();
    Bytes cut = Written(Anna());
    // One missing byte at the end is enough to refuse the whole export; the lookup below shows
    // that no competitor was stored from the part that did arrive.
    cut.resize(cut.size() - 1);
    master.Send(VDM_ExportCompetitor, cut, false);
    // A single byte cannot hold the 32-bit count with which a translation request begins.
    master.Send(VDM_Message0x0130, WireBytes().U8(1).Get());
    EXPECT_TRUE(master.Logged("Short request 0x0138 refused"));
    EXPECT_TRUE(master.Logged("Short request 0x0130 refused"));
    EXPECT_FALSE(Viewer(master).Competitor("AB-12"));
    // A short request gets no reply, not even the 0 with which a slave's write is answered.
    EXPECT_TRUE(master.ReceivedIds().empty());
}
