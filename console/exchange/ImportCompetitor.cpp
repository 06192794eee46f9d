/*
 * Turns competitors from a text file, the data store or the timing appliance into rows of text
 * cells, and writes the selected rows into a target list. Each source fills the rows and a map
 * from column key to cell position; Import then reads cells through that map, so it need not know
 * where the rows came from. File text passes through decoding, separator and quote detection,
 * splitting and header detection, in that order, as each step uses the result of the one before.
 * Store lists may arrive later, by notification. Source and target can be one observed subject, so
 * attaching and detaching must consider both pointers.
 */
#include "console/exchange/ImportCompetitor.h"

#include "console/exchange/DelimitedText.h"
#include "console/exchange/ImportColumnKeys.h"
#include "core/comm/DMComm.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Crc16.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <utility>

namespace {

constexpr const char* kLogCategory = "competitorimport";
constexpr uint8_t kLevelWarning = 50;
// A competitor with this last name stands for a class, so LoadFromCompetitors makes no row of it.
constexpr const char* kClassPlaceholder = "ClassCompetitor";
// Tries at a generated registration before the last one drawn is taken as it is.
constexpr int kRegistrationDraws = 1000;

// The top two bits must be 01: 0x40000005 is a run, while 0xC0000005 is not, as its top bit makes
// it an event id.
bool IsRunId(uint32_t id) {
    return (id & 0xC0000000u) == 0x40000000u;
}
// The database id 0x80000000 passes this test too, so FindSubject looks the database up as an
// event.
bool IsEventId(uint32_t id) {
    return (id & 0x80000000u) != 0;
}

// Changes ASCII letters only and does not depend on the locale, so the bytes of multi-byte UTF-8
// characters stay whole.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

// Bytes are compared as unsigned, so that non-ASCII UTF-8 bytes sort after ASCII ones whether or
// not the platform's char is signed.
bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(AsciiLower(x)) <
               static_cast<unsigned char>(AsciiLower(y));
    });
}

// Without a line feed, find gives npos and the whole text counts as the first line.
std::string_view FirstLine(std::string_view text) {
    return text.substr(0, text.find('\n'));
}

std::string Transponder(uint32_t code) {
    char buffer[32];
    FormatTransponderCode(buffer, sizeof buffer, code);
    return buffer;
}

std::string Trimmed(std::string text) {
    TrimLeft(text);
    TrimRight(text);
    return text;
}

// The file's bytes; false when it cannot be opened (or is no file).
bool ReadBytes(const std::string& path, std::string& bytes) {
    CFileHandle file;
    if (OpenFileForRead(file, path) != 0) {
        return false;
    }
    struct stat info {};
    // A directory can be opened for reading as well, so the type is checked before the size is
    // relied on.
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    if (!ReadAllBytes(file.Get(), bytes.data(), bytes.size(), done)) {
        return false;
    }
    // The file may have shrunk since its size was taken; the buffer is cut to what was really
    // read.
    bytes.resize(done);
    return true;
}

}  // namespace

CImportCompetitor::CImportCompetitor() = default;

// Both bases leave their subjects and clients in their own destructors.
CImportCompetitor::~CImportCompetitor() = default;

void CImportCompetitor::Attach(CRMComm* store, CDMComm* client) {
    m_store = store;
    m_client = client;
    if (client != nullptr) {
        AttachComm(client);
    }
}

// The two id tests exclude each other, so their order does not matter. An id that passes neither
// has no subject.
CCompetitorsSubject* CImportCompetitor::FindSubject(uint32_t id) const {
    if (m_store == nullptr) {
        return nullptr;
    }
    if (IsRunId(id)) {
        return m_store->FindRun(id);
    }
    if (IsEventId(id)) {
        return m_store->FindEvent(id);
    }
    return nullptr;
}

void CImportCompetitor::SetTargetId(uint32_t id) {
    m_targetId = id;
    CCompetitorsSubject* subject = FindSubject(id);
    // The subject, not the id, is compared: when it is unchanged, the existing observation simply
    // goes on.
    if (subject == m_targetSubject) {
        return;
    }
    // The old target stays attached while it is also the source, because a single attachment
    // serves both roles.
    if (m_targetSubject != nullptr && m_targetSubject != m_sourceSubject) {
        CCompetitorsObserver::Detach(m_targetSubject);
    }
    m_targetSubject = subject;
    CCompetitorsObserver::Attach(subject);
}

// Makes the list of the id the source. Rows come at once if the importer observes that list
// already, otherwise through OnCompetitorsChanged. m_sourceId and m_ready must be set before the
// call, since the answer can come while it runs.
void CImportCompetitor::Observe(uint32_t id) {
    CCompetitorsSubject* subject = FindSubject(id);
    // A list this importer observes already is open and is not announced again.
    const bool observed =
        subject != nullptr && (subject == m_targetSubject || subject == m_sourceSubject);
    // The old source is let go unless it is also the target or is being chosen again. This must
    // happen before m_sourceSubject is overwritten below.
    if (m_sourceSubject != nullptr && m_sourceSubject != m_targetSubject &&
        m_sourceSubject != subject) {
        CCompetitorsObserver::Detach(m_sourceSubject);
    }
    m_sourceSubject = subject;
    if (subject == nullptr) {
        return;
    }
    if (observed) {
        LoadFromCompetitors();
        // The callback is taken out of m_ready before it is called, so it runs once and may itself
        // choose a new source with a new callback without that one being lost.
        if (RowsReady ready = std::exchange(m_ready, nullptr)) {
            ready();
        }
        return;
    }
    // An open list answers at once, a closed one when the data manager has sent it.
    CCompetitorsObserver::Attach(subject);
}

// Source and target may be the same subject, so both pointers are tested independently. Clearing
// them keeps later calls from detaching from an object that is gone.
void CImportCompetitor::OnSubjectDestroyed(CCompetitorsSubject* subject) {
    if (subject == m_sourceSubject) {
        m_sourceSubject = nullptr;
    }
    if (subject == m_targetSubject) {
        m_targetSubject = nullptr;
    }
}

void CImportCompetitor::ShowError(const char* key) const {
    ZServices::MessageBox().Show(nullptr, CLanguages::CurrentText(key), std::string(),
                                 MB_OK | MB_ICONERROR);
}

void CImportCompetitor::Log(const std::string& text) const {
    if (m_store != nullptr) {
        m_store->WriteLog(kLogCategory, text, kLevelWarning, 0);
    }
}

// Loads the bytes and passes them to ReadContent. A file that cannot be read drops the old rows
// and the header state, but the column map keeps its last content.
int CImportCompetitor::ReadFile(const std::string& path) {
    std::string bytes;
    try {
        if (!ReadBytes(path, bytes)) {
            m_rows.clear();
            m_header = 0;
            m_mapComplete = 0;
            if (m_sourceKind == kSystemCodePageFile || m_sourceKind == kUnicodeFile) {
                ShowError("lgMsgGenaral_Unable_to_Open_File");
            }
            return 0;
        }
    } catch (const std::exception& e) {
        Log("Competitor file " + path + " not read: " + e.what());
        ShowError("lgMsgGeneral_Error_Importing_File");
        return 0;
    }
    return ReadContent(bytes);
}

int CImportCompetitor::ReadContent(const std::string& bytes) {
    m_rows.clear();
    // A file read afresh says afresh whether it has a header.
    m_header = 0;
    m_mapComplete = 0;
    // Empty content or a source kind that is not a file ends here without a message; the rows are
    // cleared already.
    if (bytes.empty() || (m_sourceKind != kSystemCodePageFile && m_sourceKind != kUnicodeFile)) {
        return 0;
    }
    try {
        std::string text;
        if (!DecodeFile(bytes, text)) {
            ShowError("lgMsgGenaral_Invalid_File_Format");
            return 0;
        }
        const char separator = DetectSeparator(text);
        // The separator is needed first, because DetectQuote weighs the number of quotes against
        // the number of separators.
        SplitLine(text, DetectQuote(text, separator), separator);
        DetectHeader();
        return 1;
    } catch (const std::exception& e) {
        // A failure part way through may have left some rows; they are dropped so that no
        // half-read file is shown or imported.
        m_rows.clear();
        Log(std::string("Competitor file not read: ") + e.what());
        ShowError("lgMsgGeneral_Error_Importing_File");
        return 0;
    }
}

// Accepts a text only if its first line holds a candidate separator, so a file whose first line is
// a single column is refused. For a Unicode file the UTF-8 reading is tried first. UTF-16 text
// such as "No,Class" ends at its first zero byte when read that way, leaving "N" with no
// separator, which leads on to the UTF-16 reading.
bool CImportCompetitor::DecodeFile(const std::string& bytes, std::string& text) {
    // Texts end at their first NUL.
    const std::string_view untilNul(bytes.c_str());
    if (m_sourceKind == kSystemCodePageFile) {
        text = CodePageStringToUtf8(std::string(untilNul), 0);
        return DetectSeparator(text) != kNoSeparator;
    }
    std::string_view utf8 = untilNul;
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") {
        utf8.remove_prefix(3);
    }
    text = SanitizeUtf8(utf8);
    if (DetectSeparator(text) != kNoSeparator) {
        return true;
    }
    // No separator read as UTF-8: the file is UTF-16, little-endian, up to its first NUL
    // character. Its byte-order mark is no part of the first cell.
    std::u16string wide;
    wide.reserve(bytes.size() / 2);
    // Two bytes make one unit; an odd byte at the end is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first: 0xE9 0x00 gives 0x00E9. Without the unsigned casts, a signed
        // char 0xE9 would extend its sign and spoil the high byte.
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit == 0) {
            break;
        }
        wide.push_back(unit);
    }
    if (!wide.empty() && wide.front() == u'\xFEFF') {
        wide.erase(0, 1);
    }
    text = WStringToUtf8NoCheck(wide);
    return DetectSeparator(text) != kNoSeparator;
}

char CImportCompetitor::DetectSeparator(std::string_view text) {
    const std::string_view line = FirstLine(text);
    // In ascending code order, so that the first of the most frequent wins a tie.
    static constexpr std::array<char, 5> kCandidates = {'\t', ',', '/', ';', '\\'};
    char best = kNoSeparator;
    ptrdiff_t bestCount = 0;
    for (const char candidate : kCandidates) {
        const ptrdiff_t count = std::count(line.begin(), line.end(), candidate);
        // Strictly greater, so a later candidate cannot win a tie. "a,b;c" has one comma and one
        // semicolon and gives the comma; "a;b;c,d" gives the semicolon, two to one.
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

// A fully quoted line of n cells has 2n quotes and n-1 separators, so the quote wins: "1","A","B"
// counts six against two commas. A line with one quoted cell among four counts two against three
// and gives no quote character.
char CImportCompetitor::DetectQuote(std::string_view text, char separator) {
    const std::string_view line = FirstLine(text);
    const ptrdiff_t dq = std::count(line.begin(), line.end(), '"');
    const ptrdiff_t sq = std::count(line.begin(), line.end(), '\'');
    const ptrdiff_t sc =
        separator == kNoSeparator ? 0 : std::count(line.begin(), line.end(), separator);
    if (sq > dq && sq > sc) {
        return '\'';
    }
    if (dq > sq && dq > sc) {
        return '"';
    }
    return kNoQuote;
}

// Quote characters are removed wherever they stand in the cell, and before trimming, so that
// blanks just inside the quotes go too.
std::string CImportCompetitor::CleanCell(std::string cell, char quote) {
    if (quote != kNoQuote) {
        cell.erase(std::remove(cell.begin(), cell.end(), quote), cell.end());
    }
    return Trimmed(std::move(cell));
}

// Adds to the rows already there, which lets an appliance list build up line by line; a caller
// that wants a fresh start clears m_rows first.
void CImportCompetitor::SplitLine(std::string_view text, char quote, char separator) {
    for (DelimitedRow& cells : SplitDelimited(text, separator, quote)) {
        auto row = std::make_unique<CImportRow>();
        row->cells.reserve(cells.size());
        bool empty = true;
        for (DelimitedCell& cell : cells) {
            // A quoted cell's quotes are gone already; what it holds of them is its own.
            row->cells.push_back(cell.quoted ? Trimmed(std::move(cell.text))
                                             : CleanCell(std::move(cell.text), quote));
            empty = empty && row->cells.back().empty();
        }
        // Empty cells inside a kept row stay in place, because the column map addresses cells by
        // position.
        if (!empty) {
            m_rows.push_back(std::move(row));
        }
    }
}

// A cell that names no key, an empty one included, makes the row count as data, yet the columns
// recognised beside it stay mapped. "no,CLASS" maps No to 0 and Class to 1 and is a header;
// "No,Smith" maps No to 0 and remains a data row. If a key occurs twice, the later cell wins.
void CImportCompetitor::DetectHeader() {
    if (m_rows.empty()) {
        return;
    }
    m_columns.clear();
    const std::vector<std::string>& cells = m_rows.front()->cells;
    bool allKeys = true;
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto key = std::find_if(CImportColumnKeys.begin(), CImportColumnKeys.end(),
                                      [&](const char* k) { return EqualNoCase(cells[i], k); });
        if (key == CImportColumnKeys.end()) {
            allKeys = false;
            continue;
        }
        // Stored under the table's spelling, since lookups in the map are case-sensitive.
        SetColumn(*key, static_cast<int32_t>(i));
    }
    if (allKeys) {
        m_header = 1;
        m_mapComplete = 1;
    }
}

// Makes rows of what the store holds now, then observes the database so that they are made again
// when its list answers.
int CImportCompetitor::LoadDatabase(RowsReady ready) {
    m_sourceKind = kCompetitorDatabase;
    m_sourceId = kDatabaseId;
    m_ready = std::move(ready);
    LoadFromCompetitors();
    Observe(kDatabaseId);
    return 1;
}

int CImportCompetitor::SetSource(uint32_t id, RowsReady ready) {
    m_sourceId = id;
    m_ready = std::move(ready);
    if (id == kDatabaseId) {
        // The rows are complete on return here, so the callback is dropped; a later notice must
        // not set it off.
        m_ready = nullptr;
        LoadFromCompetitors();
        return 1;
    }
    Observe(id);
    return 1;
}

void CImportCompetitor::OnCompetitorsChanged(int32_t, CCompetitorsSubject* subject, int64_t) {
    // Only the source's list makes rows, and only for the one notice a page waits for.
    if (!m_ready || subject != m_sourceSubject) {
        return;
    }
    LoadFromCompetitors();
    // Emptying m_ready before the call also makes later changes of the list be ignored, so rows
    // the operator is working on are not rebuilt.
    RowsReady ready = std::exchange(m_ready, nullptr);
    ready();
}

// m_sourceId must be set before the call, as it selects the list that is walked.
void CImportCompetitor::LoadFromCompetitors() {
    m_rows.clear();
    if (m_store != nullptr) {
        for (CBaseCompetitor* c = m_store->GetFirstCompetitor(m_sourceId); c != nullptr;
             c = m_store->GetNextCompetitor(m_sourceId)) {
            // Only the lowest bit of the hidden value counts here.
            if ((c->GetHidden() & 1) != 0 || c->GetLastName() == kClassPlaceholder) {
                continue;
            }
            AddCompetitorRow(*c);
        }
    }
    m_columns.clear();
    for (size_t i = 0; i < CImportColumnKeys.size(); ++i) {
        // The position of a key in the table is also its cell position, which holds only while
        // AddCompetitorRow pushes its cells in table order.
        SetColumn(CImportColumnKeys[i], static_cast<int32_t>(i));
    }
    m_mapComplete = 1;
}

// Builds one cell per entry of CImportColumnKeys: six fixed fields (0 to 5), transponders (6 to
// 11), additional texts (12 to 19), drivers (20 to 25) and the selected transponder (26). Missing
// values become empty cells so that later ones do not shift. A change of the order here needs the
// same change in the table.
void CImportCompetitor::AddCompetitorRow(const CBaseCompetitor& competitor) {
    auto row = std::make_unique<CImportRow>();
    std::vector<std::string>& cells = row->cells;
    cells.reserve(CImportColumnKeys.size());
    cells = {competitor.GetNumber(),       competitor.GetClass(),
             competitor.GetFirstName(),    competitor.GetLastName(),
             competitor.GetRegistration(), competitor.GetDriverRegistration()};
    const std::vector<uint32_t>& codes = competitor.GetTransponders();
    for (size_t i = 0; i < kImportTransponders; ++i) {
        cells.push_back(i < codes.size() ? Transponder(codes[i]) : std::string());
    }
    const std::vector<std::string>& texts = competitor.GetTexts();
    for (size_t i = 0; i < kImportAdditionalTexts; ++i) {
        cells.push_back(i < texts.size() ? texts[i] : std::string());
    }
    for (size_t i = 0; i < kImportDrivers; ++i) {
        cells.push_back(competitor.GetDriverName(static_cast<uint32_t>(i)));
    }
    cells.push_back(Transponder(competitor.GetSelectedTransponder()));
    m_rows.push_back(std::move(row));
}

int CImportCompetitor::RequestApplianceCompetitors() {
    // The list asked for, which may come in several parts, replaces the rows and the column
    // setup of an earlier source, as a new file does.
    m_rows.clear();
    m_columns.clear();
    m_header = 0;
    m_mapComplete = 0;
    if (m_client != nullptr) {
        m_client->ReadCompetitors();
    }
    return 0;
}

// Takes one part of the list. The format is fixed, comma and double quote, so nothing is detected
// and no header is looked for. Rows of successive parts add up, while the column map is set to the
// same values again each time.
void CImportCompetitor::OnApplianceCompetitors(const std::vector<std::string>& lines) {
    if (m_completion == nullptr) {
        Log("Appliance competitor list of " + std::to_string(lines.size()) +
            " lines dropped: no import waits for it");
        return;
    }
    for (const std::string& line : lines) {
        SplitLine(std::string_view(line.c_str()), '"', ',');
    }
    // The short layout has its own positions: SelectedMainTransponder is cell 16 here, against 26
    // in the wide one.
    for (size_t i = 0; i < CImportShortColumnKeys.size(); ++i) {
        SetColumn(CImportShortColumnKeys[i], static_cast<int32_t>(i));
    }
    *m_completion = 1;
}

int32_t CImportCompetitor::GetColumnIndex(const std::string& key) const {
    const auto found = m_columns.find(key);
    return found == m_columns.end() ? -1 : found->second;
}

void CImportCompetitor::SetColumn(const std::string& key, int32_t position) {
    if (position < 0) {
        m_columns.erase(key);
    } else {
        m_columns[key] = position;
    }
}

// Rows can be shorter than the column map expects, so a position past the end reads as an empty
// cell.
std::string CImportCompetitor::GetCell(const CImportRow& row, int32_t position) {
    if (position < 0 || static_cast<size_t>(position) >= row.cells.size()) {
        return std::string();
    }
    return row.cells[static_cast<size_t>(position)];
}

// An unmapped key and an empty cell both give empty text; a caller that must tell them apart asks
// IsMapped, as ApplyRow does.
std::string CImportCompetitor::Cell(const CImportRow& row, const char* key) const {
    const auto found = m_columns.find(key);
    return found == m_columns.end() ? std::string() : GetCell(row, found->second);
}

void CImportCompetitor::SortRows(const std::string& key, bool ascending) {
    const int32_t position = GetColumnIndex(key);
    if (position < 0) {
        return;
    }
    auto first = m_rows.begin();
    // The header row is left out of the sorted range and so stays first.
    if (m_header != 0 && m_rows.size() >= 2) {
        ++first;
    }
    const auto cell = [position](const std::unique_ptr<CImportRow>& row) {
        return GetCell(*row, position);
    };
    if (key == "No") {
        // Numbers are compared by value, so 9 comes before 10, which text order would reverse.
        // Descending order swaps the operands rather than negating the result, because std::sort
        // needs equal elements to compare false both ways.
        std::sort(first, m_rows.end(), [&](const auto& a, const auto& b) {
            return ascending ? CellNumber(cell(a)) < CellNumber(cell(b))
                             : CellNumber(cell(b)) < CellNumber(cell(a));
        });
    } else {
        std::sort(first, m_rows.end(), [&](const auto& a, const auto& b) {
            return ascending ? LessNoCase(cell(a), cell(b)) : LessNoCase(cell(b), cell(a));
        });
    }
}

// Other characters are skipped, so "A12-3" gives 123.
uint64_t CImportCompetitor::CellNumber(const std::string& text) {
    uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            continue;
        }
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so the value stops at the maximum instead of wrapping. With
        // number 1844674407370955161, digit 5 still fits and gives exactly the 64-bit maximum;
        // digit 6 does not, and the maximum is returned.
        if (number > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            return std::numeric_limits<uint64_t>::max();
        }
        number = number * 10 + digit;
    }
    return number;
}

// Row keys are written by ApplyRow, as the registration the row was imported under.
CImportRow* CImportCompetitor::FindRow(const std::string& key) const {
    for (const std::unique_ptr<CImportRow>& row : m_rows) {
        if (row->key == key) {
            return row.get();
        }
    }
    return nullptr;
}

// The text is put in upper case before the lookup, and a translation takes precedence over reading
// the text as a code. ApplyRow treats the result 0 as no transponder.
uint32_t CImportCompetitor::ParseTransponder(std::string text) const {
    MakeUpper(text);
    if (text.empty()) {
        return 0;
    }
    if (m_store != nullptr) {
        if (const CBaseTxTranslation* translation = m_store->FindTxTranslationByKey(text)) {
            return translation->GetId();
        }
    }
    return ParseTransponderCode(text.c_str());
}

int CImportCompetitor::Import() {
    if (m_columns.empty()) {
        return 0;
    }
    // Registrations handed out during this import; GenerateRegistration checks new draws against
    // them as well as against the store.
    std::set<std::string> generated;
    for (size_t i = m_header != 0 ? 1 : 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->selected != 0) {
            ApplyRow(*m_rows[i], generated);
        }
    }
    if (m_store != nullptr) {
        // Committed once after the last row, so the target's changes go out together.
        m_store->CommitChanges(0, 0);
    }
    return 1;
}

// Compares both texts exactly, case included, and returns the first match. Needs m_store, which
// ApplyRow has checked.
CBaseCompetitor* CImportCompetitor::FindByClassAndNumber(const std::string& className,
                                                         const std::string& number) {
    for (CBaseCompetitor* c = m_store->GetFirstCompetitor(m_targetId); c != nullptr;
         c = m_store->GetNextCompetitor(m_targetId)) {
        if (c->GetClass() == className && c->GetNumber() == number) {
            return c;
        }
    }
    return nullptr;
}

// Builds the registration from the checksum of the text in hex, followed by a random part, and
// draws again while the result is taken. A checksum of 0x1a2b and a random 3 give 3 * 0x1a2b =
// 0x4e81, so "1a2b4e81".
std::string CImportCompetitor::GenerateRegistration(const std::string& text,
                                                    const std::set<std::string>& generated) {
    // The checksum table is built on the first call and reused afterwards.
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        BuildCrc16Table(t.data());
        return t;
    }();
    const unsigned c = ComputeCrc16(table.data(), text.c_str());
    std::string registration;
    for (int draw = 0; draw < kRegistrationDraws; ++draw) {
        const unsigned r = static_cast<unsigned>(std::rand());
        char buffer[32];
        // With a checksum of 0 the product would be 0 on every draw and redrawing could not help,
        // so the random number is used alone: 255 gives "0ff".
        if (c != 0) {
            std::snprintf(buffer, sizeof buffer, "%x%x", c, (r * c) % 65536u);
        } else {
            std::snprintf(buffer, sizeof buffer, "0%x", r % 65536u);
        }
        registration = buffer;
        if (generated.count(registration) == 0 &&
            m_store->FindCompetitorByText(m_targetId, registration) == nullptr) {
            break;
        }
    }
    return registration;
}

// Finds or creates the target's competitor for one row and writes the mapped fields. A
// registration in the row decides the match by itself; without one, class and number are tried,
// and both must be filled. The row's key is set only when a record was obtained.
void CImportCompetitor::ApplyRow(CImportRow& row, std::set<std::string>& generated) {
    if (m_store == nullptr) {
        return;
    }
    std::string car = Trimmed(Cell(row, "CarRegistration"));
    std::string drv = Trimmed(Cell(row, "DriverRegistration"));
    const std::string number = Cell(row, "No");
    const std::string className = Cell(row, "Class");

    CBaseCompetitor* found = nullptr;
    if (!car.empty()) {
        found = m_store->FindCompetitorByText(m_targetId, car);
    } else {
        if (!number.empty() && !className.empty()) {
            found = FindByClassAndNumber(className, number);
        }
        // A competitor found by class and number keeps the registration others link it by.
        if (found != nullptr) {
            car = found->GetRegistration();
        } else {
            // The seed is number then class, so number 12 in class GT3 gives "12GT3"; rows with
            // equal values share the first part and differ by the random one.
            car = GenerateRegistration(number + className, generated);
            generated.insert(car);
        }
    }
    CModifyCompetitor* record = nullptr;
    if (found != nullptr) {
        record = m_store->ModifyCompetitor(m_targetId, found->GetId());
    }
    if (record != nullptr) {
        ++m_updated;
    } else {
        // Reached when no competitor matched, and also when the match could not be opened for
        // change.
        record = m_store->NewCompetitor(m_targetId);
        if (record == nullptr) {
            Log("Competitor " + car + " not imported: the target's list is not open");
            return;
        }
        ++m_added;
    }

    // Being mapped, not being filled, decides whether a field is written: an empty cell of a
    // mapped column clears the field, an unmapped column leaves it alone.
    if (IsMapped("No")) {
        record->SetNumber(number);
    }
    if (IsMapped("Class")) {
        record->SetClass(className);
    }
    if (IsMapped("FirstName")) {
        record->SetFirstName(Cell(row, "FirstName"));
    }
    if (IsMapped("LastName")) {
        record->SetLastName(Cell(row, "LastName"));
    }
    // Comes after both name parts so that the full name is built from their new values.
    record->BuildFullName();

    bool transpondersMapped = false;
    for (size_t i = 0; i < kImportTransponders; ++i) {
        // Index 6 of the key table is Transponder1; this offset, 12 for Additional1 and 20 for
        // Driver1 must follow the table's order.
        transpondersMapped = transpondersMapped || IsMapped(CImportColumnKeys[6 + i]);
    }
    // The transponders are replaced as a group: one mapped transponder column is enough to clear
    // the codes of them all.
    if (transpondersMapped) {
        record->ClearTransponders();
        for (size_t i = 0; i < kImportTransponders; ++i) {
            const uint32_t code = ParseTransponder(Cell(row, CImportColumnKeys[6 + i]));
            if (code != 0) {
                // The code keeps the slot of its column: a row with only Transponder3 filled sets
                // index 2 and leaves 0 and 1 unset.
                record->SetTransponderAt(i, code);
            }
        }
    }
    // Handled after the transponders, so the choice is made on the new list. An empty cell falls
    // back to the first transponder only if the list was left as it was.
    const std::string selected = Cell(row, "SelectedMainTransponder");
    if (IsMapped("SelectedMainTransponder")) {
        if (!selected.empty()) {
            record->SelectTransponder(ParseTransponder(selected));
        } else if (!transpondersMapped) {
            record->SetSelectedTransponderIndex(0);
        }
    }

    bool driversMapped = false;
    for (size_t i = 0; i < kImportDrivers; ++i) {
        driversMapped = driversMapped || IsMapped(CImportColumnKeys[20 + i]);
    }
    // Driver names are replaced as a group like the transponders, with each name kept at the index
    // of its column.
    if (driversMapped) {
        record->SetDriverNames({});
        for (size_t i = 0; i < kImportDrivers; ++i) {
            const std::string name = Cell(row, CImportColumnKeys[20 + i]);
            if (!name.empty()) {
                record->SetDriverAt(static_cast<uint32_t>(i), name);
            }
        }
    }

    // Additional texts are handled one by one, so those without a mapped column keep their values.
    for (size_t i = 0; i < kImportAdditionalTexts; ++i) {
        if (IsMapped(CImportColumnKeys[12 + i])) {
            record->SetTextAt(i, Cell(row, CImportColumnKeys[12 + i]));
        }
    }

    // An empty driver registration is derived from the car's, "A17" giving "DA17", if the column
    // is mapped, the competitor is new or the record has none. Otherwise drv stays empty and the
    // existing value is kept.
    if (drv.empty() && (IsMapped("DriverRegistration") || found == nullptr ||
                        record->GetDriverRegistration().empty())) {
        drv = "D" + car;
    }
    if (!drv.empty()) {
        record->SetDriverRegistration(drv);
    }
    record->SetRegistration(car);
    // Lets FindRow find this row by the registration it was stored under, a generated one
    // included.
    row.key = car;
}
