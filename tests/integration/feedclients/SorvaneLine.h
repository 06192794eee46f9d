#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// One record of the Sorvane scoreboard stream as a client reads it: the tag ("$G") and the
// fields after it, quoted ones without their quotes and in UTF-8.
struct SorvaneLine {
    struct Field {
        std::string text;
        bool quoted = false;
    };

    std::string tag;
    std::vector<Field> fields;
    // The bytes of the line as they came, without the line end.
    std::string raw;
    // When the read that brought the line's first byte returned.
    std::chrono::steady_clock::time_point arrived;

    // The field's text; empty past the last field.
    const std::string& Text(size_t index) const;
    // The line as UTF-8 text, for failure messages.
    std::string Describe() const;
};
