#include "feeds/transport/DFSerialPort.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

#include "core/foundation/Clock.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/VxLogWriter.h"
#include "platform/serial/ComPorts.h"

namespace {

// The port's write time-outs: a record may take this long plus the per-byte time for each of
// its bytes before the rest of it is dropped.
constexpr std::chrono::milliseconds kWriteTimeoutConstant(1000);
constexpr std::chrono::milliseconds kWriteTimeoutPerByte(1000);

// Log lines are cut to this length.
constexpr size_t kMaximumLogText = 1023;

std::optional<CSerialLine::Parity> ParityOf(int index) {
    switch (index) {
        case 0:
            return CSerialLine::Parity::kNone;
        case 1:
            return CSerialLine::Parity::kEven;
        case 2:
            return CSerialLine::Parity::kOdd;
        case 3:
            return CSerialLine::Parity::kMark;
        case 4:
            return CSerialLine::Parity::kSpace;
        default:
            return std::nullopt;
    }
}

std::optional<CSerialLine::StopBits> StopBitsOf(int index) {
    switch (index) {
        case 0:
            return CSerialLine::StopBits::kOne;
        case 1:
            return CSerialLine::StopBits::kOneAndHalf;
        case 2:
            return CSerialLine::StopBits::kTwo;
        default:
            return std::nullopt;
    }
}

int32_t Low32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

CDFSerialPort::CDFSerialPort(CVxLogWriter& logWriter, std::string name)
    : m_logWriter(logWriter), m_name(std::move(name)) {}

CDFSerialPort::~CDFSerialPort() {
    Close();
}

bool CDFSerialPort::Open(uint8_t portNumber, uint32_t baudRate, int parityIndex, int dataBits,
                         int stopBitsIndex) {
    StopWriter();
    m_portNumber = portNumber;
    m_bytesSent = 0;
    m_bytesSinceSample = 0;
    // Records queued for an earlier open are not sent with other settings.
    ClearQueue();
    m_throughput.Clear();
    m_line.Close();

    char text[kMaximumLogText + 1];
    std::snprintf(text, sizeof text, "%s Opening COM%d, %u baud.", m_name.c_str(), portNumber,
                  baudRate);
    m_logWriter.WriteLog("openport", text, 100, 0);

    m_device = ComPortDeviceName(portNumber);
    if (m_line.Open(m_device) != 0) {
        LogPortError("Error: " + m_device + " - Cannot open port.");
        return false;
    }
    const std::optional<CSerialLine::Parity> parity = ParityOf(parityIndex);
    const std::optional<CSerialLine::StopBits> stopBits = StopBitsOf(stopBitsIndex);
    const CSerialLine::StateResult state =
        parity && stopBits ? m_line.SetLineSettings({baudRate, dataBits, *parity, *stopBits})
                           : CSerialLine::StateResult::kWriteFailed;
    if (state == CSerialLine::StateResult::kOk) {
        m_characterTime = CharacterTime({baudRate, dataBits, *parity, *stopBits});
    }
    if (state != CSerialLine::StateResult::kOk) {
        // Without its settings the line would garble every record: the port stays closed, and
        // nothing is queued for it.
        LogPortError("Error: " + m_device +
                     (state == CSerialLine::StateResult::kReadFailed ? " - GetCommState()"
                                                                     : " - SetCommState()"));
        m_line.Close();
        return false;
    }
    switch (m_line.DisableFlowControl()) {
        case CSerialLine::StateResult::kOk:
            break;
        case CSerialLine::StateResult::kReadFailed:
            LogPortError("GetCommState()");
            break;
        case CSerialLine::StateResult::kWriteFailed:
            LogPortError("SetCommState()");
            break;
    }
    // Whatever an earlier user left in the driver's buffer. Later records are never purged:
    // each is drained from the line before the next one starts.
    m_line.DiscardOutput();
    {
        std::lock_guard lock(m_lock);
        m_stopWriter = false;
    }
    m_writer = std::thread(&CDFSerialPort::WriterMain, this);
    return true;
}

void CDFSerialPort::Close() {
    if (!m_line.IsOpen()) {
        return;
    }
    char text[kMaximumLogText + 1];
    std::snprintf(text, sizeof text, "%s Closing COM%d.", m_name.c_str(), m_portNumber);
    m_logWriter.WriteLog("closeport", text, 100, 0);
    ClearQueue();
    StopWriter();
    m_line.Close();
    m_bytesSinceSample = 0;
    m_bytesSent = 0;
}

void CDFSerialPort::SendIfOpen(uint64_t key, const std::string& record) {
    if (m_line.IsOpen()) {
        Queue(key, record);
    }
}

void CDFSerialPort::Queue(uint64_t key, const std::string& record) {
    if (record.empty()) {
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_queue.Put(key, record);
    }
    m_dataReady.notify_one();
}

void CDFSerialPort::ClearQueue() {
    std::lock_guard lock(m_lock);
    m_queue.Clear();
}

void CDFSerialPort::WriteThroughput(CVxBuffer& buffer) {
    // The writer counts a record into the sample before the total, so the sample taken here
    // holds at least every byte of the total read first.
    const int64_t sent = m_bytesSent.load();
    const auto bytes = static_cast<uint32_t>(m_bytesSinceSample.exchange(0));
    const int32_t throughput = m_throughput.Sample(bytes, CClock::Current().GetClockTimeUs());
    int64_t queued = 0;
    {
        std::lock_guard lock(m_lock);
        queued = m_queue.GetBytes();
    }
    buffer.PutInt32(m_line.IsOpen() ? m_portNumber : 0);
    buffer.PutInt32(Low32(queued));
    buffer.PutInt32(Low32(sent));
    buffer.PutInt32(throughput);
}

void CDFSerialPort::WriterMain() {
    for (;;) {
        std::string record;
        {
            std::unique_lock lock(m_lock);
            m_dataReady.wait(lock, [this] { return m_stopWriter || !m_queue.IsEmpty(); });
            if (m_stopWriter) {
                return;
            }
            m_queue.Take(record);
        }
        const auto start = CSerialLine::Clock::now();
        const auto deadline = start + kWriteTimeoutConstant +
                              kWriteTimeoutPerByte * static_cast<int64_t>(record.size());
        bool waitedForRoom = false;
        const size_t written = m_line.Write(record, deadline, &waitedForRoom);
        if (written == record.size()) {
            m_line.Drain(deadline);
        }
        m_bytesSinceSample += static_cast<int64_t>(written);
        m_bytesSent += static_cast<int64_t>(written);
        // A line that made the write wait set the pace itself, and one whose drain waited is
        // past this point already; otherwise the record is still on its way, and whatever is
        // queued meanwhile (a heartbeat first) is taken when it has gone.
        if (!waitedForRoom) {
            const auto lineFree = start + m_characterTime * static_cast<int64_t>(written);
            std::unique_lock lock(m_lock);
            m_dataReady.wait_until(lock, lineFree, [this] { return m_stopWriter; });
        }
    }
}

std::chrono::nanoseconds CDFSerialPort::CharacterTime(const CSerialLine::LineSettings& settings) {
    if (settings.baudRate == 0) {
        return std::chrono::nanoseconds(0);
    }
    // In half bits: the start bit, the data bits, the parity bit and the stop bits.
    int64_t halfBits = 2 * (1 + settings.dataBits);
    if (settings.parity != CSerialLine::Parity::kNone) {
        halfBits += 2;
    }
    switch (settings.stopBits) {
        case CSerialLine::StopBits::kOne:
            halfBits += 2;
            break;
        case CSerialLine::StopBits::kOneAndHalf:
            // The two-stop-bit setting, which a UART sends as one and a half with five data
            // bits only.
            halfBits += settings.dataBits == 5 ? 3 : 4;
            break;
        case CSerialLine::StopBits::kTwo:
            halfBits += 4;
            break;
    }
    return std::chrono::nanoseconds(halfBits * 500'000'000LL / settings.baudRate);
}

void CDFSerialPort::StopWriter() {
    if (!m_writer.joinable()) {
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_stopWriter = true;
    }
    m_dataReady.notify_one();
    m_line.Interrupt();
    m_writer.join();
}

void CDFSerialPort::LogPortError(const std::string& text) {
    std::string line = m_name + " " + text;
    if (line.size() > kMaximumLogText) {
        line.resize(kMaximumLogText);
    }
    m_logWriter.WriteLog("porterror", line, 100, 0);
}
