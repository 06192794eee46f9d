/*
 * Produces the passings of simulated runners in time order from one seeded random generator. Each
 * runner holds the time of its next passing and its remaining laps; Earliest picks the runner that
 * IsDue, NextUtc and TakeNext work on. Taking a passing draws that runner's next lap, so the order
 * of the calls is part of what the seed reproduces.
 */
#include "server/appliance/LapGenerator.h"

CLapGenerator::CLapGenerator(const SimulatorScenario::Laps& laps, int64_t startUtc)
    : m_random(laps.seed),
      m_minLapUs(laps.minLapUs),
      m_maxLapUs(laps.maxLapUs),
      m_loopId(laps.loopId) {
    // The first passing comes one drawn lap after the start offset. Runners draw in list order, so
    // reordering the transponders changes their laps.
    for (uint32_t transponder : laps.transponders) {
        Runner runner;
        runner.transponder = transponder;
        runner.lapsLeft = laps.laps;
        runner.nextUtc = startUtc + laps.startUs + DrawLapUs();
        m_runners.push_back(runner);
    }
}

int64_t CLapGenerator::DrawLapUs() {
    // The generator's raw output, not a library distribution, so that a seed gives the same laps
    // with every standard library.
    const uint64_t span = static_cast<uint64_t>(m_maxLapUs - m_minLapUs) + 1;
    const uint64_t draw = (static_cast<uint64_t>(m_random()) << 32) | m_random();
    // Both limits can occur: for 60'000'000 to 60'000'002 the span is 3, and a draw of 7 gives
    // 60'000'001.
    return m_minLapUs + static_cast<int64_t>(draw % span);
}

size_t CLapGenerator::Earliest() const {
    size_t earliest = kNone;
    for (size_t i = 0; i < m_runners.size(); ++i) {
        if (m_runners[i].lapsLeft > 0 &&
            (earliest == kNone || m_runners[i].nextUtc < m_runners[earliest].nextUtc)) {
            earliest = i;
        }
    }
    return earliest;
}

bool CLapGenerator::IsDue(int64_t utc) const {
    const size_t earliest = Earliest();
    return earliest != kNone && m_runners[earliest].nextUtc <= utc;
}

std::optional<int64_t> CLapGenerator::NextUtc() const {
    const size_t earliest = Earliest();
    return earliest != kNone ? std::optional(m_runners[earliest].nextUtc) : std::nullopt;
}

SdkPassing CLapGenerator::TakeNext() {
    // With no laps left Earliest returns kNone, which is no valid index, so IsDue must have been
    // true.
    Runner& runner = m_runners[Earliest()];
    SdkPassing passing;
    passing.utcTime = runner.nextUtc;
    passing.loopId = m_loopId;
    passing.transponder = runner.transponder;
    passing.strengthHundredths = -5000;
    passing.hits = 20;
    --runner.lapsLeft;
    // Drawn even after the last lap; skipping it would shift the draws of the other runners.
    runner.nextUtc += DrawLapUs();
    return passing;
}
