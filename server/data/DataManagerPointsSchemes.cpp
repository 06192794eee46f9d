// The data manager's conversion of the points schemes of releases before UTF-8 texts.
#include "server/data/DataManager.h"

#include "core/foundation/VxBuffer.h"
#include "core/foundation/XmlCodePoints.h"
#include "core/foundation/XmlFile.h"
#include "server/data/StoredForms.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What a points scheme file holds, as far as its conversion goes.
enum class SchemeText { Convert, Utf8, Marked, NotEightBit };

SchemeText Classify(std::string_view text) {
    static constexpr std::string_view kMarks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    for (std::string_view mark : kMarks) {
        if (text.substr(0, mark.size()) == mark) {
            return SchemeText::Marked;
        }
    }
    // UTF-16 or UTF-32 without a mark, or no text at all: cutting it at the zero would destroy it.
    if (text.find('\0') != std::string_view::npos) {
        return SchemeText::NotEightBit;
    }
    // The text holds no zero byte here, so the whole of it is tested.
    if (IsValidUtf8(text.data(), text.size(), nullptr)) {
        return SchemeText::Utf8;
    }
    // A file that names its encoding is read in that encoding by everyone; it needs no
    // conversion. Only the head is looked at, widened byte by byte, as the declaration is ASCII.
    const std::string_view head = text.substr(0, 512);
    const std::u16string wide(head.begin(), head.end());
    if (!FindDeclaredEncoding(wide).empty()) {
        return SchemeText::Marked;
    }
    return SchemeText::Convert;
}

bool IsXmlName(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".xml";
}

}  // namespace

int CDataManager::ConvertPointsSchemes() {
    const fs::path folder = fs::path(GetDataRoot()) / "Points";
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code kind;
        if (entry->is_regular_file(kind) && IsXmlName(entry->path())) {
            files.push_back(entry->path());
        }
    }
    int converted = 0;
    for (const fs::path& file : files) {
        const std::string path = file.string();
        const std::string name = file.filename().string();
        try {
            CVxBuffer content(4096);
            if (const int read = m_dataFolder.ReadWhole(path, content); read != 0) {
                WriteLog("datamanager",
                         "Pointsscheme " + name + " could not be converted (read error " +
                             std::to_string(read) + ")",
                         kLevelInfo, 0);
                continue;
            }
            const std::string text(reinterpret_cast<const char*>(content.GetData()),
                                   content.GetLength());
            const SchemeText kind = Classify(text);
            if (kind != SchemeText::Convert) {
                if (kind == SchemeText::NotEightBit) {
                    WriteLog("datamanager",
                             "Pointsscheme " + name +
                                 " holds zero bytes and no byte-order mark; it is not an 8-bit "
                                 "text and is left as it is",
                             kLevelInfo, 0);
                }
                continue;
            }
            const std::string utf8 = OlderTextToUtf8(text, static_cast<unsigned>(GetCodePage()));
            CVxBuffer output(utf8.size() + 1);
            output.PutBytes(utf8.data(), utf8.size());
            if (const int written = m_dataFolder.WriteWhole(path, output); written != 0) {
                WriteLog("datamanager",
                         "Pointsscheme " + name + " could not be converted to Unicode (write error " +
                             std::to_string(written) + ")",
                         kLevelInfo, 0);
                continue;
            }
            ++converted;
        } catch (const std::exception&) {
            // Out of memory: the files not reached keep their old texts for the next load.
            WriteLog("datamanager",
                     "Error converting pointsscheme data (error " + std::to_string(ENOMEM) + ")",
                     kLevelInfo, 0);
            break;
        }
    }
    WriteLog("datamanager",
             std::to_string(converted) + " pointsschemes have been converted to Unicode",
             kLevelInfo, 0);
    return converted;
}
