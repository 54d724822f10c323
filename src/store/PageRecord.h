#pragma once
#include <QString>

#include "foundation/DateSerial.h"

/// The change frequency that asks the URL store to derive it from the page's change date.
inline constexpr qint16 kFrequencyFromChangeDate = -999;

/// One page as the URL store keeps it: where it was found and what its crawl read from it.
struct PageRecord
{
    qint32 projectId = 0;
    QString url;
    /// The page it was found on, or a marker such as "[Main URL]".
    QString source;
    QString description;
    QString keywords;
    /// The page's change date (UTC).
    DateSerial dateLastChange = 0;
    QString title;
    QString robots;
    qint32 pageSize = 0;
    qint32 pageHash = 0;
    /// Priority and frequency of a new row; a known row keeps its own.
    double priority = 0.5;
    qint16 frequency = kFrequencyFromChangeDate;
    /// Timings are stored only when above -1.
    double timeDownloadSecs = -1;
    double timeParseSecs = -1;
    /// Only the headers were fetched: a new row is not crawled.
    bool checkedOnly = false;
};
