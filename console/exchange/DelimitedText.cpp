#include "console/exchange/DelimitedText.h"

#include <csv.h>

#include <new>

namespace {

struct Reader {
    std::vector<DelimitedRow> rows;
    DelimitedRow row;
    // Whether the cell being read began with the quote character.
    bool quoted = false;
};

void OnCell(void* text, size_t length, void* data) {
    Reader& reader = *static_cast<Reader*>(data);
    reader.row.push_back({std::string(static_cast<const char*>(text), length), reader.quoted});
    reader.quoted = false;
}

void OnRowEnd(int, void* data) {
    Reader& reader = *static_cast<Reader*>(data);
    reader.rows.push_back(std::move(reader.row));
    reader.row.clear();
}

// Only the blank is a blank: a tab may be the separator, and is kept inside cells.
int IsBlank(unsigned char c) {
    return c == ' ' ? 1 : 0;
}

class Parser {
public:
    explicit Parser(char separator, char quote) {
        if (csv_init(&m_parser, 0) != 0) {
            throw std::bad_alloc();
        }
        csv_set_delim(&m_parser, static_cast<unsigned char>(separator));
        csv_set_quote(&m_parser, static_cast<unsigned char>(quote));
        csv_set_space_func(&m_parser, IsBlank);
    }
    ~Parser() { csv_free(&m_parser); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    void Parse(std::string_view bytes, Reader& reader) {
        if (csv_parse(&m_parser, bytes.data(), bytes.size(), OnCell, OnRowEnd, &reader) !=
            bytes.size()) {
            throw std::bad_alloc();
        }
    }
    void Finish(Reader& reader) { csv_fini(&m_parser, OnCell, OnRowEnd, &reader); }
    // Whether the cell being read is a quoted one; known once its opening quote was read.
    bool InQuotedCell() const { return m_parser.quoted != 0; }

private:
    csv_parser m_parser{};
};

}  // namespace

std::vector<DelimitedRow> SplitDelimited(std::string_view text, char separator, char quote) {
    Parser parser(separator, quote);
    Reader reader;
    // The reader does not say whether a cell it hands over was quoted. So the text goes in pieces
    // that each end at the first separator, line break or quote: a cell ends only at the last byte
    // of a piece, and a cell's opening quote is always the last byte read before the parser's
    // state is looked at.
    size_t position = 0;
    while (position < text.size()) {
        size_t end = position;
        while (end < text.size()) {
            const char c = text[end++];
            if (c == separator || c == '\n' || c == '\r' || (quote != 0 && c == quote)) {
                break;
            }
        }
        parser.Parse(text.substr(position, end - position), reader);
        if (parser.InQuotedCell()) {
            reader.quoted = true;
        }
        position = end;
    }
    parser.Finish(reader);
    return std::move(reader.rows);
}
