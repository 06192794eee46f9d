#pragma once

// What the tests of the older layouts share: a buffer over bytes, the read of a record that must
// take exactly its own bytes, the check that every cut of a record is refused with a reason, and
// competitors of the older layouts that other records held, written from their layout tables.
#include "core/foundation/VxBuffer.h"
#include "server/data/StoredForms.h"
#include "tests/server/data/LayoutBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

inline constexpr uint32_t kSentinel = 0x5AFEC0DE;

inline CVxBuffer Buffer(const std::string& bytes) {
    CVxBuffer buffer(static_cast<uint32_t>(bytes.size() + 1));
    buffer.PutBytes(bytes.data(), bytes.size());
    buffer.Rewind();
    return buffer;
}

// Reads the record at the version and checks that it took exactly its own bytes.
template <typename Record>
bool ReadAt(const std::string& bytes, uint32_t version, Record& record, int fieldCount = -1,
            unsigned codePage = 1252) {
    const std::string withSentinel = bytes + LayoutBytes().U32(kSentinel).Get();
    CVxBuffer buffer = Buffer(withSentinel);
    StoredReading reading{version, codePage, fieldCount, {}};
    if (!ReadStored(buffer, reading, record)) {
        ADD_FAILURE() << reading.refusal;
        return false;
    }
    uint32_t sentinel = 0;
    buffer.GetUInt32(sentinel);
    EXPECT_EQ(sentinel, kSentinel) << "the record did not take exactly its bytes";
    return true;
}

// Every cut of the bytes is refused with a reason.
template <typename Make, typename Read>
void ExpectEveryCutRefused(const std::string& bytes, uint32_t version, Make make, Read read) {
    for (size_t length = 0; length < bytes.size(); ++length) {
        CVxBuffer buffer = Buffer(bytes.substr(0, length));
        StoredReading reading{version, 1252, -1, {}};
        auto record = make();
        EXPECT_FALSE(read(buffer, reading, *record)) << "cut at " << length;
        EXPECT_FALSE(reading.refusal.empty()) << "cut at " << length;
    }
}

// A competitor of 2.2.0 up to 5.7.x, from the layout table: the same values in every layout.
inline std::string LaterCompetitor(uint32_t v) {
    LayoutBytes b;
    b.U32(0x17).S("REG-1").S("fast");
    if (v < 0x03020293) {
        // Transponders paired with driver names; the kind bits of a code are dropped.
        b.U32(3).U32(1234567).S("Ann").U32(0x20000042).S("Bo").U32(1234567).S("");
    } else {
        b.U32(3).U32(1234567).U32(0).U32(0x20000042);
        b.U32(2).S("Ann").S("Bo");
    }
    b.U32(1).S("Team A");
    b.U8(1).S("42").S("MX2").I16(3);
    if (v >= 0x0302028C) {
        b.S("row 2");
    }
    b.U8(5).S("DR-9").S("Eva").S("Lind").D(12.5).I64(-2'000'000);
    const bool wide = v < 0x04000000;
    if (wide) {
        b.I32(0x10002);
    } else {
        b.U16(2);
    }
    b.I64(500'000).D(1.5);
    if (v < 0x030101C5) {
        return b.Get();
    }
    if (v < 0x030101C9) {
        return b.I64(60'000'000).Get();
    }
    if (wide) {
        b.I32(0x30004);
    } else {
        b.U16(4);
    }
    b.I64(60'000'000);
    if (v < 0x0301021B) {
        return b.Get();
    }
    if (!wide) {
        if (v <= 0x04020000) {
            b.I16(-1).I64(-1);
        }
        return b.Get();
    }
    b.I32(-1).I64(-1);
    if (v < 0x0302028F) {
        if (v >= 0x0302028D) {
            b.I64(-1);
        }
        return b.Get();
    }
    b.I64(-1).I64(-1).I32(-1);
    if (v >= 0x03020292) {
        b.U32(0xFFFFFFFF);
    }
    return b.Get();
}

inline std::string SecondLayoutCompetitor(uint32_t v, uint8_t statusCode) {
    LayoutBytes b;
    b.I16(1).S("REG").S("note").U32(1).U32(88).U32(1).S("v1");
    b.U8(0).S("7").S("Pro").I16(4).U8(statusCode);
    b.U32(2);
    b.I16(1).S("D-A").S("x").U32(2).U32(1).U32(2).U32(1).S("t1").S("A").S("One");
    if (v >= 0x02010187) {
        b.D(3.5);
    } else {
        b.U32(3).I32(-1);
    }
    b.I16(2).S("D-B").S("y").U32(0).U32(2).S("t2").S("t3").S("B").S("Two");
    if (v >= 0x02010187) {
        b.D(9.5);
    } else {
        b.U32(9).I32(-1);
    }
    return b.Get();
}
