#pragma once

#include "core/model/BaseSection.h"

// A section of a track the data manager keeps: the record model's section, made by the server's
// track so that the server's objects carry their own class.
class CDMSection : public CBaseSection {
public:
    CDMSection() = default;
};
