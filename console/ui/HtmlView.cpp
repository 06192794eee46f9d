/*
 * Shows pages in a QTextBrowser and routes its link clicks. A page that comes with a file is
 * remembered as text, and the next page of the same file is compared with it. If only a few rows
 * differ, ReplaceRows reads a small scratch page and copies its cells into the shown document; in
 * any other case setHtml reads the whole page. The remembered text must match what is shown, so it
 * is updated on both paths. Clicks are sorted by HtmlLinkRule, using the remembered file.
 */
#include "console/ui/HtmlView.h"

#include "console/ui/HtmlLinkRule.h"
#include "console/ui/HtmlRowChanges.h"
#include "console/ui/IHtmlViewOwner.h"
#include "platform/ui/IUrlOpener.h"
#include "platform/ui/ZLog.h"
#include "platform/ui/ZServices.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

CHtmlView::CHtmlView(QWidget* parent, IHtmlViewOwner& owner)
    : QTextBrowser(parent), m_owner(owner) {
    // QTextBrowser would otherwise load the clicked address itself; anchorClicked is emitted
    // either way, and OnLinkClicked decides.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // As a web browser does, a table too wide for the window is widened and scrolled, never fitted
    // by breaking its words (a standings name column came out a letter a line).
    setWordWrapMode(QTextOption::WordWrap);
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& link) { OnLinkClicked(link.toString().toStdString()); });
}

bool CHtmlView::Navigate(const std::string& path) {
    // Opened before anything is changed, so a failure leaves the page and its file as they were.
    // Binary mode keeps the line ends as they are in the file.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ZLog::Write("html view: cannot read " + path);
        return false;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    SetPageHtml(bytes.str(), path);
    return true;
}

// Forgetting the file and the text makes the next page be read whole, and leaves only relative
// links as commands.
void CHtmlView::SetPageHtml(const std::string& html) {
    m_pageFile.clear();
    m_pageHtml.clear();
    setHtml(QString::fromStdString(html));
}

void CHtmlView::SetPageHtml(const std::string& html, const std::string& pageFile) {
    // Worked out before the overload below clears m_pageFile, since a caller may pass
    // GetPageFile() itself, which is a reference to that member.
    std::string file = PageFileOf(pageFile);
    if (!m_pageHtml.empty() && file == m_pageFile) {
        CHtmlRowChanges changes;
        if (changes.Find(m_pageHtml, html, kMaxReplacedRows) && ReplaceRows(changes)) {
            m_pageHtml = html;
            return;
        }
    }
    // This clears both members, so they can be set only after it.
    SetPageHtml(html);
    m_pageFile = std::move(file);
    m_pageHtml = html;
}

namespace {

// The tables of the document in the order they start.
std::vector<QTextTable*> TablesOf(QTextFrame* frame) {
    // A table is listed before the tables inside it, as start tags come in the text.
    // CHtmlRowChanges numbers tables the same way, so its numbers serve as indices here.
    std::vector<QTextTable*> tables;
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            tables.push_back(table);
        }
        const std::vector<QTextTable*> inner = TablesOf(child);
        tables.insert(tables.end(), inner.begin(), inner.end());
    }
    return tables;
}

// The cell's content again as the source cell has it: its blocks with their formats, and their
// fragments with their formats.
void CopyCell(const QTextTableCell& source, QTextTableCell& target) {
    // Removing everything between the cell's first and last position leaves one empty block, as a
    // cell is never without one. The first source block therefore only gives that block its
    // formats, and the later ones are inserted; inserting the first too would leave an empty line
    // on top.
    QTextCursor cursor = target.firstCursorPosition();
    cursor.setPosition(target.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    bool first = true;
    for (QTextFrame::iterator it = source.begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        if (first) {
            cursor.setBlockFormat(block.blockFormat());
            cursor.setBlockCharFormat(block.charFormat());
            first = false;
        } else {
            cursor.insertBlock(block.blockFormat(), block.charFormat());
        }
        for (QTextBlock::iterator piece = block.begin(); !piece.atEnd(); ++piece) {
            const QTextFragment fragment = piece.fragment();
            cursor.insertText(fragment.text(), fragment.charFormat());
        }
    }
    target.setFormat(source.format());
}

}  // namespace

// Works in two passes: the first only compares and may return false, the second changes the
// document and cannot fail halfway.
bool CHtmlView::ReplaceRows(const CHtmlRowChanges& changes) {
    if (changes.Rows().empty()) {
        return true;
    }
    QTextDocument scratch;
    scratch.setUndoRedoEnabled(false);
    scratch.setHtml(QString::fromStdString(changes.Scratch()));
    const std::vector<QTextTable*> shown = TablesOf(document()->rootFrame());
    const std::vector<QTextTable*> read = TablesOf(scratch.rootFrame());
    // The scratch page keeps at least one row of each table that had any, so the counts should
    // agree; if they do not, the table numbers cannot be relied on.
    if (shown.size() != read.size()) {
        return false;
    }
    // Every cell is matched before any is changed.
    for (const CHtmlRowChanges::Row& row : changes.Rows()) {
        const auto table = static_cast<size_t>(row.table);
        // A row of fewer cells than its table has columns is padded with empty cells, which the
        // scratch table (of the changed rows only) may not have: those stay as they are.
        if (table >= shown.size() || row.row >= shown[table]->rows() ||
            row.scratchRow >= read[table]->rows() ||
            read[table]->columns() > shown[table]->columns()) {
            return false;
        }
        for (int column = 0; column < read[table]->columns(); ++column) {
            const QTextTableCell target = shown[table]->cellAt(row.row, column);
            const QTextTableCell source = read[table]->cellAt(row.scratchRow, column);
            // cellAt gives the covering cell for a spanned position, so row() and column() tell
            // where that cell really starts. Both sides must have the same column layout, and a
            // cell that reaches over several rows is refused, since copying it would touch rows
            // outside the change.
            if (!source.isValid() || source.column() != target.column() ||
                source.columnSpan() != target.columnSpan() || source.row() != row.scratchRow ||
                target.row() != row.row || source.rowSpan() != 1 || target.rowSpan() != 1) {
                return false;
            }
        }
    }
    // Keeps the copying out of the undo history; the earlier setting is put back at the end.
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextCursor edit(document());
    // Groups the edits, so the document reports one change at the end instead of one for each
    // cell.
    edit.beginEditBlock();
    for (const CHtmlRowChanges::Row& row : changes.Rows()) {
        const auto table = static_cast<size_t>(row.table);
        for (int column = 0; column < read[table]->columns(); ++column) {
            QTextTableCell target = shown[table]->cellAt(row.row, column);
            // A cell spanning columns 0 and 1 is also returned for column 1, where its column() is
            // still 0; the test copies it once only.
            if (target.column() == column) {
                CopyCell(read[table]->cellAt(row.scratchRow, column), target);
            }
        }
    }
    edit.endEditBlock();
    document()->setUndoRedoEnabled(undo);
    return true;
}

// HtmlLinkRule compares paths as plain text, so they need one form: "/a/b/../c.html" becomes
// "/a/c.html". Symbolic links are not resolved. If no absolute path can be made, the path is kept
// as given.
std::string CHtmlView::PageFileOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// Without a page file, a "file:" link is never a command. The owner is asked only about external
// links; actions go to it directly.
void CHtmlView::OnLinkClicked(const std::string& href) {
    const HtmlLinkRule::Link link = HtmlLinkRule::Classify(href, m_pageFile);
    if (link.kind == HtmlLinkRule::Kind::kAction) {
        m_owner.OnHtmlAction(link.text);
    } else if (m_owner.CanOpenExternalLink(link.text)) {
        ZServices::UrlOpener().Open(link.text);
    }
}

bool RunBrowserScript(CHtmlView* /*browser*/, const std::string& script) {
    // At most the first 80 characters of the script go into the log line.
    ZLog::Write("html view: script not run (the console's browser runs no scripts): " +
                script.substr(0, 80));
    return false;
}
