// The archiver program's listing of an archive, whose member names come from the archive: any
// bytes. A listing that is taken names each member by a non-empty path without line breaks, and
// every member the check lets through stays inside its folder: relative, without a ".."
// component or a drive letter, whichever separator the archive used.
#include "platform/archive/ArchiveListing.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    return {
        "--\nPath = x.tjb\nType = 7z\n\n----------\nPath = Points\nAttributes = D drwxr-xr-x\n\n"
        "Path = Points/a.pts\nSize = 3\nAttributes = A -rw-r--r--\n",
        "----------\nPath = ../x\nFolder = -\nMode = lrw-r--r--\nSymbolic Link = /etc/passwd\n\n",
        "----------\r\nPath = C:\\x\r\nHard Link = y\r\n\r\nPath = a\nPath = b\n",
        "----------\nPath = ok\n/../x\n",
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ArchiveMember> members;
    std::string error;
    if (!CArchiveListing::Parse(text, members, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (const ArchiveMember& member : members) {
        FUZZ_CHECK(member.path.find('\n') == std::string::npos);
        if (!CArchiveListing::IsSafeMemberPath(member.path))
            continue;
        FUZZ_CHECK(!member.path.empty());
        FUZZ_CHECK(member.path[0] != '/' && member.path[0] != '\\');
        size_t start = 0;
        bool first = true;
        while (start <= member.path.size()) {
            size_t end = member.path.find_first_of("/\\", start);
            if (end == std::string::npos)
                end = member.path.size();
            const std::string_view component =
                std::string_view(member.path).substr(start, end - start);
            FUZZ_CHECK(component != "..");
            FUZZ_CHECK(!first || component.find(':') == std::string_view::npos);
            for (const char c : component)
                FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
            first = false;
            start = end + 1;
        }
    }
    return 0;
}
