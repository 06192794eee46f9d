#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/foundation/AtomicFileWriter.h"
#include "core/foundation/FileHandle.h"

// One read or write of an XML file: the file, its byte-order mark and encoding, and the report
// of the operation. A file is written to a temporary file that replaces it only when complete.
class XmlTextFile {
public:
    // The document flags, with XmlDocReading or XmlDocWriting for the mode.
    explicit XmlTextFile(uint32_t flags) : m_flags(flags) {}

    // Opens the file in the mode of the flags. Reading: the byte-order mark decides the encoding,
    // else the declaration in the first bytes, else a first "<" means UTF-8. Writing: the mark
    // of the flags is written first.
    bool OpenXmlFile(const std::filesystem::path& path,
                     CAtomicFileWriter::Access access = CAtomicFileWriter::Access::AsBefore);
    // Reads the rest of an open file as UTF-16 text.
    bool ReadFileText(std::u16string& text);
    // Converts the text to the file's encoding and writes it. An 8-bit text that the next load
    // would not read back as it is (it begins like a byte-order mark, or its encoding garbles
    // its own declaration) is written in UTF-8 after a mark when it is UTF-8 or undeclared ANSI,
    // and refused in any other encoding (unless the caller forced it).
    bool WriteDocumentText(const std::u16string& text);
    // Closes the file (a written file replaces the old one now); false when none was open or the
    // file could not be completed.
    bool CloseFile();

    uint32_t Flags() const { return m_flags; }
    const std::u16string& Report() const { return m_report; }
    void ClearReport() { m_report.clear(); }
    const std::u16string& Encoding() const { return m_encoding; }
    // A forced encoding is the caller's choice: the caller reads the file back with it.
    void SetEncoding(std::u16string encoding, bool forced = false) {
        m_encoding = std::move(encoding);
        m_encodingForced = forced;
    }

private:
    bool ReadFileContent(std::string& buffer);
    bool IsUtf16() const;
    // Whether a load of these 8-bit bytes, written without a mark, gives the text again.
    bool ReadsBackAs(const std::string& bytes, const std::u16string& text) const;

    CFileHandle m_file;
    CAtomicFileWriter m_writer;
    uint32_t m_flags;
    int64_t m_byteLength = 0;
    int m_unitSize = 1;
    int64_t m_unitCount = 0;
    std::u16string m_report;
    std::u16string m_encoding;
    bool m_encodingForced = false;
    // The bytes read so far: those the mark and the declaration were looked for in.
    std::string m_bytes;
    size_t m_markLength = 0;
};
