/*
 * Unpacks an old single-file backup in memory and then writes its files below a working folder.
 * Restore reads the file and hands the bytes to Parse, which inflates them under a size limit,
 * walks the length-prefixed entries with a Cursor and checks each path before it becomes an Entry.
 * Writing starts once Parse has returned kOk, so a refused backup leaves the disk as it was. The
 * functions share no state, and the kind passed in decides which layout is expected.
 */
#include "console/setup/LegacyBackupReader.h"

#include <zlib.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/kernel/VxLogWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStaging = "Data/RestoreBackup";

// Reads little-endian numbers, texts and byte blocks; any read beyond the end fails.
class Cursor {
public:
    explicit Cursor(std::string_view data) : m_data(data) {}
    bool UInt32(uint32_t& value) {
        // m_position never passes the end, so this subtraction cannot wrap.
        if (m_data.size() - m_position < 4)
            return false;
        value = 0;
        // The lowest byte comes first: 10 02 00 00 (hex) gives 0x10 + (0x02 << 8) = 528.
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<unsigned char>(m_data[m_position + i]))
                     << (8 * i);
        m_position += 4;
        return true;
    }
    // Takes a four-byte length and then that many bytes. The block is a view into the cursor's
    // data, so it must not outlive that data. After a failure the position may already be past the
    // length, so the caller has to give up rather than read on.
    bool Block(std::string_view& block) {
        uint32_t length = 0;
        if (!UInt32(length))
            return false;
        // Compares with what is left instead of adding length to the position, so a huge length
        // cannot overflow the sum.
        if (m_data.size() - m_position < length)
            return false;
        block = m_data.substr(m_position, length);
        m_position += length;
        return true;
    }

private:
    std::string_view m_data;
    size_t m_position = 0;
};

// Inflates one zlib stream, refusing more than `limit` bytes and a stream that does not end.
bool Inflate(std::string_view compressed, uint64_t limit, std::string& out) {
    out.clear();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    char chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        // zlib answers Z_BUF_ERROR when it can make no progress, so a stream cut short also leaves
        // the loop here and is refused below.
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const size_t produced = sizeof chunk - stream.avail_out;
        // Checked before the append, so out never holds more than limit bytes, however far the
        // stream would expand.
        if (out.size() + produced > limit) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(chunk, produced);
        if (rc == Z_OK && produced == 0 && stream.avail_in == 0) {
            rc = Z_DATA_ERROR;  // the input ended before the stream did
        }
    }
    // The loop is left by break and not by return, so that zlib's state is released here on
    // failure too.
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

// A 1 MiB file may inflate to 64 MiB; from 32 MiB upwards the fixed cap of 2 GiB applies instead.
uint64_t InflateLimit(size_t fileSize) {
    return std::min<uint64_t>(
        CLegacyBackupReader::kMaxInflatedBytes,
        static_cast<uint64_t>(fileSize) * CLegacyBackupReader::kMaxInflateRatio);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 0x7f can be.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return Lower(a) == Lower(b);
}

// Splits at '\' and '/'; false for an empty path, an absolute one, or a component that is
// empty, ".", "..", holds a drive's ':' or a control character.
bool SplitRelative(std::string_view path, std::vector<std::string>& components) {
    components.clear();
    if (path.empty())
        return false;
    size_t start = 0;
    // The "<=" gives a trailing separator one more, empty component: for "Points/" start becomes
    // 7, equal to the size, and the path is refused. A leading separator yields an empty first
    // component in the same way.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        for (const char c : component) {
            if (static_cast<unsigned char>(c) < 0x20 || c == ':' || c == 0x7f)
                return false;
        }
        components.emplace_back(component);
        start = end + 1;
    }
    return true;
}

}  // namespace

// Only the last extension counts: "a.tqf.KVB" is kKvb, and a name without an extension is kTqf.
CLegacyBackupReader::Kind CLegacyBackupReader::KindOfPath(std::string_view path) {
    const std::string extension = Lower(fs::path(std::string(path)).extension().string());
    if (extension == ".kvb")
        return Kind::kKvb;
    if (extension == ".backup")
        return Kind::kBackup;
    return Kind::kTqf;
}

// Turns "Documents\Sub\a.txt" into "Print/Sub/a.txt". The leading folder is written in one fixed
// spelling whatever its stored case, because Parse filters by comparing that prefix exactly. path
// may have been changed even when the result is false.
bool CLegacyBackupReader::NormaliseTqfPath(std::string_view stored, std::string& path) {
    std::vector<std::string> components;
    if (!SplitRelative(stored, components))
        return false;
    // Older writers kept the print templates in "Documents".
    if (components[0] == "Documents")
        components[0] = "Print";
    // Index of the first component below the destination folder: 1, or 2 for the staging folder,
    // whose name takes two components.
    size_t first = 1;
    if (EqualsNoCase(components[0], "Data")) {
        if (components.size() < 2 || !EqualsNoCase(components[1], "RestoreBackup"))
            return false;
        path = kStaging;
        first = 2;
    } else if (EqualsNoCase(components[0], "Points")) {
        path = "Points";
    } else if (EqualsNoCase(components[0], "Tracks")) {
        path = "Tracks";
    } else if (EqualsNoCase(components[0], "Print")) {
        path = "Print";
    } else {
        return false;
    }
    // A folder alone is no file to write.
    if (components.size() <= first)
        return false;
    for (size_t i = first; i < components.size(); ++i)
        path += "/" + components[i];
    return true;
}

bool CLegacyBackupReader::IsStagingFileName(std::string_view name) {
    std::vector<std::string> components;
    return SplitRelative(name, components) && components.size() == 1;
}

CLegacyBackupReader::Result CLegacyBackupReader::Parse(Kind kind, std::string_view bytes,
                                                       const Options& options,
                                                       std::vector<Entry>& entries,
                                                       std::string& error) {
    entries.clear();
    // Drops the entries gathered so far, so that a file found damaged halfway hands none of them
    // to the caller.
    auto damaged = [&](const std::string& why) {
        entries.clear();
        error = why;
        return Result::kDamaged;
    };
    const uint64_t limit = InflateLimit(bytes.size());
    std::string data;
    if (kind == Kind::kTqf) {
        Cursor header(bytes);
        uint32_t version = 0;
        uint32_t length = 0;
        uint32_t count = 0;
        std::string_view compressed;
        if (!header.UInt32(version))
            return damaged("the file ends in its header");
        // Tested before the other header fields are read, so a later version is reported as such
        // even if the rest of its header does not fit this layout.
        if (version > kOwnVersion) {
            error = "made by a newer version";
            return Result::kNewerVersion;
        }
        if (!header.UInt32(length) || !header.UInt32(count) || !header.Block(compressed))
            return damaged("the file ends in its header");
        // The declared length is held against the cap first and then serves as the limit for
        // Inflate; a payload that comes out longer or shorter than declared is refused.
        if (length > limit)
            return damaged("the declared size is beyond the cap");
        if (!Inflate(compressed, length, data) || data.size() != length)
            return damaged("the payload does not inflate to its declared size");
        Cursor cursor(data);
        // Nothing is reserved from count, so an inflated count costs no memory and ends at the
        // first Block that fails.
        for (uint32_t i = 0; i < count; ++i) {
            std::string_view stored;
            std::string_view content;
            if (!cursor.Block(stored) || !cursor.Block(content))
                return damaged("the payload ends in entry " + std::to_string(i));
            std::string path;
            // The path is checked before the options are applied, so a bad path refuses the file
            // even if its entry would have been left out.
            if (!NormaliseTqfPath(stored, path))
                return damaged("an entry outside the backup's folders: " + std::string(stored));
            const bool staging = path.rfind(kStaging, 0) == 0;
            const bool print = path.rfind("Print/", 0) == 0;
            if ((staging && !options.restoreEvents) || (print && !options.restorePrint))
                continue;
            // The content is copied because the view points into data, which is gone when Parse
            // returns.
            entries.push_back({std::move(path), std::string(content)});
        }
        return Result::kOk;
    }
    if (!Inflate(bytes, limit, data))
        return damaged("the file is no whole zlib stream");
    Cursor cursor(data);
    uint32_t skipped = 0;
    uint32_t count = 0;
    // The first word is read only to step over it; the entry count follows.
    if (!cursor.UInt32(skipped) || !cursor.UInt32(count))
        return damaged("the data ends early");
    if (static_cast<int32_t>(count) < 0)
        return damaged("a negative entry count");
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view name;
        std::string_view extra;
        std::string_view content;
        // A kKvb entry has one more block between name and content. It is not used, but must be
        // consumed to keep the cursor in step.
        if (!cursor.Block(name) || (kind == Kind::kKvb && !cursor.Block(extra)) ||
            !cursor.Block(content))
            return damaged("the data ends in entry " + std::to_string(i));
        if (!IsStagingFileName(name))
            return damaged("an entry that is no data file name: " + std::string(name));
        entries.push_back({std::string(kStaging) + "/" + std::string(name), std::string(content)});
    }
    return Result::kOk;
}

CLegacyBackupReader::Result CLegacyBackupReader::Restore(Kind kind, const std::string& file,
                                                         const std::string& workingFolder,
                                                         const Options& options, size_t& written,
                                                         std::string& error, CVxLogWriter* log) {
    written = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file;
        return Result::kCannotOpen;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + file;
        return Result::kCannotOpen;
    }
    std::vector<Entry> entries;
    const Result result = Parse(kind, bytes, options, entries, error);
    if (result != Result::kOk)
        return result;
    for (const Entry& entry : entries) {
        const fs::path target = fs::path(workingFolder) / entry.path;
        std::error_code ec;
        // The error code overload keeps a failure from throwing; a folder that could not be made
        // shows up as a file that does not open.
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(entry.content.data(), static_cast<std::streamsize>(entry.content.size()));
        // Closing flushes the buffered bytes, so a write that fails only then, as on a full disk,
        // is still seen by the test below.
        out.close();
        if (!out) {
            if (log != nullptr)
                log->WriteLog("backuprestoregui", "Unable to write file '" + target.string() + "'",
                              100, 0);
            // One failed file does not stop the others, and the result stays kOk; the caller
            // learns of it from written and the log.
            continue;
        }
        ++written;
    }
    return Result::kOk;
}
