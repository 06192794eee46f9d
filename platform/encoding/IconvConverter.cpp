#include "platform/encoding/IconvConverter.h"

#include <cerrno>

namespace {
// Enough for every shift sequence of the stateful encodings; output beyond it grows as needed.
constexpr size_t kMinimumRoom = 32;
}  // namespace

IconvConverter::IconvConverter(const char* toName, const char* fromName)
    : m_handle(iconv_open(toName, fromName)) {}

bool IconvConverter::IsOpen() const {
    return m_handle != reinterpret_cast<iconv_t>(-1);
}

IconvConverter::~IconvConverter() {
    if (IsOpen()) {
        iconv_close(m_handle);
    }
}

IconvConverter::Status IconvConverter::Convert(std::string_view& input, std::string& output) {
    // iconv takes a non-const pointer but never writes through it.
    char* next = const_cast<char*>(input.data());
    size_t left = input.size();
    const Status status = Run(&next, &left, left + left / 2, output);
    input = std::string_view(next, left);
    return status;
}

IconvConverter::Status IconvConverter::Finish(std::string& output) {
    return Run(nullptr, nullptr, 0, output);
}

IconvConverter::Status IconvConverter::Run(char** input, size_t* inputLeft, size_t room,
                                           std::string& output) {
    if (!IsOpen()) {
        return Status::Failed;
    }
    room += kMinimumRoom;
    for (;;) {
        const size_t used = output.size();
        output.resize(used + room);
        char* out = output.data() + used;
        size_t outLeft = room;
        const size_t result = iconv(m_handle, input, inputLeft, &out, &outLeft);
        const int error = errno;
        output.resize(output.size() - outLeft);
        if (result != static_cast<size_t>(-1)) {
            return Status::Done;
        }
        switch (error) {
            case E2BIG:
                room *= 2;
                break;
            case EILSEQ:
                return Status::Invalid;
            case EINVAL:
                return Status::Incomplete;
            default:
                return Status::Failed;
        }
    }
}
