/*
 * Keeps the picture dialogs' format rows that the image library can use here and answers questions
 * about them by id or by filter position. The constructor trims the fixed list once, and no later
 * call changes the rows; lookups by id go through Find. BuildFilter, GetFilterIndex and
 * GetFormatAtFilterIndex walk the rows in the same order with the same open or save test, so a
 * filter index leads back to its id only when all three are called for the same direction.
 */
#include "console/ui/ImageFormatTable.h"

#include "core/foundation/TextFunctions.h"

ImageFormatTable::ImageFormatTable(const std::set<std::string>& readable,
                                   const std::set<std::string>& writable) {
    // Each row is copied, because its flags are cleared here while the shared static list has to
    // stay whole for the next table. A direction survives only if both the row and the library
    // allow it: "wmf" is never saved, even if writable names it.
    for (Format format : AllFormats()) {
        format.open = format.open && readable.count(format.library) != 0;
        format.save = format.save && writable.count(format.library) != 0;
        if (format.open || format.save) {
            m_formats.push_back(format);
        }
    }
}

const std::vector<ImageFormatTable::Format>& ImageFormatTable::AllFormats() {
    // The row order is the order of the dialog filters; the ids follow no order and are never
    // positions. Patterns must start with "*.", which GetDefaultExtension skips by length.
    static const std::vector<Format> formats = {
        {1, "BMP files", "*.bmp", "bmp", true, true},
        {3, "JPG files", "*.jpg;*.jpeg", "jpeg", true, true},
        {4, "PNG files", "*.png", "png", true, true},
        {17, "MNG files", "*.mng;*.jng;*.png", "mng", true, true},
        {5, "ICO CUR files", "*.ico;*.cur", "ico", true, true},
        {6, "TIF files", "*.tif;*.tiff", "tiff", true, true},
        {7, "TGA files", "*.tga", "tga", true, true},
        {8, "PCX files", "*.pcx", "pcx", true, true},
        {9, "WBMP files", "*.wbmp", "wbmp", true, true},
        {10, "WMF EMF files", "*.wmf;*.emf", "wmf", true, false},
        {11, "JP2 files", "*.j2k;*.jp2", "jp2", true, true},
        {12, "JPC files", "*.j2c;*.jpc", "jpc", true, true},
        {13, "PGX files", "*.pgx", "pgx", true, true},
        {15, "RAS files", "*.ras", "ras", true, true},
        {14, "PNM files", "*.pnm;*.pgm;*.ppm", "ppm", true, true},
        {18, "SKA files", "*.ska", "ska", true, true},
        {19, "RAW files",
         "*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;"
         "*.mef;*.orf",
         "raw", true, false},
    };
    return formats;
}

const ImageFormatTable::Format* ImageFormatTable::Find(int id) const {
    for (const Format& format : m_formats) {
        if (format.id == id) {
            return &format;
        }
    }
    return nullptr;
}

std::string ImageFormatTable::GetFormatDescription(int id) const {
    const Format* format = Find(id);
    return format != nullptr ? format->description : std::string();
}

std::string ImageFormatTable::GetFormatPatterns(int id) const {
    const Format* format = Find(id);
    return format != nullptr ? format->patterns : std::string();
}

std::string ImageFormatTable::BuildFilter(bool open) const {
    std::string filter;
    for (const Format& format : m_formats) {
        if (open ? format.open : format.save) {
            std::string patterns = format.patterns;
            // A blank must replace ";" inside a row, since ";;" is what separates the rows of the
            // filter.
            ReplaceAll(patterns, ";", " ");
            if (!filter.empty()) {
                filter += ";;";
            }
            filter += format.description + " (" + patterns + ")";
        }
    }
    return filter;
}

// With every format usable, id 4 gives index 2 and count 3 when opening; id 10 when saving gives
// -1 and count 15, as its row is skipped.
int ImageFormatTable::GetFilterIndex(int id, bool open, int* count) const {
    int passed = 0;
    int index = -1;
    for (const Format& format : m_formats) {
        if (!(open ? format.open : format.save)) {
            continue;
        }
        ++passed;
        if (format.id == id) {
            index = passed - 1;
            break;
        }
    }
    if (count != nullptr) {
        *count = passed;
    }
    return index;
}

int ImageFormatTable::GetFormatAtFilterIndex(int index, bool open) const {
    int position = 0;
    for (const Format& format : m_formats) {
        if (open ? format.open : format.save) {
            // The position advances on usable rows only; a negative index matches none and ends in
            // -1.
            if (position++ == index) {
                return format.id;
            }
        }
    }
    return -1;
}

bool ImageFormatTable::CanSave(int id) const {
    const Format* format = Find(id);
    return format != nullptr && format->save;
}

std::string ImageFormatTable::GetDefaultExtension(int id) const {
    const Format* format = Find(id);
    if (format == nullptr) {
        return {};
    }
    const std::string& patterns = format->patterns;
    // "*.jpg;*.jpeg" has its ";" at 5, so 3 characters from offset 2 give "jpg". Without a ";" the
    // length is huge and substr stops at the end of the text.
    return patterns.substr(2, patterns.find(';') - 2);
}

std::string ImageFormatTable::GetLibraryFormat(int id) const {
    const Format* format = Find(id);
    return format != nullptr ? format->library : std::string();
}
