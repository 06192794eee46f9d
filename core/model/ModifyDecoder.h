#pragma once

#include "core/model/DMDecoder.h"

// A pending change of a decoder's settings: a copy of every field of a live decoder, made
// through the base's assignment. It has no status history.
class CModifyDecoder : public CDMDecoder {
public:
    CModifyDecoder();
    ~CModifyDecoder() override;
};
