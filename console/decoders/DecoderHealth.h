#pragma once

#include <optional>
#include <string>
#include <vector>

class CDMDecoder;

// How a decoder's latest status reads in every decoder view: whether it is healthy, the problems
// to name, and the GPS picture. A decoder without a status counts as healthy.
class DecoderHealth {
public:
    // The decoder's synchronisation sources.
    static constexpr int kGpsSource = 1;
    static constexpr int kNtpSource = 2;
    // The GPS pictures of the decoder image list.
    static constexpr int kGpsLockedImage = 16;
    static constexpr int kGpsErrorImage = 17;
    static constexpr int kGpsWarningImage = 18;

    // No problem bits, a clock that reports OK and, for a decoder on NTP, a time server that
    // reports OK.
    static bool IsOk(const CDMDecoder& decoder);
    // The language keys of the problems, in the order the problems line names them; none without
    // a status.
    static std::vector<std::string> ProblemKeys(const CDMDecoder& decoder);
    // The problems' texts joined by ", ".
    static std::string ProblemText(const CDMDecoder& decoder);
    // The GPS picture of a decoder that takes its time from GPS; none for any other source.
    static std::optional<int> GpsImage(const CDMDecoder& decoder);
};
