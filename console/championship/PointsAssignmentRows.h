#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CRMComm;

namespace Championship {

class CPoints;
class CPointsScheme;

// The rows of the points wizard's scheme list, without a window: which scheme goes to which
// group of classes. With more than one class the list starts with a row for one scheme over all
// classes (its key every class followed by a TAB), an empty row and the heading of the classes;
// then one row per class, in byte order, and at the end the rows made by combining classes. One
// scheme for all and schemes per class exclude each other.
//
// User interface thread.
class PointsAssignmentRows {
public:
    static constexpr size_t kAllClassesRow = 0;
    static constexpr size_t kEmptyRow = 1;
    static constexpr size_t kHeadingRow = 2;
    static constexpr size_t kFirstClassRow = 3;

    struct Row {
        std::string label;
        // The class key: the class names joined by TAB; empty for the empty row and the heading.
        std::string key;
        // Not owned: the schemes belong to their list.
        CPointsScheme* scheme = nullptr;
    };

    // Looks a scheme up by its name; null when there is none of that name.
    using SchemeFinder = std::function<CPointsScheme*(const std::string& name)>;

    // The distinct classes of a run's competitors (hidden ones left out) or of a merge's rows,
    // in byte order; none for a run or merge the store does not hold.
    static std::vector<std::string> ClassesOf(CRMComm& comm, uint32_t id);
    // The assignment document stored on the run or merge when it has an ASSIGN element; else
    // that of the first run of the same group, in the store's order, that has one; else empty.
    // A stored text that is no XML counts as none and is reported through `unreadable`.
    static std::string StoredAssignment(CRMComm& comm, uint32_t id,
                                        const std::function<void(uint32_t id)>& unreadable);

    // The rows of the classes; the labels of the first and the third row are given.
    void Fill(const std::vector<std::string>& classes, const std::string& allClassesLabel,
              const std::string& headingLabel);

    const std::vector<Row>& GetRows() const { return m_rows; }
    size_t GetCount() const { return m_rows.size(); }
    // Whether the list starts with the row for all classes, the empty row and the heading.
    bool HasHeading() const { return m_heading; }
    // The empty row and the heading take no scheme.
    bool TakesScheme(size_t row) const;
    // Sets the scheme (null: none) and removes the other kind of assignment: a class row's
    // scheme removes that of the row for all classes, and that row's removes every class row's.
    void SetScheme(size_t row, CPointsScheme* scheme);
    bool HasAnyScheme() const;

    // Joins the class rows among the given ones into one new last row (keys joined by TAB,
    // labels by ", ", no scheme) and removes them; the new row's index, or -1 when fewer than
    // two class rows were given.
    int Combine(std::vector<size_t> rows);

    // Applies a stored assignment document: with PERCLASS nonzero and more than one row, each
    // POINTS element goes to the row whose class key is its CLASS exactly; otherwise to the
    // first row. Unknown schemes and classes are passed over. False when the text is no XML.
    bool ApplyAssignment(const std::string& document, const SchemeFinder& find);

    // Hands every row's scheme, under the row's key, and the live flag to the calculation.
    void HandTo(CPoints& points, bool live) const;

    // The scheme column's text: the scheme's name, `noScheme` without one, nothing for the
    // empty row and the heading.
    std::string SchemeText(size_t row, const std::string& noScheme) const;
    // The row for all classes and the heading are drawn bold.
    bool IsBold(size_t row) const;
    // The scheme column of a row without a scheme stands out (not the heading's).
    bool IsWithoutScheme(size_t row) const;

private:
    bool IsClassRow(size_t row) const { return !m_heading || row >= kFirstClassRow; }

    std::vector<Row> m_rows;
    bool m_heading = false;
};

}  // namespace Championship
