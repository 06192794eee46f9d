#include "platform/encoding/IconvConverter.h"

#include <cerrno>

namespace {
constexpr size_t kChunkSize = 4096;
}  // namespace

IconvConverter::IconvConverter(const char* toName, const char* fromName)
    : m_handle(iconv_open(toName, fromName)) {}

bool IconvConverter::IsOpen() const {
    // iconv_open's failure value is the handle -1.
    return m_handle != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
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
    const Status status = Run(&next, &left, output);
    input = std::string_view(next, left);
    return status;
}

IconvConverter::Status IconvConverter::Finish(std::string& output) {
    return Run(nullptr, nullptr, output);
}

IconvConverter::Status IconvConverter::Run(char** input, size_t* inputLeft, std::string& output) {
    if (!IsOpen()) {
        return Status::Failed;
    }
    // Converting through a fixed chunk keeps the work proportional to the output, however often
    // the caller stops at unconvertible input and resumes.
    char chunk[kChunkSize];
    for (;;) {
        char* out = chunk;
        size_t outLeft = sizeof chunk;
        const size_t result = iconv(m_handle, input, inputLeft, &out, &outLeft);
        const int error = errno;
        output.append(chunk, static_cast<size_t>(out - chunk));
        if (result != static_cast<size_t>(-1)) {
            return Status::Done;
        }
        switch (error) {
            case E2BIG:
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
