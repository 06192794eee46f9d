#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// A track picture made ready for the file server: read whatever its format, shrunk to the
// stored height and encoded as JPEG in memory, without a temporary file.
class TrackPicture {
public:
    enum class Status { kReady, kUnreadable, kTooLarge };

    Status status = Status::kUnreadable;
    std::vector<uint8_t> jpeg;
    ZSize size;  // as stored

    // The file at the path; one above the file server's limit is not read at all.
    static TrackPicture FromFile(const std::string& path);
    static TrackPicture FromBytes(const std::vector<uint8_t>& bytes);
};
