/*
 * Checks the model behind a list of base stations: which decoders get a line, what texts and
 * pictures a line shows, and what its menu, double click and disconnect do. Decoders, ports and
 * samples go into a DecoderManagerScript, and the model is built on the script's Comm(). Refill
 * takes over the decoders already known; later changes are passed to Update, and readings to
 * OnStatus. When no line is left, an invitation takes their place.
 */
#include "console/decoders/BasestationItemsModel.h"
#include "console/decoders/VekImages.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMPort.h"
#include "core/model/DMStatus.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

using Model = BasestationItemsModel;
using Script = DecoderManagerScript;
constexpr uint32_t kNoPort = 0xFFFFFFFF;

// A Quarnet base station (type 38) on a port of its own, or on none.
Script::Decoder Basestation(uint32_t id, bool connected, uint32_t port = 0) {
    Script::Decoder decoder;
    decoder.id = id;
    decoder.values.name = "Quarnet " + std::to_string(id);
    decoder.values.deviceClass = Model::kQuarnetClass;
    decoder.values.type = 38;
    decoder.values.state = connected ? 1 : 0;
    // The link id names the port. With port left at 0, base station 7 gets port 107; kNoPort is
    // passed on as it is.
    decoder.values.linkId = port == 0 ? 100 + id : port;
    decoder.values.quarnet = {0, 1, 2};
    return decoder;
}

CDMStatus Status(uint32_t id, uint8_t temperature, uint8_t voltage, uint8_t satellites) {
    CDMStatus status;
    status.SetDecoderId(id);
    status.SetTemperature(temperature);
    status.SetVoltage(voltage);
    status.SetSatellites(satellites);
    status.SetClockState(CDMStatus::kStateOk);
    return status;
}

class BasestationItemsModelTest : public ::testing::Test {
protected:
    EnglishLanguage m_english;
    Script m_script;
};

TEST_F(BasestationItemsModelTest, TheInvitationStandsAloneAndOnlyAlone) {
    Script::Decoder loop = Basestation(5, true);
    loop.values.deviceClass = 0;
    m_script.Connect({}, {loop, Basestation(9, false, kNoPort)});
    Model model(m_script.Comm());
    model.Refill();
    // A loop decoder, and a base station on no port, make no line.
    EXPECT_TRUE(model.ShowsInvitation());
    EXPECT_TRUE(model.GetLineIds().empty());

    m_script.AddDecoder(Basestation(7, true));
    EXPECT_TRUE(model.Update(*m_script.Comm().FindDecoder(7)));
    // Update answers whether the lines changed, so a repeat with the same data gives false.
    EXPECT_FALSE(model.Update(*m_script.Comm().FindDecoder(7)));
    m_script.AddDecoder(Basestation(3, false));
    EXPECT_TRUE(model.Update(*m_script.Comm().FindDecoder(3)));
    EXPECT_FALSE(model.ShowsInvitation());
    EXPECT_EQ(model.GetLineIds(), (std::vector<uint32_t>{3, 7}));

    // Losing its port takes a line away; the last one brings the invitation back.
    m_script.ChangeDecoder(Basestation(3, false, kNoPort));
    EXPECT_TRUE(model.Update(*m_script.Comm().FindDecoder(3)));
    m_script.ChangeDecoder(Basestation(7, false, kNoPort));
    EXPECT_TRUE(model.Update(*m_script.Comm().FindDecoder(7)));
    EXPECT_TRUE(model.ShowsInvitation());

    EXPECT_EQ(Model::SortKey(7), int64_t{7} << 32);
    // The id sits above the low 32 bits, so SortKey(7) is 30064771072. The invitation's 4294967295
    // is one less than the key of id 1, so it sorts ahead of base stations with id 1 or higher.
    EXPECT_EQ(Model::SortKey(Model::kInvitationKey), int64_t{0xFFFFFFFF});
}

TEST_F(BasestationItemsModelTest, ReadingsShownOnlyWhenThereAreSome) {
    struct Case {
        uint8_t temperature;
        uint8_t voltage;
        uint8_t satellites;
        std::string temperatureText;
        std::string voltageText;
        std::string satellitesText;
    };
    // Edges of the raw bytes. 199 shows as -57, its value as a signed byte (199 - 256), while 200
    // and 255 give no temperature. Voltage is in tenths: 81 gives 8.1 V, but 0, 80 and 255 give no
    // text. Satellites have no text at 255, while 0 and 254 are shown as counts.
    const std::vector<Case> cases = {
        {23, 125, 9, "Temperature: 23", "Voltage: 12.5 V", "Satellites: 9"},
        {200, 0, 255, "", "", ""},
        {255, 255, 0, "", "", "Satellites: 0"},
        {199, 80, 254, "Temperature: -57", "", "Satellites: 254"},
        {0, 81, 1, "Temperature: 0", "Voltage: 8.1 V", "Satellites: 1"},
        {0, 254, 1, "Temperature: 0", "Voltage: 25.4 V", "Satellites: 1"},
    };
    m_script.Connect({}, {Basestation(7, true)});
    Model model(m_script.Comm());
    model.Refill();
    // Fetched once and read again in each round, so OnStatus has to update the readings in place
    // for the texts to change.
    const Model::Readings* readings = model.GetReadings(7);
    ASSERT_NE(readings, nullptr);
    EXPECT_EQ(readings->temperature, Model::kNoReading);
    EXPECT_EQ(Model::TemperatureText(*readings), "");
    EXPECT_EQ(Model::VoltageText(*readings), "");
    EXPECT_EQ(Model::SatellitesText(*readings), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.temperature) + " " + std::to_string(c.voltage));
        ASSERT_TRUE(model.OnStatus(Status(7, c.temperature, c.voltage, c.satellites)));
        // The temperature carries the unit the console is set to.
        EXPECT_EQ(Model::TemperatureText(*readings).substr(0, c.temperatureText.size()),
                  c.temperatureText);
        // An empty expected text passes the prefix check above whatever the model returns, so
        // emptiness is compared as well.
        EXPECT_EQ(Model::TemperatureText(*readings).empty(), c.temperatureText.empty());
        EXPECT_EQ(Model::VoltageText(*readings), c.voltageText);
        EXPECT_EQ(Model::SatellitesText(*readings), c.satellitesText);
    }
    // Base station 8 has no line, so its status is turned down.
    EXPECT_FALSE(model.OnStatus(Status(8, 20, 120, 5)));
}

TEST_F(BasestationItemsModelTest, PicturesOfALine) {
    Script::Decoder broadcasting = Basestation(7, true);
    broadcasting.values.quarnet = {Model::kBroadcastMode, 1, 2};
    Script::Decoder idle = Basestation(8, false);
    idle.values.quarnet = {Model::kBroadcastMode, 1, 2};
    m_script.Connect({}, {broadcasting, idle, Basestation(9, true)});
    const CDMDecoder& seven = *m_script.Comm().FindDecoder(7);
    const CDMDecoder& eight = *m_script.Comm().FindDecoder(8);
    const CDMDecoder& nine = *m_script.Comm().FindDecoder(9);
    // A connected base station broadcasting takes the picture after its own.
    EXPECT_EQ(Model::Image(seven), CVekImages::GetImageIndex(38, true) + 1);
    // Base station 8 is set to broadcast too, but it is not connected, so it keeps the plain
    // picture.
    EXPECT_EQ(Model::Image(eight), CVekImages::GetImageIndex(38, false));
    EXPECT_EQ(Model::Image(nine), CVekImages::GetImageIndex(38, true));
    EXPECT_EQ(Model::InvitationImage(), 41);

    // Overlay 1 goes to the base station that is not connected and 0 to a connected one without a
    // problem; the temperature error set below turns the overlay of 9 into 4.
    EXPECT_EQ(Model::Overlay(eight), 1);
    EXPECT_EQ(Model::Overlay(nine), 0);
    CDMStatus problem = Status(9, 20, 120, 5);
    problem.SetErrorFlag(CDMStatus::kTemperatureErrorBit, true);
    m_script.StatusSample(problem);
    EXPECT_EQ(Model::Overlay(*m_script.Comm().FindDecoder(9)), 4);

    // GPS pictures only for a connected base station on GPS.
    m_script.DecoderTimes(9, {1, 2, 3, 4, 5, 6}, 1);
    // Base station 8 gets the same times as 9 and still has no GPS picture, being unconnected; 7
    // is connected but gets no times.
    m_script.DecoderTimes(8, {1, 2, 3, 4, 5, 6}, 1);
    EXPECT_TRUE(Model::GpsImage(*m_script.Comm().FindDecoder(9)).has_value());
    EXPECT_FALSE(Model::GpsImage(*m_script.Comm().FindDecoder(8)).has_value());
    EXPECT_FALSE(Model::GpsImage(seven).has_value());
}

TEST_F(BasestationItemsModelTest, WhereABaseStationIsReached) {
    Script::Decoder serial = Basestation(7, true, 40);
    Script::Decoder network = Basestation(8, true, 41);
    Script::Decoder unknownPort = Basestation(9, true, 42);
    // From the lowest byte up this is 10, 0, 0, 11. Port 42 is not among the ports handed to
    // Connect, so the text falls back on this address, while 8 has a known network port and shows
    // its host name.
    unknownPort.values.ipAddress = 0x0B00000A;
    m_script.Connect({{40, "", 0, true, CDMPort::kSerial}, {41, "quarnet-8.local", 5403, true}},
                     {serial, network, unknownPort});
    Model model(m_script.Comm());
    EXPECT_EQ(model.ReachedText(*m_script.Comm().FindDecoder(8)), "quarnet-8.local");
    EXPECT_EQ(model.ReachedText(*m_script.Comm().FindDecoder(9)), "10.0.0.11");
    EXPECT_EQ(model.ReachedText(*m_script.Comm().FindDecoder(7)).rfind("COM Port ", 0), 0u);
}

TEST_F(BasestationItemsModelTest, MenuAndDoubleClickPerLine) {
    m_script.Connect({}, {Basestation(7, true), Basestation(8, false)});
    Model model(m_script.Comm());
    model.Refill();
    struct Case {
        int key;
        std::vector<std::string> texts;  // "-" a separator, "(...)" disabled
        std::vector<Model::Command> doubleClick;
        bool settings;
    };
    // Key 99 belongs to no line: it has no menu, yet a double click answers as for the unconnected
    // 8, first kNewBasestation and then kSettings.
    const std::vector<Case> cases = {
        {7, {"Quarnet settings", "-", "Disconnect Quarnet 7"}, {Model::kSettings}, true},
        {8,
         {"Quarnet settings", "-", "(Reconnect Quarnet 8)", "Disconnect Quarnet 8"},
         {Model::kNewBasestation, Model::kSettings},
         false},
        {Model::kInvitationKey, {}, {Model::kNewBasestation}, false},
        {99, {}, {Model::kNewBasestation, Model::kSettings}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::vector<std::string> texts;
        // Folds text, separator and enabled flag into one string, so a single comparison covers
        // content, order and state.
        for (const ZMenuItem& item : model.ContextMenu(c.key)) {
            texts.push_back(item.separator ? "-"
                            : item.enabled ? item.text
                                           : "(" + item.text + ")");
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(model.DoubleClickCommands(c.key), c.doubleClick);
        EXPECT_EQ(model.CanOpenSettings(c.key), c.settings);
    }
}

// Disconnect goes from the line's base station to its link id and asks for that port to be closed,
// provided the client holds it.
TEST_F(BasestationItemsModelTest, DisconnectClosesThePortTheClientHolds) {
    m_script.Connect({{107, "quarnet-7.local", 5403, true}},
                     {Basestation(7, true), Basestation(8, true)});
    Model model(m_script.Comm());
    model.Refill();
    // The client holds no port 108: nothing to close.
    EXPECT_FALSE(model.Disconnect(8));
    EXPECT_TRUE(m_script.SentIds().empty());
    EXPECT_FALSE(model.Disconnect(Model::kInvitationKey));
    EXPECT_TRUE(model.Disconnect(7));
    EXPECT_EQ(m_script.SentIds(), std::vector<uint16_t>{VDM_ClosePort});
    // The payload is the port id 107, not the base station's own id 7.
    EXPECT_EQ(m_script.LastSent(VDM_ClosePort), WireBytes().U32(107).Get());
}

}  // namespace
