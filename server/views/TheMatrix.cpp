/*
 * Decides from a lap's flag word and that of the lap before whether the lap counts, may be best
 * and advances the elapsed time. Initialize lays the words of the file over the defaults and
 * writes the result back. Lookup turns a flag word into an index, reads the word there and then
 * clears the best-lap bit where the pit option or the lap before forbids it. The step constants,
 * the loops of SetDefaults and Index share one layout, which is also the word order of the file,
 * so a change to it gives existing files another meaning.
 */
#include "server/views/TheMatrix.h"

#include "core/foundation/AtomicFileWriter.h"
#include "core/kernel/VxLogWriter.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace {

constexpr const char* kLogCategory = "resultcalculation";
constexpr uint8_t kFailureLevel = 10;

// Index steps of the five parts of a rule's index.
constexpr size_t kPitStep = 1;
// Each step is the step before times the number of values of the part before: 2 pit states, 3
// finish kinds, 3 selectors and 4 flag finish kinds give 2, 6, 18 and 72, and 5 colours then make
// 360 words.
constexpr size_t kFinishStep = 2;
constexpr size_t kSelectorStep = 6;
constexpr size_t kFlagFinishStep = 18;
constexpr size_t kColourStep = 72;
constexpr uint32_t kFlagFinishKinds = 4;
constexpr uint32_t kColours = 5;

constexpr uint32_t kPitBit = 0x800;
constexpr uint16_t kMayBeBest = 0x2;

uint32_t FinishKind(uint32_t flags) {
    const uint32_t finish = flags & 0x3;
    // Kind 3 (after the finish) shares the rules of kind 1.
    return finish == 3 ? 1 : finish;
}
uint32_t Colour(uint32_t flags) {
    return (flags >> 16) & 0x7;
}
uint32_t FlagFinishKind(uint32_t flags) {
    return (flags >> 19) & 0x7;
}

void Log(CVxLogWriter* log, const std::string& text) {
    if (log != nullptr)
        log->WriteLog(kLogCategory, text, kFailureLevel, 0);
}

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

CTheMatrix::CTheMatrix() = default;
CTheMatrix::~CTheMatrix() = default;

void CTheMatrix::Initialize(const std::filesystem::path& dataRoot, CVxLogWriter* log) {
    // The defaults come first because Load replaces only the words the file covers: a file of 100
    // bytes changes words 0 to 49 and leaves the rest.
    SetDefaults();
    const std::filesystem::path file = dataRoot / kFilePath;
    if (!Load(file, log)) {
        // Kept beside the table written now, so the operator's rules are not lost.
        std::filesystem::path aside = file;
        aside += ".bad";
        std::error_code error;
        std::filesystem::rename(file, aside, error);
        if (error) {
            // Returning here skips Save, which would replace the operator's file.
            Log(log, "Kept " + file.string() + " unchanged: it could not be set aside (" +
                         error.message() + ")");
            return;
        }
        Log(log, "Set " + file.string() + " aside as " + aside.string());
    }
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    Save(file, log);
}

void CTheMatrix::SetDefaults() {
    m_rules.fill(0);
    // Green and yellow laps of every flag finish kind but the last: a plain lap counts, may be
    // best and advances the elapsed time; a lap after the finish does nothing; a lap shorter than
    // the minimum counts and advances but is never best.
    constexpr uint16_t kByFinishKind[3] = {7, 0, 5};
    // Colours 0, 3 and 4 and flag finish kind 3 keep the 0 of the fill, so by default their laps
    // neither count nor advance the time.
    for (uint32_t colour = 1; colour <= 2; ++colour) {
        for (uint32_t flagFinish = 0; flagFinish <= 2; ++flagFinish) {
            for (size_t selector = 0; selector < 3; ++selector) {
                for (uint32_t finish = 0; finish < 3; ++finish) {
                    for (size_t pit = 0; pit < 2; ++pit) {
                        m_rules[pit * kPitStep + finish * kFinishStep + selector * kSelectorStep +
                                flagFinish * kFlagFinishStep + colour * kColourStep] =
                            kByFinishKind[finish];
                    }
                }
            }
        }
    }
}

bool CTheMatrix::Load(const std::filesystem::path& file, CVxLogWriter* log) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        if (!error)
            return true;
        Log(log, "Could not read " + file.string() + ": " + error.message());
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    char bytes[kFileSize];
    size_t count = 0;
    if (in) {
        in.read(bytes, sizeof bytes);
        count = static_cast<size_t>(in.gcount());
    }
    // A file shorter than 720 bytes sets the fail and end-of-file bits together, which is no error
    // here. A failed open or read returns before any word has changed.
    if (!in && !in.eof()) {
        Log(log, "Could not read " + file.string() + ": " + ErrorText(errno));
        return false;
    }
    // Byte by byte over the little-endian words, so a file of an odd length replaces the low
    // byte of its last word only.
    for (size_t i = 0; i < count; ++i) {
        uint16_t& word = m_rules[i / 2];
        const auto byte = static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]));
        word = (i % 2 == 0) ? static_cast<uint16_t>((word & 0xFF00) | byte)
                            : static_cast<uint16_t>((word & 0x00FF) | (byte << 8));
    }
    return true;
}

bool CTheMatrix::Save(const std::filesystem::path& file, CVxLogWriter* log) const {
    uint8_t bytes[kFileSize];
    for (size_t i = 0; i < kRuleCount; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(m_rules[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(m_rules[i] >> 8);
    }
    CAtomicFileWriter writer;
    if (!writer.Open(file) || !writer.Write(bytes, sizeof bytes) || !writer.Commit()) {
        // Taken before Abandon, whose own work could change errno.
        const int error = errno;
        writer.Abandon();
        Log(log, "Could not write " + file.string() + ": " + ErrorText(error));
        return false;
    }
    return true;
}

// Flag word 0x90802 has colour 1, flag finish kind 1, the pit bit and finish kind 2, so with
// selector 0 its index is 1 + 4 + 0 + 18 + 72 = 95. The range check matters because both fields
// are three bits wide and can hold up to 7.
size_t CTheMatrix::Index(uint32_t lapFlags) const {
    const uint32_t flagFinish = FlagFinishKind(lapFlags);
    const uint32_t colour = Colour(lapFlags);
    if (flagFinish >= kFlagFinishKinds || colour >= kColours)
        return kRuleCount;
    const uint32_t pit = (lapFlags & kPitBit) != 0 ? 1 : 0;
    return pit * kPitStep + FinishKind(lapFlags) * kFinishStep + m_selector * kSelectorStep +
           flagFinish * kFlagFinishStep + colour * kColourStep;
}

uint16_t CTheMatrix::Lookup(uint32_t lapFlags, uint32_t previousFlags) const {
    uint16_t word = GetRule(Index(lapFlags));
    // kNoPreviousLap has the pit bit set, so a first lap is treated like one after a pit lap: with
    // the option off, rule 7 becomes 5. Its colour bits read 7, so the colour test below does not
    // apply to it.
    const bool pit = ((lapFlags | previousFlags) & kPitBit) != 0;
    if (pit && m_bestInPit == 0)
        word &= static_cast<uint16_t>(~kMayBeBest);
    if (Colour(previousFlags) == 0)
        word &= static_cast<uint16_t>(~kMayBeBest);
    return word;
}
