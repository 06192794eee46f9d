/*
 * Runs the two outputs of a feed, a TCP server and a serial line, from one set of settings. The
 * settings arrive either from the host's settings store or from a payload, are kept in the
 * members, and then decide what is opened, closed or left running. Loading must come before
 * opening, because the open steps read only the members. Records are not sent here: the stream
 * supplies their framing texts and quoted fields, and tells its user when clients have changed so
 * that everything can be sent again.
 */
#include "feeds/stream/OutputStream.h"

#include <limits>
#include <utility>

#include "core/comm/FeedPayloads.h"
#include "core/foundation/ProductPackage.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/XmlCodePoints.h"
#include "core/kernel/BaseModule.h"
#include "feeds/transport/DFSerialPort.h"
#include "feeds/transport/TCPIPServer.h"

namespace {

// The field separator of the multi-loop records unless a stream sets its own.
const std::string kDefaultSeparator = "\xA6";
const std::string kDefaultStartOfRecord = "$";
const std::string kRecordTerminator = "\r\n";

std::string Banner() {
    return FormatVersion(CProductPackage::kVersion, std::numeric_limits<uint64_t>::max());
}

}  // namespace

COutputStream::COutputStream(CBaseModule& owner, std::string firstName, std::string secondName,
                             int32_t port)
    : COutputStream(owner, std::move(firstName), std::move(secondName), port, kDefaultSeparator) {}

// Members are initialised in the order the header declares them, not in the order of this list.
// The prefix is therefore built from secondName before that is moved away, and the default version
// text is copied from m_versionInfo after the banner has filled it. Moving those declarations
// would read texts that are empty or not yet built.
COutputStream::COutputStream(CBaseModule& owner, std::string firstName, std::string secondName,
                             int32_t port, std::string defaultSeparator)
    : m_tcpipPort(port),
      m_versionInfo(Banner()),
      m_recordSeparator(defaultSeparator),
      m_startOfRecord(kDefaultStartOfRecord),
      m_prefix(secondName + "/"),
      m_owner(owner),
      m_firstName(std::move(firstName)),
      m_secondName(std::move(secondName)),
      m_defaultVersionInfo(m_versionInfo),
      m_defaultRecordSeparator(std::move(defaultSeparator)),
      m_defaultStartOfRecord(kDefaultStartOfRecord),
      m_recordTerminator(kRecordTerminator) {
    // Uses the member, since the parameter secondName has been moved from by now.
    const std::string label = "[" + m_secondName + "]";
    const bool appFeed = owner.GetModuleId() == kAppFeedModuleId;
    m_server =
        std::make_unique<CTCPIPServer>(owner, label, appFeed ? kAppFeedClientLimit : kClientLimit,
                                       appFeed ? kAppFeedAcceptPause : 0);
    m_serialPort = std::make_unique<CDFSerialPort>(owner, label);
}

// Defined here, where both transport classes are complete: the header only forward-declares them,
// and unique_ptr needs the full type to delete its object.
COutputStream::~COutputStream() = default;

void COutputStream::LoadSettings() {
    LoadCommonSettings();
    ReopenPort();
}

void COutputStream::LoadCommonSettings() {
    // A stream without a stored Enable key stays off. The other keys pass the member's present
    // value as their fallback, so a first load keeps the constructed values, for example 9600 baud
    // and the port given to the constructor.
    m_owner.KernelGetSettingInt(Key("Enable"), m_enable, 0);
    m_owner.KernelGetSettingInt(Key("ComPort"), m_comPort, m_comPort);
    m_owner.KernelGetSettingInt(Key("Baudrate"), m_baudrate, m_baudrate);
    m_owner.KernelGetSettingChar(Key("Parity"), m_parity, m_parity);
    m_owner.KernelGetSettingChar(Key("Databits"), m_databits, m_databits);
    m_owner.KernelGetSettingChar(Key("Stopbits"), m_stopbits, m_stopbits);
    m_owner.KernelGetSettingInt(Key("TCPIPPort"), m_tcpipPort, m_tcpipPort);
    m_owner.KernelGetSetting(Key("VersionInfo"), m_versionInfo, m_versionInfo);
}

void COutputStream::SaveSettings() {
    SaveCommonSettings();
}

void COutputStream::SaveCommonSettings() {
    m_owner.KernelSetSettingInt(Key("Enable"), m_enable);
    m_owner.KernelSetSettingInt(Key("ComPort"), m_comPort);
    m_owner.KernelSetSettingInt(Key("Baudrate"), m_baudrate);
    m_owner.KernelSetSettingChar(Key("Parity"), m_parity);
    m_owner.KernelSetSettingChar(Key("Databits"), m_databits);
    m_owner.KernelSetSettingChar(Key("Stopbits"), m_stopbits);
    m_owner.KernelSetSettingInt(Key("TCPIPPort"), m_tcpipPort);
    m_owner.KernelSetSetting(Key("VersionInfo"), m_versionInfo);
}

FeedCommonSettings COutputStream::GetCommonSettings() const {
    FeedCommonSettings settings;
    settings.enabled = m_enable;
    settings.comPort = m_comPort;
    settings.baudRate = m_baudrate;
    settings.parity = m_parity;
    settings.dataBits = m_databits;
    settings.stopBits = m_stopbits;
    settings.tcpPort = m_tcpipPort;
    settings.versionInfo = m_versionInfo;
    return settings;
}

bool COutputStream::ReadSettings(CVxBuffer& buffer) {
    // Decoded into a local set first, so a payload that breaks off halfway leaves the members
    // untouched.
    FeedCommonSettings settings;
    if (!settings.ReadFrom(buffer)) {
        LogRefusedSettings();
        return false;
    }
    return ApplyCommonSettings(settings);
}

void COutputStream::WriteSettings(CVxBuffer& buffer) {
    GetCommonSettings().WriteTo(buffer);
}

void COutputStream::LogRefusedSettings() {
    m_owner.WriteLog("datafeed",
                     "[" + m_secondName +
                         "] A settings message was cut short or unreadable; nothing of it is "
                         "applied",
                     10, 0);
}

// Stores a whole set and reopens only what it affects. With the stream enabled, a change of baud
// rate alone reopens the serial line and leaves the TCP clients connected, while a change of port
// from 5000 to 5001 restarts the server and reopens the line too.
bool COutputStream::ApplyCommonSettings(const FeedCommonSettings& settings) {
    // The settings file keeps only UTF-8 text: anything else would be sent until the next start
    // and something else after it.
    if (!IsUtf8Text(settings.versionInfo)) {
        m_owner.WriteLog("datafeed",
                         "[" + m_secondName +
                             "] A settings message was refused: its version text is no UTF-8 "
                             "text; nothing of it is applied",
                         10, 0);
        return false;
    }
    // Stored before the comparison below, which leaves it out: a new version text alone takes
    // effect without closing either output.
    m_versionInfo = settings.versionInfo;
    // A moved port reopens both outputs, or closes both when the same set switches the stream
    // off: either way nothing of the old set may stay open.
    const bool portMoved = settings.tcpPort != m_tcpipPort;
    if (portMoved) {
        StopServer();
        m_tcpipPort = settings.tcpPort;
    }
    if (!portMoved && settings.enabled == m_enable && settings.comPort == m_comPort &&
        settings.baudRate == m_baudrate && settings.parity == m_parity &&
        settings.dataBits == m_databits && settings.stopBits == m_stopbits) {
        return true;
    }
    // The old line is closed even if only the enable flag differs, because the code below opens it
    // again from the new values.
    m_serialPort->Close();
    m_enable = settings.enabled;
    m_comPort = settings.comPort;
    m_baudrate = settings.baudRate;
    m_parity = settings.parity;
    m_databits = settings.dataBits;
    m_stopbits = settings.stopBits;
    // The new values are already stored at this point, so they are kept while the stream is off.
    if (m_enable == 0) {
        StopServer();
        return true;
    }
    // Zero or a negative number means that no serial line is wanted.
    if (m_comPort > 0) {
        OpenSerialPort();
    }
    // A server still running here is on the right port, as a moved port has stopped it above.
    // Starting only a stopped one keeps the connected clients.
    if (!m_server->IsRunning()) {
        StartServer();
    }
    return true;
}

void COutputStream::ReopenPort() {
    if (m_enable == 0) {
        return;
    }
    if (m_comPort > 0) {
        OpenSerialPort();
    }
    StartServer();
}

void COutputStream::OpenSerialPort() {
    // Reset before the range check, so the numbering restarts even when the line can't be opened.
    m_sequence = 0;
    // The port number is narrowed to 8 bits below: 256 would turn into 0 without this check. The
    // callers have already ruled out zero and negative numbers.
    if (m_comPort > std::numeric_limits<uint8_t>::max()) {
        m_owner.WriteLog("porterror",
                         "[" + m_secondName + "] COM" + std::to_string(m_comPort) +
                             " is no port number; the serial output stays closed",
                         10, 0);
        return;
    }
    // Only a notice: the setting is passed on to the port unchanged.
    if (m_stopbits == 1) {
        m_owner.WriteLog("openport",
                         "[" + m_secondName + "] One and a half stop bits are sent as two", 50, 0);
    }
    // The port logs why it could not open; the TCP output goes on without it.
    m_serialPort->Open(static_cast<uint8_t>(m_comPort), static_cast<uint32_t>(m_baudrate), m_parity,
                       m_databits, m_stopbits);
}

void COutputStream::StartServer() {
    // Zero is let through and leaves the choice of port to the system. 65536 must be stopped here,
    // as it would become 0 when narrowed to 16 bits and open an arbitrary port.
    if (m_tcpipPort < 0 || m_tcpipPort > std::numeric_limits<uint16_t>::max()) {
        m_owner.WriteLog("tcpserver",
                         "[" + m_secondName + "] TCP/IP port " + std::to_string(m_tcpipPort) +
                             " is no port number; the TCP/IP output stays closed",
                         10, 0);
        return;
    }
    m_server->Start(m_tcpipPort);
}

void COutputStream::StopServer() {
    if (m_server->IsRunning()) {
        m_server->Stop();
    }
}

void COutputStream::WriteStatus(CVxBuffer& buffer) {
    // The serial record goes first and the client records follow; whoever reads the buffer relies
    // on that order.
    m_serialPort->WriteThroughput(buffer);
    m_server->WriteClients(buffer);
}

// Replaces byte for byte, so the length stays the same and a CR LF pair becomes two blanks. This
// can't damage UTF-8 text, because the bytes of its multi-byte characters are all 0x80 or above.
std::string COutputStream::QuoteSafe(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        if (c == '"') {
            c = '\'';
        } else if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return safe;
}

std::string COutputStream::FormatField(const std::string& text) {
    // The enclosing quotes are added after the replacement, which would otherwise change them too.
    // An empty text gives a field of just two quotes.
    return "\"" + Utf8ToAnsi(QuoteSafe(text)) + "\"";
}

int32_t COutputStream::GetClientCount() {
    return static_cast<int32_t>(m_server->GetClientCount()) + (m_serialPort->IsOpen() ? 1 : 0);
}

void COutputStream::ClearSerialQueue() {
    m_serialPort->ClearQueue();
}

int COutputStream::CheckNewClients() {
    // Taken before the flags are read: a client that connects in between is reported now through
    // its flag and once more by the next call through the count, but is not missed.
    const int32_t count = GetClientCount();
    bool newClient = false;
    // Every client that connected since the last look is taken, so that one look answers for
    // all of them.
    while (m_server->TakeClientFlag()) {
        newClient = true;
    }
    // The count alone is not enough: if one of three clients leaves and another connects between
    // two calls, it is still 3, and only the newcomer's flag shows the change.
    if (count == m_lastClientCount && !newClient) {
        return 0;
    }
    m_lastClientCount = count;
    // The serial line's queue is the board's own: what waits there stays when network clients
    // come or go, and is given up only when the line itself opened or closed.
    const bool lineOpen = m_serialPort->IsOpen();
    if (lineOpen != m_lastLineOpen) {
        m_lastLineOpen = lineOpen;
        m_serialPort->ClearQueue();
    }
    return 1;
}

const std::string& COutputStream::GetSeparator() const {
    return m_useDefRecordSeparator != 0 ? m_defaultRecordSeparator : m_recordSeparator;
}

int COutputStream::GetListeningPort() const {
    // The server stores the requested port before it listens, so its port number alone does not
    // show that anything is open.
    return m_server->IsListening() ? m_server->GetPort() : 0;
}

bool COutputStream::IsListening() const {
    return m_server->IsListening();
}

bool COutputStream::IsSerialOpen() const {
    return m_serialPort->IsOpen();
}
