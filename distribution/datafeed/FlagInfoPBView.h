#pragma once

#include "distribution/datafeed/BasePBView.h"

#include <string>

// The flag periods of the followed run ("lgView_FlagInfo"): begin, end and duration, the laps,
// the flag colour and kind decoded from the flag word. A new flag makes the server send the whole
// table, so the previous period arrives again with its end.
class FlagInfoPBView : public BasePBView {
public:
    static constexpr const char* kViewName = "lgView_FlagInfo";

    explicit FlagInfoPBView(CRMCommInterface* comm, std::string name = kViewName);
    ~FlagInfoPBView() override;

    Bytes BuildMessage() override;
};
