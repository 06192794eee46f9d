/*
 * Builds a frame block from another one: the id goes through the base constructor, the other
 * copied fields are assigned one by one.
 */
#include "core/model/ModifyFrameData.h"

CModifyFrameData::CModifyFrameData(const CBaseFrameData& block) : CBaseFrameData(block.blockId) {
    exposureTime = block.exposureTime;
    gain = block.gain;
    valueA = block.valueA;
    valueB = block.valueB;
    valueC = block.valueC;
    valueD = block.valueD;
    lineRate = block.lineRate;
    flags = block.flags;
    imageBytes = block.imageBytes;
    imageFormat = block.imageFormat;
    secondBytes = block.secondBytes;
    headerBytes = block.headerBytes;
    rtcOffset = block.rtcOffset;
    utcOffset = block.utcOffset;
    spareTime = block.spareTime;
    // Stays after the assignments, so that any field it reads already holds the copied value.
    BuildLineHeaders();
}

CModifyFrameData::~CModifyFrameData() = default;
