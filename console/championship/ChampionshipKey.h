#pragma once

#include <string>

namespace Championship {

// A new championship's key text: 32 lower-case hexadecimal digits of a random 128-bit value.
// The online results service knows a championship by it, so two championships made anywhere
// must not share one.
std::string NewChampionshipKey();

}  // namespace Championship
