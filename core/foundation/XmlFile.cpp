/*
 * Moves a whole XML document between a file on disk and UTF-16 text. Reading and writing follow
 * one sequence on a local XmlTextFile: open, settle the encoding, transfer, close. The report is
 * joined from two halves, what opening and the encoding choice said and what the transfer said, so
 * the first half is taken before the file's own report is cleared. The caller's flags go in as
 * options and come back as the file's flags.
 */
#include "core/foundation/XmlFile.h"

#include "core/foundation/LastErrorText.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlScan.h"
#include "core/foundation/XmlTextFile.h"
#include "core/foundation/XmlTypes.h"

namespace {

// Counted in UTF-16 units, after the conversion from UTF-8.
constexpr size_t kMaxErrorText = 100;

bool IsEightBit(uint32_t flags) {
    return (flags & (XmlDocUtf16LittleEndian | XmlDocUtf16BigEndian)) == 0;
}

// An encoding forced by the caller replaces the one found for an 8-bit file.
void ForceEncoding(XmlTextFile& file, std::u16string_view encoding, std::u16string& head) {
    // UTF-16 files keep their encoding whatever the caller asks, and naming the encoding already
    // in use adds nothing to the report.
    if (!encoding.empty() && IsEightBit(file.Flags()) && encoding != file.Encoding()) {
        file.SetEncoding(std::u16string(encoding), true);
        head += u"forced " + std::u16string(encoding) + u" ";
    }
}

// The charset named in the value of a Content-Type meta element ("text/html; charset=utf-8").
std::u16string CharsetOf(const XmlScanState& content) {
    XmlScanState words(std::u16string_view(content.text, static_cast<size_t>(content.end)),
                       content.wordStart, content.wordEnd + 1, content.flags);
    std::u16string_view beforeLast;
    std::u16string_view last;
    while (ReadNameWord(words)) {
        // The two words before the current one are remembered, so "charset", "=", "utf-8" matches
        // when "utf-8" is the current word.
        if (beforeLast == u"charset" && last == u"=") {
            return std::u16string(words.Word());
        }
        beforeLast = last;
        last = words.Word();
    }
    return {};
}

}  // namespace

// Looks for an xml declaration before the first tag, then for a Content-Type meta element under an
// html root. Empty when neither names an encoding or the scan fails.
std::u16string FindDeclaredEncoding(std::u16string_view text) {
    XmlScanState state(text, 0, -1, 0);
    XmlNodeToken token;
    bool tagRead = false;
    for (;;) {
        const int32_t kind = NextNode(state, token);
        if (kind == XmlTokenEnd || kind == XmlTokenError) {
            return {};
        }
        if (kind == XmlNodeInstruction) {
            if (tagRead || !MatchNameText(token.name, u"xml", false)) {
                continue;
            }
            // Skips the "<?" so that the attribute search starts at the instruction's name.
            XmlScanState attributes(text, token.start + 2, token.start + token.length, 0);
            return FindAttributeInTag(attributes, u"encoding", 0)
                       ? std::u16string(attributes.Word())
                       : std::u16string();
        }
        if (kind == XmlTokenEndTag) {
            if (MatchName(state, u"head")) {
                return {};
            }
            continue;
        }
        if (kind != XmlNodeElement) {
            continue;
        }
        // Only the first element is tested as the root; any root but html ends the search at once.
        if (!tagRead) {
            tagRead = true;
            if (!MatchNameText(token.name, u"html", false)) {
                return {};
            }
            continue;
        }
        if (!MatchNameText(token.name, u"meta", false)) {
            continue;
        }
        XmlScanState equiv(text, token.start + 1, token.start + token.length, 0);
        if (!FindAttributeInTag(equiv, u"http-equiv", 0) ||
            !MatchNameText(equiv.Word(), u"Content-Type", false)) {
            continue;
        }
        // The lookup above moved its own state, so this one starts again at the tag's name and the
        // two attributes may come in either order.
        XmlScanState content(text, token.start + 1, token.start + token.length, 0);
        return FindAttributeInTag(content, u"content", 0) ? CharsetOf(content) : std::u16string();
    }
}

// On failure the text is empty and the caller's flags are unchanged.
bool ReadXmlFile(const std::filesystem::path& path, std::u16string& text, std::u16string& report,
                 uint32_t& flags, std::u16string_view encoding) {
    XmlTextFile file(flags | XmlDocReading);
    text.clear();
    if (!file.OpenXmlFile(path)) {
        report = file.Report();
        return false;
    }
    std::u16string head = file.Report();
    ForceEncoding(file, encoding, head);
    file.ClearReport();
    const bool read = file.ReadFileText(text);
    file.CloseFile();
    if (!read) {
        text.clear();
        report = file.Report();
        return false;
    }
    if (head.empty()) {
        head = file.Encoding().empty() ? u"ANSI " : file.Encoding() + u" ";
    }
    report = head + file.Report();
    flags = file.Flags();
    return true;
}

bool WriteXmlFile(const std::filesystem::path& path, const std::u16string& text,
                  std::u16string& report, uint32_t& flags, std::u16string_view encoding,
                  CAtomicFileWriter::Access access) {
    XmlTextFile file(flags | XmlDocWriting);
    if (!file.OpenXmlFile(path, access)) {
        report = file.Report();
        return false;
    }
    std::u16string head = file.Report();
    if (file.Encoding().empty() && !text.empty()) {
        std::u16string found = FindDeclaredEncoding(text);
        // Without a declaration, "<a/>" is written as UTF-8 because it begins with '<'.
        if (found.empty() && (text[0] == u'<' || (flags & XmlDocDetectedUtf8) != 0)) {
            found = u"UTF-8";
        }
        if (!found.empty()) {
            // Must come before the move below, which gives the name away.
            head += found + u" ";
            file.SetEncoding(std::move(found));
        }
    }
    ForceEncoding(file, encoding, head);
    file.ClearReport();
    // Success needs the close to succeed too; a failed write skips it.
    const bool written = file.WriteDocumentText(text) && file.CloseFile();
    report = head + file.Report();
    // The direction bits belong to this call only and are removed even when writing failed.
    flags = file.Flags() & ~(XmlDocReading | XmlDocWriting);
    return written;
}

std::u16string GetSystemErrorText() {
    std::string message = GetLastErrorText();
    const size_t lineEnd = message.find_first_of("\r\n");
    if (lineEnd != std::string::npos) {
        message.resize(lineEnd);
    }
    std::u16string text = Utf8StringToWide(message);
    if (text.size() > kMaxErrorText) {
        text.resize(kMaxErrorText);
    }
    return text;
}
