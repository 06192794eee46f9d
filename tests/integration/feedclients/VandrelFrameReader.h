#pragma once

#include "tests/integration/feedclients/FeedText.h"
#include "tests/integration/feedclients/VandrelFrame.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the records of a Vandrel multi-loop or KDS stream: each the start of record, the
// letter, the flag, the identifier in upper-case hexadecimal without leading zeros, the
// preamble and the body's fields, a separator between each, ended by CR LF. Vandrel separates
// with the byte A6 and writes windows-1252, KDS with C2 A6 (the broken bar in UTF-8) and UTF-8.
class VandrelFrameReader {
public:
    using Record = VandrelFrame;

    struct Framing {
        std::string startOfRecord = "$";
        std::string separator;
        FeedTextEncoding encoding = FeedTextEncoding::kWindows1252;
    };
    static Framing Vandrel();
    static Framing Kds();

    explicit VandrelFrameReader(Framing framing) : m_framing(std::move(framing)) {}

    // One record, its CR LF taken off; nothing, with why, when it does not read.
    std::optional<VandrelFrame> Read(std::string_view record, std::string& why) const {
        return Parse(record, m_framing, why);
    }

    // One record without its CR LF; nothing, with why, when it is no record.
    static std::optional<VandrelFrame> Parse(std::string_view record, const Framing& framing,
                                             std::string& why);

private:
    Framing m_framing;
};
