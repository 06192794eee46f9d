#include "core/foundation/UsesTwelveHourClock.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

bool UsesTwelveHourClock() {
    // The calling thread's locale when it has one of its own, else the process's.
    const locale_t current = uselocale(static_cast<locale_t>(0));
    const char* format =
        current == LC_GLOBAL_LOCALE ? nl_langinfo(T_FMT) : nl_langinfo_l(T_FMT, current);
    const std::string_view text = format != nullptr ? format : "";
    return text.find("%I") != std::string_view::npos || text.find("%r") != std::string_view::npos;
}
