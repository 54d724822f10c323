#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "generators/UrlRowSource.h"

/// Rows from a list; optionally fails after a number of rows, as a database that breaks mid-way.
class ListRowSource final : public UrlRowSource
{
public:
    explicit ListRowSource(QList<UrlRow> rows, qsizetype failAfter = -1);
    bool next(UrlRow& row) override;

    QString error() const override { return m_error; }

private:
    QList<UrlRow> m_rows;
    qsizetype m_failAfter;
    qsizetype m_position = 0;
    QString m_error;
};

UrlRow makeRow(const QString& url,
               const QVariant& date = {},
               const QVariant& frequency = {},
               const QVariant& priority = {});

/// `count` rows "http://www.example.com/page<n>.html", n from 1.
QList<UrlRow> numberedRows(int count);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

/// The content of a gzip file; empty when it is no complete gzip stream.
QByteArray gunzipFile(const QString& path);

/// Every entry of a folder, hidden ones included, sorted.
QStringList folderEntries(const QString& folder);

/// How often `needle` occurs in `haystack`.
int countOf(const QByteArray& haystack, const QByteArray& needle);
