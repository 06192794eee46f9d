#pragma once

#include <cstdint>
#include <string>

class CVxBuffer;

// A connection through which the server's decoder manager reaches decoders: a serial port, a
// TCP/IP host or USB. Its binary form matches the server's writer field by field.
class CDMPort {
public:
    enum Kind : uint8_t { kSerial = 0, kTcpIpHost = 1, kUsb = 2 };

    CDMPort() = default;

    // Id first, then the rest.
    void Write(CVxBuffer& buffer) const;
    // Everything but the id, which the reader takes first. Changes nothing when the buffer
    // fails.
    void Read(CVxBuffer& buffer);

    // The port's text for lists: "COM 3 (9600, 8, None, 1)" or, brief, "COM 3"; "TCP/IP Host
    // (host, port)" or, brief, the host; "USB"; the empty text for an unknown kind.
    std::string GetDescription(bool brief) const;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    int32_t GetPortValueA() const { return m_portValueA; }
    void SetPortValueA(int32_t value) { m_portValueA = value; }
    int32_t GetPortValueB() const { return m_portValueB; }
    void SetPortValueB(int32_t value) { m_portValueB = value; }
    uint8_t GetKind() const { return m_kind; }
    void SetKind(uint8_t kind) { m_kind = kind; }
    uint8_t GetSerialPortNumber() const { return m_serialPortNumber; }
    void SetSerialPortNumber(uint8_t number) { m_serialPortNumber = number; }
    int32_t GetBaudRate() const { return m_baudRate; }
    void SetBaudRate(int32_t baudRate) { m_baudRate = baudRate; }
    uint8_t GetDataBits() const { return m_dataBits; }
    void SetDataBits(uint8_t dataBits) { m_dataBits = dataBits; }
    // Index into None, Odd, Even, Mark, Space.
    uint8_t GetParity() const { return m_parity; }
    void SetParity(uint8_t parity) { m_parity = parity; }
    // Index into 1, 1.5, 2.
    uint8_t GetStopBits() const { return m_stopBits; }
    void SetStopBits(uint8_t stopBits) { m_stopBits = stopBits; }
    const std::string& GetHost() const { return m_host; }
    void SetHost(const std::string& host) { m_host = host; }
    int32_t GetTcpPort() const { return m_tcpPort; }
    void SetTcpPort(int32_t port) { m_tcpPort = port; }
    const std::string& GetText2() const { return m_text2; }
    void SetText2(const std::string& text) { m_text2 = text; }
    const std::string& GetText3() const { return m_text3; }
    void SetText3(const std::string& text) { m_text3 = text; }
    int32_t GetPortValueC() const { return m_portValueC; }
    void SetPortValueC(int32_t value) { m_portValueC = value; }
    int32_t GetPortValueD() const { return m_portValueD; }
    void SetPortValueD(int32_t value) { m_portValueD = value; }

private:
    uint32_t m_id = 0;
    int32_t m_portValueA = 0;
    int32_t m_portValueB = 1;
    uint8_t m_kind = kSerial;
    uint8_t m_serialPortNumber = 1;
    int32_t m_baudRate = 9600;
    uint8_t m_dataBits = 8;
    uint8_t m_parity = 0;
    uint8_t m_stopBits = 0;
    std::string m_host;
    int32_t m_tcpPort = 5400;
    std::string m_text2;
    std::string m_text3;
    int32_t m_portValueC = 0;
    int32_t m_portValueD = 0;
};
