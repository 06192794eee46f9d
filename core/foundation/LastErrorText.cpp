#include "core/foundation/LastErrorText.h"

#include <cerrno>
#include <cstring>

namespace {

// strerror_r comes in two forms: the GNU one returns the message (which may not be in the
// buffer), the POSIX one fills the buffer and returns 0 on success.
[[maybe_unused]] const char* MessageOf(const char* result, const char* /*buffer*/) {
    return result;
}

[[maybe_unused]] const char* MessageOf(int result, const char* buffer) {
    return result == 0 ? buffer : "";
}

}  // namespace

std::string GetLastErrorText() {
    const int error = errno;
    char buffer[256] = {};
    std::string text = MessageOf(strerror_r(error, buffer, sizeof buffer), buffer);
    errno = error;
    return text;
}
