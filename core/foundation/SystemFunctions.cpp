/*
 * Process-wide helpers: message boxes and the drive check are passed on to other code, debug text
 * is formatted here and goes to a replaceable sink or to stderr, and the machine's identity is
 * condensed into eight characters. The sink is the only state kept between calls, and one mutex
 * covers both replacing and calling it.
 */
#include "core/foundation/SystemFunctions.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/process/ProcessEnvironment.h"

namespace {

constexpr size_t kDebugLineSize = 2048;

// Used when the machine has no readable identity.
constexpr uint32_t kFallbackSerial = 0x5A3C96E1;

std::mutex g_sinkMutex;
DebugSink g_sink;  // guarded by g_sinkMutex

// Puts the lowest byte first whatever the processor's byte order: 01 02 03 04 gives 0x04030201.
uint32_t ReadWord(const std::array<uint8_t, 16>& bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

}  // namespace

int Utf8MessageBox(const void* owner, const std::string& text, const std::string& caption,
                   unsigned style) {
    return CUserNotifier::Current().Notify(owner, text, caption, style);
}

void DebugPrint(const char* format, ...) {
    char line[kDebugLineSize];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    if (length < 0) {
        return;
    }
    // vsnprintf returns the length the whole text would have had, so a longer text is cut to the
    // 2047 bytes that the buffer holds.
    const std::string_view text(line, std::min(static_cast<size_t>(length), sizeof(line) - 1));
    std::lock_guard lock(g_sinkMutex);
    if (g_sink) {
        // Runs with the mutex held, so a sink must not call DebugPrint or SetDebugSink itself.
        g_sink(text);
        return;
    }
    // A terminal wants plain line ends.
    std::string_view body = text;
    if (body.size() >= 2 && body.substr(body.size() - 2) == "\r\n") {
        body.remove_suffix(2);
        std::fprintf(stderr, "%.*s\n", static_cast<int>(body.size()), body.data());
    } else {
        std::fprintf(stderr, "%.*s", static_cast<int>(body.size()), body.data());
    }
}

DebugSink SetDebugSink(DebugSink sink) {
    std::lock_guard lock(g_sinkMutex);
    // Hands the previous sink back to the caller; because of the lock, no thread is still inside
    // it by then.
    std::swap(g_sink, sink);
    return sink;
}

bool IsSystemDriveFat() {
    return IsRootFileSystemFat();
}

std::string GetMachineId() {
    // The serial number and the two halves of the installation time of the original scheme come
    // from the machine's identity; a FAT volume no longer changes which values are used.
    uint32_t serial = kFallbackSerial;
    uint32_t low = kFallbackSerial;
    uint32_t high = kFallbackSerial;
    std::array<uint8_t, 16> id{};
    if (ReadMachineId(id)) {
        serial = ReadWord(id, 0);
        low = ReadWord(id, 4);
        high = ReadWord(id, 8);
    }
    const char a = static_cast<char>('A' + serial % 10);
    const char b = static_cast<char>('A' + high % 10);
    std::string result(8, ' ');
    for (int i = 0; i < 4; ++i) {
        // Takes the low four bits of each byte, lowest byte first, so characters lie between 'A'
        // and 'Y'. A serial of 0x12 (18) makes the base 'I' and the first half "KIII".
        result[i] = static_cast<char>(a + ((serial >> (8 * i)) & 0xF));
        result[4 + i] = static_cast<char>(b + ((low >> (8 * i)) & 0xF));
    }
    return result;
}
