#pragma once

#include "distribution/online/OnlineServiceSettings.h"

class ZProfile;

// The online services' addresses: the built-in ones, each replaced by its entry in the profile
// section "Modules\Distribution" when that entry is not empty. A null profile gives the built-in
// addresses.
COnlineServiceSettings ReadOnlineServiceSettings(ZProfile* profile);
