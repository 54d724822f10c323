/*
 * Table model of a project's URLs. load reads only the UrlIds, in the chosen order. cachedRow
 * fills blocks of kBlockSize rows on demand through fetchBlock into m_blocks, which is emptied
 * whole once it holds kMaxCachedBlocks blocks. data shows the three Yes/No columns as check boxes
 * and the other columns as text. setData writes each edit straight to the database through
 * writeField or setUrl, then drops that row's block so the next read shows the stored value.
 * m_generation grows with each load, and dataChanged tells the view when cached values were
 * dropped.
 */
#include "ui/urllist/UrlListModel.h"

#include <cmath>
#include <optional>

#include <QFont>
#include <QLocale>
#include <QSqlQuery>

#include "foundation/DateSerial.h"
#include "foundation/NumberText.h"
#include "foundation/SqlValues.h"
#include "foundation/Strings.h"
#include "store/Connections.h"
#include "store/DbTransaction.h"
#include "store/ProjectRecord.h"
#include "store/RowValues.h"
#include "store/UrlKeys.h"
#include "store/UrlStore.h"
#include "ui/urllist/UrlSort.h"

namespace {

// Blocks kept in memory; a grid shows a few at a time, a search or a check reads on.
constexpr int kMaxCachedBlocks = 64;

// The order of these columns is the order of the indexes that readRow reads: UrlId is 0 and
// RobotsTag is 12.
const QString kRowColumns =
    QStringLiteral("UrlId, Manual, Include, Crawl, Priority, Frequency, FullURL, Description, Keywords, "
                   "DateLastChange, FullSourceUrl, Title, RobotsTag");

// dateLastChange stays the raw variant, so a caller can still tell a null date apart from a
// number.
UrlListRow readRow(const QSqlQuery& query)
{
    UrlListRow row;
    row.urlId = query.value(0).toLongLong();
    row.manual = SqlValues::nzLong(query.value(1));
    row.include = SqlValues::nzLong(query.value(2));
    row.crawl = SqlValues::nzLong(query.value(3));
    row.priority = SqlValues::nzDouble(query.value(4));
    row.frequency = SqlValues::nzLong(query.value(5));
    row.fullUrl = SqlValues::nzString(query.value(6));
    row.description = SqlValues::nzString(query.value(7));
    row.keywords = SqlValues::nzString(query.value(8));
    row.dateLastChange = query.value(9);
    row.fullSourceUrl = SqlValues::nzString(query.value(10));
    row.title = SqlValues::nzString(query.value(11));
    row.robotsTag = SqlValues::nzString(query.value(12));
    return row;
}

// These columns hold flags stored as -1 (ticked) and 0.
bool isYesNo(int column)
{
    return column == UrlListModel::Manual || column == UrlListModel::Include || column == UrlListModel::Crawl;
}

// Any column other than Manual and Include gives crawl, so callers pass only the Yes/No columns.
qint32 yesNoValue(const UrlListRow& row, int column)
{
    if (column == UrlListModel::Manual)
        return row.manual;
    if (column == UrlListModel::Include)
        return row.include;
    return row.crawl;
}

/// A number typed into a cell: the user's locale first, then a point or a comma as our files read it.
std::optional<double> typedNumber(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int
        || value.typeId() == QMetaType::LongLong)
        return value.toDouble();
    const QString text = value.toString().trimmed();
    bool ok = false;
    double number = QLocale().toDouble(text, &ok);
    if (!ok)
        number = NumberText::fromText(text, &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace

UrlListModel::UrlListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// The reset starts before the lists are cleared, so views drop their indexes before the row count
// changes. The generation step lets a loop that let events run see that its row numbers no longer
// hold.
void UrlListModel::load(const UrlListQuery& query)
{
    beginResetModel();
    ++m_generation;
    m_query = query;
    m_ids.clear();
    m_blocks.clear();
    if (query.projectId != 0) {
        QString sql = QStringLiteral("SELECT UrlId FROM [TAB]URLs WHERE ProjectId = ? ORDER BY ")
                      + UrlSort::orderBy(query.orderBy);
        QVariantList values = {query.projectId};
        // The limit is bound as a parameter. A limit of 0 or less reads every id.
        if (query.limit > 0) {
            sql += QStringLiteral(" LIMIT ?");
            values << query.limit;
        }
        QSqlQuery ids = Connections::query(Connections::main(), sql, values);
        while (ids.next())
            m_ids.append(ids.value(0).toLongLong());
    }
    endResetModel();
}

// Ids and row count stay the same, so there is no reset. The change signal over every cell makes
// the view ask again, and the asked rows are read anew. An empty list emits nothing.
void UrlListModel::reloadRows()
{
    m_blocks.clear();
    if (!m_ids.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_ids.size()) - 1, ColumnCount - 1));
}

qint64 UrlListModel::idAt(int row) const
{
    // Out of range gives 0, which no stored row has; callers use 0 as "no row".
    return row >= 0 && row < m_ids.size() ? m_ids.at(row) : 0;
}

int UrlListModel::rowOf(qint64 urlId) const
{
    // A linear search through the ids; -1 when the id is not in the list.
    return int(m_ids.indexOf(urlId));
}

UrlListRow UrlListModel::rowAt(int row) const
{
    const UrlListRow* cached = cachedRow(row);
    // A missing row gives a default row, with urlId 0 and empty texts, so callers can fill labels
    // without a check.
    return cached ? *cached : UrlListRow{};
}

// The returned pointer points into m_blocks and holds only until the hash changes, which the next
// fetchBlock may do, so callers read it at once.
const UrlListRow* UrlListModel::cachedRow(int row) const
{
    if (row < 0 || row >= m_ids.size())
        return nullptr;
    // Row 450 with blocks of 200 is block 2, offset 50.
    const int block = row / kBlockSize;
    if (!m_blocks.contains(block))
        fetchBlock(block);
    const QVector<UrlListRow>& rows = m_blocks[block];
    const int offset = row % kBlockSize;
    // A slot whose row was not returned (deleted since load) keeps urlId 0 and counts as missing.
    if (offset >= rows.size() || rows.at(offset).urlId == 0)
        return nullptr;
    return &rows.at(offset);
}

void UrlListModel::fetchBlock(int block) const
{
    // Clearing the whole cache keeps memory at most 64 blocks, 12800 rows. A row pointer handed
    // out earlier does not survive this.
    if (m_blocks.size() >= kMaxCachedBlocks)
        m_blocks.clear();
    const int first = block * kBlockSize;
    // The last block may be short: with 450 ids, block 2 starts at 400 and holds 50.
    const int count = std::min(kBlockSize, int(m_ids.size()) - first);
    QVector<UrlListRow> rows(count);
    QVariantList values;
    QStringList marks;
    for (int i = 0; i < count; ++i) {
        values << m_ids.at(first + i);
        marks << QStringLiteral("?");
    }
    // One complete statement per block: read to its end before anything else runs.
    QSqlQuery query = Connections::query(Connections::main(),
                                         QStringLiteral("SELECT ") + kRowColumns
                                             + QStringLiteral(" FROM [TAB]URLs WHERE UrlId IN (")
                                             + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                         values);
    // IN returns rows in any order, so each id is mapped to its slot in the block.
    QHash<qint64, int> offsets;
    for (int i = 0; i < count; ++i)
        offsets.insert(m_ids.at(first + i), i);
    while (query.next()) {
        const UrlListRow row = readRow(query);
        const auto found = offsets.constFind(row.urlId);
        if (found != offsets.constEnd())
            rows[found.value()] = row;
    }
    m_blocks.insert(block, rows);
}

void UrlListModel::setSortColumn(int column)
{
    // Only the heading font changes. The bold type is read in headerData, so all headings are
    // signalled.
    m_sortColumn = column;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

QString UrlListModel::columnField(int column)
{
    // The index follows the Column enum; Url maps to FullURL. Any other column gives an empty
    // string.
    static const QStringList fields = {QStringLiteral("Manual"),
                                       QStringLiteral("Include"),
                                       QStringLiteral("Crawl"),
                                       QStringLiteral("Priority"),
                                       QStringLiteral("Frequency"),
                                       QStringLiteral("FullURL")};
    return column >= 0 && column < fields.size() ? fields.at(column) : QString();
}

int UrlListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

int UrlListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UrlListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const UrlListRow* row = cachedRow(index.row());
    if (!row)
        return {};
    const int column = index.column();
    // Yes/No columns answer only the check state, so no text is drawn beside the box.
    if (isYesNo(column)) {
        if (role == Qt::CheckStateRole)
            return yesNoValue(*row, column) != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole) {
        // The display form always uses a point and two decimals ("0.50"). The edit form below
        // follows the locale ("0,50" where the comma is decimal), so that typedNumber reads back
        // what the editor showed.
        if (column == Priority)
            return QString::number(row->priority, 'f', 2);
        if (column == Frequency)
            return row->frequency;
        return row->fullUrl;
    }
    if (role == Qt::EditRole) {
        if (column == Priority)
            return QLocale().toString(row->priority, 'f', 2);
        if (column == Frequency)
            return row->frequency;
        return row->fullUrl;
    }
    // Only the number columns are aligned right; other columns keep the view's default.
    if (role == Qt::TextAlignmentRole && (column == Priority || column == Frequency))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool UrlListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // A row without an id (out of range) is refused before anything is written.
    if (!index.isValid() || idAt(index.row()) == 0)
        return false;
    const int column = index.column();
    bool stored = false;
    if (isYesNo(column) && role == Qt::CheckStateRole) {
        const bool ticked = value.toInt() == Qt::Checked;
        // A ticked box stores -1 and a cleared one 0, the values the bulk menu also writes.
        stored = writeField(index.row(), columnField(column), ticked ? -1 : 0);
    } else if (role == Qt::EditRole && column == Priority) {
        const std::optional<double> number = typedNumber(value);
        // Rounded to two decimals before the write: 0.756 gives 0.76.
        stored = number && writeField(index.row(), columnField(column), std::round(*number * 100) / 100);
    } else if (role == Qt::EditRole && column == Frequency) {
        const std::optional<double> number = typedNumber(value);
        // Magnitudes of 2147483647 or more are refused rather than clamped, so an overlong number
        // changes nothing.
        stored = number && std::abs(*number) < 2147483647.0
                 && writeField(index.row(), columnField(column), qint32(std::rint(*number)));
    } else if (role == Qt::EditRole && column == Url) {
        // setUrl drops the block and signals on success itself. Its result is passed straight
        // back, and a duplicate is announced to the window.
        const UrlEditResult result = setUrl(index.row(), value.toString());
        if (result == UrlEditResult::Duplicate)
            emit duplicateUrl();
        return result == UrlEditResult::Stored;
    }
    if (stored) {
        // The edited row's block is dropped, so the next read shows the stored value and not the
        // cached one.
        m_blocks.remove(index.row() / kBlockSize);
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    }
    return stored;
}

// Succeeds only when exactly one row changed. The row must still exist and belong to the loaded
// project, so a row deleted meanwhile gives false.
bool UrlListModel::writeField(int row, const QString& field, const QVariant& value)
{
    // The field names come from the fixed column list only.
    return Connections::execute(QStringLiteral("UPDATE [TAB]URLs SET ") + field
                                    + QStringLiteral(" = ? WHERE UrlId = ? AND ProjectId = ?"),
                                {value, idAt(row), m_query.projectId})
           == 1;
}

UrlEditResult UrlListModel::setUrl(int row, const QString& url)
{
    const qint64 urlId = idAt(row);
    if (urlId == 0)
        return UrlEditResult::Failed;
    // The duplicate check and the update below run in one transaction, so the check and the write
    // are committed together.
    const QString typed = url.trimmed();
    const ProjectRecord project = ProjectRecord::orStandIn(m_query.projectId);
    const UrlKey key = UrlKeys::storeKey(typed, project);
    {
        // Our hash index is not unique (two keys can share a CRC-32): a duplicate is a row with the key.
        DbTransaction transaction(Connections::main(), DbTransaction::Mode::Immediate);
        if (!transaction.isActive())
            return UrlEditResult::Failed;
        // An empty URL skips the duplicate check, and its hash is stored as null, so empty rows
        // never count as duplicates of each other.
        if (!typed.isEmpty()) {
            QSqlQuery others =
                Connections::query(Connections::main(),
                                   QStringLiteral("SELECT FullURL FROM [TAB]URLs "
                                                  "WHERE ProjectId = ? AND UrlHash = ? AND UrlId <> ?"),
                                   {m_query.projectId, key.hash, urlId});
            while (others.next()) {
                // Each row sharing the hash is keyed by the same project rules. Only an equal key
                // counts, so two different URLs with the same CRC are told apart.
                if (UrlKeys::storeKey(SqlValues::nzString(others.value(0)), project).key == key.key)
                    return UrlEditResult::Duplicate;
            }
        }
        const int changed =
            Connections::execute(QStringLiteral("UPDATE [TAB]URLs SET URL = ?, FullURL = ?, UrlHash = ? "
                                                "WHERE UrlId = ? AND ProjectId = ?"),
                                 {RowValues::storedText(Strings::limitBytes(key.url, 250)),
                                  RowValues::storedText(key.url),
                                  typed.isEmpty() ? QVariant() : QVariant(key.hash),
                                  urlId,
                                  m_query.projectId});
        // Fails unless exactly this one row changed and the commit went through.
        if (changed != 1 || !transaction.commit())
            return UrlEditResult::Failed;
    }
    m_blocks.remove(row / kBlockSize);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return UrlEditResult::Stored;
}

Qt::ItemFlags UrlListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Yes/No cells take clicks on their box; all other cells open an editor.
    if (isYesNo(index.column()))
        flags |= Qt::ItemIsUserCheckable;
    else
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool UrlListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    // Only horizontal headings within the six captions, and only display or edit text, are taken.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_captions.size()
        || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_captions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

QVariant UrlListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return section >= 0 && section < m_captions.size() ? m_captions.at(section) : QVariant();
    if (role == Qt::FontRole) {
        QFont font;
        // The sort column set through setSortColumn is the bold one; every other heading gets a
        // plain font.
        font.setBold(section == m_sortColumn);
        return font;
    }
    return {};
}
