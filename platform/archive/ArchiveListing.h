#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/IArchiver.h"

// Reads the archiver program's technical listing ("7z l -slt"): a block about the archive, a line
// of ten dashes, then one block of "Key = value" lines per member, blocks parted by blank lines.
// The listing is outside input (the member names come from the archive): anything that does not
// read as such a block refuses the whole listing.
class CArchiveListing {
public:
    static bool Parse(std::string_view text, std::vector<ArchiveMember>& members,
                      std::string& error);

    // Whether a member's path stays below the folder it is unpacked into: relative, no ".."
    // component, no drive letter, no empty path, no control characters. Both '/' and '\' count
    // as separators, since an archive made on Windows may hold either.
    static bool IsSafeMemberPath(std::string_view path);
};
