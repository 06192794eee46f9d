#pragma once

#include "feeds/sorvane/SorvInfoBase.h"

#include <cstdint>
#include <string>

// The run and competitor records for legacy scoreboards: the same records at the same moments,
// with the heartbeat's flag texts, laps to go and idle defaults those boards expect. They never
// show "Finish": a finished run, like a run under no flag, reads "Green ".
class CSorvInfoCadrelle : public CSorvInfoBase {
public:
    using CSorvInfoBase::CSorvInfoBase;

    bool IsCadrelle() const override { return true; }
    std::string DefaultLapsToGoText() const override { return "9999"; }
    std::string DefaultTimeToGoText() const override { return "59:59:59"; }
    std::string DefaultFlagText() const override { return "None  "; }
    std::string FlagText(char letter) const override;
    std::string LapsToGoText(int32_t laps) const override;
};
