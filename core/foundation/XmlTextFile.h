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
    bool OpenXmlFile(const std::filesystem::path& path);
    // Reads the rest of an open file as UTF-16 text.
    bool ReadFileText(std::u16string& text);
    // Converts the text to the file's encoding and writes it.
    bool WriteDocumentText(const std::u16string& text);
    // Closes the file (a written file replaces the old one now); false when none was open or the
    // file could not be completed.
    bool CloseFile();

    uint32_t Flags() const { return m_flags; }
    const std::u16string& Report() const { return m_report; }
    void ClearReport() { m_report.clear(); }
    const std::u16string& Encoding() const { return m_encoding; }
    void SetEncoding(std::u16string encoding) { m_encoding = std::move(encoding); }

private:
    bool ReadFileContent(std::string& buffer);
    bool IsUtf16() const;

    CFileHandle m_file;
    CAtomicFileWriter m_writer;
    uint32_t m_flags;
    int64_t m_byteLength = 0;
    int m_unitSize = 1;
    int64_t m_unitCount = 0;
    std::u16string m_report;
    std::u16string m_encoding;
    // The bytes read so far: those the mark and the declaration were looked for in.
    std::string m_bytes;
    size_t m_markLength = 0;
};
