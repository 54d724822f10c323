/*
 * Maps the URL list's grid columns to fixed ORDER BY field lists and checks stored sort text
 * against them. fieldsFor picks a column's ascending or descending list, orderBy lets a stored
 * text through only when it equals one of those twelve lists exactly, and orderAfterClick turns
 * the order over when the sorted column's heading is clicked again.
 */
#include "ui/urllist/UrlSort.h"

#include <array>

namespace {

struct ColumnOrder
{
    const char* ascending;
    const char* descending;
};

// Grid columns 0 to 5. The descending lists sort Yes/No and numbers by their negated value.
constexpr std::array<ColumnOrder, 6> kOrders = {{
    {"Manual, Url, UrlId", "-Manual, Url DESC, UrlId"},
    {"Include, Url, UrlId", "-Include, Url DESC, UrlId"},
    {"Crawl, Url, UrlId", "-Crawl, Url DESC, UrlId"},
    {"Priority, Url, UrlId", "-Priority, Url DESC, UrlId"},
    {"Frequency, Url, UrlId", "-Frequency, Url DESC, UrlId"},
    {"Url, Priority, UrlId", "Url DESC, -Priority, UrlId"},
}};

} // namespace

QString UrlSort::defaultFields()
{
    return QStringLiteral("Manual,Url");
}

QString UrlSort::orderBy(const QString& storedFields)
{
    for (const ColumnOrder& order : kOrders) {
        if (storedFields == QLatin1String(order.ascending) || storedFields == QLatin1String(order.descending))
            return storedFields;
    }
    return defaultFields();
}

QString UrlSort::fieldsFor(int column, int order)
{
    if (column < 0 || column >= int(kOrders.size()))
        return defaultFields();
    const ColumnOrder& fields = kOrders[std::size_t(column)];
    return QLatin1String(order > 0 ? fields.ascending : fields.descending);
}

qint16 UrlSort::orderAfterClick(int clickedColumn, int sortColumn, int order)
{
    if (clickedColumn != sortColumn)
        return qint16(order);
    // Example: the sorted column clicked again with order 1 gives -1; with -1, 0 or any other
    // value it gives 1.
    if (order == 1)
        return -1;
    return 1;
}
