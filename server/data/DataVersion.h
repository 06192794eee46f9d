#pragma once

#include <cstdint>

// The data version word at the head of every data file and every stored object: the release
// that wrote it, packed as major (top byte), minor (next byte) and build (low 16 bits). This
// release writes kDataVersion and refuses anything greater; smaller words name the layouts of
// older releases.
constexpr uint32_t kDataVersion = 0x05090000;

// The releases at which stored layouts changed; each change holds from its word on.
namespace DataVersion {
constexpr uint32_t kFieldCaption = 0x01000000;     // field caption key and width
constexpr uint32_t kRangeReserved = 0x02000000;    // a range ends with two reserved words
constexpr uint32_t kFieldListOldest = 0x02020000;  // oldest field definition file read
constexpr uint32_t kFieldExtraFlag = 0x03000193;   // field extra flag
constexpr uint32_t kTrackLayout = 0x03020000;      // timelines and sections
constexpr uint32_t kMergeCellLayout = 0x0302026B;
constexpr uint32_t kSectionStopTimeout = 0x0302028B;
constexpr uint32_t kAnnouncementLayout = 0x0302028D;    // microsecond stamp and flags
constexpr uint32_t kSettingsParameterSet = 0x03030000;  // settings with blobs
constexpr uint32_t kMergeLayout = 0x03030000;
constexpr uint32_t kEventLayout = 0x03030000;
constexpr uint32_t kMergeRowLayout = 0x04020003;
constexpr uint32_t kUtf8Texts = 0x05000000;  // texts UTF-8; competitor status 5 exists
constexpr uint32_t kCompetitorLayout = 0x05080000;
constexpr uint32_t kRunLayout = 0x05090000;  // competitor status 1 exists
// The passing file keeps its own word: the layout of its records last changed at this release.
constexpr uint32_t kPassingFile = 0x04020002;
// Runs stored by 2.2.x: their layout is not known, so a file holding any is refused.
constexpr uint32_t kRunUnknownFrom = 0x02020000;
constexpr uint32_t kRunUnknownTo = 0x03000000;  // the first word after them
}  // namespace DataVersion
