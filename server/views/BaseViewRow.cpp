/*
 * Fills a view row with typed cells and writes the finished row into an update message. The row is
 * itself the buffer: the cell writers append to it one after another, and WriteTo then copies the
 * collected bytes behind a header. Cells carry no column id, so they must be put in the order of
 * the view's columns. Apart from plain strings, a cell holds its raw value as well as a display
 * text, given by the caller or made by the formatters at the end. A row used again needs Renew for
 * its header and ClearCells for its bytes.
 */
#include "server/views/BaseViewRow.h"

#include "core/comm/TransponderUsage.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/CompetitorStatusText.h"
#include "core/model/DefaultTimeDecimals.h"

#include <locale.h>

#include <charconv>
#include <cwctype>
#include <iterator>
#include <vector>

namespace {

// PutDWordCell shows this value as "-"; the number itself still goes into the cell.
constexpr uint32_t kNoDWord = 0xFFFFFFFF;
constexpr int kShortForm = 1;
// The kind under which the store is asked how many text fields a competitor has.
constexpr uint32_t kCompetitorFields = 3;
// Room for any time, difference or transponder code text.
constexpr size_t kTextRoom = 64;
// Room for a date: the locale's forms are short, but nothing is cut that fits here.
constexpr size_t kDateRoom = 256;

// Independent of the locale. 24 characters hold any 64-bit integer (at most 20 with the sign), so
// the conversion cannot run out of room. to_chars writes no terminator; the end comes from
// result.ptr.
template <typename Number>
std::string DecimalText(Number value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The largest double has 309 digits before the point; with a sign, the point and three decimals
// that makes 314 characters, which fit. A conversion that fails gives an empty text.
std::string FixedText(double value, int decimals) {
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

// "%g" of the value, as the C locale writes it.
std::string GeneralText(double value) {
    // Six significant digits keep the text short: 1234567 becomes "1.23457e+06".
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

// Case mapping of the C.UTF-8 locale, whatever locale the process selected.
class UpperCaseMapping {
public:
    // newlocale returns 0 when the system lacks this locale; ToUpper then maps only a to z.
    UpperCaseMapping() : m_locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {}
    ~UpperCaseMapping() {
        // freelocale must not be given a null locale.
        if (m_locale != static_cast<locale_t>(0)) {
            freelocale(m_locale);
        }
    }
    // A copy would free the same locale a second time.
    UpperCaseMapping(const UpperCaseMapping&) = delete;
    UpperCaseMapping& operator=(const UpperCaseMapping&) = delete;

    char16_t ToUpper(char16_t c) const {
        if (c >= 0xD800 && c < 0xE000) {
            return c;  // half of a pair stays as it is
        }
        if (m_locale == static_cast<locale_t>(0)) {
            return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
        }
        // Maps one character to one character, so a letter whose capital form needs two, such as
        // the German sharp s, stays as it is.
        const wint_t upper = towupper_l(static_cast<wint_t>(c), m_locale);
        // A capital beyond 16 bits would be cut to a different character, so the original is kept.
        return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
    }

private:
    locale_t m_locale;
};

}  // namespace

// Works on single UTF-16 units: characters written as surrogate pairs pass through unchanged. The
// mapping is made at the first call and shared by later ones.
std::string MakeUpperCase(std::string_view text) {
    static const UpperCaseMapping mapping;
    std::u16string wide;
    AppendUtf8AsUtf16(text, wide);
    for (char16_t& c : wide) {
        c = mapping.ToUpper(c);
    }
    return WStringToUtf8(wide);
}

// The buffer starts on m_room, storage inside the row itself.
CBaseViewRow::CBaseViewRow(uint32_t rowId)
    : CVxBuffer(m_room, kRoomSize, kRoomSize), m_rowId(rowId) {}

// The three options are read once here; Renew leaves them as they are.
CBaseViewRow::CBaseViewRow(uint32_t rowId, const CParameters& parameters)
    : CVxBuffer(m_room, kRoomSize, kRoomSize),
      m_rowId(rowId),
      m_namesInUppercase(parameters.HasValue("NamesInUppercase")),
      m_useStandardizedLocale(parameters.HasValue("UseStandardizedLocale")),
      m_useFullTransponderNumber(parameters.HasValue("UseFullTransponderNumber")) {}

CBaseViewRow::~CBaseViewRow() = default;

// Gives the row a new identity but keeps its cells and options. The view's id map is not touched,
// so a row entered there must be entered anew by the caller.
void CBaseViewRow::Renew(uint32_t rowId) {
    m_rowId = rowId;
    // Written as 65535, which SortRowsByPosition puts behind every lower position.
    m_position = -1;
    m_captionKey = 0;
}

void CBaseViewRow::ClearCells() {
    // Rows are filled again at every rebuild: the block they hold takes the new cells.
    Clear();
}

// A 14-byte header goes first: id, caption key, 16-bit position and the byte length of the cells.
// The length is taken now, so cells put later are not in this message.
void CBaseViewRow::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(m_rowId).PutUInt32(m_captionKey).PutUInt16(static_cast<uint16_t>(m_position));
    buffer.PutUInt32(GetLength());
    buffer.PutBytes(GetData(), GetLength());
}

// Turns a decimals argument into a usable count: 0 to 4 pass, kDefaultDecimals takes the current
// default, and anything else, such as 7, gives -1, on which the time cells leave their text empty.
int CBaseViewRow::ResolveDecimals(uint8_t decimals) {
    if (decimals == kDefaultDecimals) {
        return GetDefaultTimeDecimals(1);
    }
    return decimals <= 4 ? decimals : -1;
}

// ---------------------------------------------------------------------------------------------
// Cell writers

void CBaseViewRow::PutStringCell(std::string_view text, uint8_t attribute) {
    // Counts bytes, not characters: an accented letter of two UTF-8 bytes counts as 2. The
    // attribute follows the text here, while the other cells put it ahead.
    PutUInt32(static_cast<uint32_t>(text.size()));
    PutBytes(text.data(), text.size());
    PutUInt8(attribute);
}

// Without a text the value is shown in decimal, with 0 as "0".
void CBaseViewRow::PutIntegerCell(int32_t value, uint8_t attribute, const char* text) {
    PutInt32(value).PutUInt8(attribute);
    PutString(text != nullptr ? std::string(text) : DecimalText(value));
}

void CBaseViewRow::PutDWordCell(uint32_t value, uint8_t attribute, const char* text) {
    PutUInt32(value).PutUInt8(attribute);
    if (text != nullptr) {
        PutCString(text);
    } else {
        PutString(value == kNoDWord ? std::string("-") : DecimalText(value));
    }
}

// Without a text, 1.5 is shown as "1.500" and zero as "-".
void CBaseViewRow::PutDoubleCell(double value, uint8_t attribute, const char* text) {
    PutDouble(value).PutUInt8(attribute);
    if (text != nullptr) {
        PutCString(text);
    } else {
        PutString(value == 0.0 ? std::string("-") : FormatDecimal3(value));
    }
}

void CBaseViewRow::PutTimeCell(int64_t value, uint8_t attribute, uint8_t decimals,
                               const char* text) {
    PutInt64(value).PutUInt8(attribute);
    if (text != nullptr) {
        PutCString(text);
        return;
    }
    // Stays empty when the decimals are out of range; the cell is then still complete, with its
    // value and an empty text.
    char formatted[kTextRoom] = "";
    const int resolved = ResolveDecimals(decimals);
    if (resolved >= 0) {
        FormatTimeSpan(formatted, sizeof formatted, value, kShortForm,
                       static_cast<unsigned>(resolved), false);
    }
    PutCString(formatted);
}

// Same layout as PutTimeCell; only the formatter differs.
void CBaseViewRow::PutDiffCell(int64_t value, uint8_t attribute, uint8_t decimals,
                               const char* text) {
    PutInt64(value).PutUInt8(attribute);
    if (text != nullptr) {
        PutCString(text);
        return;
    }
    char formatted[kTextRoom] = "";
    const int resolved = ResolveDecimals(decimals);
    if (resolved >= 0) {
        FormatDiffTime(formatted, sizeof formatted, value, false, kShortForm,
                       static_cast<unsigned>(resolved));
    }
    PutCString(formatted);
}

void CBaseViewRow::PutRunningTimeCell(int64_t first, int64_t second, uint8_t kind,
                                      uint8_t attribute, uint8_t decimals, const char* text) {
    // Needed even when a text is given, because the number of decimals is written in either case.
    const int resolved = ResolveDecimals(decimals);
    // The receiver counts the time on with these decimals, so it gets the number they stand for.
    const uint8_t written =
        decimals == kDefaultDecimals ? static_cast<uint8_t>(resolved) : decimals;
    // The byte after the kind tells the receiver whether the text was given by the caller (1) or
    // formatted from the first time (0).
    PutInt64(first).PutInt64(second).PutUInt8(kind).PutUInt8(text != nullptr ? 1 : 0);
    PutUInt8(written).PutUInt8(attribute);
    if (text != nullptr) {
        PutCString(text);
        return;
    }
    char formatted[kTextRoom] = "";
    if (resolved >= 0) {
        FormatTimeSpan(formatted, sizeof formatted, first, kShortForm,
                       static_cast<unsigned>(resolved), false);
    }
    PutCString(formatted);
}

void CBaseViewRow::PutDateCell(uint32_t value, uint8_t attribute, const char* text) {
    PutUInt32(value).PutUInt8(attribute);
    PutString(text != nullptr ? std::string(text) : FormatDate(value, false));
}

void CBaseViewRow::PutDateTimeCell(uint32_t value, uint8_t attribute, const char* text) {
    PutUInt32(value).PutUInt8(attribute);
    PutString(text != nullptr ? std::string(text) : FormatDate(value, true));
}

// The count goes ahead of the codes so that a reader knows how many follow. The text is collected
// meanwhile and put last, with codes separated by ", "; no transponders give count 0 and an empty
// text.
void CBaseViewRow::PutTranspondersCell(CBaseDataCommInterface* data,
                                       const CBaseCompetitor& competitor) {
    const size_t count = competitor.GetTransponders().size();
    PutInt32(static_cast<int32_t>(count)).PutUInt8(0);
    std::string joined;
    for (size_t index = 0; index < count; ++index) {
        const uint32_t code = competitor.GetTransponderAt(index);
        PutUInt32(code);
        if (index > 0) {
            joined += ", ";
        }
        joined += GetTransponderText(data, code, m_useFullTransponderNumber);
    }
    PutString(joined);
}

void CBaseViewRow::PutMainTransponderCell(CBaseDataCommInterface* data, uint32_t code) {
    if (data != nullptr && code != 0 && TransponderUsage::IsManual(*data)) {
        PutDWordCell(code, 0, GetTransponderText(data, code, m_useFullTransponderNumber).c_str());
    } else {
        // The "-" has to be given, since PutDWordCell would show 0 as "0".
        PutDWordCell(0, 0, "-");
    }
}

// Puts one cell per field the store defines, whatever the number of values, so that later cells
// stay under their columns. With three fields and one value, two empty cells follow; surplus
// values are dropped. Without a store no cell is put.
void CBaseViewRow::PutFieldCells(CBaseDataCommInterface* data, uint32_t kind,
                                 const std::vector<std::string>& values, uint8_t attribute) {
    const size_t fields = data != nullptr ? data->GetFieldCount(kind) : 0;
    for (size_t index = 0; index < fields; ++index) {
        PutStringCell(index < values.size() ? values[index] : std::string(), attribute);
    }
}

// Five cells, matching AddCompetitorNameColumns. Upper case follows the argument and touches the
// three name cells only, not number or class.
void CBaseViewRow::PutCompetitorNameCells(const CBaseCompetitor& competitor, uint32_t driverIndex,
                                          uint8_t numberAttribute, uint8_t attribute,
                                          bool upperCase) {
    const auto name = [upperCase](const std::string& text) {
        return upperCase ? MakeUpperCase(text) : text;
    };
    PutStringCell(competitor.GetNumber(), numberAttribute);
    PutStringCell(name(competitor.GetFirstName()), attribute);
    PutStringCell(name(competitor.GetLastName()), attribute);
    PutStringCell(name(competitor.GetDriverDisplayName(driverIndex)), attribute);
    PutStringCell(competitor.GetClass(), attribute);
}

// The cells must match the columns of AddCompetitorColumnGroup, with the same `extended`. Five
// name cells, one per field and five closing cells make 12 for two fields; `extended` inserts
// seven after the names, making 19.
void CBaseViewRow::PutCompetitorCells(CBaseDataCommInterface* data,
                                      const CBaseCompetitor& competitor, bool extended,
                                      uint32_t driverIndex, uint8_t numberAttribute,
                                      bool upperCase) {
    PutCompetitorNameCells(competitor, driverIndex, numberAttribute, 0, upperCase);
    if (extended) {
        const double points = competitor.GetPoints() + competitor.GetCorrectionPoints();
        // The text is given because the cell's own would be "12.500" or "-"; FormatNumber gives
        // "12.5" and "0".
        PutDoubleCell(points, 0, FormatNumber(points).c_str());
        PutStringCell(competitor.GetComment());
        PutIntegerCell(competitor.GetStartPosition());
        PutStringCell(competitor.GetGridComment());
        // Only bit 0 is shown, so the cell is 0 or 1 whatever other bits are set.
        PutIntegerCell(competitor.GetHidden() & 0x01);
        PutStringCell(CompetitorStatusText(competitor.GetStatus(), false));
        PutTimeCell(competitor.GetMinimumLapTime());
    }
    PutFieldCells(data, kCompetitorFields, competitor.GetTexts(), numberAttribute);
    PutStringCell(competitor.GetRegistration());
    PutStringCell(competitor.GetDriverRegistration());
    PutTranspondersCell(data, competitor);
    // The competitor record carries no label text of its own.
    PutStringCell(std::string());
    PutMainTransponderCell(data, competitor.GetSelectedTransponder());
}

// ---------------------------------------------------------------------------------------------
// Texts

std::string CBaseViewRow::FormatDate(uint32_t value, bool withTime) const {
    const char* format = nullptr;
    // Numeric fields only, so the text is the same under any time locale.
    if (m_useStandardizedLocale) {
        format = withTime ? "%d-%m-%Y %H:%M:%S" : "%d-%m-%Y";
    } else {
        // The time locale the process selected at its start; views never select one.
        format = withTime ? "%c" : "%x";
    }
    char text[kDateRoom];
    FormatTimeStamp(text, sizeof text, format, value, false);
    return text;
}

// Exactly zero gives "0", but a value within 0.0001 of it, such as 0.00005, gives "--". NaN fails
// every comparison and also ends as "--".
std::string CBaseViewRow::FormatNumber(double value) {
    if (value > 0.0001) {
        return GeneralText(value);
    }
    if (value < -0.0001) {
        return "-" + GeneralText(-value);
    }
    return value == 0.0 ? std::string("0") : std::string("--");
}

std::string CBaseViewRow::FormatDecimal3(double value) {
    return FixedText(value, 3);
}

// The flag is the index into the keys, so their order must not change; 5 and above give the
// unknown text.
std::string CBaseViewRow::GetRunFlagText(uint32_t flag) {
    static constexpr const char* kKeys[] = {"lgLabel_Warmup_Flag", "lgLabel_Green_Flag",
                                            "lgLabel_Yellow_Flag", "lgLabel_YellowNC_Flag",
                                            "lgLabel_Red_Flag"};
    return CLanguages::CurrentText(flag < std::size(kKeys) ? kKeys[flag] : "lgText_Unknown");
}

// Indexed like GetRunFlagText, with kinds 0 to 3 known.
std::string CBaseViewRow::GetFlagKindText(uint32_t kind) {
    static constexpr const char* kKeys[] = {"lgLabel_Normal_Flag", "lglabel_White_Flag",
                                            "lgLabel_Finish_Flag", "lgLabel_Extra_Flag"};
    return CLanguages::CurrentText(kind < std::size(kKeys) ? kKeys[kind] : "lgText_Unknown");
}

// A translation found in the store replaces the code unless the full number is asked for. Without
// a store or a translation the formatted code is returned.
std::string CBaseViewRow::GetTransponderText(CBaseDataCommInterface* data, uint32_t code,
                                             bool fullNumber) {
    if (!fullNumber && data != nullptr) {
        if (const CBaseTxTranslation* translation = data->FindTxTranslation(code)) {
            return translation->GetText();
        }
    }
    char text[kTextRoom];
    FormatTransponderCode(text, sizeof text, code);
    return text;
}
