// A competitor text file as the importer reads it: any bytes, in the system code page or as
// Unicode. Reading never fails hard, every row holds a cell that is not empty, a header row
// means a complete map of keys at the first row's cells, and the same bytes read twice give the
// same rows.
#include "console/exchange/ImportCompetitor.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class SilentMessageBox : public IMessageBox {
public:
    int Show(QWidget*, const std::string&, const std::string&, unsigned) override { return 1; }
};

std::vector<std::vector<std::string>> Read(uint8_t kind, const std::string& bytes, int& result,
                                           CImportCompetitor& importer) {
    importer.SetSourceKind(kind);
    result = importer.ReadContent(bytes);
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : importer.GetRows()) {
        rows.push_back(row->cells);
    }
    return rows;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    return {
        std::string(),
        std::string("\x00", 1),
        std::string("\x04") + "No,Class,FirstName\r\n7,Junior,\"Smith, John\"\r\n",
        std::string("\x04") + "\xEF\xBB\xBF\"No\"\t\"LastName\"\r\n\"1\"\t\"O\"\"Neil\"\t\r\n",
        std::string("\x00", 1) + "No;\"Class\";FirstName\n1;'a';b\n,,,\n",
        std::string("\x04") + std::string("\xFF\xFEN\0o\0,\0C\0l\0a\0s\0s\0\r\0\n\0", 24),
        std::string("\x04") + "'a','b'\n'it''s',\"x\ny\",z",
        std::string("\x01") + "a;b",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentMessageBox box;
    ZServices::SetMessageBox(&box);
    FuzzInput input(data, size);
    const uint8_t kind = input.Byte() % 5;
    const std::string bytes = input.Rest();

    CImportCompetitor importer;
    int result = 0;
    const auto rows = Read(kind, bytes, result, importer);
    FUZZ_CHECK(result == 0 || result == 1);
    FUZZ_CHECK(result == 1 || rows.empty());
    for (const auto& row : rows) {
        FUZZ_CHECK(std::any_of(row.begin(), row.end(),
                               [](const std::string& cell) { return !cell.empty(); }));
    }
    if (importer.GetHeader() != 0) {
        FUZZ_CHECK(importer.GetColumnMapComplete() == 1);
        FUZZ_CHECK(!rows.empty());
        for (const auto& [key, position] : importer.GetColumnMap()) {
            FUZZ_CHECK(position >= 0 && static_cast<size_t>(position) < rows.front().size());
        }
    }
    // Sorting and importing without a store never fail.
    importer.SortRows("No", true);
    importer.SortRows("LastName", false);
    FUZZ_CHECK(importer.GetRows().size() == rows.size());
    FUZZ_CHECK(importer.Import() == (importer.GetColumnMap().empty() ? 0 : 1));

    CImportCompetitor again;
    int second = 0;
    FUZZ_CHECK(Read(kind, bytes, second, again) == rows);
    FUZZ_CHECK(second == result);
    ZServices::SetMessageBox(nullptr);
    return 0;
}
