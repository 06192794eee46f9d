#pragma once

#include "server/results/ResultTimes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CBaseCompetitor;
class CBasePassing;
class CBaseTimeline;
class CLapRow;
class CPitResult;
class CResultRow;
class CResultTableInterface;
class CRowMessageSink;
class CSectionResult;
class CTheMatrix;

// Every value of a result row that is no list of its own: its figures, markers, positions and
// differences, and its links into the lap rows, section results and pit stops it holds. They
// sit together so that a recalculation can save them at one point of the run and put them back
// in one step; the row reads and writes them as its own members.
//
// A full recalculation starts every row afresh but for a few values it keeps from before: the
// positions, the positions at the last lap, the differences to the row behind and the pit
// marker. The written-since-reset bits say which of those the calculation has written since,
// so that a recalculation resumed from saved figures keeps the others as they are now.
struct CResultRowFigures {
    static constexpr size_t kFigureKinds = 4;
    // Bits of m_writtenSinceReset: one for each position kind of the positions, of the
    // positions at the last lap and of the differences to the row behind, and the pit marker.
    static constexpr uint16_t kWrittenPosition = 0;
    static constexpr uint16_t kWrittenPositionAtLap = 4;
    static constexpr uint16_t kWrittenToBehind = 8;
    static constexpr uint16_t kWrittenPitMarker = 0x1000;
    static constexpr uint8_t kPlainMarker = 15;
    static constexpr uint8_t kNoDriverIndex = 255;

    // What the table's orders read and write of every row that a lap moves past, kept together:
    // a lap that takes a row to the top reads and writes them for every row of four lists.
    CLapRow* m_currentLap = nullptr;
    const CBaseCompetitor* m_competitor = nullptr;
    int64_t m_elapsedTime = ResultTimes::kNoTime;
    int64_t m_bestLap = ResultTimes::kNoTime;
    int64_t m_secondBestLap = ResultTimes::kNoTime;
    uint32_t m_laps = 0;
    uint32_t m_leaderLaps = 0;
    int32_t m_competitorId = -1;
    uint8_t m_tableMarks = 0;
    uint8_t m_markerCountdown = 0;
    std::array<uint8_t, kFigureKinds> m_markers{};
    uint32_t m_markerExpired = 0;
    std::array<uint16_t, kFigureKinds> m_positions{};
    std::array<uint16_t, kFigureKinds> m_positionsAtLap{};
    std::array<int64_t, kFigureKinds> m_toLeader{};
    std::array<int64_t, kFigureKinds> m_toAhead{};
    std::array<int64_t, kFigureKinds> m_toBehind{};
    const CResultTableInterface* m_table = nullptr;
    const CTheMatrix* m_rules = nullptr;
    CRowMessageSink* m_sink = nullptr;

    uint16_t m_writtenSinceReset = 0;
    uint32_t m_liveMessagesOff = 0;
    uint32_t m_firstDriverLap = 1;
    uint32_t m_hadLaps = 0;
    std::vector<CResultRow*>* m_classRaceRows = nullptr;
    std::vector<CResultRow*>* m_classBestLapRows = nullptr;
    uint32_t m_hasCorrections = 0;
    uint32_t m_finishCorrectionSet = 0;
    int64_t m_finishCorrection = 0;
    uint32_t m_hasBestLap = 0;
    int64_t m_correctionTotalTime = 0;
    int32_t m_correctionLaps = 0;
    int64_t m_correctionBestLap = 0;
    double m_trackLength = 0.0;
    uint32_t m_lastFlags = 0xFFFFFFFF;
    uint32_t m_lastRule = 0xFFFFFFFF;
    int64_t m_lastTimedPassing = ResultTimes::kNoTime;
    int64_t m_pitMarkerExpiry = ResultTimes::kNoTime;
    uint32_t m_lapsLed = 0;
    uint32_t m_lastPitLap = 0;
    int64_t m_bestLapRaw = ResultTimes::kNoTime;
    double m_bestSpeed = 0.0;
    double m_bestSpeedRaw = 0.0;
    uint32_t m_bestLapNumber = 0;
    int64_t m_bestLapTimeOfDay = ResultTimes::kNoTime;
    double m_secondBestSpeed = 0.0;
    uint32_t m_secondBestLapNumber = 0;
    int64_t m_lastLap = ResultTimes::kNoTime;
    int64_t m_previousLap = ResultTimes::kNoTime;
    int64_t m_lapBeforePrevious = ResultTimes::kNoTime;
    double m_lastSpeed = 0.0;
    int32_t m_lastTransponder = -1;
    uint8_t m_lastDriver = kNoDriverIndex;
    uint8_t m_lapMarker = kPlainMarker;
    uint8_t m_pitMarker = kPlainMarker;
    double m_distance = 0.0;
    int64_t m_pace = ResultTimes::kNoTime;
    const CLapRow* m_referenceLap = nullptr;
    CLapRow* m_lapUnderConstruction = nullptr;
    const CBaseTimeline* m_lastTimeline = nullptr;
    const CBasePassing* m_lastPassing = nullptr;
    const CBasePassing* m_pitOutPassing = nullptr;
    CPitResult* m_currentPitStop = nullptr;
    uint16_t m_pitStopCount = 0;
    uint16_t m_manualPassings = 0;
    uint16_t m_photocellPassings = 0;
    int64_t m_lapTimeSum = 0;
    uint32_t m_lapTimeCount = 0;
    uint32_t m_classified = 1;
    CSectionResult* m_lastStopSection = nullptr;
    CSectionResult* m_openStopSection = nullptr;
    const CBasePassing* m_stopSectionEntry = nullptr;
    uint8_t m_firstPitOrder = 255;
    uint8_t m_firstTrackOrderAfterPit = 255;
    int32_t m_lastTrackIndex = -1;
    int32_t m_lastPitIndex = -1;
    int64_t m_lastSequenceTime = 0;
};
