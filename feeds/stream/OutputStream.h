#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CBaseModule;
class CDFSerialPort;
class CTCPIPServer;
class CVxBuffer;
struct FeedCommonSettings;

// The output side of a feed: its settings, a TCP server for the feed's clients, an optional
// serial line, the framing texts of its records and the version banner. The settings live in
// the host module's settings file under the stream's prefix; consoles read and change them
// through settings payloads. The two outputs work independently: a line that cannot be opened
// leaves the TCP clients served, and the other way round.
//
// Threads: every operation runs on the host module's thread. The TCP server and the serial
// port send from threads of their own and take copies of the record texts.
class COutputStream {
public:
    // The client limit of a stream and how many clients are taken before accepting rests;
    // the console's local app feed (module kAppFeedModuleId) serves a crowd of phones.
    static constexpr uint16_t kAppFeedModuleId = 67;
    static constexpr int kClientLimit = 10;
    static constexpr int kAppFeedClientLimit = 2000;
    static constexpr int kAppFeedAcceptPause = 100;

    // Opens nothing: LoadSettings does, when the stream is enabled. The owner must outlive the
    // stream; firstName and secondName name the stream in its settings keys, its banner and its
    // log lines; port is the default TCP port.
    COutputStream(CBaseModule& owner, std::string firstName, std::string secondName, int32_t port);
    virtual ~COutputStream();
    COutputStream(const COutputStream&) = delete;
    COutputStream& operator=(const COutputStream&) = delete;

    // Reads the settings from the host's settings file and opens the outputs they ask for.
    virtual void LoadSettings();
    // Writes the settings into the host's settings (the file itself is written by the host).
    virtual void SaveSettings();
    // Applies a settings payload at the buffer's position. A payload cut short or otherwise
    // unreadable is refused whole with a log line: nothing is applied and the result is false.
    virtual bool ReadSettings(CVxBuffer& buffer);
    // Appends the settings payload.
    virtual void WriteSettings(CVxBuffer& buffer);
    // Appends the serial line's throughput record and the TCP clients' records.
    virtual void WriteStatus(CVxBuffer& buffer);
    // Opens what the settings ask for: nothing while disabled, else the serial line (when a COM
    // port is set) and the TCP server.
    virtual void ReopenPort();
    // A text as a quoted record field, in the ANSI code page (characters it lacks become "?").
    // A double quote inside becomes a single quote and CR or LF a blank, so no text can end a
    // field or a record early.
    virtual std::string FormatField(const std::string& text);
    // The TCP clients, and the serial line as one more while it is open.
    virtual int32_t GetClientCount();

    // Drops the records waiting for the serial line.
    void ClearSerialQueue();
    // 1 when a client came or went, a client connected since the last call or the serial line
    // opened or closed (everything is to be sent again); else 0. The serial queue is emptied
    // only when the line opened or closed: TCP clients never touch what waits for it.
    int CheckNewClients();

    const std::string& GetStartOfRecord() const { return m_startOfRecord; }
    const std::string& GetRecordTerminator() const { return m_recordTerminator; }
    const std::string& GetVersionInfo() const { return m_versionInfo; }
    const std::string& GetDefaultVersionInfo() const { return m_defaultVersionInfo; }
    const std::string& GetDefaultStartOfRecord() const { return m_defaultStartOfRecord; }
    const std::string& GetDefaultRecordSeparator() const { return m_defaultRecordSeparator; }
    // The separator in use: the built-in one unless the configured one is chosen.
    const std::string& GetSeparator() const;
    bool IsEnabled() const { return m_enable != 0; }
    int32_t GetComPort() const { return m_comPort; }
    int32_t GetBaudrate() const { return m_baudrate; }
    uint8_t GetParity() const { return m_parity; }
    uint8_t GetDatabits() const { return m_databits; }
    uint8_t GetStopbits() const { return m_stopbits; }
    int32_t GetTCPIPPort() const { return m_tcpipPort; }
    uint32_t GetSequence() const { return m_sequence; }
    const std::string& GetSettingsPrefix() const { return m_prefix; }
    const std::string& GetFirstName() const { return m_firstName; }
    // The host module, whose log the stream's users write to.
    CBaseModule& GetOwner() const { return m_owner; }
    const std::string& GetSecondName() const { return m_secondName; }
    // The port the TCP server listens on (the system's choice when the setting is 0); 0 while
    // it does not listen.
    int GetListeningPort() const;
    bool IsListening() const;
    bool IsSerialOpen() const;

protected:
    // A stream whose records separate their fields by defaultSeparator unless its settings
    // choose another.
    COutputStream(CBaseModule& owner, std::string firstName, std::string secondName, int32_t port,
                  std::string defaultSeparator);

    // The common keys, in their order; the load of every stream class starts with it.
    void LoadCommonSettings();
    void SaveCommonSettings();
    // Applies the common settings as a console sent them: a new TCP port restarts the server,
    // an unchanged set changes nothing, a disabled stream closes both outputs. A version text
    // that is no UTF-8 text (a zero byte, bytes that are no UTF-8) refuses them: false, logged,
    // nothing applied.
    [[nodiscard]] bool ApplyCommonSettings(const FeedCommonSettings& settings);
    FeedCommonSettings GetCommonSettings() const;
    // Logs a settings payload that could not be read.
    void LogRefusedSettings();
    void OpenSerialPort();
    void StartServer();
    void StopServer();

    std::string Key(const char* name) const { return m_prefix + name; }
    // The text with a double quote as a single one and CR or LF as a blank: inside a quoted
    // field it can end neither the field nor the record.
    static std::string QuoteSafe(const std::string& text);
    CTCPIPServer& GetServer() const { return *m_server; }
    CDFSerialPort& GetSerialPort() const { return *m_serialPort; }

    // Settings, as the host's settings file and the consoles hold them.
    int32_t m_tcpipPort;
    int32_t m_enable = 0;
    std::string m_versionInfo;
    int32_t m_comPort = 0;
    int32_t m_baudrate = 9600;
    uint8_t m_parity = 0;
    uint8_t m_databits = 8;
    uint8_t m_stopbits = 0;
    std::string m_recordSeparator;
    std::string m_startOfRecord;
    int32_t m_useDefRecordSeparator = 1;
    std::string m_prefix;
    // Numbers the records of a stream whose serial queue orders them; restarts at every open
    // of the serial line.
    uint32_t m_sequence = 0;

private:
    CBaseModule& m_owner;
    const std::string m_firstName;
    const std::string m_secondName;
    const std::string m_defaultVersionInfo;
    const std::string m_defaultRecordSeparator;
    const std::string m_defaultStartOfRecord;
    const std::string m_recordTerminator;
    std::unique_ptr<CDFSerialPort> m_serialPort;
    std::unique_ptr<CTCPIPServer> m_server;
    int32_t m_lastClientCount = 0;
    bool m_lastLineOpen = false;  // the serial line's state at the last CheckNewClients
};
