#pragma once

#include <cstdint>
#include <string_view>

namespace Championship {

// A position text of a round or a result as a number: an empty text is -1, any other the leading
// decimal number as atoi reads it, so a status word ("DNF") is 0.
int32_t PositionNumber(std::string_view text);

}  // namespace Championship
