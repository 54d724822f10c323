#pragma once
#include <QString>

/// Operations on what a project has stored already: re-filtering its waiting queue entries and its URL
/// rows after the user changed the filter lists.

namespace BanUrlRefilter {

/// Applies the project's ban list, ParamDrop and ParamRemove lists and its trailing-slash rule to its
/// queue entries in state 0 or 1 and to all its `URLs` rows: refused rows are deleted, changed ones are
/// rewritten with their new key, or deleted when the project holds the changed URL already. Refused with
/// a message while crawling is on or a worker is busy.
void refilter(qint32 projectId);

} // namespace BanUrlRefilter
