#include "core/foundation/XmlTextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "core/foundation/FileFunctions.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlCodePage.h"
#include "core/foundation/XmlCodePoints.h"
#include "core/foundation/XmlConvert.h"
#include "core/foundation/XmlFile.h"
#include "core/foundation/XmlScan.h"
#include "core/foundation/XmlTypes.h"

namespace {

struct ByteOrderMark {
    std::string_view bytes;
    const char16_t* encoding;
    uint32_t flag;
};

// In the order they are tested and written.
constexpr ByteOrderMark kByteOrderMarks[] = {
    {"\xEF\xBB\xBF", u"UTF-8", XmlDocUtf8Bom},
    {"\xFF\xFE", u"UTF-16LE", XmlDocUtf16LittleEndian},
    {"\xFE\xFF", u"UTF-16BE", XmlDocUtf16BigEndian},
};

constexpr size_t kDetectionBytes = 1024;
// Offsets of a document are 32-bit; a bigger file is refused before anything is allocated.
constexpr int64_t kMaxFileBytes = int64_t{1} << 30;

// Reads up to `count` bytes at the end of the buffer; fewer at the end of the file.
bool ReadBytes(int fd, std::string& buffer, size_t count) {
    const size_t start = buffer.size();
    buffer.resize(start + count);
    size_t done = 0;
    const bool succeeded = ReadAllBytes(fd, buffer.data() + start, count, done);
    buffer.resize(start + done);
    return succeeded;
}

// The encoding that a reader takes for a file beginning with these bytes (at most the first
// kDetectionBytes): a byte-order mark's (then `mark` is set), else the declared one, else UTF-8
// for a first "<"; empty when it has to look at the whole text.
std::u16string DetectEncoding(std::string_view head, const ByteOrderMark*& mark) {
    mark = nullptr;
    for (const ByteOrderMark& bom : kByteOrderMarks) {
        if (head.starts_with(bom.bytes)) {
            mark = &bom;
            return bom.encoding;
        }
    }
    head = head.substr(0, kDetectionBytes);
    std::u16string encoding = FindDeclaredEncoding(Utf8StringToWide(std::string(head)));
    if (encoding.empty() && !head.empty() && head[0] == '<') {
        encoding = u"UTF-8";
    }
    return encoding;
}

// The encoding of an 8-bit text that names none: UTF-8 when it is valid UTF-8, else ANSI.
bool DetectsAsUtf8(const std::string& bytes) {
    return IsValidUtf8(bytes.data(), bytes.size(), nullptr);
}

bool IsUtf8(std::u16string_view encoding) {
    return GetCodePage(encoding) == kCodePageUtf8;
}

}  // namespace

bool XmlTextFile::IsUtf16() const {
    return (m_flags & (XmlDocUtf16LittleEndian | XmlDocUtf16BigEndian)) != 0;
}

bool XmlTextFile::OpenXmlFile(const std::filesystem::path& path, CAtomicFileWriter::Access access) {
    m_report.clear();
    bool mark = false;
    if ((m_flags & XmlDocWriting) != 0) {
        if (!m_writer.Open(path, access)) {
            m_report = GetSystemErrorText();
            return false;
        }
        m_unitSize = 1;
        m_byteLength = 0;
        for (const ByteOrderMark& bom : kByteOrderMarks) {
            if ((m_flags & bom.flag) == 0) {
                continue;
            }
            if (!m_writer.Write(bom.bytes.data(), bom.bytes.size())) {
                m_report = GetSystemErrorText();
                m_writer.Abandon();
                return false;
            }
            // The mark fixes the encoding, so that the text after it is what it announces.
            m_encoding = bom.encoding;
            m_unitSize = bom.bytes.size() == 2 ? 2 : 1;
            mark = true;
            break;
        }
    } else {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            m_report = GetSystemErrorText();
            return false;
        }
        m_file.Reset(fd);
        struct stat status {};
        if (fstat(fd, &status) != 0) {
            m_report = GetSystemErrorText();
            m_file.Reset();
            return false;
        }
        if (status.st_size > kMaxFileBytes) {
            errno = EFBIG;
            m_report = GetSystemErrorText();
            m_file.Reset();
            return false;
        }
        const size_t size = status.st_size > 0 ? static_cast<size_t>(status.st_size) : 0;
        m_bytes.clear();
        m_bytes.reserve(size);
        if (!ReadBytes(fd, m_bytes, std::min(size, kDetectionBytes))) {
            m_report = GetSystemErrorText();
            m_file.Reset();
            return false;
        }
        m_byteLength = static_cast<int64_t>(size);
        m_flags &= ~kXmlDocEncodingFlags;
        m_unitSize = 1;
        m_markLength = 0;
        const ByteOrderMark* bom = nullptr;
        m_encoding = DetectEncoding(m_bytes, bom);
        if (bom != nullptr) {
            m_flags |= bom->flag;
            m_markLength = bom->bytes.size();
            m_byteLength -= static_cast<int64_t>(m_markLength);
            m_unitSize = bom->bytes.size() == 2 ? 2 : 1;
            mark = true;
        }
    }
    if (!m_encoding.empty()) {
        m_report = m_encoding + (mark ? u" BOM +" : u"") + u" ";
    }
    return true;
}

// Reads the rest of the file; the buffer gets the units after the mark, zero units removed.
bool XmlTextFile::ReadFileContent(std::string& buffer) {
    const size_t total = static_cast<size_t>(m_byteLength) + m_markLength;
    if (m_bytes.size() < total && !ReadBytes(m_file.Get(), m_bytes, total - m_bytes.size())) {
        m_report = GetSystemErrorText();
        return false;
    }
    buffer = std::move(m_bytes);
    m_bytes.clear();
    buffer.erase(0, std::min(m_markLength, buffer.size()));
    const size_t unitSize = static_cast<size_t>(m_unitSize);
    buffer.resize(buffer.size() / unitSize * unitSize);
    m_unitCount = static_cast<int64_t>(buffer.size() / unitSize);
    m_report = u"length " + XmlDecimalText(m_unitCount) + u" ";
    size_t kept = buffer.size();
    if (buffer.find('\0') != std::string::npos) {
        kept = 0;
        for (size_t i = 0; i < buffer.size(); i += unitSize) {
            if (buffer[i] == 0 && (unitSize == 1 || buffer[i + 1] == 0)) {
                continue;
            }
            for (size_t k = 0; k < unitSize; ++k) {
                buffer[kept++] = buffer[i + k];
            }
        }
    }
    const int64_t removed = m_unitCount - static_cast<int64_t>(kept / unitSize);
    buffer.resize(kept);
    if (removed != 0) {
        m_report += u"(" + XmlDecimalText(removed) + u" nulls removed) ";
        m_unitCount -= removed;
    }
    if (unitSize == 2 && (m_flags & XmlDocUtf16BigEndian) != 0) {
        m_report += u"endian swap ";
    }
    return true;
}

bool XmlTextFile::ReadFileText(std::u16string& text) {
    text.clear();
    if (m_byteLength == 0) {
        m_report = u"0 length ";
        return true;
    }
    std::string bytes;
    if (!ReadFileContent(bytes)) {
        return false;
    }
    if (IsUtf16()) {
        const bool bigEndian = (m_flags & XmlDocUtf16BigEndian) != 0;
        text.resize(bytes.size() / 2);
        for (size_t i = 0; i < text.size(); ++i) {
            const auto first = static_cast<unsigned char>(bytes[2 * i]);
            const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
            text[i] = bigEndian ? static_cast<char16_t>((first << 8) | second)
                                : static_cast<char16_t>((second << 8) | first);
        }
        return true;
    }
    if (m_encoding.empty()) {
        if (DetectsAsUtf8(bytes)) {
            m_encoding = u"UTF-8";
            m_flags |= XmlDocDetectedUtf8;
        }
        m_report += u"(used UTF-8 detection) ";
    }
    text = ConvertText(bytes, m_encoding);
    m_report += u"to " + XmlDecimalText(static_cast<int64_t>(text.size())) + u" wide chars ";
    return true;
}

bool XmlTextFile::WriteDocumentText(const std::u16string& text) {
    if (text.empty()) {
        m_report = u"0 length ";
        return true;
    }
    std::string bytes;
    std::u16string conversion;
    if (IsUtf16()) {
        const bool bigEndian = (m_flags & XmlDocUtf16BigEndian) != 0;
        bytes.resize(text.size() * 2);
        for (size_t i = 0; i < text.size(); ++i) {
            const auto high = static_cast<char>(text[i] >> 8);
            const auto low = static_cast<char>(text[i] & 0xFF);
            bytes[2 * i] = bigEndian ? high : low;
            bytes[2 * i + 1] = bigEndian ? low : high;
        }
        m_unitCount = static_cast<int64_t>(text.size());
        if (bigEndian) {
            m_report += u"endian swap ";
        }
    } else {
        bool lost = false;
        bytes = ConvertText(text, m_encoding, lost);
        if ((m_flags & XmlDocUtf8Bom) == 0 && !m_encodingForced && !lost &&
            !ReadsBackAs(bytes, text)) {
            // Without a mark the next load would take these bytes for something else: text
            // that begins like a mark, or an encoding whose declaration does not survive it.
            // UTF-8 and undeclared ANSI text are written in UTF-8 after a mark, which the
            // reader trusts before anything else; other encodings cannot be saved faithfully.
            // An encoding forced by the caller is read back with the same force.
            if (!m_encoding.empty() && !IsUtf8(m_encoding)) {
                m_report = u"encoding " + m_encoding + u" cannot be read back ";
                return false;
            }
            if (!m_writer.Write(kByteOrderMarks[0].bytes.data(), kByteOrderMarks[0].bytes.size())) {
                m_report = GetSystemErrorText();
                return false;
            }
            m_flags |= XmlDocUtf8Bom;
            m_encoding = kByteOrderMarks[0].encoding;
            bytes = WStringToUtf8(text);
            m_report += u"UTF-8 BOM + ";
        }
        m_unitCount = static_cast<int64_t>(bytes.size());
        conversion =
            u"from wide length " + XmlDecimalText(static_cast<int64_t>(text.size())) + u" ";
        if (lost) {
            conversion += u"(chars lost in conversion!) ";
        }
    }
    if (!m_writer.Write(bytes.data(), bytes.size())) {
        m_report = GetSystemErrorText();
        return false;
    }
    m_report += u"length " + XmlDecimalText(m_unitCount) + u" " + conversion;
    return true;
}

bool XmlTextFile::ReadsBackAs(const std::string& bytes, const std::u16string& text) const {
    const ByteOrderMark* mark = nullptr;
    std::u16string encoding = DetectEncoding(bytes, mark);
    if (mark != nullptr) {
        return false;
    }
    // As the reader does: zero bytes are dropped, an undeclared text is UTF-8 when it can be.
    std::string kept = bytes;
    std::erase(kept, '\0');
    if (encoding.empty() && DetectsAsUtf8(kept)) {
        encoding = u"UTF-8";
    }
    std::u16string expected = text;
    std::erase(expected, u'\0');
    return ConvertText(kept, encoding) == expected;
}

bool XmlTextFile::CloseFile() {
    const uint32_t mode = m_flags & (XmlDocReading | XmlDocWriting);
    m_flags &= ~(XmlDocReading | XmlDocWriting);
    if (m_file.IsValid()) {
        m_file.Reset();
        return true;
    }
    if ((mode & XmlDocWriting) != 0 && m_writer.IsOpen()) {
        if (!m_writer.Commit()) {
            m_report = GetSystemErrorText();
            return false;
        }
        return true;
    }
    return false;
}
