/*
 * Carries a competitor between its members and three outside forms: a keyed parameter set, a
 * binary buffer and XML attributes. It also writes a tab-separated export line. Start positions
 * from parameters and XML pass one range check; the binary form holds them in 16 bits already. The
 * selected transponder is an index into the code list, so a change that shifts the list has to
 * look the selected code up again. The full name is derived: the binary read rebuilds it, while
 * after a parameter load, an XML load or a name setter BuildFullName has to be called.
 */
#include "core/model/BaseCompetitor.h"

#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TransponderCodes.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/RecordLists.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr uint32_t kTransponderKey = 0x400000;
// Shifted left by one for each further text: additional1 has 0x800000 and additional8 has
// 0x40000000. A ninth text would take the top bit, and a tenth would be shifted out of the 32-bit
// mask.
constexpr uint32_t kFirstAdditionalKey = 0x800000;

// The number counts from 1 while the text list counts from 0, so the text at index 2 belongs to
// "additional3".
std::string AdditionalKey(size_t number) {
    return "additional" + std::to_string(number);
}

std::string TransponderText(uint32_t code) {
    char text[32];
    return FormatTransponderCode(text, sizeof text, code);
}

// Separators stand only between pieces, and empty pieces are kept: "a", "" and "b" joined with ",
// " give "a, , b". An empty list gives the empty text.
std::string Join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += pieces[i];
    }
    return joined;
}

// The pieces of the text between the separators; none for the empty text.
std::vector<std::string> Split(const std::string& text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (text.empty()) {
        return pieces;
    }
    size_t start = 0;
    for (size_t found = text.find(separator); found != std::string::npos;
         found = text.find(separator, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // The rest after the last separator is a piece too, even when empty: "a," split at "," gives
    // "a" and "". A text without a separator comes back whole as the single piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

// A start position read from outside: 1 to 65535 is a place, 0 none. Any other number would wrap
// into some other place on the grid, so the competitor is shown without a place and it is logged.
uint16_t CheckedStartPosition(int64_t position, uint32_t id) {
    if (position >= 0 && position <= 0xFFFF) {
        // The range test makes this cast exact. Without it 65537 would become place 1 and -1 would
        // become place 65535.
        return static_cast<uint16_t>(position);
    }
    DebugPrint(
        "Competitor %u: start position %lld is outside 1-65535, the competitor has no "
        "place.\r\n",
        id, static_cast<long long>(position));
    return 0;
}

}  // namespace

CBaseCompetitor::CBaseCompetitor() {
    SetName("competitor");
}

CBaseCompetitor::~CBaseCompetitor() = default;

// The mask matters for storing only. Its default of -1 converts to 0xFFFFFFFF, which selects every
// field.
void CBaseCompetitor::Exchange(CParameters& params, bool load, int keyMask) {
    if (load) {
        LoadParameters(params);
    } else {
        StoreParameters(params, static_cast<uint32_t>(keyMask));
    }
}

void CBaseCompetitor::LoadParameters(const CParameters& params) {
    int32_t id = 0;
    // The id is written unsigned but read as a signed 32-bit number; the cast brings the same bits
    // back, so -1 becomes kNoId.
    if (params.GetLong("id", id)) {
        m_id = static_cast<uint32_t>(id);
    }
    params.GetString("number", m_number);
    params.GetString("class", m_class);
    params.GetString("firstname", m_firstName);
    params.GetString("lastname", m_lastName);
    params.GetString("registration", m_registration);
    params.GetString("driverregistration", m_driverRegistration);
    params.GetString("comment", m_comment);
    params.GetByte("status", m_status);
    params.GetByte("selectedmaintransponderindex", m_selectedTransponder);
    // Read into 64 bits so that a number too large for the member reaches the range check uncut.
    // The id has been loaded above, so a logged message names the competitor by its new id.
    int64_t position = m_startPosition;
    if (params.GetInt64("startposition", position)) {
        m_startPosition = CheckedStartPosition(position, m_id);
    }
    params.GetDouble("points", m_points);
    params.GetString("gridcomment", m_gridComment);
    params.GetInt64("correctiontotaltime", m_correctionTotalTime);
    params.GetInt64("correctionbestlaptime", m_correctionBestLapTime);
    params.GetShort("correctionlaps", m_correctionLaps);
    params.GetDouble("correctionpoints", m_correctionPoints);
    params.GetInt64("minimumlaptime", m_minimumLapTime);
    params.GetShort("correctionposition", m_correctionPosition);
    // A set without the key leaves the transponders alone: taking its absence as code
    // 0xFFFFFFFF would give every such competitor the same indexed number.
    int32_t code = m_transponders.empty() ? 0 : static_cast<int32_t>(m_transponders.front());
    if (params.GetLong("transponder", code)) {
        // The parameter set carries the first code only. It replaces the front of the list and
        // leaves the codes behind it as they are.
        if (m_transponders.empty()) {
            m_transponders.push_back(static_cast<uint32_t>(code));
        } else {
            m_transponders.front() = static_cast<uint32_t>(code);
        }
    }
    // The text list grows for a text beyond its end, so that no stored text is lost.
    for (size_t n = 1; n <= kAdditionalTexts; ++n) {
        std::string text;
        if (params.GetString(AdditionalKey(n), text)) {
            // With two texts stored, "additional5" goes to index 4, and SetTextAt fills indexes 2
            // and 3 with empty texts.
            SetTextAt(n - 1, text);
        }
    }
}

// Each bit is tested by itself, so a caller can send a partial set: mask 0x30 writes the first and
// the last name and nothing else. The bits must stay in step with the list at Exchange.
void CBaseCompetitor::StoreParameters(CParameters& params, uint32_t keyMask) const {
    if (keyMask & 0x1) {
        params.SetUInt("id", m_id);
    }
    if (keyMask & 0x4) {
        params.SetString("number", m_number);
    }
    if (keyMask & 0x8) {
        params.SetString("class", m_class);
    }
    if (keyMask & 0x10) {
        params.SetString("firstname", m_firstName);
    }
    if (keyMask & 0x20) {
        params.SetString("lastname", m_lastName);
    }
    if (keyMask & 0x80) {
        params.SetString("registration", m_registration);
    }
    if (keyMask & 0x100) {
        params.SetString("driverregistration", m_driverRegistration);
    }
    if (keyMask & 0x200) {
        params.SetString("comment", m_comment);
    }
    if (keyMask & 0x400) {
        params.SetByte("status", m_status);
    }
    if (keyMask & 0x800) {
        params.SetByte("selectedmaintransponderindex", m_selectedTransponder);
    }
    if (keyMask & 0x1000) {
        params.SetUShort("startposition", m_startPosition);
    }
    if (keyMask & 0x2000) {
        params.SetString("gridcomment", m_gridComment);
    }
    if (keyMask & 0x4000) {
        params.SetDouble("points", m_points);
    }
    if (keyMask & 0x8000) {
        params.SetInt("hascorrections", m_hasCorrections);
    }
    if (keyMask & 0x10000) {
        params.SetInt64("correctiontotaltime", m_correctionTotalTime);
    }
    if (keyMask & 0x20000) {
        params.SetInt64("correctionbestlaptime", m_correctionBestLapTime);
    }
    if (keyMask & 0x40000) {
        params.SetShort("correctionlaps", m_correctionLaps);
    }
    if (keyMask & 0x80000) {
        params.SetDouble("correctionpoints", m_correctionPoints);
    }
    if (keyMask & 0x100000) {
        params.SetShort("correctionposition", m_correctionPosition);
    }
    if (keyMask & 0x200000) {
        params.SetInt64("minimumlaptime", m_minimumLapTime);
    }
    // An entry without codes writes no key at all, which the loading side takes as "leave the
    // transponders alone". Writing 0 instead would put a code 0 at the front of its list.
    if ((keyMask & kTransponderKey) && !m_transponders.empty()) {
        params.SetUInt("transponder", m_transponders.front());
    }
    // Ends at the shorter of the eight keys and the stored list, so texts from the ninth on are
    // left out. For n = 3 the bit tested is 0x2000000.
    for (size_t n = 1; n <= kAdditionalTexts && n <= m_texts.size(); ++n) {
        if (keyMask & (kFirstAdditionalKey << (n - 1))) {
            params.SetString(AdditionalKey(n), m_texts[n - 1]);
        }
    }
}

// The buffer has no field names, so reading must take the fields in exactly the order and width in
// which they are written. A field added on one side has to be added at the same place on the
// other.
void CBaseCompetitor::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_id).PutString(m_registration).PutString(m_comment);
        PutUInt32List(buffer, m_transponders);
        PutTextList(buffer, m_driverNames);
        // A fixed 0 that holds a place between the driver names and the texts. The read side takes
        // these four bytes into a local and drops them; without them the text list would be read
        // from the wrong place.
        buffer.PutInt32(0);
        PutTextList(buffer, m_texts);
        buffer.PutUInt8(m_hidden).PutString(m_number).PutString(m_class);
        buffer.PutUInt16(m_startPosition).PutString(m_gridComment).PutUInt8(m_status);
        buffer.PutUInt8(m_selectedTransponder).PutString(m_driverRegistration);
        buffer.PutString(m_firstName).PutString(m_lastName).PutDouble(m_points);
        buffer.PutString(m_shortName).PutInt64(m_correctionTotalTime).PutInt16(m_correctionLaps);
        buffer.PutInt64(m_correctionBestLapTime).PutDouble(m_correctionPoints);
        buffer.PutInt16(m_correctionPosition).PutInt64(m_minimumLapTime);
        return;
    }
    // Every field but these three is read below (the full name is rebuilt), so the fields are
    // read into a new competitor rather than into a copy of this one.
    CBaseCompetitor fields;
    // The move at the end overwrites the whole object, so what the buffer does not deliver has to
    // be put into the new competitor first. Otherwise the id would fall back to kNoId and the
    // corrections flag to 0.
    fields.SetName(GetName());
    fields.m_id = m_id;
    fields.m_hasCorrections = m_hasCorrections;
    int32_t reserved = 0;
    buffer.GetString(fields.m_registration).GetString(fields.m_comment);
    GetUInt32List(buffer, fields.m_transponders);
    GetTextList(buffer, fields.m_driverNames);
    buffer.GetInt32(reserved);
    GetTextList(buffer, fields.m_texts);
    buffer.GetUInt8(fields.m_hidden).GetString(fields.m_number).GetString(fields.m_class);
    buffer.GetUInt16(fields.m_startPosition).GetString(fields.m_gridComment);
    buffer.GetUInt8(fields.m_status).GetUInt8(fields.m_selectedTransponder);
    buffer.GetString(fields.m_driverRegistration).GetString(fields.m_firstName);
    buffer.GetString(fields.m_lastName).GetDouble(fields.m_points).GetString(fields.m_shortName);
    buffer.GetInt64(fields.m_correctionTotalTime).GetInt16(fields.m_correctionLaps);
    buffer.GetInt64(fields.m_correctionBestLapTime).GetDouble(fields.m_correctionPoints);
    buffer.GetInt16(fields.m_correctionPosition).GetInt64(fields.m_minimumLapTime);
    // One test after the last read is enough, because up to here only the temporary has been
    // changed.
    if (buffer.Failed()) {
        return;
    }
    *this = std::move(fields);
    // The full name is not in the buffer, and the move has just replaced it with the temporary's
    // empty one.
    BuildFullName();
}

// Nine columns come before the texts, each closed by a tab, so the first text is column ten and a
// line without texts ends in a tab. All texts are written here, not just the first eight.
std::string CBaseCompetitor::GetExportLine() const {
    const uint32_t first = m_transponders.empty() ? 0 : m_transponders[0];
    const uint32_t second = m_transponders.size() < 2 ? 0 : m_transponders[1];
    std::string line;
    for (const std::string* field : {&m_registration, &m_driverRegistration, &m_number, &m_class}) {
        line += *field;
        line += '\t';
    }
    // These are whole codes in decimal, kind bits included, so they differ from the printed number
    // for any kind but 0. A missing first, second or selected code is written as 0, which keeps
    // the columns in place.
    for (const uint32_t code : {first, second, GetSelectedTransponder()}) {
        line += std::to_string(code);
        line += '\t';
    }
    line += m_firstName + '\t' + m_lastName + '\t';
    for (size_t i = 0; i < m_texts.size(); ++i) {
        if (i > 0) {
            line += '\t';
        }
        line += m_texts[i];
    }
    return line;
}

void CBaseCompetitor::SerializeXml(CXmlDocument& document, bool load) {
    if (load) {
        ReadXml(document);
    } else {
        WriteXml(document);
    }
}

void CBaseCompetitor::WriteXml(CXmlDocument& document) const {
    document.SetAttributeUtf8("no", m_number);
    document.SetAttributeUtf8("class", m_class);
    document.SetAttributeUtf8("firstname", m_firstName);
    document.SetAttributeUtf8("lastname", m_lastName);
    document.SetAttributeUtf8("registration", m_registration);
    document.SetAttributeUtf8("driverregistration", m_driverRegistration);
    document.SetAttributeUtf8("points", FormatDoubleShort(m_points));
    document.SetAttributeIntUtf8("startpos", m_startPosition);
    // Only the lowest bit decides, so a hidden value of 2 is written as "no". Reading sets the
    // value to 1 or 0, and the other bits do not survive the XML form.
    document.SetAttributeUtf8("hidden", (m_hidden & 1) != 0 ? "yes" : "no");
    for (size_t i = 0; i < kAdditionalTexts && i < m_texts.size(); ++i) {
        // An empty text gets no attribute, and on reading a missing attribute leaves the text at
        // that index as it was.
        if (!m_texts[i].empty()) {
            document.SetAttributeUtf8(AdditionalKey(i + 1), m_texts[i]);
        }
    }
    if (!m_transponders.empty()) {
        std::vector<std::string> codes;
        for (const uint32_t code : m_transponders) {
            codes.push_back(TransponderText(code));
        }
        document.SetAttributeUtf8("transponders", Join(codes, ", "));
    }
    if (!m_driverNames.empty()) {
        document.SetAttributeUtf8("drivers", Join(m_driverNames, ", "));
    }
    // The selection is stored as a code and not as an index, so it still fits when the reader's
    // list has other positions. Nothing is written when no code is selected.
    if (GetSelectedTransponder() != 0) {
        document.SetAttributeUtf8("selectedmaintransponder",
                                  TransponderText(GetSelectedTransponder()));
    }
}

// The four texts at the top are assigned without asking whether their attribute exists; the fields
// below keep their value when it is missing. The transponder list has to be read before the
// selected transponder, which is looked up in it.
void CBaseCompetitor::ReadXml(const CXmlDocument& document) {
    m_number = document.GetAttributeUtf8("no");
    m_class = document.GetAttributeUtf8("class");
    m_registration = document.GetAttributeUtf8("registration");
    m_driverRegistration = document.GetAttributeUtf8("driverregistration");
    if (document.FindAttribute(u"firstname")) {
        m_firstName = document.GetAttributeUtf8("firstname");
    }
    if (document.FindAttribute(u"lastname")) {
        m_lastName = document.GetAttributeUtf8("lastname");
    }
    if (document.FindAttribute(u"points")) {
        m_points = ParseDouble(document.GetAttributeUtf8("points"));
    }
    if (document.FindAttribute(u"startpos")) {
        m_startPosition =
            CheckedStartPosition(ParseInt(document.GetAttributeUtf8("startpos")), m_id);
    }
    if (document.FindAttribute(u"hidden")) {
        m_hidden = document.GetAttributeUtf8("hidden") == "yes" ? 1 : 0;
    }
    // Brings the list to exactly eight entries: a shorter one is filled with empty texts, and
    // texts past the eighth are dropped.
    m_texts.resize(kAdditionalTexts);
    for (size_t n = 1; n <= kAdditionalTexts; ++n) {
        const std::string key = AdditionalKey(n);
        // FindAttribute takes a UTF-16 name. Widening character by character is enough here
        // because the keys consist of ASCII letters and digits.
        const std::u16string wideKey(key.begin(), key.end());
        if (document.FindAttribute(wideKey.c_str())) {
            m_texts[n - 1] = document.GetAttributeUtf8(key);
        }
    }
    if (document.FindAttribute(u"transponders")) {
        m_transponders.clear();
        // The pieces are trimmed: the writer joins them with a blank after each comma, which
        // the letter form of a code does not take.
        for (std::string piece : Split(document.GetAttributeUtf8("transponders"), ",")) {
            TrimLeft(piece);
            TrimRight(piece);
            const uint32_t code = ParseTransponderCode(piece.c_str());
            // A piece that parses to 0 is left out without a gap, so the codes after it move up by
            // one index.
            if (code != 0) {
                m_transponders.push_back(code);
            }
        }
    }
    if (document.FindAttribute(u"drivers")) {
        m_driverNames = Split(document.GetAttributeUtf8("drivers"), ", ");
    }
    if (document.FindAttribute(u"selectedmaintransponder")) {
        std::string text = document.GetAttributeUtf8("selectedmaintransponder");
        TrimLeft(text);
        TrimRight(text);
        // A code that is not in the list selects index 0, the first transponder.
        m_selectedTransponder = GetTransponderIndex(ParseTransponderCode(text.c_str()));
    }
}

// Only the low 8 bits of the index count, so 0x1FF asks for the entry's own name just as 0xFF
// does. With two driver names held, index 2 gives the placeholder with number 3, since drivers are
// numbered from 1 for display.
std::string CBaseCompetitor::GetDriverDisplayName(uint32_t index) const {
    if ((index & 0xFF) == kEntryName) {
        return m_fullName;
    }
    std::string name = GetDriverName(index);
    if (!name.empty()) {
        return name;
    }
    if (m_driverNames.empty()) {
        return m_fullName;
    }
    const CLanguages* languages = CLanguages::Current();
    // Without a current language table the text key itself stands in for the label.
    const std::string driver =
        languages != nullptr ? languages->GetText("lgLabel_Driver") : "lgLabel_Driver";
    return "?? " + driver + " " + std::to_string((index & 0xFF) + 1) + " ??";
}

std::string CBaseCompetitor::GetDriverName(uint32_t index) const {
    const size_t at = index & 0xFF;
    return at < m_driverNames.size() ? m_driverNames[at] : std::string();
}

void CBaseCompetitor::SetDriverAt(uint32_t index, const std::string& name) {
    if (name.empty()) {
        return;
    }
    // The low 8 bits limit the list to 256 names, however large the index passed in.
    const size_t at = index & 0xFF;
    if (m_driverNames.size() <= at) {
        m_driverNames.resize(at + 1);
    }
    m_driverNames[at] = name;
}

void CBaseCompetitor::SetTextAt(size_t index, const std::string& text) {
    if (m_texts.size() <= index) {
        m_texts.resize(index + 1);
    }
    m_texts[index] = text;
}

uint32_t CBaseCompetitor::GetTransponderAt(size_t index, uint8_t* kind) const {
    if (index >= m_transponders.size()) {
        return 0;
    }
    // Example: code 0x40000007 gives kind 2 and number 7.
    const uint32_t code = m_transponders[index];
    if (kind != nullptr) {
        *kind = static_cast<uint8_t>(code >> 29);
    }
    return code & kNumberMask;
}

// SetTransponders and SetSelectedTransponderIndex do not check the index against the list, so it
// can point past the end; the bounds test here turns that into code 0.
uint32_t CBaseCompetitor::GetSelectedTransponder() const {
    return m_selectedTransponder < m_transponders.size() ? m_transponders[m_selectedTransponder]
                                                         : 0;
}

uint8_t CBaseCompetitor::FindTransponder(uint32_t code) const {
    const auto it = std::find(m_transponders.begin(), m_transponders.end(), code);
    // Position 255 and those beyond count as not found, because 255 is the marker itself and a
    // larger one would be cut to 8 bits: 300 would come out as 44. HasTransponder searches without
    // this limit.
    const auto index = it - m_transponders.begin();
    return it == m_transponders.end() || index >= kNoTransponder ? kNoTransponder
                                                                 : static_cast<uint8_t>(index);
}

// A result of 0 means either the first code or none at all. A caller that must tell them apart
// uses FindTransponder or compares the code afterwards, as SelectTransponder does.
uint8_t CBaseCompetitor::GetTransponderIndex(uint32_t code) const {
    const uint8_t index = FindTransponder(code);
    return index == kNoTransponder ? 0 : index;
}

bool CBaseCompetitor::HasTransponder(uint32_t code) const {
    return std::find(m_transponders.begin(), m_transponders.end(), code) != m_transponders.end();
}

void CBaseCompetitor::SetTransponderAt(size_t index, uint32_t code) {
    if (code == 0 || HasTransponder(code)) {
        return;
    }
    if (m_transponders.size() <= index) {
        // Storing at index 3 in a list of one code leaves zeros at 1 and 2. Readers of the list
        // have to treat 0 as an empty place.
        m_transponders.resize(index + 1, 0);
    }
    m_transponders[index] = code;
}

void CBaseCompetitor::PutTransponderAt(size_t index, uint32_t code) {
    if (code == 0) {
        return;
    }
    if (index >= m_transponders.size()) {
        // Only one place is added, whatever the index: index 5 on a list of two codes stores at
        // index 2, so no zeros are left between.
        m_transponders.push_back(0);
        index = m_transponders.size() - 1;
    }
    m_transponders[index] = code;
}

// The index changes even when the answer is false: a code that is not held moves the selection to
// the first transponder. On an empty list code 0 counts as selected.
bool CBaseCompetitor::SelectTransponder(uint32_t code) {
    m_selectedTransponder = GetTransponderIndex(code);
    return GetSelectedTransponder() == code;
}

void CBaseCompetitor::RemoveTransponder(uint32_t code) {
    const auto it = std::find(m_transponders.begin(), m_transponders.end(), code);
    if (it == m_transponders.end()) {
        return;
    }
    // The selected code has to be noted before the erase, which shifts the later ones down. With
    // three codes, index 2 selected and the first removed, the same code is found again at index
    // 1.
    const uint32_t selected = GetSelectedTransponder();
    m_transponders.erase(it);
    SelectTransponder(selected);
}

void CBaseCompetitor::BuildFullName() {
    if (m_firstName.empty() || m_lastName.empty()) {
        m_fullName = m_firstName.empty() ? m_lastName : m_firstName;
    } else {
        m_fullName = m_firstName + ' ' + m_lastName;
    }
}

// Garage (1) counts as active along with 0. The values from 8 up, provisional and past champion
// among them, fall to the default.
int CBaseCompetitor::GetStatusGroup() const {
    switch (m_status) {
        case 0:
        case 1:
            return 1;
        case 6:
            return 2;
        case 2:
        case 4:
        case 5:
            return 3;
        case 3:
        case 7:
            return 4;
        default:
            return 5;
    }
}
