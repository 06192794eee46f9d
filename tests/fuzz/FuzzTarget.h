#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What every fuzz target defines besides libFuzzer's entry point
//     extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// the small inputs it starts from, made through the code under test so that they stay valid as
// formats change. The replay driver runs them in every build; scripts/fuzz.sh writes them into
// the corpus before fuzzing.
std::vector<std::string> MakeFuzzSeeds();

// A property that does not hold: the message on stderr, then abort, which both libFuzzer and the
// replay driver report as a failure with the input that caused it.
[[noreturn]] void FuzzFail(const char* condition, const char* file, int line);

#define FUZZ_CHECK(condition)                                    \
    do {                                                         \
        if (!(condition)) FuzzFail(#condition, __FILE__, __LINE__); \
    } while (false)

// Reads the fuzz input front to back: choices first, the rest as data.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_position >= m_size; }
    size_t Left() const { return m_size - m_position; }
    // The next byte, or 0 at the end.
    uint8_t Byte() { return Empty() ? 0 : m_data[m_position++]; }
    uint32_t UInt32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return value;
    }
    // Up to `count` bytes (fewer at the end).
    std::string Bytes(size_t count) {
        count = count < Left() ? count : Left();
        std::string bytes(reinterpret_cast<const char*>(m_data + m_position), count);
        m_position += count;
        return bytes;
    }
    std::string Rest() { return Bytes(Left()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};
