#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "ProjectDbFixture.h"
#include "foundation/DateSerial.h"
#include "support/ZoneAndClock.h"

/// A project database with report data helpers, English (UK) locale, UTC and a fixed "now"
/// (2026-12-14 10:30).
class ReportTest : public ProjectDbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// A project row; its number.
    qint32
    addSite(const QString& mainUrl, bool caseSensitive = false, const QString& name = QStringLiteral("Site"));

    /// Inserts one row of named columns into a table of the main database, or of the queue database.
    void insert(const QString& table, const QVariantMap& values, bool queue = false);

    /// A column of the URL row of that full URL.
    QVariant urlValue(const QString& fullUrl, const QString& column) const;

    static QString fileText(const QString& path);

    static DateSerial daysBeforeNow(int days, QTime time = QTime(9, 0));

    static const QDateTime kNow;

private:
    QLocale m_previousLocale;
    std::unique_ptr<ZoneAndClock> m_clock;
};
