#pragma once
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "foundation/Translator.h"

/// Makes the program's translator read a language file of its own for the lifetime of the object: every
/// text from 1 to 999 reads `prefix` followed by its number ("#752"); text 900 is markup. Restores the
/// translator's folder and language when it goes.
class SyntheticLanguage
{
public:
    explicit SyntheticLanguage(const QString& prefix = QStringLiteral("#"))
        : m_previousCode(Translator::current().languageCode())
    {
        write(prefix);
        Translator::current().setFolder(m_dir.path());
        Translator::current().setLanguageCode(QStringLiteral("ZZ"));
    }

    ~SyntheticLanguage()
    {
        Translator::current().setFolder(QString());
        Translator::current().setLanguageCode(m_previousCode);
    }

    SyntheticLanguage(const SyntheticLanguage&) = delete;
    SyntheticLanguage& operator=(const SyntheticLanguage&) = delete;

    /// Rewrites the file with another prefix, as a new language would read.
    void write(const QString& prefix)
    {
        QString text = QStringLiteral("[General]\r\nLanguage=Synthetic\r\n[Strings]\r\n");
        for (int n = 1; n < 1000; ++n) {
            const QString value = n == 900 ? QStringLiteral("<b>bold</b>") : prefix + QString::number(n);
            text += QStringLiteral("String%1=%2\r\n").arg(n, 5, 10, QLatin1Char('0')).arg(value);
        }
        QFile file(m_dir.filePath(QStringLiteral("StringsZZ.INI")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
        file.close();
        Translator::current().setLanguageCode(QStringLiteral("ZZ"));
    }

private:
    QTemporaryDir m_dir;
    QString m_previousCode;
};
