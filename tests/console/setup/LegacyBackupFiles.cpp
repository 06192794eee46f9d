/*
 * Builds two kinds of backup file in memory from pairs of name and content. A TQF file has three
 * plain header numbers before one compressed block, while the other kind is compressed as a whole,
 * with its numbers inside.
 */
#include "tests/console/setup/LegacyBackupFiles.h"

#include <zlib.h>

namespace legacybackup {

std::string Compress(const std::string& data) {
    // compressBound gives the worst case size; compress then stores the real one in size, and the
    // buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// Lowest byte first on every platform: 0x12345678 becomes 78 56 34 12.
void PutUInt32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void PutBlock(std::string& out, const std::string& block) {
    PutUInt32(out, static_cast<uint32_t>(block.size()));
    out += block;
}

std::string TqfPayload(const Files& files) {
    std::string payload;
    for (const auto& [path, content] : files) {
        PutBlock(payload, path);
        PutBlock(payload, content);
    }
    return payload;
}

// Writes the header numbers as given, so a test can make them disagree with the payload.
std::string MakeTqfWithHeader(uint32_t version, uint32_t length, uint32_t count,
                              const std::string& payload) {
    std::string out;
    PutUInt32(out, version);
    PutUInt32(out, length);
    PutUInt32(out, count);
    PutBlock(out, Compress(payload));
    return out;
}

std::string MakeTqf(uint32_t version, const Files& files) {
    const std::string payload = TqfPayload(files);
    // The length is that of the uncompressed payload: path "a" with content "bc" gives 4 + 1 + 4 +
    // 2 = 11.
    return MakeTqfWithHeader(version, static_cast<uint32_t>(payload.size()),
                             static_cast<uint32_t>(files.size()), payload);
}

std::string MakeBackup(const Files& files, bool extra) {
    std::string data;
    PutUInt32(data, 0x12345678);
    PutUInt32(data, static_cast<uint32_t>(files.size()));
    for (const auto& [name, content] : files) {
        PutBlock(data, name);
        if (extra)
            PutBlock(data, "extra text of " + name);
        PutBlock(data, content);
    }
    return Compress(data);
}

}  // namespace legacybackup
