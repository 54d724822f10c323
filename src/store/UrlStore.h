#pragma once
#include <QString>

#include "foundation/DateSerial.h"
#include "foundation/Result.h"
#include "store/PageRecord.h"

/// The URL store: the one routine that adds a URL to a project's `URLs` or refreshes the page data of a
/// URL already there, and the action for a URL that turned out not to exist.

/// A change date up to this one (1900-01-01 00:00, which the page parser gives a page without a date, and
/// the zero date) is no date: `save` stores Null.
inline constexpr DateSerial kNoChangeDateUntil = 2.0;

namespace UrlStore {

/// Adds or updates the project's row of the URL (found by its key, see `UrlKeys::storeKey`). A new row gets
/// the URL, its source, `Manual` off, `Crawl` on unless only checked, `Include` on, the priority and the
/// frequency; new and known rows get the page data: page hash and size when the hash changed, the timings
/// when above -1, change date (Null up to `kNoChangeDateUntil`), robots value, description, keywords, title
/// and the crawl date. What the user set on a known row (include, crawl, priority, frequency, manual) stays.
/// A project that no longer exists gets nothing (not an error), nor does a URL that is no web address
/// (`SafeText::isWebUrl`; logged); a failed statement is an error and, outside a caller's transaction,
/// leaves the row as it was.
[[nodiscard]] Result<void> save(const PageRecord& page);

/// What to do with the row of a URL that was not found on its server: 1 deletes it, 2 excludes it
/// (`Include` and `Crawl` off); anything else does nothing.
void notFoundAction(qint32 projectId, const QString& url, qint16 action);

/// The change frequency derived from a change date (UTC): the calendar days from it to `nowUtc`, at least
/// 1 (also for today and the future) and at most 30000.
qint16 frequencyFromDate(DateSerial dateLastChangeUtc, DateSerial nowUtc);

} // namespace UrlStore
