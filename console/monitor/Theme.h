#pragma once

#include "console/ui/LogFont.h"
#include "console/ui/ZelPng.h"
#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class CMonitorCatalog;
class CXmlDocument;
class ZDC;

// A named colour of a theme: its value is a colour text (see CTheme::GetColor).
class CColorInfo {
public:
    CColorInfo(int32_t id, std::string name) : m_id(id), m_name(std::move(name)) {}

    int32_t GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(std::string description) { m_description = std::move(description); }
    const std::string& GetValue() const { return m_value; }
    void SetValue(std::string value);
    // The value as an rgb or hash text; black when it is neither (names are not followed here).
    COLORREF GetColorRef() const;
    // The value becomes the colour's rgb text.
    void SetColorRef(COLORREF color);

    // Reads the current element, or writes a child element named by the colour.
    void Exchange(CXmlDocument& document, bool load);
    void Write(CXmlDocument& document) const;

private:
    friend class CTheme;

    // What the theme found the value to stand for, kept while the theme's set of colours is the
    // one of `generation` (0: not looked up); a new value forgets it.
    struct Resolution {
        uint64_t generation = 0;
        const CColorInfo* next = nullptr;  // the colour the value names
        bool literal = false;              // else the value reads as `color`
        COLORREF color = 0;
    };

    int32_t m_id;
    std::string m_name;
    std::string m_description;
    std::string m_value;
    mutable Resolution m_resolution;
};

// A named font of a theme: every field of its logical font as read or set, so that a file
// written back holds the font exactly; a new font has none.
class CFontInfo {
public:
    // Drawing sizes are held within these bounds (a file may say anything).
    static constexpr int32_t kMinPixels = 1;
    static constexpr int32_t kMaxPixels = 1000;

    CFontInfo(int32_t id, std::string name) : m_id(id), m_name(std::move(name)) {}

    int32_t GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(std::string description) { m_description = std::move(description); }
    bool HasFont() const { return m_hasFont; }
    // The logical font; all fields 0 while the font has none.
    const LogFont& GetLogFont() const { return m_font; }
    void SetLogFont(const LogFont& font);
    // The font to draw with: the logical font with its pixel size held within the bounds.
    ZFontSpec GetFontSpec() const;

    // Reads the current element, or writes a child element named by the font.
    void Exchange(CXmlDocument& document, bool load);
    void Write(CXmlDocument& document) const;

private:
    int32_t m_id;
    std::string m_name;
    std::string m_description;
    bool m_hasFont = false;
    LogFont m_font;
};

// The colours, fonts and defaults a result sequence draws in, with the common drawing steps of
// its controls, the flag and marker pictures and the folders that pictures and pages are found
// in. Stored as the `theme` element of a sequence file or alone as a theme file. Colour, font
// and default names are element names of that file: lower case, XML names. User interface
// thread.
class CTheme {
public:
    template <typename Record>
    using RecordMap = std::map<std::string, Record, std::less<>>;

    static constexpr size_t kSpecialColorCount = 18;
    // The special colours in the order they are made (ids 1 to 18).
    static const std::array<const char*, kSpecialColorCount> kSpecialColorNames;
    // The colour state numbers the result list passes, 0 to 21, and the name each stands for.
    static constexpr size_t kColorStateCount = 22;
    static const std::array<const char*, kColorStateCount> kColorStateNames;
    // A chain of more colour names than this resolves to black, so that a cycle ends.
    static constexpr int kMaxColorSteps = 32;

    explicit CTheme(CMonitorCatalog* catalog);
    CTheme(const CTheme&) = delete;
    CTheme& operator=(const CTheme&) = delete;

    CMonitorCatalog* GetCatalog() const { return m_catalog; }
    const std::string& GetName() const { return m_content.name; }
    void SetName(std::string name) { m_content.name = std::move(name); }
    const std::string& GetDescription() const { return m_content.description; }
    void SetDescription(std::string description) { m_content.description = std::move(description); }

    // Reads the next `theme` element at the document's current level (the theme is unchanged
    // when there is none), or writes one there.
    void Exchange(CXmlDocument& document, bool load);
    // Takes the theme of the file and remembers the path; false (logged) when the file is
    // missing, malformed or holds no theme, which leaves the theme as it was.
    bool LoadFromFile(const std::string& path);
    // Writes the theme as a file of its own; false when it was not written.
    bool SaveToFile(const std::string& path) const;

    // The colour a colour text stands for: a named colour, then a special colour (followed to
    // its value), an rgb text, a hash text, in any case; black for anything else.
    COLORREF GetColor(const std::string& text) const;
    // The named font, or null.
    const CFontInfo* GetFont(const std::string& name) const;
    // The named colour or font of the lower-cased name, made when missing; null (logged) when
    // the name is no XML element name.
    CColorInfo* AddColor(const std::string& name);
    CFontInfo* AddFont(const std::string& name);
    // Removes the entry of the record's name (the record goes with it).
    void RemoveColor(const CColorInfo* color);
    void RemoveFont(const CFontInfo* font);
    void ClearFontsAndColors();
    const RecordMap<CColorInfo>& GetColors() const { return m_content.colors; }
    const RecordMap<CFontInfo>& GetFonts() const { return m_content.fonts; }
    const RecordMap<CColorInfo>& GetSpecialColors() const { return m_content.specialColors; }
    // The special colour of the name, or null.
    CColorInfo* FindSpecialColor(const std::string& name);
    // The value of the special colour the state stands for, or the fallback when it has none.
    std::string GetSpecialColorValue(uint8_t state, const std::string& fallback) const;
    std::string GetDefault(const std::string& key) const;
    bool HasDefault(const std::string& key) const;
    const std::map<std::string, std::string>& GetDefaults() const { return m_content.defaults; }

    // Empty text or "transparent": transparent background mode, nothing painted; any other text
    // fills the rectangle and becomes the background colour.
    void FillBackground(ZDC& dc, const ZRect& rect, const std::string& color) const;
    // `width` nested one-pixel frames, up to where the inset rectangle is empty.
    void DrawBorder(ZDC& dc, const ZRect& rect, const std::string& color, int32_t width) const;
    // One line of text in the named font (left selected), filled behind, 3 pixels in at the
    // sides.
    void DrawTextBox(ZDC& dc, const ZRect& rect, const std::string& font,
                     const std::string& textColor, const std::string& backColor,
                     const std::string& text, unsigned format) const;
    // The size of that line: the rectangle, moved 3 pixels in at the sides, receives it.
    void MeasureText(ZDC& dc, ZRect& rect, const std::string& font, const std::string& text,
                     unsigned format) const;
    // The height of a line in the named font; 10 when the theme lacks it.
    int32_t GetFontHeight(const std::string& font) const;
    // The flag picture of the run's flag and special flag, or null.
    const CZelPng* GetFlagImage(uint8_t flag, uint8_t specialFlag) const;
    // The marker picture of the number from the large (48 pixels) or small (16) set, or null.
    const CZelPng* GetMarkerImage(uint8_t marker, bool large) const;

    std::string GetPictureFolder() const { return m_pictureFolder; }
    // A folder without ":" is taken in the data folder; the folder is created.
    void SetPictureFolder(const std::string& folder);
    // An absolute path of this system as it is; a path from another computer (drive letter,
    // "\\", "\" separators) by its last component in the pictures folder; a plain name in the
    // pictures folder.
    std::string ResolvePicturePath(const std::string& name) const;
    // Names with "http:" or "file:" as they are; others a file address under the base folder.
    std::string MakePageUrl(const std::string& name) const;
    const std::string& GetBaseFolder() const { return m_baseFolder; }
    void SetBaseFolder(std::string folder) { m_baseFolder = std::move(folder); }
    const std::string& GetFileName() const { return m_fileName; }

    // The theme editor; true after OK.
    bool Edit();

private:
    // What a theme file holds, with the counters that number its records.
    struct Content {
        std::string name;
        std::string description;
        RecordMap<CFontInfo> fonts;
        RecordMap<CColorInfo> colors;
        RecordMap<CColorInfo> specialColors;
        std::map<std::string, std::string> defaults;
        int32_t fontCounter = 0;
        int32_t colorCounter = 0;
    };

    // Reads the next `theme` element into the content; false when there is none.
    static bool ReadContent(CXmlDocument& document, Content& content);
    void WriteContent(CXmlDocument& document) const;
    // The content as a read starts from: special colours, defaults and counters kept.
    Content ContentForReading() const;
    // The named colour, then the special colour, of a lower-case name; null when neither.
    const CColorInfo* FindColorRecord(std::string_view name) const;
    // The record's resolution, looked up again when the set of colours changed since.
    const CColorInfo::Resolution& Resolve(const CColorInfo& record) const;
    // Every colour added or removed, and every content taken over, makes the resolutions that
    // the records keep out of date.
    void ColorsChanged() { ++m_generation; }
    // The pictures, decoded when first asked for: most themes are read and written without
    // ever drawing a flag or a marker.
    void LoadPictures() const;

    CMonitorCatalog* m_catalog;
    Content m_content;
    uint64_t m_generation = 1;
    mutable bool m_picturesLoaded = false;
    mutable std::map<uint8_t, CZelPng> m_flagPictures;
    mutable std::map<uint8_t, CZelPng> m_largeMarkers;
    mutable std::map<uint8_t, CZelPng> m_smallMarkers;
    std::string m_baseFolder;
    std::string m_fileName;
    std::string m_pictureFolder;
};
