#include "console/exchange/PassingImport.h"

#include "core/comm/RMComm.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TransponderCodes.h"
#include "core/kernel/K5Field.h"
#include "core/kernel/K5Record.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <set>
#include <tuple>

namespace {

// The bytes of a file are read in blocks of this size, so that a stop request is seen soon.
constexpr size_t kReadBlock = 1 << 20;

// Reads a little-endian value of the field's width from its start; false when the field is
// shorter.
template <typename T>
bool ReadField(CK5Field& field, T& value) {
    if (field.GetLength() < sizeof(T)) {
        return false;
    }
    std::memcpy(&value, field.GetData(), sizeof(T));
    return true;
}

// A passing's identity: the same decoder's passing at the same time.
using PassingKey = std::tuple<uint32_t, uint32_t, int64_t>;
PassingKey KeyOf(const CBasePassing& passing) {
    return {passing.GetDecoderId(), passing.GetDecoderPassingId(), passing.GetTimeOfDay()};
}

}  // namespace

CPassingImport::CPassingImport() = default;

CPassingImport::~CPassingImport() {
    Stop();
}

void CPassingImport::Attach(CRMComm* comm, CRun* run, int32_t value) {
    m_comm = comm;
    m_runId = run != nullptr ? run->GetId() : 0xFFFFFFFFu;
    m_value = value;
    if (m_comm != nullptr && run != nullptr) {
        m_comm->RequestRunPassings(m_runId);
    }
}

void CPassingImport::Start() {
    if (m_worker.joinable()) {
        return;
    }
    m_stop.store(false, std::memory_order_relaxed);
    // Busy before the thread exists, so that no poll sees the importer idle before it began.
    m_busy.store(true, std::memory_order_release);
    m_worker = std::thread([this] { ReadFiles(); });
}

void CPassingImport::Stop() {
    m_stop.store(true, std::memory_order_relaxed);
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CPassingImport::ReadFiles() {
    m_busy.store(true, std::memory_order_release);
    std::string list = m_fileList;
    bool wasEmpty = false;
    while (!list.empty() && !IsStopRequested()) {
        const std::string path = ExtractToken(list, ';', wasEmpty);
        // A trailing ";" leaves an empty name: nothing to read, nothing to report.
        if (path.empty()) {
            continue;
        }
        m_progress.store(0.0, std::memory_order_relaxed);
        if (!ReadFile(path) && !IsStopRequested()) {
            m_skippedFiles.push_back(path);
        }
    }
    m_busy.store(false, std::memory_order_release);
}

bool CPassingImport::ReadFile(const std::string& path) {
    // Read-only and never created: a write-protected stick is read, and a wrong name leaves no
    // empty file behind.
    CFileHandle file;
    uint32_t length = 0;
    if (OpenFileForRead(file, path) != 0 || GetFileLength(file, length) != 0 || length == 0) {
        return false;
    }
    try {
        std::vector<uint8_t> bytes(length);
        size_t done = 0;
        while (done < length && !IsStopRequested()) {
            size_t got = 0;
            const size_t block = std::min(kReadBlock, length - done);
            if (!ReadAllBytes(file.Get(), bytes.data() + done, block, got) || got == 0) {
                return false;
            }
            done += got;
        }
        CloseFile(file);
        // A parser keeps an incomplete record for the next piece; a new file starts afresh.
        DiscardStream();
        for (size_t handed = 0; handed < done && !IsStopRequested(); handed += kPieceSize) {
            const size_t piece = std::min(kPieceSize, done - handed);
            ParseStream(bytes.data() + handed, piece, 0);
            m_progress.store(static_cast<double>(handed + piece) / static_cast<double>(length),
                             std::memory_order_relaxed);
        }
        DiscardStream();
    } catch (const std::exception&) {
        DiscardStream();
        return false;
    }
    return true;
}

void CPassingImport::OnRecords(uint32_t /*context*/) {
    for (std::unique_ptr<CK5Record> record = GetRecord(); record != nullptr; record = GetRecord()) {
        CK5Field* decoderField = record->GetField(kDecoderIdField);
        if (decoderField == nullptr || record->GetType() != kPassingRecord) {
            continue;
        }
        uint32_t decoderId = 0;
        if (!ReadField(*decoderField, decoderId)) {
            ++m_droppedRecords;
            continue;
        }
        AddPassingRecord(decoderId, *record);
    }
}

void CPassingImport::AddPassingRecord(uint32_t decoderId, CK5Record& record) {
    uint32_t passingId = 0;
    uint8_t unused8 = 0;
    uint32_t transponder = 0;
    int64_t rtcTime = 0;
    uint16_t strength = 0;
    uint16_t hits = 0;
    uint16_t unused16 = 0;
    std::string codeText;
    int64_t utcTime = 0;
    uint32_t unused32 = 0;
    bool complete = true;
    for (CK5Field* field = record.GetFirstField(); field != nullptr;
         field = record.GetNextField()) {
        switch (field->GetType()) {
            case 1:
                complete &= ReadField(*field, passingId);
                break;
            case 2:
                complete &= ReadField(*field, unused8);
                break;
            case 3:
                complete &= ReadField(*field, transponder);
                break;
            case 4:
                complete &= ReadField(*field, rtcTime);
                break;
            case 5:
                complete &= ReadField(*field, strength);
                break;
            case 6:
                complete &= ReadField(*field, hits);
                break;
            case 8:
                complete &= ReadField(*field, unused16);
                break;
            case 10: {
                const char* text = reinterpret_cast<const char*>(field->GetData());
                codeText.assign(text, strnlen(text, field->GetLength()));
                break;
            }
            case 16:
                complete &= ReadField(*field, utcTime);
                break;
            case 19:
                complete &= ReadField(*field, unused32);
                break;
            default:
                break;
        }
    }
    // A field cut short would be read past its end or with a made-up value.
    if (!complete) {
        ++m_droppedRecords;
        return;
    }
    if (transponder == 0 && !codeText.empty()) {
        transponder = ParseTransponderCode(codeText.c_str());
    }
    if (transponder >= kFirstReservedTransponder && transponder <= kLastReservedTransponder) {
        return;
    }
    CModifyPassing& passing = m_passings.emplace_back();
    passing.SetDecoderId(decoderId);
    passing.SetTime(utcTime != 0 ? UtcToLocalUs(utcTime) : rtcTime);
    passing.SetHits(hits);
    passing.SetStrength(strength);
    passing.SetTransponderCode(transponder);
    passing.SetDecoderPassingId(passingId);
}

int64_t CPassingImport::UtcToLocalUs(int64_t utcUs) {
    // Whole seconds towards minus infinity, so that the offset is that of the passing's second.
    int64_t seconds = utcUs / 1000000;
    if (utcUs % 1000000 < 0) {
        --seconds;
    }
    const time_t when = static_cast<time_t>(seconds);
    struct tm local {};
    if (localtime_r(&when, &local) == nullptr) {
        return utcUs;
    }
    return utcUs + static_cast<int64_t>(local.tm_gmtoff) * 1000000;
}

void CPassingImport::SetTimeWindow(int64_t from, int64_t to) {
    m_from = from;
    m_to = to;
}

bool CPassingImport::IsInTimeWindow(const CBasePassing& passing) const {
    return m_from <= passing.GetTimeOfDay() && passing.GetTimeOfDay() <= m_to;
}

CPassingImport::AddResult CPassingImport::AddToRun() {
    m_added = 0;
    m_skipped = 0;
    CRun* run = m_comm != nullptr ? m_comm->FindRun(m_runId) : nullptr;
    if (run == nullptr) {
        return AddResult::kNoRun;
    }
    if (run->HasFlag(CBaseRun::kFlagStarted) || m_comm->GetCurrentRun() != nullptr) {
        return AddResult::kRunRunning;
    }
    if (!run->ArePassingsLoaded()) {
        m_comm->RequestRunPassings(m_runId);
        return AddResult::kRunPassingsPending;
    }
    // What the run holds already, and what this batch adds, is not added again: a file read
    // twice would double every lap.
    std::set<PassingKey> known;
    for (CBasePassing* held = run->GetFirstPassing(); held != nullptr;
         held = run->GetNextPassing()) {
        known.insert(KeyOf(*held));
    }

    CModifyRun* started = m_comm->ModifyRun(m_runId);
    started->SetFlags(started->GetFlags() | CBaseRun::kFlagStarted);
    m_comm->CommitChanges(0, 0);

    auto addFlag = [this](uint32_t calculatedBits, int64_t time) {
        CModifyPassing* flag = m_comm->NewRunPassing(m_runId);
        flag->SetBits(flag->GetBits() | kFlagPassingBits);
        flag->SetCalculatedBits(calculatedBits);
        flag->SetTime(time);
    };
    addFlag(kGreenFlag, m_from);
    for (const CModifyPassing& read : m_passings) {
        if (!IsInTimeWindow(read)) {
            continue;
        }
        if (!known.insert(KeyOf(read)).second) {
            ++m_skipped;
            continue;
        }
        CModifyPassing* copy = m_comm->NewRunPassing(m_runId);
        *copy = read;
        copy->SetTimelineId(kStartFinishTimeline);
        ++m_added;
    }
    addFlag(kExtraFlag, m_to);
    m_comm->CommitChanges(0, 0);

    // Ended as the timing page ends a run: stopped, not merely no longer running.
    CModifyRun* stopped = m_comm->ModifyRun(m_runId);
    stopped->SetFlags((stopped->GetFlags() & ~CBaseRun::kFlagStarted) | CBaseRun::kFlagStopped);
    m_comm->CommitChanges(0, 0);
    return AddResult::kAdded;
}
