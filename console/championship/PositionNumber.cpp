/*
 * Keeps a missing place (-1) apart from a text without leading digits (0).
 */
#include "console/championship/PositionNumber.h"

#include "core/foundation/TextFunctions.h"

namespace Championship {

int32_t PositionNumber(std::string_view text) {
    return text.empty() ? -1 : ParseInt(text);
}

}  // namespace Championship
