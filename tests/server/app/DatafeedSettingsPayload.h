#pragma once

#include "core/comm/FeedPayloads.h"

// The settings that the killed data-feed module applies, and its test then finds in the
// module's settings file.
inline FeedCommonSettings DatafeedSettingsPayload() {
    FeedCommonSettings settings;
    settings.enabled = 0;
    settings.comPort = 5;
    settings.baudRate = 4800;
    settings.parity = 3;
    settings.dataBits = 7;
    settings.stopBits = 2;
    settings.tcpPort = 50010;
    settings.versionInfo = "board 2";
    return settings;
}
