#pragma once

#include <set>
#include <string>
#include <vector>

// The image formats the picture dialogs offer, in their order, kept to those this installation
// can read (open) or write (save): a row whose format the image library can handle in neither
// direction is left out of both dialogs. Filters are in the file dialog service's form
// ("BMP files (*.bmp);;JPG files (*.jpg *.jpeg)"); filter indexes count the rows usable in that
// direction from 0.
class ImageFormatTable {
public:
    struct Format {
        int id = 0;
        std::string description;
        std::string patterns;  // ";"-separated, "*.jpg;*.jpeg"
        std::string library;   // the image library's name of the format
        bool open = false;
        bool save = false;
    };

    // The formats the library reads and writes, by its names ("bmp", "jpeg" ...).
    ImageFormatTable(const std::set<std::string>& readable, const std::set<std::string>& writable);

    // Every row before trimming.
    static const std::vector<Format>& AllFormats();

    const std::vector<Format>& Formats() const { return m_formats; }
    std::string GetFormatDescription(int id) const;
    std::string GetFormatPatterns(int id) const;
    std::string BuildFilter(bool open) const;
    // The id's position among the rows usable in that direction, -1 when absent; count gets the
    // number of usable rows passed (all of them when absent).
    int GetFilterIndex(int id, bool open, int* count = nullptr) const;
    // The id at the position among the usable rows, -1 when none.
    int GetFormatAtFilterIndex(int index, bool open) const;
    bool CanSave(int id) const;
    // The extension of the format's first pattern ("jpg"), empty for an id not in the table.
    std::string GetDefaultExtension(int id) const;
    // The image library's name of the format, empty for an id not in the table.
    std::string GetLibraryFormat(int id) const;

private:
    const Format* Find(int id) const;

    std::vector<Format> m_formats;
};
