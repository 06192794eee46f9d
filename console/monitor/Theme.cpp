/*
 * Holds a theme's colours, special colours, fonts and defaults, exchanges them with XML, and draws
 * text, fills and borders with them. Reading fills a separate Content, which replaces the current
 * one only when a theme element was found. GetColor follows colour names from record to record
 * through Resolve, which caches one step per record for the current generation. Those steps point
 * into the colour maps, so ColorsChanged must follow each change to the set of records. Pictures
 * are loaded together at the first request for one.
 */
#include "console/monitor/Theme.h"

#include "console/monitor/DesignerDialogs.h"
#include "console/monitor/MonitorXml.h"
#include "console/monitor/ResultText.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZQtDC.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

// The height GetFontHeight answers for a font the theme does not have.
constexpr int32_t kMissingFontHeight = 10;
// Taken off the left and right in both DrawTextBox and MeasureText; the two must agree or measured
// text would not fit its box.
constexpr int kTextInset = 3;

// The program's pictures: flags by picture number, markers by marker number.
constexpr std::pair<uint8_t, int> kFlagPictures[] = {{0, 19532}, {1, 19535}, {2, 19533},
                                                     {3, 19531}, {4, 19534}, {5, 19536}};
constexpr std::pair<uint8_t, int> kLargeMarkers[] = {
    {1, 19519}, {2, 19523}, {3, 19528},  {4, 19518},  {5, 19525}, {6, 19526},
    {7, 19522}, {9, 19520}, {11, 19527}, {12, 19524}, {13, 19656}};
// Number 13 has a large marker only, and 8 and 10 are in neither table; GetMarkerImage gives null
// for them.
constexpr std::pair<uint8_t, int> kSmallMarkers[] = {
    {1, 19538}, {2, 19543}, {3, 19544}, {4, 19537},  {5, 19546},
    {6, 19541}, {7, 19542}, {9, 19539}, {11, 19540}, {12, 19545}};

std::string Lower(std::string text) {
    MakeLower(text);
    return text;
}

// The text in lower case: itself when it has no capital, else lowered in the buffer.
std::string_view LowerView(std::string_view text, std::string& buffer) {
    // The view returned points into the text or the buffer, so both must outlive it. Text already
    // in lower case is not copied.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return text;
    }
    buffer.assign(text);
    MakeLower(buffer);
    return buffer;
}

// Looks up by view without building a string, so the map's comparator must accept one. The pointer
// is good only while the entry stays in its map.
template <typename Map>
const typename Map::mapped_type* FindRecord(const Map& records, std::string_view name) {
    const auto found = records.find(name);
    return found != records.end() ? &found->second : nullptr;
}

// Lower case ASCII letters, "_" and, after the first character, digits, "-" and "."; characters
// beyond ASCII as XML allows them. What a theme file can hold as an element name.
bool IsElementName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    const bool ascii =
        std::none_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; });
    // Only names with bytes beyond ASCII are put through SanitizeUtf8; one that it would alter is
    // refused.
    if (!ascii && SanitizeUtf8(name) != name) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Bytes from 0x80 count as letters here because the check above has passed them. Capitals
        // are refused, so callers lower the name first: "lap-1" passes, "1st" and "Lap" do not.
        const bool start = (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        const bool follow = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!start && (i == 0 || !follow)) {
            return false;
        }
    }
    return true;
}

// The sections of a theme element, each read from its first occurrence wherever it stands
// among the theme's children.
enum Section { kColors, kSpecialColors, kFonts, kDefaults, kSectionCount };
constexpr const char* kSectionNames[kSectionCount] = {"colors", "specialcolors", "fonts",
                                                      "defaults"};

// Calls `each` with the section and the lower-cased name of every child of a section of the
// cursor's element; the cursor is back on that element afterwards.
template <typename Each>
void ReadSections(CXmlDocument& document, Each each) {
    if (!document.EnterElement()) {
        return;
    }
    bool seen[kSectionCount] = {};
    while (document.FindElement(nullptr)) {
        const std::string name = GetNodeNameUtf8(document);
        const auto found = std::find(std::begin(kSectionNames), std::end(kSectionNames), name);
        const size_t section = static_cast<size_t>(found - std::begin(kSectionNames));
        // The order of the tests matters: an unknown name must not index the array, and a repeated
        // section must not be entered. A section that cannot be entered is not marked as seen, so
        // a later one of that name can still be read.
        if (section == kSectionCount || seen[section] || !document.EnterElement()) {
            continue;
        }
        seen[section] = true;
        while (document.FindElement(nullptr)) {
            // The callback finds the cursor on the child and must leave it there, or the search
            // for the next child would go astray.
            each(static_cast<Section>(section), Lower(GetNodeNameUtf8(document)));
        }
        document.LeaveElement();
    }
    document.LeaveElement();
}

// Adds the section at the cursor and writes its children into it.
template <typename Write>
void WriteSection(CXmlDocument& document, const char* section, Write write) {
    // The section is added even when it has no children. The new element must be entered before
    // the callback runs, so that its children land inside.
    document.AddElementUtf8(section, std::string());
    document.EnterElement();
    write();
    document.LeaveElement();
}

uint8_t ReadByte(const CXmlDocument& document, const char* name) {
    // Keeps the low 8 bits of the number: "256" gives 0, as does text without a digit.
    return static_cast<uint8_t>(ReadDecimalText(document.GetAttributeUtf8(name)));
}

int32_t ReadInt(const CXmlDocument& document, const char* name) {
    return ReadDecimalText(document.GetAttributeUtf8(name));
}

// Counts up before answering, so a counter at 0 gives 1 first. At the largest value it stays there
// instead of overflowing, and later records share that id.
int32_t NextId(int32_t& counter) {
    if (counter < std::numeric_limits<int32_t>::max()) {
        ++counter;
    }
    return counter;
}

// The record of the lower-cased name, made with the counter's next id when missing; null
// (logged) when the name is no element name.
template <typename Record>
Record* AddRecordTo(CTheme::RecordMap<Record>& records, int32_t& counter, const std::string& name,
                    const char* kind) {
    // Names that differ only in capitals share one record, so a repeated name in a file overwrites
    // the earlier values instead of adding a record.
    std::string key = Lower(name);
    if (const auto found = records.find(key); found != records.end()) {
        return &found->second;
    }
    // Tested before an id is drawn, so a refused name uses up none.
    if (!IsElementName(key)) {
        DebugPrint("%s name refused: \"%s\"\r\n", kind, name.c_str());
        return nullptr;
    }
    const int32_t id = NextId(counter);
    return &records.emplace(key, Record(id, key)).first->second;
}

std::filesystem::path PathOf(const std::string& utf8) {
    // The u8string makes the path read its bytes as UTF-8, whatever the system's own narrow
    // encoding is.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A path written on another computer: a drive letter, a network name or "\" separators.
bool IsForeignPath(const std::string& name) {
    // The drive letter and colon are enough, whatever separators follow: "C:/logo.png" is foreign
    // too.
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return drive || name.find('\\') != std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Records

COLORREF CColorInfo::GetColorRef() const {
    COLORREF color = 0;
    return ParseColorText(m_value, color) ? color : 0;
}

void CColorInfo::SetValue(std::string value) {
    m_value = std::move(value);
    // The cached step came from the former value. Records that name this one need no reset, since
    // each caches only its own step and not the final colour.
    m_resolution = {};
}

void CColorInfo::SetColorRef(COLORREF color) {
    SetValue(FormatColorText(color));
}

void CColorInfo::Exchange(CXmlDocument& document, bool load) {
    if (load) {
        // The name is not taken from the document: the record already bears the element's
        // lower-cased name as its key.
        SetValue(WStringToUtf8(document.GetElementText()));
        m_description = document.GetAttributeUtf8("description");
        return;
    }
    Write(document);
}

void CColorInfo::Write(CXmlDocument& document) const {
    document.AddElementUtf8(m_name, std::string());
    document.SetAttributeUtf8("description", m_description);
    // Acts on the current element, so it must come after the element has been added.
    SetDataUtf8(document, m_value);
}

void CFontInfo::SetLogFont(const LogFont& font) {
    m_font = font;
    // The face name is cut on every way in, so loaded fonts and fonts set by a caller obey the
    // same limit.
    m_font.faceName = LogFont::CutFaceName(font.faceName);
    m_hasFont = true;
}

ZFontSpec CFontInfo::GetFontSpec() const {
    LogFont drawn = m_font;
    // Works on a copy, so the height kept for saving stays as it was given. A height of 0 is
    // passed on unclamped.
    if (drawn.height != 0) {
        drawn.height =
            std::clamp(drawn.height < 0 ? -std::max(drawn.height, -kMaxPixels) : drawn.height,
                       kMinPixels, kMaxPixels);
    }
    return LogFont::ToFontSpec(drawn);
}

void CFontInfo::Exchange(CXmlDocument& document, bool load) {
    if (load) {
        // Byte fields keep the low 8 bits of their numbers. The font is filled completely first
        // and then handed to SetLogFont, which replaces the old one in one step.
        LogFont font;
        font.charSet = ReadByte(document, "charset");
        font.clipPrecision = ReadByte(document, "clip_precision");
        font.escapement = ReadInt(document, "escapement");
        font.height = ReadInt(document, "height");
        font.italic = ReadByte(document, "italic");
        font.orientation = ReadInt(document, "orientation");
        font.outPrecision = ReadByte(document, "out_precision");
        font.pitchAndFamily = ReadByte(document, "pitch_and_family");
        font.quality = ReadByte(document, "quality");
        font.strikeOut = ReadByte(document, "strike_out");
        font.underline = ReadByte(document, "underline");
        font.weight = ReadInt(document, "weight");
        font.width = ReadInt(document, "width");
        font.faceName = document.GetAttributeUtf8("facename");
        m_description = document.GetAttributeUtf8("description");
        SetLogFont(font);
        return;
    }
    Write(document);
}

void CFontInfo::Write(CXmlDocument& document) const {
    document.AddElementUtf8(m_name, std::string());
    // Widening the byte fields to int32_t lets one loop write them all as decimal numbers. The
    // names must match those that Exchange reads.
    const std::pair<const char*, int32_t> numbers[] = {{"charset", m_font.charSet},
                                                       {"clip_precision", m_font.clipPrecision},
                                                       {"escapement", m_font.escapement},
                                                       {"height", m_font.height},
                                                       {"italic", m_font.italic},
                                                       {"orientation", m_font.orientation},
                                                       {"out_precision", m_font.outPrecision},
                                                       {"pitch_and_family", m_font.pitchAndFamily},
                                                       {"quality", m_font.quality},
                                                       {"strike_out", m_font.strikeOut},
                                                       {"underline", m_font.underline},
                                                       {"weight", m_font.weight},
                                                       {"width", m_font.width}};
    for (const auto& [name, value] : numbers) {
        document.SetAttributeUtf8(name, std::to_string(value));
    }
    document.SetAttributeUtf8("facename", m_font.faceName);
    document.SetAttributeUtf8("description", m_description);
}

// ---------------------------------------------------------------------------------------------
// The theme

const std::array<const char*, CTheme::kSpecialColorCount> CTheme::kSpecialColorNames = {
    "personalbest", "overallbest",   "better",     "worse",       "inleadlap",   "notinleadlap",
    "standard",     "recent",        "pitin",      "pitout",      "flag_warmup", "flag_green",
    "flag_yellow",  "flag_yellownc", "flag_white", "flag_finish", "flag_red",    "flag_stop"};

// The position is the state number given to GetSpecialColorValue, so the order must not change:
// state 3 is "personalbest". Names that are not special colours, such as "normal", have no record
// and give the caller's fallback.
const std::array<const char*, CTheme::kColorStateCount> CTheme::kColorStateNames = {
    "normal",        "alert",     "warning",      "personalbest", "overallbest",      "better",
    "worse",         "lowbat",    "lowhits",      "lowstrength",  "laptimeviolation", "inpit",
    "ignoreclipbox", "inleadlap", "notinleadlap", "standard",     "recent",           "pitin",
    "pitout",        "overline",  "qualified",    "bold"};

CTheme::CTheme(CMonitorCatalog* catalog) : m_catalog(catalog) {
    for (const char* name : kSpecialColorNames) {
        // Special colours draw from the same counter as ordinary ones, and it is set back to 0
        // below. An id is therefore unique only within its own map.
        const int32_t id = NextId(m_content.colorCounter);
        m_content.specialColors.emplace(name, CColorInfo(id, name));
    }
    m_content.colorCounter = 0;
    m_content.fontCounter = 0;
    // This may create the folder on disk, so constructing a theme can touch the file system.
    SetPictureFolder("Pictures");
}

void CTheme::LoadPictures() const {
    if (m_picturesLoaded) {
        return;
    }
    // Set before loading, so a picture that fails is not tried again at each request.
    m_picturesLoaded = true;
    const auto load = [](const auto& table, std::map<uint8_t, CZelPng>& pictures) {
        for (const auto& [number, resource] : table) {
            CZelPng picture;
            // A resource that cannot be loaded is left out of the map, and the getters then answer
            // null for its number.
            if (picture.LoadResource(resource)) {
                pictures.emplace(number, std::move(picture));
            }
        }
    };
    load(kFlagPictures, m_flagPictures);
    load(kLargeMarkers, m_largeMarkers);
    load(kSmallMarkers, m_smallMarkers);
}

void CTheme::Exchange(CXmlDocument& document, bool load) {
    if (!load) {
        WriteContent(document);
        return;
    }
    // The reading works on a separate content, so a document without a theme element leaves this
    // theme as it was.
    Content content = ContentForReading();
    if (ReadContent(document, content)) {
        m_content = std::move(content);
        ColorsChanged();
    }
}

// Colours and fonts start empty, so those of the document replace the old ones. Special colours
// and defaults start from the current values and keep whatever the document leaves out. The
// counters run on, so new records do not take up the ids of earlier ones.
CTheme::Content CTheme::ContentForReading() const {
    Content content;
    content.specialColors = m_content.specialColors;
    content.defaults = m_content.defaults;
    content.fontCounter = m_content.fontCounter;
    content.colorCounter = m_content.colorCounter;
    return content;
}

bool CTheme::ReadContent(CXmlDocument& document, Content& content) {
    // The only failure: a theme without sections is still read, and gives a theme without ordinary
    // colours or fonts.
    if (!document.FindElement(u"theme")) {
        return false;
    }
    content.name = document.GetAttributeUtf8("name");
    content.description = document.GetAttributeUtf8("description");
    ReadSections(document, [&](Section section, const std::string& name) {
        switch (section) {
            case kColors:
                if (CColorInfo* color =
                        AddRecordTo(content.colors, content.colorCounter, name, "colour")) {
                    color->Exchange(document, true);
                }
                break;
            case kSpecialColors:
                // The set of special colours is fixed by the constructor, so an unknown name is
                // passed over instead of added.
                if (const auto found = content.specialColors.find(name);
                    found != content.specialColors.end()) {
                    found->second.Exchange(document, true);
                }
                break;
            case kFonts:
                if (CFontInfo* font =
                        AddRecordTo(content.fonts, content.fontCounter, name, "font")) {
                    font->Exchange(document, true);
                }
                break;
            default:
                // A key that could not be written back as an element is dropped.
                if (IsElementName(name)) {
                    content.defaults[name] = WStringToUtf8(document.GetElementText());
                } else {
                    DebugPrint("default name refused: \"%s\"\r\n", name.c_str());
                }
                break;
        }
    });
    return true;
}

void CTheme::WriteContent(CXmlDocument& document) const {
    document.AddElementUtf8("theme", std::string());
    // The attributes belong to the theme element and must be set before it is entered.
    document.SetAttributeUtf8("name", m_content.name);
    document.SetAttributeUtf8("description", m_content.description);
    document.EnterElement();
    const auto writeAll = [&document](const auto& records) {
        for (const auto& entry : records) {
            entry.second.Write(document);
        }
    };
    WriteSection(document, kSectionNames[kColors], [&] { writeAll(m_content.colors); });
    // All special colours are written, also those with an empty value.
    WriteSection(document, kSectionNames[kSpecialColors],
                 [&] { writeAll(m_content.specialColors); });
    WriteSection(document, kSectionNames[kFonts], [&] {
        for (const auto& entry : m_content.fonts) {
            entry.second.Write(document);
        }
    });
    WriteSection(document, kSectionNames[kDefaults], [&] {
        for (const auto& [key, value] : m_content.defaults) {
            document.AddElementUtf8(key, std::string());
            SetDataUtf8(document, value);
        }
    });
    document.LeaveElement();
}

bool CTheme::LoadFromFile(const std::string& path) {
    CXmlDocument document;
    if (!LoadUtf8Path(document, path)) {
        return false;
    }
    // Starts from the current special colours and defaults, so loading a second file lays its
    // values over those of the first.
    Content content = ContentForReading();
    if (!ReadContent(document, content)) {
        DebugPrint("theme file holds no theme: %s\r\n", path.c_str());
        return false;
    }
    // The former records are destroyed here: pointers from GetFont, AddColor or FindSpecialColor
    // must not be used after a successful load.
    m_content = std::move(content);
    // Special colours copied for the reading can still carry steps that point into the maps just
    // replaced, so this must follow the move before any colour is looked up.
    ColorsChanged();
    m_fileName = path;
    return true;
}

// Writes the current content and does not take the path as the theme's file name; only a
// successful load does that.
bool CTheme::SaveToFile(const std::string& path) const {
    CXmlDocument document;
    WriteContent(document);
    if (!document.Save(PathOf(path))) {
        DebugPrint("theme file not written: %s: %s\r\n", path.c_str(),
                   WStringToUtf8(document.GetResultText()).c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Colours and fonts

COLORREF CTheme::GetColor(const std::string& text) const {
    std::string lowered;
    const std::string_view key = LowerView(text, lowered);
    // A name is tried before a literal, and in lower case, so any capitals are accepted for both.
    const CColorInfo* record = FindColorRecord(key);
    COLORREF color = 0;
    if (record == nullptr) {
        return ParseColorText(key, color) ? color : 0;
    }
    // Follows one name per pass: if "title" holds "better" and "better" holds "rgb(255, 0, 0)",
    // the second pass gives red. The limit ends circles, such as two colours naming each other,
    // with 0.
    for (int steps = 1; steps <= kMaxColorSteps; ++steps) {
        const CColorInfo::Resolution& resolution = Resolve(*record);
        if (resolution.next == nullptr) {
            return resolution.literal ? resolution.color : 0;
        }
        record = resolution.next;
    }
    return 0;
}

const CColorInfo* CTheme::FindColorRecord(std::string_view name) const {
    // Colour names are element names: a text with a character no name has is no name.
    if (name.find_first_of("(# ,") != std::string_view::npos) {
        return nullptr;
    }
    const CColorInfo* record = FindRecord(m_content.colors, name);
    // An ordinary colour hides a special colour of the same name.
    return record != nullptr ? record : FindRecord(m_content.specialColors, name);
}

// Computes a record's step once per generation and keeps it in the record, although both are const
// here. It does not recurse, so a colour that names itself does no harm; GetColor counts the
// steps.
const CColorInfo::Resolution& CTheme::Resolve(const CColorInfo& record) const {
    if (record.m_resolution.generation != m_generation) {
        std::string lowered;
        const std::string_view value = LowerView(record.GetValue(), lowered);
        CColorInfo::Resolution resolution;
        resolution.generation = m_generation;
        resolution.next = FindColorRecord(value);
        // The literal is tried only when the value names no record. A value that is neither is
        // cached too, with no next record and no literal.
        resolution.literal = resolution.next == nullptr && ParseColorText(value, resolution.color);
        record.m_resolution = resolution;
    }
    return record.m_resolution;
}

const CFontInfo* CTheme::GetFont(const std::string& name) const {
    // Any capitals are accepted, since the keys are in lower case.
    const auto found = m_content.fonts.find(Lower(name));
    return found != m_content.fonts.end() ? &found->second : nullptr;
}

CColorInfo* CTheme::AddColor(const std::string& name) {
    const size_t count = m_content.colors.size();
    CColorInfo* color = AddRecordTo(m_content.colors, m_content.colorCounter, name, "colour");
    // The size tells a new record from an existing one. A new name can hide a special colour or
    // give meaning to a value that named nothing before, so cached steps must be renewed.
    if (m_content.colors.size() != count) {
        ColorsChanged();
    }
    return color;
}

CFontInfo* CTheme::AddFont(const std::string& name) {
    return AddRecordTo(m_content.fonts, m_content.fontCounter, name, "font");
}

void CTheme::RemoveColor(const CColorInfo* color) {
    // Erases by name among the ordinary colours only. The record is destroyed, so the caller's
    // pointer is no longer usable afterwards.
    if (color != nullptr && m_content.colors.erase(color->GetName()) != 0) {
        ColorsChanged();
    }
}

void CTheme::RemoveFont(const CFontInfo* font) {
    if (font != nullptr) {
        m_content.fonts.erase(font->GetName());
    }
}

// Special colours, defaults and both counters stay, so records added later continue the numbering.
void CTheme::ClearFontsAndColors() {
    m_content.fonts.clear();
    m_content.colors.clear();
    ColorsChanged();
}

CColorInfo* CTheme::FindSpecialColor(const std::string& name) {
    // The name is compared as given, without lowering.
    const auto found = m_content.specialColors.find(name);
    return found != m_content.specialColors.end() ? &found->second : nullptr;
}

// Gives the colour's text, not a resolved colour. The fallback serves for a state past the table,
// a state that is no special colour, and a special colour with an empty value.
std::string CTheme::GetSpecialColorValue(uint8_t state, const std::string& fallback) const {
    if (state >= kColorStateCount) {
        return fallback;
    }
    const auto found = m_content.specialColors.find(std::string_view(kColorStateNames[state]));
    if (found == m_content.specialColors.end() || found->second.GetValue().empty()) {
        return fallback;
    }
    return found->second.GetValue();
}

std::string CTheme::GetDefault(const std::string& key) const {
    const auto found = m_content.defaults.find(key);
    // A missing key and an empty value look the same here; HasDefault tells them apart.
    return found != m_content.defaults.end() ? found->second : std::string();
}

bool CTheme::HasDefault(const std::string& key) const {
    return m_content.defaults.count(key) != 0;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CTheme::FillBackground(ZDC& dc, const ZRect& rect, const std::string& color) const {
    // The word is compared exactly, in lower case. Nothing is filled then, and text drawn next
    // lets what lies beneath show through.
    if (color.empty() || color == "transparent") {
        dc.SetBkMode(TRANSPARENT);
        return;
    }
    const COLORREF resolved = GetColor(color);
    dc.FillSolidRect(rect, resolved);
    dc.SetBkColor(resolved);
}

void CTheme::DrawBorder(ZDC& dc, const ZRect& rect, const std::string& color, int32_t width) const {
    if (color.empty() || color == "transparent") {
        dc.SetBkMode(TRANSPARENT);
        return;
    }
    const COLORREF resolved = GetColor(color);
    // Draws one frame per step, each one pixel further in, and stops when a frame would have no
    // inside left. In a rectangle 10 wide and 4 high, a width of 5 gives two frames. A width of 0
    // or less draws nothing.
    for (int64_t i = 0; i < width; ++i) {
        // 64-bit sums keep coordinates near the limits of int from overflowing; a frame that
        // passes the test below lies within the original rectangle and fits int again.
        const int64_t left = int64_t{rect.left} + i;
        const int64_t top = int64_t{rect.top} + i;
        const int64_t right = int64_t{rect.right} - i;
        const int64_t bottom = int64_t{rect.bottom} - i;
        if (left >= right || top >= bottom) {
            break;
        }
        dc.Draw3dRect({static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                       static_cast<int>(bottom)},
                      resolved, resolved);
    }
}

void CTheme::DrawTextBox(ZDC& dc, const ZRect& rect, const std::string& font,
                         const std::string& textColor, const std::string& backColor,
                         const std::string& text, unsigned format) const {
    // With an unknown font the text is drawn in whatever font the context already has.
    if (const CFontInfo* info = GetFont(font)) {
        dc.SelectFont(info->GetFontSpec());
    }
    dc.SetTextColor(GetColor(textColor));
    // The fill covers the whole rectangle and must come before the text; only the text is inset.
    FillBackground(dc, rect, backColor);
    ZRect inner = rect;
    inner.left += kTextInset;
    inner.right -= kTextInset;
    // The caller's alignment flags are kept, while single-line output is forced and "&" is drawn
    // as an ordinary character.
    dc.DrawText(text, inner, format | DT_SINGLELINE | DT_NOPREFIX);
}

void CTheme::MeasureText(ZDC& dc, ZRect& rect, const std::string& font, const std::string& text,
                         unsigned format) const {
    if (const CFontInfo* info = GetFont(font)) {
        dc.SelectFont(info->GetFontSpec());
    }
    // Changes the caller's own rectangle, which DrawText then adjusts to the text because
    // DT_CALCRECT measures instead of drawing. The inset is not added back.
    rect.left += kTextInset;
    rect.right -= kTextInset;
    dc.DrawText(text, rect, format | DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
}

int32_t CTheme::GetFontHeight(const std::string& font) const {
    const CFontInfo* info = GetFont(font);
    if (info == nullptr) {
        return kMissingFontHeight;
    }
    // Nothing is drawn on this picture; it only gives the context a surface to measure on, so its
    // size does not matter. It is declared first because it must outlive the context.
    QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
    ZQtDC dc(&picture);
    dc.SelectFont(info->GetFontSpec());
    return dc.GetTextExtent("||||").cy;
}

const CZelPng* CTheme::GetFlagImage(uint8_t flag, uint8_t specialFlag) const {
    int picture = -1;
    if (specialFlag <= 1) {
        // With a special flag of 0 or 1 the flag chooses the picture: 2 and 3 share picture 2, 4
        // gives picture 3, and 5 or more gives none. Special flags 2 and 3 choose their picture
        // whatever the flag is.
        constexpr int kByFlag[] = {0, 1, 2, 2, 3};
        picture = flag < std::size(kByFlag) ? kByFlag[flag] : -1;
    } else if (specialFlag == 2) {
        picture = 4;
    } else if (specialFlag == 3) {
        picture = 5;
    }
    LoadPictures();
    const auto found = m_flagPictures.find(static_cast<uint8_t>(picture));
    // Without a picture, -1 was looked up as 255, so the sign must be tested before the result
    // counts.
    return picture >= 0 && found != m_flagPictures.end() ? &found->second : nullptr;
}

const CZelPng* CTheme::GetMarkerImage(uint8_t marker, bool large) const {
    LoadPictures();
    const std::map<uint8_t, CZelPng>& set = large ? m_largeMarkers : m_smallMarkers;
    const auto found = set.find(marker);
    return found != set.end() ? &found->second : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Folders and paths

void CTheme::SetPictureFolder(const std::string& folder) {
    const CPackage* package = CPackage::Current();
    const bool absolute = !folder.empty() && folder.front() == '/';
    // An absolute folder is taken as it stands, a relative one is placed under the package's path,
    // and without a package it stays relative.
    if (absolute) {
        m_pictureFolder = folder;
    } else if (package != nullptr) {
        m_pictureFolder = JoinPath(package->GetPath(1), folder);
    } else {
        m_pictureFolder = folder;
    }
    // ResolvePicturePath appends file names directly to the folder, so it must end with a
    // separator.
    if (m_pictureFolder.empty() || m_pictureFolder.back() != '/') {
        m_pictureFolder += '/';
    }
    if (package != nullptr || absolute) {
        std::error_code error;
        // Makes only the last level of the path, and a folder that already exists is no error. A
        // failure is logged and the folder name is kept all the same.
        std::filesystem::create_directory(PathOf(m_pictureFolder), error);
        if (error) {
            DebugPrint("pictures folder not made: %s: %s\r\n", m_pictureFolder.c_str(),
                       error.message().c_str());
        }
    }
}

std::string CTheme::ResolvePicturePath(const std::string& name) const {
    // Tested before the absolute path, so a name with "\" anywhere is treated as foreign even when
    // it starts with "/".
    if (IsForeignPath(name)) {
        const size_t cut = name.find_last_of("\\/");
        // Only the file name survives, since the other computer's folders mean nothing here:
        // "C:\Race\logo.png" becomes "logo.png" in the picture folder. Without any separator the
        // whole name is kept.
        return m_pictureFolder + name.substr(cut == std::string::npos ? 0 : cut + 1);
    }
    if (!name.empty() && name.front() == '/') {
        return name;
    }
    return JoinPath(m_pictureFolder, name);
}

std::string CTheme::MakePageUrl(const std::string& name) const {
    if (name.find("http:") != std::string::npos || name.find("file:") != std::string::npos) {
        return name;
    }
    // No separator is put between the base folder and the name, so one of them must supply it.
    // Backslashes are then turned in both parts.
    std::string url = "file://" + m_baseFolder + name;
    std::replace(url.begin(), url.end(), '\\', '/');
    return url;
}

bool CTheme::Edit() {
    // The dialog gets the catalog that was passed to the constructor, and its answer is returned
    // unchanged.
    return IDesignerDialogs::Current().EditTheme(*this, m_catalog, nullptr);
}
