#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/foundation/AtomicFileWriter.h"

// Reading and writing XML files. The report of each operation is a short text such as
// "UTF-8 BOM + length 1497 to 1480 wide chars " or the system's message for a failure.

// Reads the file into the text. The flags' byte-order-mark bits are replaced by those of the
// file. A non-empty `encoding` forces the encoding of an 8-bit file.
bool ReadXmlFile(const std::filesystem::path& path, std::u16string& text, std::u16string& report,
                 uint32_t& flags, std::u16string_view encoding);

// Writes the text in the encoding that it declares (or that the flags' mark says), replacing the
// file only when all of it was written. A non-empty `encoding` forces the encoding of an 8-bit
// file.
bool WriteXmlFile(const std::filesystem::path& path, const std::u16string& text,
                  std::u16string& report, uint32_t& flags, std::u16string_view encoding,
                  CAtomicFileWriter::Access access = CAtomicFileWriter::Access::AsBefore);

// The encoding that the text names in its XML declaration, or in the Content-Type meta element of
// an HTML head; empty when it names none.
std::u16string FindDeclaredEncoding(std::u16string_view text);

// The system's message for the last error, at most 100 characters, cut before a line break.
std::u16string GetSystemErrorText();
