#pragma once

#include "console/timing/AnnouncerFont.h"

#include <cstdint>
#include <string>

// The settings file of one announcer window, "Config/Announcer<n>.xml" under the data folder
// (n: the number of the window's monitor): root "Settings", in it "ResultFont" with the font's
// fourteen fields, then "Info" with "StartRow" and "ResultTemplate". Reading is lenient: a
// missing field reads 0, the template is read only after the font and is held within 0 to 3
// (else 1), a face name is cut to what a logical font holds. A file that cannot be read as XML is
// moved aside, never written over. User interface thread.
class AnnouncerSettingsFile {
public:
    static constexpr uint8_t kDefaultTemplate = 1;
    static constexpr uint8_t kMaxTemplate = 3;

    struct Settings {
        AnnouncerFont::LogFont font = AnnouncerFont::Default();
        int32_t startRow = 0;
        uint8_t resultTemplate = kDefaultTemplate;
        friend bool operator==(const Settings&, const Settings&) = default;
    };

    // The file of the monitor's window under the process's data folder; empty without one.
    static std::string PathFor(int32_t monitorNumber);
    // A template from a file: 0 to 3 as they are, anything else Results (1).
    static uint8_t ClampTemplate(int64_t value);

    // The document text, fields in the file's order.
    static std::string Write(const Settings& settings);
    // Reads a document into the settings; what the document lacks keeps its default. False when
    // the text is no XML document.
    static bool Read(const std::string& document, Settings& settings);

    // Reads the file. A missing file gives the defaults (true); a file that is no XML document
    // gives the defaults and is moved aside (false).
    static bool Load(const std::string& path, Settings& settings);
    // Writes the file whole (a temporary file renamed over it); false when it could not be
    // written.
    static bool Save(const std::string& path, const Settings& settings);
};
