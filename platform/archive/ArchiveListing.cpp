/*
 * Turns the text of a technical 7z listing into member records and judges whether a member's path
 * stays within its folder. The parser skips everything up to the line of dashes, then gathers key
 * lines into one record until a blank line or the end of the text closes it. Links and folders can
 * be marked by several keys, and a mark once set is not cleared by a later line of the same block.
 * A failed parse may leave the members read so far in the output, so callers must use it only
 * after success.
 */
#include "platform/archive/ArchiveListing.h"

#include <charconv>

namespace {

// substr shortens the count to what is there, so a text shorter than the prefix simply compares
// unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// "A -rw-r--r--", "D drwxr-xr-x", "A lrwxrwxrwx": the Windows letters, then the POSIX mode,
// whose first letter names the kind. A link, device, pipe or socket is no plain file or folder.
bool AttributesNameSpecial(std::string_view value) {
    // For "A lrwxrwxrwx" the last blank is at 1 and the ten characters after it begin with 'l', so
    // the member is special. A lone "A" is not ten characters long and says nothing about the
    // kind.
    const size_t blank = value.rfind(' ');
    const std::string_view mode = blank == std::string_view::npos ? value : value.substr(blank + 1);
    return mode.size() == 10 && mode[0] != '-' && mode[0] != 'd';
}

bool AttributesNameFolder(std::string_view value) {
    const size_t blank = value.find(' ');
    const std::string_view letters = value.substr(0, blank);
    // The 'D' is looked for only before the first blank, so that the POSIX mode cannot supply it.
    if (letters.find('D') != std::string_view::npos)
        return true;
    const size_t last = value.rfind(' ');
    // A mode has ten characters after the last blank: "A drwxr-xr-x" has its blank at 1 and a
    // length of 1 + 11 = 12, and the next character is 'd'.
    return last != std::string_view::npos && value.size() == last + 11 && value[last + 1] == 'd';
}

}  // namespace

bool CArchiveListing::IsSafeMemberPath(std::string_view path) {
    if (path.empty())
        return false;
    if (path[0] == '/' || path[0] == '\\')
        return false;
    for (const char c : path) {
        // The cast matters where char is signed: bytes of UTF-8 names from 0x80 up would be
        // negative and be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    size_t start = 0;
    bool first = true;
    // The bound includes the path's length, so a path ending in a separator yields one last empty
    // component, which passes. "a/../b" yields "a" and then "..", and is refused there.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (component == "..")
            return false;
        // "C:", "C:x": a drive of Windows, which some unpackers honour.
        if (first && component.find(':') != std::string_view::npos)
            return false;
        first = false;
        start = end + 1;
    }
    return true;
}

bool CArchiveListing::Parse(std::string_view text, std::vector<ArchiveMember>& members,
                            std::string& error) {
    members.clear();
    const std::string_view kDashes = "----------";
    size_t position = 0;
    bool inMembers = false;
    bool sawDashes = false;
    ArchiveMember current;
    bool hasCurrent = false;
    bool hasPath = false;
    // Closes the current block. Without a block it does nothing, so several blank lines in a row
    // do no harm; a block with keys but no path fails the whole listing.
    auto finish = [&]() -> bool {
        if (!hasCurrent)
            return true;
        if (!hasPath) {
            error = "a member without a path";
            return false;
        }
        members.push_back(current);
        // The record starts afresh, so that no mark or size carries over to the next member.
        current = ArchiveMember{};
        hasCurrent = false;
        hasPath = false;
        return true;
    };
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        // The last line may lack its newline; it then runs to the end of the text.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(position, end - position);
        position = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!inMembers) {
            // Only an exact match opens the member list. A second such line would be read as a
            // member line and refused, since it has no key and value.
            if (line == kDashes) {
                inMembers = true;
                sawDashes = true;
            }
            continue;
        }
        if (line.empty()) {
            if (!finish())
                return false;
            continue;
        }
        const size_t equals = line.find(" = ");
        // A line such as "CRC =" has an empty value and no trailing blank, so the search for " = "
        // misses it.
        const bool emptyValue = line.size() >= 2 && line.substr(line.size() - 2) == " =";
        if (equals == std::string_view::npos && !emptyValue) {
            error = "a listing line that is no key and value";
            return false;
        }
        // The first " = " parts the line: "Path = a = b" gives the key "Path" and the value "a =
        // b". For "CRC =" the last two of five characters are dropped, which leaves "CRC".
        const std::string_view key =
            line.substr(0, equals == std::string_view::npos ? line.size() - 2 : equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : line.substr(equals + 3);
        if (key.empty()) {
            error = "a listing line without a key";
            return false;
        }
        if (key == "Path") {
            // A second path in one block: two members ran together, or a name broke the lines.
            if (hasPath) {
                error = "a member with two paths";
                return false;
            }
            current.path = std::string(value);
            hasPath = true;
        } else if (key == "Folder") {
            current.isFolder = current.isFolder || value == "+";
        } else if (key == "Size") {
            uint64_t size = 0;
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
            // The size is taken only if the whole value is a number that fits; an empty value or
            // "12x" leaves it as it was, 0 at first.
            if (ec == std::errc() && ptr == value.data() + value.size())
                current.size = size;
        } else if (key == "Attributes" || key == "Mode") {
            current.isLink = current.isLink || AttributesNameSpecial(value);
            current.isFolder = current.isFolder || AttributesNameFolder(value);
        } else if (StartsWith(key, "Symbolic Link") || StartsWith(key, "Hard Link") ||
                   key == "Link") {
            // A link key with an empty value marks no link.
            current.isLink = current.isLink || !value.empty();
        }
        hasCurrent = true;
    }
    // The text may end without a blank line, so the last block is closed here.
    if (!finish())
        return false;
    // Tells an archive without members, which succeeds with an empty list, from output that never
    // reached a member list.
    if (!sawDashes) {
        error = "no member list in the listing";
        return false;
    }
    return true;
}
