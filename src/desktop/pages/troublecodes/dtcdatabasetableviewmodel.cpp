/*
 * Stores the trouble-code table by column, with a case-folded copy of each column that the filter
 * can search without building strings. setItems clears the model, counts and measures the items,
 * then appends them between beginAddRows and endAddRows. addRow keeps the cells, the folded text
 * and the row starts in step, and the row count is read from the first column alone, so a row must
 * add an entry to all the columns.
 */
#include "pages/troublecodes/dtcdatabasetableviewmodel.h"

#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

namespace {

QString paddedCell(const QString& text)
{
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

// Rewrites UTF-16 units in place, so the length stays the same and offsets into the text remain
// valid. ASCII takes a short cut, for example 'P' (0x50) becomes 'p' (0x70), and a surrogate pair
// is folded as one character.
void foldInPlace(QChar* it, QChar* end)
{
    for (; it != end; ++it) {
        const char16_t unit = it->unicode();
        if (unit < 0x80) {
            if (unit >= u'A' && unit <= u'Z')
                *it = QChar(static_cast<char16_t>(unit + (u'a' - u'A')));
        } else if (QChar::isHighSurrogate(unit) && it + 1 != end && it[1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, it[1].unicode()));
            // Folding keeps a character in its plane; the pair stays if not.
            if (QChar::requiresSurrogates(folded)) {
                it[0] = QChar(QChar::highSurrogate(folded));
                it[1] = QChar(QChar::lowSurrogate(folded));
            }
            // Steps over the low half, which was handled together with the high one.
            ++it;
        } else {
            *it = QChar(static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(unit))));
        }
    }
}

} // namespace

DtcDatabaseTableViewModel::DtcDatabaseTableViewModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    // addRow appends just the end of its row, so the start of row 0 has to be there beforehand.
    for (auto& starts : m_foldedStarts)
        starts = {0};
}

DtcDatabaseTableViewModel::~DtcDatabaseTableViewModel() = default;

void DtcDatabaseTableViewModel::setItems(const Items& items)
{
    clear();
    // Null items are skipped below, and beginInsertRows must announce exactly the rows that
    // follow.
    int count = 0;
    for (const auto& item : items)
        count += item ? 1 : 0;
    // An insertion of no rows would have its last row before its first, which beginInsertRows does
    // not accept.
    if (count == 0)
        return;
    std::array<qsizetype, kColumnCount> lengths{};
    for (const auto& item : items) {
        if (item) {
            // The 2 is for the padding spaces: "P0101" takes 7 units.
            lengths[0] += item->code.size() + 2;
            lengths[1] += item->system.size() + 2;
            lengths[2] += item->manufacturer.size() + 2;
            lengths[3] += item->description.size() + 2;
        }
    }
    beginAddRows(count);
    for (int column = 0; column < kColumnCount; ++column) {
        m_cells[column].reserve(count);
        m_folded[column].reserve(lengths[column]);
        m_foldedStarts[column].reserve(count + 1);
    }
    for (const auto& item : items) {
        if (item)
            addRow(item->code, item->manufacturer, item->system, item->description);
    }
    endAddRows();
}

void DtcDatabaseTableViewModel::clear()
{
    beginResetModel();
    for (int column = 0; column < kColumnCount; ++column) {
        m_cells[column].clear();
        m_folded[column].clear();
        m_foldedStarts[column] = {0};
    }
    endResetModel();
}

void DtcDatabaseTableViewModel::beginAddRows(int count)
{
    const int first = rowCount();
    // With 10 rows present and a count of 5, this announces rows 10 to 14. The count must be at
    // least 1 and equal the number of addRow calls before endAddRows.
    beginInsertRows(QModelIndex(), first, first + count - 1);
}

void DtcDatabaseTableViewModel::addRow(const QString& code, const QString& manufacturer, const QString& system,
                                       const QString& description)
{
    // The parameters bring the manufacturer before the system, while the columns have the system
    // first; this array puts them in column order.
    const QString* const texts[kColumnCount] = {&code, &system, &manufacturer, &description};
    for (int column = 0; column < kColumnCount; ++column) {
        QString cell = paddedCell(*texts[column]);
        QString& folded = m_folded[column];
        // If the column holds " p0101 ", start is 7. Adding " P0102 " folds units 7 to 13 and
        // records 14 as the end of the row.
        const qsizetype start = folded.size();
        folded.append(cell);
        foldInPlace(folded.data() + start, folded.data() + folded.size());
        m_foldedStarts[column].append(folded.size());
        m_cells[column].append(std::move(cell));
    }
}

void DtcDatabaseTableViewModel::endAddRows()
{
    endInsertRows();
}

int DtcDatabaseTableViewModel::rowCount(const QModelIndex& parent) const
{
    // A table: no row has children.
    return parent.isValid() ? 0 : static_cast<int>(m_cells[0].size());
}

int DtcDatabaseTableViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant DtcDatabaseTableViewModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return m_cells[index.column()].at(index.row());
}

QString DtcDatabaseTableViewModel::foldedCase(QString text)
{
    // The text came by value and data() detaches it, so the caller's string is not altered.
    foldInPlace(text.data(), text.data() + text.size());
    return text;
}

QVariant DtcDatabaseTableViewModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return paddedCell(torvane::tr(TXT_Code));
    case 1:
        return paddedCell(torvane::tr(TXT_System));
    case 2:
        return paddedCell(torvane::tr(TXT_Manufacturer));
    case 3:
        return paddedCell(torvane::tr(TXT_Description));
    default:
        return QString();
    }
}

} // namespace torvane
