#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/comm/FeedPayloads.h"
#include "feeds/stream/OutputStream.h"

// The multi-loop stream: one-letter records whose fields are joined by a separator, each record
// framed as start of record, letter, update flag, identifier, the run's preamble and the body.
// Besides the common settings it keeps the framing texts, whether times go out in milliseconds,
// the driver switch of the result records and a repeat rate per repeated letter.
//
// Text fields go out in one encoding per stream (the ANSI code page here, UTF-8 on the results
// information stream), with CR, LF and the separator in use turned into blanks, so that no name
// can end a field or a record early.
//
// On the serial line a record waits under its priority, its letter and the item it is about:
// heartbeats leave first, then changes, then records sent again, then the low-priority ones,
// and only the latest record of each letter and item waits.
//
// Threads: the host module's thread, as every stream.
class COutputStreamVDFeed : public COutputStream {
public:
    // Record letters' type indexes, which order the serial queue within a priority.
    static constexpr uint32_t kTypeC = 0;
    static constexpr uint32_t kTypeS = 1;
    static constexpr uint32_t kTypeF = 2;
    static constexpr uint32_t kTypeI = 3;
    static constexpr uint32_t kTypeE = 4;
    static constexpr uint32_t kTypeR = 5;
    static constexpr uint32_t kTypeT = 6;
    static constexpr uint32_t kTypeA = 7;
    static constexpr uint32_t kTypeV = 8;
    static constexpr uint32_t kTypeH = 9;
    static constexpr uint32_t kTypeL = 10;
    static constexpr uint32_t kTypeN = 11;

    static constexpr uint32_t kPriorityHeartbeat = 1;
    static constexpr uint32_t kPriorityChanged = 2;
    static constexpr uint32_t kPriorityResent = 3;
    static constexpr uint32_t kPriorityLow = 4;

    // Repeat-rate indexes: H first, then the repeated letters alphabetically.
    static constexpr int kRateH = 0;
    static constexpr int kRateA = 1;
    static constexpr int kRateC = 2;
    static constexpr int kRateE = 3;
    static constexpr int kRateF = 4;
    static constexpr int kRateI = 5;
    static constexpr int kRateR = 6;
    static constexpr int kRateS = 7;
    static constexpr int kRateT = 8;
    static constexpr int kRateV = 9;
    static constexpr int kRateCount = 10;
    // Seconds, by repeat-rate index.
    static constexpr std::array<uint32_t, kRateCount> kDefaultRates = {1,  60, 30, 15, 20,
                                                                       30, 15, 30, 30, 60};
    static constexpr int32_t kDefaultPort = 50003;

    // The settings keys are the second name and "/".
    COutputStreamVDFeed(CBaseModule& owner, std::string firstName, std::string secondName,
                        int32_t port);

    void LoadSettings() override;
    void SaveSettings() override;
    // A payload cut short is refused whole (nothing applied, logged). A changed separator, or a
    // change between the built-in and the configured one, raises the separator-changed flag
    // while the stream is on, so that the builders make their records anew.
    bool ReadSettings(CVxBuffer& buffer) override;
    void WriteSettings(CVxBuffer& buffer) override;

    // Sends the record to every TCP client and queues it for the serial line under (priority,
    // type index, item); item tells apart the records of one letter that must not replace each
    // other (a competitor's, an announcement's), 0 for the letters that have one record. Nothing
    // while the stream is off.
    void SendRecord(uint32_t priority, uint32_t typeIndex, uint32_t item,
                    const std::string& record);

    // The whole record: start of record, letter, flag, identifier, preamble (a text field) and
    // body, separated, then the terminator.
    std::string FrameRecord(char letter, char flag, std::string_view id,
                            const std::string& preamble, std::string_view body) const;
    // The fields joined by the separator in use.
    std::string JoinFields(std::initializer_list<std::string_view> fields) const;
    // A text (UTF-8) as a field of this stream: in its encoding, with CR, LF and the separator
    // in use as blanks.
    std::string FormatText(const std::string& text) const;

    // The ten default rates again, at once.
    void ResetRepeatRates();
    // Seconds between repeats of the letters of the index; 0 for an index outside the table.
    uint32_t GetRepeatRate(int index) const;
    const FeedRepeatRates& GetRepeatRates() const { return m_rates; }
    bool GetUseMilliseconds() const { return m_useMilliseconds != 0; }
    bool GetSendEvents() const { return m_sendEvents != 0; }
    bool GetSendDriverID() const { return m_sendDriverID != 0; }
    bool IsSeparatorChanged() const { return m_separatorChanged != 0; }
    // True once after the separator changed: the feed's next step clears the flag.
    bool TakeSeparatorChanged();

protected:
    COutputStreamVDFeed(CBaseModule& owner, std::string firstName, std::string secondName,
                        int32_t port, std::string defaultSeparator);

    // A UTF-8 text in the stream's encoding, and back (the settings file keeps UTF-8).
    virtual std::string EncodeText(const std::string& text) const;
    virtual std::string DecodeText(const std::string& text) const;

private:
    // A framing text (start of record, separator) under the name and, byte for byte, under the
    // name with "Bytes" added, which a load prefers: the framing may be any bytes, which the
    // settings file's text cannot all hold.
    void LoadFramingBytes(const std::string& name, std::string& bytes);
    void SaveFramingBytes(const std::string& name, const std::string& bytes);

    int32_t m_useMilliseconds = 1;
    int32_t m_sendEvents = 1;
    int32_t m_sendDriverID = 0;
    int32_t m_separatorChanged = 0;
    FeedRepeatRates m_rates;
};
