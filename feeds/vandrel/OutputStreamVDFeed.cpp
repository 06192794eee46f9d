/*
 * Builds framed multi-loop records, hands them to the serial queue and the TCP server, and keeps
 * the settings that shape them. FormatText prepares a text, JoinFields makes the body and
 * FrameRecord wraps it for SendRecord; the first three read the separator in use, so a record must
 * be built whole under one separator. Framing texts are held in memory as the bytes that go out,
 * and the virtual EncodeText and DecodeText convert them for the settings file's text keys. A
 * separator change in ReadSettings raises a flag that TakeSeparatorChanged reads and clears.
 */
#include "feeds/vandrel/OutputStreamVDFeed.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include "core/foundation/TextEncoding.h"
#include "core/kernel/BaseModule.h"
#include "feeds/transport/DFSerialPort.h"
#include "feeds/transport/TCPIPServer.h"

namespace {

// The multi-loop records' own separator: the broken bar of the ANSI code page.
const std::string kVandrelSeparator = "\xA6";

// The letter of each repeat-rate index, which names its settings key.
constexpr std::array<char, COutputStreamVDFeed::kRateCount> kRateLetters = {
    'H', 'A', 'C', 'E', 'F', 'I', 'R', 'S', 'T', 'V'};

// Index 1 gives "ARepeatRate". The index is not checked here, so it must lie between 0 and 9.
std::string RateKey(int index) {
    return std::string(1, kRateLetters[static_cast<size_t>(index)]) + "RepeatRate";
}

// The framing bytes as the settings file keeps them exactly: their values in decimal, one
// blank between two ("194 166"). A text key holds them only as far as the file's text can.
std::string FormatBytes(const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        // Without the cast, a byte above 127 would come out negative where char is signed: 0xC2 as
        // -62 instead of 194.
        text += std::to_string(static_cast<unsigned char>(byte));
    }
    return text;
}

// False, with the bytes untouched, unless the text is such a list.
bool ParseBytes(const std::string& text, std::string& bytes) {
    std::string parsed;
    const char* at = text.data();
    const char* end = at + text.size();
    // An empty text skips the loop and counts as a valid list of no bytes.
    while (at < end) {
        unsigned value = 0;
        const auto [stop, error] = std::from_chars(at, end, value);
        // Refuses a value above 255, anything but a blank after a number, and a trailing blank: in
        // "194 " the number stops at the blank, and one past it is the end. A doubled blank fails
        // on the next turn, because from_chars skips no white space.
        if (error != std::errc() || value > 0xFF || (stop < end && *stop != ' ') ||
            stop + 1 == end) {
            return false;
        }
        parsed += static_cast<char>(value);
        at = stop < end ? stop + 1 : stop;
    }
    bytes = std::move(parsed);
    return true;
}

}  // namespace

COutputStreamVDFeed::COutputStreamVDFeed(CBaseModule& owner, std::string firstName,
                                         std::string secondName, int32_t port)
    : COutputStreamVDFeed(owner, std::move(firstName), std::move(secondName), port,
                          kVandrelSeparator) {}

COutputStreamVDFeed::COutputStreamVDFeed(CBaseModule& owner, std::string firstName,
                                         std::string secondName, int32_t port,
                                         std::string defaultSeparator)
    : COutputStream(owner, std::move(firstName), std::move(secondName), port,
                    std::move(defaultSeparator)) {
    // The defaults must be in place before LoadSettings, which passes the current rates as
    // fallbacks.
    ResetRepeatRates();
}

void COutputStreamVDFeed::LoadSettings() {
    LoadCommonSettings();
    CBaseModule& owner = GetOwner();
    LoadFramingBytes("StartOfRecord", m_startOfRecord);
    LoadFramingBytes("RecordSeparator", m_recordSeparator);
    owner.KernelGetSettingInt(Key("UseDefRecordSeparator"), m_useDefRecordSeparator,
                              m_useDefRecordSeparator);
    owner.KernelGetSettingInt(Key("UseMilliseconds"), m_useMilliseconds, m_useMilliseconds);
    owner.KernelGetSettingInt(Key("SendEvents"), m_sendEvents, m_sendEvents);
    owner.KernelGetSettingInt(Key("SendDriverID"), m_sendDriverID, m_sendDriverID);
    // Each key carries its own letter, so the order of this walk has no bearing on which rate is
    // read.
    for (const int index : FeedRepeatRates::kWireOrder) {
        auto& rate = m_rates.rates[static_cast<size_t>(index)];
        uint32_t seconds = static_cast<uint32_t>(rate);
        owner.KernelGetSettingUInt(Key(RateKey(index).c_str()), seconds, seconds);
        rate = static_cast<int32_t>(seconds);
    }
    // Comes last, when the framing, switches and rates have all been loaded.
    ReopenPort();
}

void COutputStreamVDFeed::SaveSettings() {
    SaveCommonSettings();
    CBaseModule& owner = GetOwner();
    SaveFramingBytes("StartOfRecord", m_startOfRecord);
    SaveFramingBytes("RecordSeparator", m_recordSeparator);
    owner.KernelSetSettingInt(Key("UseDefRecordSeparator"), m_useDefRecordSeparator);
    owner.KernelSetSettingInt(Key("UseMilliseconds"), m_useMilliseconds);
    owner.KernelSetSettingInt(Key("SendEvents"), m_sendEvents);
    owner.KernelSetSettingInt(Key("SendDriverID"), m_sendDriverID);
    for (const int index : FeedRepeatRates::kWireOrder) {
        owner.KernelSetSettingUInt(
            Key(RateKey(index).c_str()),
            static_cast<uint32_t>(m_rates.rates[static_cast<size_t>(index)]));
    }
}

void COutputStreamVDFeed::LoadFramingBytes(const std::string& name, std::string& bytes) {
    CBaseModule& owner = GetOwner();
    std::string text;
    // ParseBytes writes only on success, so after a malformed list the bytes still hold their
    // former value, which then serves as the fallback for the text key.
    if (owner.KernelGetSetting(Key((name + "Bytes").c_str()), text, std::string()) &&
        ParseBytes(text, bytes)) {
        return;
    }
    // A file of an earlier release holds the text alone.
    owner.KernelGetSetting(Key(name.c_str()), text, DecodeText(bytes));
    bytes = EncodeText(text);
}

void COutputStreamVDFeed::SaveFramingBytes(const std::string& name, const std::string& bytes) {
    CBaseModule& owner = GetOwner();
    owner.KernelSetSetting(Key((name + "Bytes").c_str()), FormatBytes(bytes));
    // The text too, as far as the file can hold it, for a reader of an earlier release.
    std::string text = SanitizeUtf8(DecodeText(bytes));
    // NUL is valid UTF-8, so it is taken out separately; the byte list above still records it as
    // 0.
    std::erase(text, '\0');
    owner.KernelSetSetting(Key(name.c_str()), text);
}

bool COutputStreamVDFeed::ReadSettings(CVxBuffer& buffer) {
    FeedCommonSettings common;
    VandrelSettingsApply own;
    // Both parts are read into locals, in the order WriteSettings writes them, before a member
    // changes.
    if (!common.ReadFrom(buffer) || !own.ReadFrom(buffer)) {
        LogRefusedSettings();
        return false;
    }
    // The common settings can still be refused here, so they are applied before this stream's own
    // fields; after a refusal those keep their old values.
    if (!ApplyCommonSettings(common)) {
        return false;
    }
    m_startOfRecord = own.settings.startOfRecord;
    m_useMilliseconds = own.settings.useMilliseconds;
    m_sendEvents = own.settings.sendEvents;
    m_sendDriverID = own.settings.sendDriverID;
    m_rates = own.rates;
    // The comparison needs the old separator settings, so they are assigned only inside this
    // branch.
    if (own.settings.recordSeparator != m_recordSeparator ||
        own.settings.useDefRecordSeparator != m_useDefRecordSeparator) {
        m_recordSeparator = own.settings.recordSeparator;
        m_useDefRecordSeparator = own.settings.useDefRecordSeparator;
        if (IsEnabled()) {
            m_separatorChanged = 1;
        }
    }
    return true;
}

void COutputStreamVDFeed::WriteSettings(CVxBuffer& buffer) {
    GetCommonSettings().WriteTo(buffer);
    VandrelSettingsAnswer answer;
    // The values are matched by position, and the switches are plain integers: a swapped pair
    // would still compile and reach the client under the wrong name.
    answer.settings = {m_startOfRecord,   m_recordSeparator, m_useDefRecordSeparator,
                       m_useMilliseconds, m_sendEvents,      m_sendDriverID};
    answer.information = {GetDefaultVersionInfo(), GetDefaultStartOfRecord(),
                          GetDefaultRecordSeparator()};
    answer.rates = m_rates;
    answer.WriteTo(buffer);
}

void COutputStreamVDFeed::SendRecord(uint32_t priority, uint32_t typeIndex, uint32_t item,
                                     const std::string& record) {
    if (!IsEnabled()) {
        return;
    }
    const uint32_t orderKey = (priority << 28) | ((typeIndex << 20) & 0x0FF00000);
    GetSerialPort().SendIfOpen(CDFSerialPort::MakeKey(orderKey, item), record);
    // A server that does not run has no thread to pass the records on: nothing is kept for it.
    if (GetServer().IsRunning()) {
        GetServer().SendToClients(record);
    }
}

std::string COutputStreamVDFeed::FrameRecord(char letter, char flag, std::string_view id,
                                             const std::string& preamble,
                                             std::string_view body) const {
    const std::string& separator = GetSeparator();
    // Only the preamble is formatted here. The identifier and the body go in as they are, so their
    // texts must already have been through FormatText.
    const std::string preambleField = FormatText(preamble);
    std::string record;
    // The sum is a size hint; a longer terminator merely makes the string grow.
    record.reserve(GetStartOfRecord().size() + 4 * separator.size() + id.size() +
                   preambleField.size() + body.size() + 4);
    // With ";" as separator, letter I, flag U, identifier 7, preamble P and body "x;y" give
    // "I;U;7;P;x;y" between the start of record and the terminator.
    record += GetStartOfRecord();
    record += letter;
    record += separator;
    record += flag;
    record += separator;
    record += id;
    record += separator;
    record += preambleField;
    record += separator;
    record += body;
    record += GetRecordTerminator();
    return record;
}

std::string COutputStreamVDFeed::JoinFields(std::initializer_list<std::string_view> fields) const {
    const std::string& separator = GetSeparator();
    size_t size = 0;
    for (const std::string_view field : fields) {
        size += field.size() + separator.size();
    }
    std::string body;
    body.reserve(size);
    bool first = true;
    for (const std::string_view field : fields) {
        // A flag is used instead of testing for an empty body, because an empty first field must
        // keep its place: "" and "b" joined by ";" give ";b".
        if (!first) {
            body += separator;
        }
        body += field;
        first = false;
    }
    return body;
}

std::string COutputStreamVDFeed::FormatText(const std::string& text) const {
    // Plain ASCII reads the same in every encoding a stream writes: most numbers and names.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Encoding comes before the search below, since the separator is held in the stream's encoding
    // and is matched byte for byte.
    const std::string encoded = ascii ? text : EncodeText(text);
    const std::string& separator = GetSeparator();
    std::string field;
    field.reserve(encoded.size());
    size_t at = 0;
    while (at < encoded.size()) {
        // An empty separator would match at every position without moving on, and the loop would
        // not end. A separator of several bytes becomes a single blank.
        if (!separator.empty() && encoded.compare(at, separator.size(), separator) == 0) {
            field += ' ';
            at += separator.size();
            continue;
        }
        const char c = encoded[at++];
        // Each of the two characters is replaced separately, so a CR LF pair leaves two blanks.
        field += c == '\r' || c == '\n' ? ' ' : c;
    }
    return field;
}

void COutputStreamVDFeed::ResetRepeatRates() {
    for (size_t index = 0; index < kDefaultRates.size(); ++index) {
        m_rates.rates[index] = static_cast<int32_t>(kDefaultRates[index]);
    }
}

uint32_t COutputStreamVDFeed::GetRepeatRate(int index) const {
    // The check comes before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index >= kRateCount) {
        return 0;
    }
    return static_cast<uint32_t>(m_rates.rates[static_cast<size_t>(index)]);
}

bool COutputStreamVDFeed::TakeSeparatorChanged() {
    const bool changed = m_separatorChanged != 0;
    m_separatorChanged = 0;
    return changed;
}

// An override must come with a matching DecodeText: framing text saved through one is read back
// through the other, and a mismatched pair would change the bytes whenever the text key is used.
std::string COutputStreamVDFeed::EncodeText(const std::string& text) const {
    return Utf8ToAnsi(text);
}

std::string COutputStreamVDFeed::DecodeText(const std::string& text) const {
    return CodePageStringToUtf8(text, 0);
}
