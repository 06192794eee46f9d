/*
 * Turns an announcer window's settings into XML text and back, and keeps that text in one file per
 * monitor. Write and Read work on text alone. Load and Save add the file handling around them,
 * with the path PathFor gives. An empty path stands for no file: Load answers it with the
 * defaults, Save with false.
 */
#include "console/timing/AnnouncerSettingsFile.h"

#include "core/foundation/FileFunctions.h"
#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/XmlDocument.h"

#include <cerrno>
#include <charconv>
#include <filesystem>

namespace {

// Bounds the search for a free name, so a folder full of set-aside files cannot keep SetAside
// looping.
constexpr int kMaxSetAsideNames = 20;

// A decimal text, or the fallback when it is none.
int64_t Parse(const std::string& text, int64_t fallback) {
    int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts a minus sign but no plus sign, so the plus is stepped over here.
    if (first != last && *first == '+') {
        ++first;
    }
    const auto [end, error] = std::from_chars(first, last, value);
    // Only the start of the text has to be a number: "12px" gives 12. Empty text, text without
    // leading digits and values beyond 64 bits give the fallback.
    return error == std::errc() ? value : fallback;
}

// A decimal attribute; 0 when missing or no number.
int64_t Number(const CXmlDocument& document, const char* name) {
    return Parse(document.GetAttributeUtf8(name), 0);
}

// Keeps the low eight bits and does not limit the value: 256 reads as 0 and -1 as 255.
uint8_t Byte(const CXmlDocument& document, const char* name) {
    return static_cast<uint8_t>(Number(document, name) & 0xFF);
}

// Values beyond 32 bits are cut to their low 32 bits, not held at a limit.
int32_t Int(const CXmlDocument& document, const char* name) {
    return static_cast<int32_t>(Number(document, name));
}

// Moves an unreadable file out of the way, so that the next save does not write over it.
void SetAside(const std::string& path) {
    // Tries ".bad", then ".bad-2" up to ".bad-20". A name already taken leads to the next one; any
    // other error ends the search, and the file stays where it is.
    for (int number = 1; number <= kMaxSetAsideNames; ++number) {
        const std::string name = path + ".bad" + (number > 1 ? "-" + std::to_string(number) : "");
        const int result = MoveFileUtf8(path, name);
        if (result == 0) {
            DebugPrint("announcer settings %s could not be read and were moved to %s\r\n",
                       path.c_str(), name.c_str());
            return;
        }
        if (result != EEXIST) {
            break;
        }
    }
    DebugPrint("announcer settings %s could not be read nor moved aside\r\n", path.c_str());
}

}  // namespace

std::string AnnouncerSettingsFile::PathFor(int32_t monitorNumber) {
    const CPackage* package = CPackage::Current();
    const std::string root = package != nullptr ? package->GetPath(1) : std::string();
    // Without a data folder there is no file, rather than one in whatever folder is current.
    return root.empty()
               ? std::string()
               : JoinPath(root, "Config/Announcer" + std::to_string(monitorNumber) + ".xml");
}

// Does not hold a value at the nearest limit: 4 gives 1, not 3, and so does -1.
uint8_t AnnouncerSettingsFile::ClampTemplate(int64_t value) {
    return value >= 0 && value <= kMaxTemplate ? static_cast<uint8_t>(value) : kDefaultTemplate;
}

std::string AnnouncerSettingsFile::Write(const Settings& settings) {
    const AnnouncerFont::LogFont& font = settings.font;
    CXmlDocument document;
    document.AddElementUtf8("Settings", "");
    // Entering the root makes the elements added next its children. The attributes go to the
    // element added last, so each group has to follow its own AddElementUtf8.
    document.EnterElement();
    document.AddElementUtf8("ResultFont", "");
    document.SetAttributeIntUtf8("lfCharSet", font.charSet);
    document.SetAttributeIntUtf8("lfClipPrecision", font.clipPrecision);
    document.SetAttributeIntUtf8("lfEscapement", font.escapement);
    document.SetAttributeIntUtf8("lfHeight", font.height);
    document.SetAttributeIntUtf8("lfItalic", font.italic);
    document.SetAttributeIntUtf8("lfOrientation", font.orientation);
    document.SetAttributeIntUtf8("lfOutPrecision", font.outPrecision);
    document.SetAttributeIntUtf8("lfPitchAndFamily", font.pitchAndFamily);
    document.SetAttributeIntUtf8("lfQuality", font.quality);
    document.SetAttributeIntUtf8("lfStrikeOut", font.strikeOut);
    document.SetAttributeIntUtf8("lfUnderline", font.underline);
    document.SetAttributeIntUtf8("lfWeight", font.weight);
    document.SetAttributeIntUtf8("lfWidth", font.width);
    document.SetAttributeUtf8("lfFaceName", LogFont::CutFaceName(font.faceName));
    document.AddElementUtf8("Info", "");
    document.SetAttributeIntUtf8("StartRow", settings.startRow);
    document.SetAttributeIntUtf8("ResultTemplate", settings.resultTemplate);
    return document.GetDocumentUtf8();
}

// A missing element leaves the caller's values alone, but a missing attribute of a ResultFont that
// is there overwrites the font field with 0. The settings are changed in place, so callers pass an
// object that already holds the defaults.
bool AnnouncerSettingsFile::Read(const std::string& text, Settings& settings) {
    CXmlDocument document;
    if (!document.SetDocumentUtf8(text) || !document.IsDocumentWellFormed()) {
        return false;
    }
    if (!document.FindElementUtf8("Settings")) {
        // Well-formed XML with another root counts as having no settings, so Load does not move
        // such a file aside.
        return true;
    }
    document.EnterElement();
    if (!document.FindElementUtf8("ResultFont")) {
        return true;
    }
    AnnouncerFont::LogFont& font = settings.font;
    font.charSet = Byte(document, "lfCharSet");
    font.clipPrecision = Byte(document, "lfClipPrecision");
    font.escapement = Int(document, "lfEscapement");
    font.height = Int(document, "lfHeight");
    font.italic = Byte(document, "lfItalic");
    font.orientation = Int(document, "lfOrientation");
    font.outPrecision = Byte(document, "lfOutPrecision");
    font.pitchAndFamily = Byte(document, "lfPitchAndFamily");
    font.quality = Byte(document, "lfQuality");
    font.strikeOut = Byte(document, "lfStrikeOut");
    font.underline = Byte(document, "lfUnderline");
    font.weight = Int(document, "lfWeight");
    font.width = Int(document, "lfWidth");
    font.faceName = LogFont::CutFaceName(document.GetAttributeUtf8("lfFaceName"));
    // Info counts only after the font.
    if (document.FindElementUtf8("Info")) {
        settings.startRow = Int(document, "StartRow");
        const std::string resultTemplate = document.GetAttributeUtf8("ResultTemplate");
        // An absent template keeps the value passed in, whereas an absent StartRow has just been
        // read as 0.
        if (!resultTemplate.empty()) {
            // A value that is no template, number or not, shows the results.
            settings.resultTemplate = ClampTemplate(Parse(resultTemplate, -1));
        }
    }
    return true;
}

bool AnnouncerSettingsFile::Load(const std::string& path, Settings& settings) {
    // Reset first, so the caller holds the defaults on every early return.
    settings = Settings();
    if (path.empty() || !FileExists(path)) {
        return true;
    }
    CXmlDocument document;
    // Read fills a separate object, which is copied to the caller only after everything succeeded.
    Settings read;
    if (!document.Load(std::filesystem::path(path)) || !document.IsDocumentWellFormed() ||
        !Read(document.GetDocumentUtf8(), read)) {
        // Moved away at once, as a later Save to the same path would replace the content.
        SetAside(path);
        return false;
    }
    settings = read;
    return true;
}

bool AnnouncerSettingsFile::Save(const std::string& path, const Settings& settings) {
    if (path.empty()) {
        return false;
    }
    std::error_code error;
    // The error_code overload does not throw. Its error is not looked at, because the write below
    // decides the result.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string text = Write(settings);
    const int result = ReplaceFileContent(path, text.data(), static_cast<uint32_t>(text.size()));
    if (result != 0) {
        DebugPrint("announcer settings %s could not be written (%d)\r\n", path.c_str(), result);
    }
    return result == 0;
}
