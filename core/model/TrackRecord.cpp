/*
 * Gives the record its defaulted constructor and destructor out of line.
 */
#include "core/model/TrackRecord.h"

CTrackRecord::CTrackRecord() = default;

CTrackRecord::~CTrackRecord() = default;
