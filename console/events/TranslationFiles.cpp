/*
 * Moves transponder translations between files and the store. An import loads the whole file,
 * takes a snapshot of the stored numbers and codes, and lets the text or the binary reader cut the
 * bytes into entries. Both readers pass their entries through one check, which compares them with
 * the snapshot and with the entries accepted so far. Records are created and committed only after
 * that. An export goes the other way, building the full text before it opens the file. No state is
 * kept between calls: snapshot, queued sets and tallies are passed as arguments.
 */
#include "console/events/TranslationFiles.h"

#include "core/comm/RMComm.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/ModifyTxTranslation.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <utility>

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Puts the lowest byte first whatever the machine's byte order: 39 30 00 00 gives 0x3039, which is
// 12345. The caller must make sure that four bytes can be read from that position, since the index
// is not checked.
uint32_t ReadU32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// The transponder text of a line: up to its first CR; a NUL ends it as well, as the code reader
// reads C texts.
uint32_t ReadCode(std::string_view text) {
    // Without a CR, find gives npos and the whole text is taken. The copy supplies the closing NUL
    // that a string_view lacks.
    const std::string code(text.substr(0, text.find('\r')));
    return ParseTransponderCode(code.c_str());
}

}  // namespace

TranslationFiles::Known TranslationFiles::KnownOf(CRMComm& comm) {
    Known known;
    for (CBaseTxTranslation* t = comm.GetFirstTxTranslation(); t != nullptr;
         t = comm.GetNextTxTranslation()) {
        known.shortNumbers.insert(t->GetText());
        known.codes.insert(t->GetId());
    }
    return known;
}

bool TranslationFiles::IsTextFile(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: lists.txt/club has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return false;
    }
    return Lower(path.substr(dot + 1)) == "txt";
}

std::string TranslationFiles::ExportPath(const std::string& chosen) {
    if (IsTextFile(chosen) || chosen.find(".txt") != std::string::npos) {
        return chosen;
    }
    return chosen + ".txt";
}

// The first test that applies decides. A line whose short number is stored is therefore skipped
// even if its code is out of range, and the code is looked at only for a new short number.
TranslationFiles::Check TranslationFiles::CheckEntry(
    const Entry& entry, const Known& known, const std::unordered_set<std::string>& queuedNumbers,
    const std::unordered_set<uint32_t>& queuedCodes) {
    const std::string& number = entry.shortNumber;
    if (number.empty() || number == "0" || number.size() > kLongestShortNumber) {
        return Check::kError;
    }
    if (known.shortNumbers.count(number) != 0) {
        return Check::kSkip;
    }
    // Two lines of one file for one short number (or one transponder) would leave which one
    // counts to the order the server applies them in.
    if (queuedNumbers.count(number) != 0) {
        return Check::kError;
    }
    // A text line without a tab still has the default code 0 and fails here.
    if (entry.code < kSmallestCode || entry.code > kLargestCode) {
        return Check::kError;
    }
    if (known.codes.count(entry.code) != 0) {
        return Check::kSkip;
    }
    if (queuedCodes.count(entry.code) != 0) {
        return Check::kError;
    }
    return Check::kAdd;
}

// Only accepted entries join the queued sets, so a failed line does not block a later one: 12 with
// code 5 is an error, and 12 with code 20000 further down is still added if neither is stored.
void TranslationFiles::Take(Reading& reading, Entry entry, const Known& known,
                            std::unordered_set<std::string>& queuedNumbers,
                            std::unordered_set<uint32_t>& queuedCodes) {
    switch (CheckEntry(entry, known, queuedNumbers, queuedCodes)) {
        case Check::kAdd:
            // Both inserts must precede the move, which leaves the short number unspecified.
            queuedNumbers.insert(entry.shortNumber);
            queuedCodes.insert(entry.code);
            reading.added.push_back(std::move(entry));
            break;
        case Check::kSkip:
            ++reading.skipped;
            break;
        case Check::kError:
            ++reading.errors;
            break;
    }
}

TranslationFiles::Reading TranslationFiles::ReadText(std::string_view bytes, const Known& known) {
    Reading reading;
    std::unordered_set<std::string> queuedNumbers;
    std::unordered_set<uint32_t> queuedCodes;
    size_t start = 0;
    // With <= the piece after the last LF gets its round even when it is empty; size + 1 then ends
    // the loop.
    while (start <= bytes.size()) {
        const size_t lf = bytes.find('\n', start);
        const bool last = lf == std::string_view::npos;
        std::string_view line = bytes.substr(start, last ? std::string_view::npos : lf - start);
        start = last ? bytes.size() + 1 : lf + 1;
        std::string lastLine;
        if (last) {
            // The bytes after the last LF are read as if the file had one more CR, less its first
            // CR: a last line without an end is read whole, one ending in CR alone as well.
            lastLine.assign(line).append(1, '\r');
            lastLine.erase(lastLine.find('\r'), 1);
            line = lastLine;
        }
        if (line.empty()) {
            // A blank line of a file whose lines end in LF alone.
            continue;
        }
        Entry entry;
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            // The whole line less its first CR is the short number; there is no code.
            std::string number(line);
            if (const size_t cr = number.find('\r'); cr != std::string::npos) {
                number.erase(cr, 1);
            }
            entry.shortNumber = std::move(number);
        } else {
            entry.shortNumber = std::string(line.substr(0, tab));
            entry.code = ReadCode(line.substr(tab + 1));
        }
        Take(reading, std::move(entry), known, queuedNumbers, queuedCodes);
    }
    return reading;
}

TranslationFiles::Reading TranslationFiles::ReadBinary(std::string_view bytes, const Known& known) {
    Reading reading;
    if (bytes.size() < kBinaryHeaderSize) {
        reading.rejected = true;
        return reading;
    }
    const auto count = static_cast<int32_t>(ReadU32(bytes, 2));
    // Dividing avoids a product that could overflow. A file of 30 bytes has room for (30 - 6) / 8
    // = 3 records, so a count of 4 is refused, while bytes beyond the counted records are ignored.
    const size_t fits = (bytes.size() - kBinaryHeaderSize) / kBinaryRecordSize;
    if (count < 0 || static_cast<size_t>(count) > fits) {
        reading.rejected = true;
        return reading;
    }
    std::unordered_set<std::string> queuedNumbers;
    std::unordered_set<uint32_t> queuedCodes;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        const size_t at = kBinaryHeaderSize + i * kBinaryRecordSize;
        Entry entry;
        // The value is signed, and the check sees its decimal text: 0 becomes "0" and is an error,
        // 10000 is too long.
        entry.shortNumber = std::to_string(static_cast<int32_t>(ReadU32(bytes, at)));
        entry.code = ReadU32(bytes, at + 4);
        Take(reading, std::move(entry), known, queuedNumbers, queuedCodes);
    }
    return reading;
}

std::string TranslationFiles::TextLine(const Entry& entry) {
    char code[21] = {};
    FormatTransponderCode(code, sizeof code, entry.code);
    std::string line;
    line.reserve(entry.shortNumber.size() + std::strlen(code) + 3);
    line.append(entry.shortNumber).append(1, '\t').append(code).append("\r\n");
    return line;
}

std::string TranslationFiles::WriteText(CRMComm& comm) {
    std::string text;
    for (CBaseTxTranslation* t = comm.GetFirstTxTranslation(); t != nullptr;
         t = comm.GetNextTxTranslation()) {
        text += TextLine({t->GetText(), t->GetId()});
    }
    return text;
}

TranslationFiles::Import TranslationFiles::ImportFile(CRMComm& comm, const std::string& path) {
    Import result;
    CFileHandle file;
    if (OpenFileForRead(file, path) != 0) {
        return result;
    }
    uint32_t length = 0;
    // ReadFileData takes its length as an int, so a longer file is ignored before the cast can
    // overflow.
    if (GetFileLength(file, length) != 0 || length == 0 ||
        length > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
        CloseFile(file);
        return result;
    }
    std::string bytes(length, '\0');
    const int read = ReadFileData(file, bytes.data(), static_cast<int>(length));
    CloseFile(file);
    if (read <= 0) {
        return result;
    }
    // After a short read the buffer shrinks to what arrived; otherwise the zero bytes it was
    // filled with would be parsed too.
    bytes.resize(static_cast<size_t>(read));

    const Known known = KnownOf(comm);
    result.reading = IsTextFile(path) ? ReadText(bytes, known) : ReadBinary(bytes, known);
    if (result.reading.rejected) {
        result.status = Status::kRejected;
        return result;
    }
    for (const Entry& entry : result.reading.added) {
        CModifyTxTranslation* added = comm.NewTxTranslation();
        added->SetId(entry.code);
        added->SetText(entry.shortNumber);
    }
    // With nothing new there is no commit, and a file whose translations are all stored counts as
    // imported rather than unsent.
    const bool sent = result.reading.added.empty() || comm.CommitChanges(0, 0);
    result.status = sent ? Status::kImported : Status::kNotSent;
    return result;
}

bool TranslationFiles::ExportFile(CRMComm& comm, const std::string& path) {
    // The text is built and measured first, because opening the file empties it: a list too large
    // leaves an existing file as it was.
    const std::string text = WriteText(comm);
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return false;
    }
    CFileHandle file;
    if (OpenFileForWrite(file, path, true) != 0) {
        return false;
    }
    const int size = static_cast<int>(text.size());
    const bool written = size == 0 || WriteFileData(file, text.data(), size) == size;
    CloseFile(file);
    return written;
}
