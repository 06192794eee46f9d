/*
 * Turns the wizard's settings into the bytes of a competitor file and writes them in one go. Write
 * calls Build, which settles the layout and separator, emits the header and then one line for each
 * competitor that Collect returns. The transponder setting in the store selects the layout for
 * header and rows alike, so the two stay in step. Without a store the result is the short header
 * alone.
 */
#include "console/exchange/ExportCompetitorData.h"

#include "console/exchange/ImportColumnKeys.h"
#include "core/comm/RMComm.h"
#include "core/comm/TransponderUsage.h"
#include "core/foundation/AtomicFileWriter.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseCompetitor.h"

#include <filesystem>

namespace {

constexpr uint32_t kDatabaseId = 0x80000000;
constexpr const char* kClassPlaceholder = "ClassCompetitor";
// Two transponders are written in the short layout.
constexpr size_t kShortTransponders = 2;

// A quote in the text is written twice: 5" pipe becomes "5"" pipe" with its enclosing quotes.
void AppendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

void AppendTransponder(std::string& out, uint32_t code) {
    char buffer[32];
    out += FormatTransponderCode(buffer, sizeof buffer, code);
}

// Bit 0 of the hidden value marks a hidden competitor; the other bits are ignored here.
// Placeholders are recognised by their last name alone.
bool IsSkipped(const CBaseCompetitor& competitor) {
    return (competitor.GetHidden() & 1) != 0 || competitor.GetLastName() == kClassPlaceholder;
}

}  // namespace

std::string CExportCompetitorData::LastExtension(const std::string& path) {
    // Only the part from the last dot counts, so "a.txt.csv" gives ".csv". A file named just
    // ".txt" has no extension by the rules of std::filesystem and so gets a comma. Only the
    // letters A to Z are lowered.
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return extension;
}

char CExportCompetitorData::SeparatorFor(const std::string& path) {
    return LastExtension(path) == ".txt" ? '\t' : ',';
}

std::vector<const CBaseCompetitor*> CExportCompetitorData::Collect(bool allItems,
                                                                   bool wholeDatabase) const {
    std::vector<const CBaseCompetitor*> competitors;
    if (m_store == nullptr) {
        return competitors;
    }
    if (wholeDatabase) {
        for (const CBaseCompetitor* c = m_store->GetFirstCompetitor(kDatabaseId); c != nullptr;
             c = m_store->GetNextCompetitor(kDatabaseId)) {
            if (!IsSkipped(*c)) {
                competitors.push_back(c);
            }
        }
        return competitors;
    }
    // Rows keep the list's order. A row whose competitor can no longer be found in the group is
    // left out without an error.
    for (const ListRow& row : m_rows) {
        const CBaseCompetitor* c = m_store->FindCompetitor(m_groupId, row.id);
        if (c == nullptr || (c->GetHidden() & 1) != 0 || (!allItems && !row.selected)) {
            continue;
        }
        competitors.push_back(c);
    }
    return competitors;
}

std::string CExportCompetitorData::Build(bool allItems, bool wholeDatabase) const {
    const bool wide = m_store != nullptr && TransponderUsage::IsDriverId(*m_store);
    const char separator = SeparatorFor(m_path);
    const size_t transponders = wide ? kImportTransponders : kShortTransponders;
    std::string out = "\xEF\xBB\xBF";
    bool first = true;
    const auto key = [&](const char* name) {
        if (!first) {
            out += separator;
        }
        first = false;
        AppendQuoted(out, name);
    };
    // The cells below are written in the fixed order of these keys, so a column added to either
    // key array needs its cell at the same place in the row code.
    if (wide) {
        for (const char* name : CImportColumnKeys) {
            key(name);
        }
    } else {
        for (const char* name : CImportShortColumnKeys) {
            key(name);
        }
    }
    out += "\r\n";

    for (const CBaseCompetitor* c : Collect(allItems, wholeDatabase)) {
        const auto text = [&](const std::string& value) {
            AppendQuoted(out, value);
            out += separator;
        };
        text(c->GetNumber());
        text(c->GetClass());
        text(c->GetFirstName());
        text(c->GetLastName());
        text(c->GetRegistration());
        text(c->GetDriverRegistration());
        const std::vector<uint32_t>& codes = c->GetTransponders();
        // The loop runs over the layout's columns, not the codes: in the short layout a single
        // code is followed by one empty cell, which keeps later columns in place, and codes beyond
        // the second are dropped.
        for (size_t i = 0; i < transponders; ++i) {
            if (i < codes.size()) {
                AppendTransponder(out, codes[i]);
            }
            out += separator;
        }
        const std::vector<std::string>& texts = c->GetTexts();
        for (size_t i = 0; i < kImportAdditionalTexts; ++i) {
            // A missing text becomes a quoted empty cell, while a missing transponder or driver
            // leaves an unquoted one.
            text(i < texts.size() ? texts[i] : std::string());
        }
        if (wide) {
            const std::vector<std::string>& drivers = c->GetDriverNames();
            for (size_t i = 0; i < kImportDrivers; ++i) {
                if (i < drivers.size()) {
                    AppendQuoted(out, drivers[i]);
                }
                out += separator;
            }
        }
        // Zero means that no transponder is selected and leaves the cell empty.
        if (const uint32_t selected = c->GetSelectedTransponder(); selected != 0) {
            AppendTransponder(out, selected);
        }
        // Rows end with a separator and the header does not, so a row splits into one more cell
        // than the header, the last one empty.
        out += separator;
        out += "\r\n";
    }
    return out;
}

int CExportCompetitorData::Write(bool allItems, bool wholeDatabase) const {
    const std::string bytes = Build(allItems, wholeDatabase);
    // A writer that fails leaves no file behind and the old one as it was.
    CAtomicFileWriter writer;
    // The chain stops at the first failure, so Commit is not reached after a failed Open or Write.
    return writer.Open(m_path) && writer.Write(bytes.data(), bytes.size()) && writer.Commit() ? 1
                                                                                              : 0;
}
