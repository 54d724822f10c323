#pragma once
#include <QString>

/// Operations on what a project has stored already: re-filtering its waiting queue entries and its URL
/// rows after the user changed the filter lists, and adding one entry to its ban list.

namespace BanUrlRefilter {

/// Applies the project's ban list, ParamDrop and ParamRemove lists and its trailing-slash rule to its
/// queue entries in state 0 or 1 and to all its `URLs` rows: refused rows are deleted, changed ones are
/// rewritten with their new key, or deleted when the project holds the changed URL already. Refused with
/// a message while crawling is on or a worker is busy.
void refilter(qint32 projectId);

/// Adds the URL, as passed, to the project's ban list unless an entry equal to it (any letter case) is
/// there already.
void addBanUrl(qint32 projectId, const QString& url);

} // namespace BanUrlRefilter
