#pragma once
#include <QString>

/// The sort orders of the URL list. Only the fixed field lists below ever become an ORDER BY text: a
/// stored list that is none of them gives the default.
namespace UrlSort {

/// The default field list ("Manual,Url").
QString defaultFields();

/// The stored list when it is one of the fixed lists (exact text), else the default.
QString orderBy(const QString& storedFields);

/// The field list of a grid column (0 Manual ... 5 URL), ascending for an order above 0, else descending;
/// the default for a column that does not exist.
QString fieldsFor(int column, int order);

/// The order after a click on a column heading: the sorted column turns over (1 and -1; anything else
/// becomes 1), another column keeps the order.
qint16 orderAfterClick(int clickedColumn, int sortColumn, int order);

} // namespace UrlSort
