#pragma once

#include <cstdint>
#include <string_view>

// The value of a named character reference: the character entities of HTML 4.01 (its Latin-1,
// symbol and special sets) and "apos", without regard to ASCII case. Where two names differ only
// in case ("Eacute" and "eacute"), a name spelled exactly like one of them takes its value and
// any other spelling takes the value of the one with capitals. 0 for an unknown name.
uint32_t LookupHtmlEntity(std::u16string_view name);
