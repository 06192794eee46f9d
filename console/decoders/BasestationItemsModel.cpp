/*
 * Holds one line with the latest readings for each decoder of the Quarnet class that has a port,
 * and works out the texts, images, menus and commands for such lines. Update and Refill decide
 * which lines exist, and OnStatus replaces their readings. Decoders are not stored: a line is
 * keyed by decoder id and the decoder is fetched from m_comm when needed. The key kInvitationKey
 * stands for an extra line that has no decoder, so functions taking a key treat it separately.
 */
#include "console/decoders/BasestationItemsModel.h"

#include "console/decoders/DecoderHealth.h"
#include "console/decoders/VekImages.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/model/ConversionHelper.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMPort.h"
#include "core/model/DMStatus.h"

#include <cstdio>

namespace {

constexpr uint8_t kNoTemperature = 200;
// Voltages are in tenths of a volt, so texts appear from 8.1 V to 25.4 V; raw values of 80 and
// less, or 255, give no text.
constexpr uint8_t kLowestVoltage = 81;
constexpr uint8_t kHighestVoltage = 254;
constexpr int kNotConnectedMark = 1;
constexpr int kProblemMark = 4;

bool IsConnected(const CDMDecoder& decoder) {
    return decoder.GetConnectionState() != 0;
}

}  // namespace

BasestationItemsModel::BasestationItemsModel(CDMComm& comm) : m_comm(comm) {}

// Returns true only when a line was added or removed, so a caller can tell whether the list
// changed. A line that already exists keeps its readings.
bool BasestationItemsModel::Update(const CDMDecoder& decoder) {
    if (decoder.GetKind() != kQuarnetClass) {
        return false;
    }
    const auto line = m_lines.find(decoder.GetId());
    // Port -1 means the decoder has no port, and such a decoder has no line.
    if (decoder.GetPort() == -1) {
        if (line == m_lines.end()) {
            return false;
        }
        m_lines.erase(line);
        return true;
    }
    if (line != m_lines.end()) {
        return false;
    }
    m_lines.emplace(decoder.GetId(), Readings{});
    return true;
}

void BasestationItemsModel::Refill() {
    // Lines whose decoder is gone are removed first, since the walk below visits only decoders
    // that still exist. Lines that remain keep their readings.
    std::erase_if(m_lines,
                  [this](const auto& line) { return m_comm.FindDecoder(line.first) == nullptr; });
    // The position of the walk is kept in m_comm, so nothing called inside the loop may start
    // another walk over the decoders.
    for (CDMDecoder* d = m_comm.GetFirstDecoder(); d != nullptr; d = m_comm.GetNextDecoder()) {
        Update(*d);
    }
}

bool BasestationItemsModel::OnStatus(const CDMStatus& status) {
    const auto line = m_lines.find(status.GetDecoderId());
    if (line == m_lines.end()) {
        return false;
    }
    // The three values follow the field order of Readings and replace the old ones together. A
    // status for a decoder without a line was dropped above.
    line->second = {status.GetTemperature(), status.GetVoltage(), status.GetSatellites()};
    return true;
}

std::vector<uint32_t> BasestationItemsModel::GetLineIds() const {
    std::vector<uint32_t> ids;
    for (const auto& [id, readings] : m_lines) {
        ids.push_back(id);
    }
    return ids;
}

const BasestationItemsModel::Readings* BasestationItemsModel::GetReadings(
    uint32_t decoderId) const {
    const auto line = m_lines.find(decoderId);
    return line == m_lines.end() ? nullptr : &line->second;
}

int64_t BasestationItemsModel::SortKey(int key) {
    // The id goes into the upper 32 bits. Id 1 gives 4294967296, one more than the invitation's
    // 4294967295, so in ascending order the invitation stands before it.
    return key == kInvitationKey ? int64_t{0xFFFFFFFF}
                                 : static_cast<int64_t>(static_cast<uint32_t>(key)) << 32;
}

int BasestationItemsModel::Image(const CDMDecoder& decoder) {
    const bool connected = IsConnected(decoder);
    const int image = CVekImages::GetImageIndex(decoder.GetDeviceType(), connected);
    // The broadcast picture is expected directly after the connected one in the image list, so the
    // two must stay neighbours. A disconnected decoder does not get it.
    return connected && decoder.GetQuarnetMode() == kBroadcastMode ? image + 1 : image;
}

int BasestationItemsModel::InvitationImage() {
    return CVekImages::GetImageIndex(kInvitationType, false);
}

int BasestationItemsModel::Overlay(const CDMDecoder& decoder) {
    // Being disconnected takes precedence: the health check is made only for a connected decoder.
    if (!IsConnected(decoder)) {
        return kNotConnectedMark;
    }
    return DecoderHealth::IsOk(decoder) ? 0 : kProblemMark;
}

std::optional<int> BasestationItemsModel::GpsImage(const CDMDecoder& decoder) {
    return IsConnected(decoder) ? DecoderHealth::GpsImage(decoder) : std::nullopt;
}

std::string BasestationItemsModel::ReachedText(const CDMDecoder& decoder) const {
    const CDMPort* port = decoder.GetPort() == -1
                              ? nullptr
                              : m_comm.FindPort(static_cast<uint32_t>(decoder.GetPort()));
    // Without a port, or when the client does not know the port, the decoder's own IP address is
    // shown instead.
    if (port == nullptr) {
        return decoder.GetIpAddressText();
    }
    if (port->GetKind() == CDMPort::kSerial) {
        return LanguageText("lgLabel_COMPort") + " " + std::to_string(port->GetSerialPortNumber());
    }
    return port->GetHost();
}

std::string BasestationItemsModel::TemperatureText(const Readings& readings) {
    if (readings.temperature == kNoTemperature || readings.temperature == kNoReading) {
        return {};
    }
    // Starts out empty so that the text is still terminated if the formatter writes nothing.
    char degrees[32] = "";
    CConversionHelper::Instance()->FormatTemperature(
        degrees, sizeof degrees, static_cast<double>(static_cast<int8_t>(readings.temperature)),
        true);
    return LanguageText("lgLabel_Temperature") + ": " + degrees;
}

std::string BasestationItemsModel::VoltageText(const Readings& readings) {
    if (readings.voltage < kLowestVoltage || readings.voltage > kHighestVoltage) {
        return {};
    }
    char volts[32];
    // Divides by 10.0 to keep the decimal: 126 is shown as 12.6 V.
    std::snprintf(volts, sizeof volts, ": %0.1f V", readings.voltage / 10.0);
    return LanguageText("lgLabel_Voltage") + volts;
}

std::string BasestationItemsModel::SatellitesText(const Readings& readings) {
    if (readings.satellites == kNoReading) {
        return {};
    }
    return LanguageText("lgLabel_Satellites") + ": " + std::to_string(readings.satellites);
}

// Gives a decoder only if it has a line here and m_comm still holds it; the invitation gives null.
// The menu, the settings check and Disconnect all rely on this.
const CDMDecoder* BasestationItemsModel::Find(int key) const {
    if (key == kInvitationKey || m_lines.count(static_cast<uint32_t>(key)) == 0) {
        return nullptr;
    }
    return m_comm.FindDecoder(static_cast<uint32_t>(key));
}

std::vector<ZMenuItem> BasestationItemsModel::ContextMenu(int key) const {
    const CDMDecoder* decoder = Find(key);
    if (decoder == nullptr) {
        return {};
    }
    std::vector<ZMenuItem> items;
    // Offered whether or not the decoder is connected; CanOpenSettings is the check that requires
    // a connection.
    items.push_back(ZMenuItem::Command(kSettings, LanguageText("lgMenu_RFBasestation_Settings")));
    items.push_back(ZMenuItem::Separator());
    if (!IsConnected(*decoder)) {
        // Reopening the port is a port change, which the server's decoder manager does not carry
        // out: shown, never sent.
        ZMenuItem reconnect = ZMenuItem::Command(
            kReconnect, CurrentFormat("lgMenu_Reconnect_Device", decoder->GetName()));
        reconnect.enabled = false;
        items.push_back(reconnect);
    }
    items.push_back(ZMenuItem::Command(
        kDisconnect, CurrentFormat("lgMenu_Disconnect_Device", decoder->GetName())));
    return items;
}

std::vector<BasestationItemsModel::Command> BasestationItemsModel::DoubleClickCommands(
    int key) const {
    if (key == kInvitationKey) {
        return {kNewBasestation};
    }
    const CDMDecoder* decoder = m_comm.FindDecoder(static_cast<uint32_t>(key));
    if (decoder == nullptr || !IsConnected(*decoder)) {
        // A decoder that is unknown or not connected gives both commands, a connected one only the
        // settings.
        return {kNewBasestation, kSettings};
    }
    return {kSettings};
}

bool BasestationItemsModel::CanOpenSettings(int key) const {
    const CDMDecoder* decoder = Find(key);
    return decoder != nullptr && IsConnected(*decoder);
}

bool BasestationItemsModel::Disconnect(int key) {
    const CDMDecoder* decoder = Find(key);
    // Both the decoder's port number and the port itself must exist before anything is sent;
    // otherwise the result is false.
    if (decoder == nullptr || decoder->GetPort() == -1 ||
        m_comm.FindPort(static_cast<uint32_t>(decoder->GetPort())) == nullptr) {
        return false;
    }
    const bool sent = m_comm.ClosePort(static_cast<uint32_t>(decoder->GetPort()));
    // Runs whatever ClosePort returned, and the result reports ClosePort alone. The line is not
    // removed here: it goes when Update sees port -1 or Refill no longer finds the decoder.
    m_comm.CommitChanges();
    return sent;
}
