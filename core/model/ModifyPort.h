#pragma once

#include "core/model/DMPort.h"

// A pending change of a port: a new port with the defaults, or a copy of every field of one.
class CModifyPort : public CDMPort {};
