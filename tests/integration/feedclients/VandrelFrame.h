#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One record of the Vandrel multi-loop or KDS stream as a client reads it: its letter, flag
// (N new, U update, R repeat), identifier, the run's preamble and the body's fields in UTF-8.
// A body that ends in a separator has an empty last field.
struct VandrelFrame {
    char letter = 0;
    char flag = 0;
    uint32_t id = 0;
    std::string idText;
    std::string preamble;
    std::vector<std::string> fields;
    // The bytes of the record as they came, without the line end.
    std::string raw;
    // When the read that brought the record's first byte returned.
    std::chrono::steady_clock::time_point arrived;

    // The field's text; empty past the last field.
    const std::string& Field(size_t index) const;
    // The record with "|" between its parts, for failure messages.
    std::string Describe() const;
};
