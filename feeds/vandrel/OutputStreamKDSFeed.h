#pragma once

#include <cstdint>
#include <string>

#include "feeds/vandrel/OutputStreamVDFeed.h"

// The results-information stream: the multi-loop stream whose texts go out in UTF-8, its own
// separator being the broken bar in UTF-8.
class COutputStreamKDSFeed : public COutputStreamVDFeed {
public:
    static constexpr int32_t kDefaultPort = 51000;

    // The settings keys are the second name and "/".
    COutputStreamKDSFeed(CBaseModule& owner, std::string firstName, std::string secondName,
                         int32_t port);

protected:
    std::string EncodeText(const std::string& text) const override;
    std::string DecodeText(const std::string& text) const override;
};
