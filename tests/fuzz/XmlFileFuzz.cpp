// An XML file in any encoding: loaded, edited, saved and loaded again, it is the document that
// was saved (zero characters, which no file keeps, and characters its encoding lacks, which the
// save reports, aside).
#include "core/foundation/XmlDocument.h"
#include "core/foundation/XmlTypes.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The static folder is made on the first call and shared by the seeds and each later input, so the
// files in it are overwritten rather than piling up.
const std::filesystem::path& Folder() {
    static const TempDir folder;
    return folder.Path();
}

// The stream closes on return, so the bytes are in the file before a caller opens it again.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::u16string WithoutZeros(std::u16string text) {
    std::erase(text, u'\0');
    return text;
}

// Writes no byte order mark; callers put it in front. U+20AC becomes AC 20 in little-endian order
// and 20 AC in big-endian.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    // One document saved in each encoding the reader tells apart.
    const std::u16string body = u"<run name=\"Final \u00e9\u20ac\"><lap n=\"1\">0:59.123</lap></run>";
    std::vector<std::string> seeds;
    // The empty name stands for a document with no XML declaration.
    for (const char* declared : {"UTF-8", "windows-1252", "ISO-8859-1", "UTF-7", ""}) {
        CXmlDocument document;
        const std::string head = *declared == '\0'
                                     ? std::string()
                                     : std::string("<?xml version=\"1.0\" encoding=\"") +
                                           declared + "\"?>";
        document.SetDocumentString(std::u16string(head.begin(), head.end()) + body);
        // The zero byte put before the file's bytes is the edit choice the fuzz target takes off
        // first; zero means no edit.
        if (document.Save(Folder() / "seed.xml"))
            seeds.push_back(std::string(1, '\0') + ReadBytes(Folder() / "seed.xml"));
    }
    seeds.push_back(std::string(1, '\1') + "\xFF\xFE" + Utf16(body, false));
    seeds.push_back(std::string(1, '\1') + "\xFE\xFF" + Utf16(body, true));
    // The length is given because the literal holds a zero byte, at which a plain C string would
    // end: three bytes, then the four of <a/>.
    seeds.push_back(std::string(1, '\2') + std::string("\xFF\0\xFE<a/>", 7));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t edit = input.Byte();
    const std::filesystem::path in = Folder() / "in.xml";
    const std::filesystem::path out = Folder() / "out.xml";
    WriteBytes(in, input.Rest());
    CXmlDocument document;
    if (!document.Load(in))
        return 0;
    if ((edit & 1) != 0 && document.FindElement(nullptr))
        document.SetAttributeUtf8("edited", "\xC3\xA9<&>");
    // Runs after the attribute edit, so a choice of 3 does both.
    if ((edit & 2) != 0)
        document.SetDocumentString(u"\ufeff" + document.GetDocumentText());
    const std::u16string saved = document.GetDocumentText();
    // Without this, a file left by an earlier input could be loaded below in place of this one's.
    std::filesystem::remove(out);
    if (!document.Save(out))
        return 0;
    const std::u16string report = document.GetResultText();
    if (report.find(u"lost") != std::u16string::npos)
        return 0;
    CXmlDocument again;
    const bool loaded = again.Load(out);
    // Loading may fail only if nothing but zero characters was saved; the next check then requires
    // the second document to be empty too.
    FUZZ_CHECK(loaded || WithoutZeros(saved).empty());
    FUZZ_CHECK(WithoutZeros(again.GetDocumentText()) == WithoutZeros(saved));
    return 0;
}
