#pragma once

#include "tests/integration/feedclients/FeedText.h"
#include "tests/integration/feedclients/SorvaneLine.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the records of the Sorvane scoreboard stream: one record a line, "$TAG" and the fields
// joined by commas, ended by CR LF; a field in double quotes is a text (in the port's encoding,
// holding no quote), any other field is bare.
class SorvaneLineReader {
public:
    using Record = SorvaneLine;

    explicit SorvaneLineReader(FeedTextEncoding encoding) : m_encoding(encoding) {}

    // One record, its CR LF taken off; nothing, with why, when it does not read.
    std::optional<SorvaneLine> Read(std::string_view record, std::string& why) const {
        return Parse(record, m_encoding, why);
    }

    // One line without its CR LF; nothing, with why, when it is no record.
    static std::optional<SorvaneLine> Parse(std::string_view line, FeedTextEncoding encoding,
                                            std::string& why);

private:
    FeedTextEncoding m_encoding;
};
