/*
 * Holds an INI file as its list of lines, so values can be read and changed while comments, blank
 * lines and order stay as they are. fromText splits the text into lines; findSection and
 * findKeyLine find a section's line range and a key inside it, ignoring letter case. find and
 * value read from those lines, setValue edits them in place, and toText with save writes them back
 * joined by CR LF through SafeFile. writeValue loads through loadForUpdate, so an existing file
 * that cannot be opened makes it return false.
 */
#include "foundation/IniFile.h"

#include <QFile>

#include "foundation/Files.h"
#include "foundation/SafeFile.h"

namespace {

// Only space and tab count as blanks, unlike QString::trimmed.
const QString kBlanks = QStringLiteral(" \t");

QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && kBlanks.contains(text.at(first)))
        ++first;
    while (last > first && kBlanks.contains(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

/// The section name of a header line "[name]", nothing for any other line.
std::optional<QString> sectionName(const QString& line)
{
    const QString trimmed = trimBlanks(line);
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    // Text after "]" is ignored, so "[ Main ] ;x" gives "Main"; without "]", mid(1, -1) takes the
    // rest of the line as the name.
    return trimBlanks(trimmed.mid(1, close < 0 ? -1 : close - 1));
}

bool isEnclosedInQuotes(const QString& value)
{
    return value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
           && value.back() == value.front();
}

/// The value part of a key line as the reader hands it out.
QString readerValue(const QString& line)
{
    // Everything after the first "=" is the value, so "a=b=c" gives "b=c"; one pair of matching
    // quotes is removed.
    QString value = trimBlanks(line.mid(line.indexOf(QLatin1Char('=')) + 1));
    if (isEnclosedInQuotes(value))
        value = value.mid(1, value.size() - 2);
    return value;
}

/// The value as it must stand in the file so that the reader gives it back unchanged.
QString storedValue(const QString& value)
{
    // A line break would split the entry, so CR and LF become spaces. A value with a leading or
    // trailing blank, or already in quotes, is wrapped again: " x" is stored as "\" x\"", and
    // "\"q\"" as "\"\"q\"\"", and the reader gives back both.
    QString stored = value;
    stored.replace(QLatin1Char('\r'), QLatin1Char(' '));
    stored.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool readerWouldChange = !stored.isEmpty()
                                   && (kBlanks.contains(stored.front()) || kBlanks.contains(stored.back())
                                       || isEnclosedInQuotes(stored));
    return readerWouldChange ? QLatin1Char('"') + stored + QLatin1Char('"') : stored;
}

QString keyOfLine(const QString& line)
{
    // A line without "=" has an empty key, which findKeyLine skips.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : trimBlanks(line.left(equals));
}

} // namespace

IniFile IniFile::load(const QString& path)
{
    return fromText(Files::readAll(path));
}

std::optional<IniFile> IniFile::loadForUpdate(const QString& path)
{
    // A missing file gives an empty IniFile to fill; an existing file that cannot be opened gives
    // nullopt, where load would give an empty one.
    QFile file(path);
    if (!file.exists())
        return IniFile();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromText(Files::decodeText(file.readAll()));
}

IniFile IniFile::fromText(const QString& text)
{
    IniFile ini;
    if (text.isEmpty())
        return ini;
    // "a\r\nb\r\n" splits into "a\r", "b\r" and "", then becomes "a", "b" once the CR is chopped
    // and the last empty line is dropped; only one trailing empty line goes.
    ini.m_lines = text.split(QLatin1Char('\n'));
    for (QString& line : ini.m_lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The line break after the last line does not start another line.
    if (ini.m_lines.size() > 1 && ini.m_lines.back().isEmpty())
        ini.m_lines.removeLast();
    return ini;
}

IniFile::Range IniFile::findSection(const QString& section) const
{
    // Lines before the first header belong to no section; the first matching header wins, and the
    // range ends at the next header of any name, or at the end of the lines.
    Range range;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines.at(i));
        if (!name)
            continue;
        if (range.header >= 0) {
            range.end = i;
            return range;
        }
        if (name->compare(section, Qt::CaseInsensitive) == 0)
            range.header = i;
    }
    if (range.header >= 0)
        range.end = m_lines.size();
    return range;
}

qsizetype IniFile::findKeyLine(const Range& range, const QString& key) const
{
    // The first matching key in the range wins when a key occurs twice.
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        const QString lineKey = keyOfLine(m_lines.at(i));
        if (!lineKey.isEmpty() && lineKey.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::find(const QString& section, const QString& key) const
{
    const Range range = findSection(section);
    if (range.header < 0)
        return std::nullopt;
    const qsizetype line = findKeyLine(range, trimBlanks(key));
    if (line < 0)
        return std::nullopt;
    return readerValue(m_lines.at(line));
}

QString
IniFile::value(const QString& section, const QString& key, const QString& defaultValue, int bufferSize) const
{
    const QString result = find(section, key).value_or(defaultValue);
    // bufferSize n keeps n-1 characters: 4 turns "abcdef" into "abc", and this also applies to the
    // default; zero or less keeps everything.
    return bufferSize > 0 ? result.left(bufferSize - 1) : result;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString cleanKey = trimBlanks(key);
    const Range range = findSection(section);
    if (range.header < 0) {
        // A new section goes at the end, after a blank line unless there are no lines or the last
        // one is already blank.
        if (!m_lines.isEmpty() && !trimBlanks(m_lines.back()).isEmpty())
            m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(cleanKey + QLatin1Char('=') + storedValue(value));
        return;
    }
    const qsizetype line = findKeyLine(range, cleanKey);
    if (line >= 0) {
        // The key keeps its spelling in the file, trimmed, and the blanks around "=" are dropped.
        m_lines[line] = keyOfLine(m_lines.at(line)) + QLatin1Char('=') + storedValue(value);
        return;
    }
    // After the section's last non-blank line, so that a blank line before the next section stays there.
    qsizetype insertAt = range.end;
    // For "[A]", "x=1", "", "[B]", the range ends at 3 and insertAt moves back to 2, so the new
    // key follows "x=1" and the blank line stays before "[B]".
    while (insertAt - 1 > range.header && trimBlanks(m_lines.at(insertAt - 1)).isEmpty())
        --insertAt;
    m_lines.insert(insertAt, cleanKey + QLatin1Char('=') + storedValue(value));
}

QString IniFile::toText() const
{
    QString text;
    for (const QString& line : m_lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

bool IniFile::save(const QString& path, std::optional<QFileDevice::Permissions> permissions) const
{
    return SafeFile::writeAll(path, Files::encodeText(toText()), permissions);
}

QString IniFile::readValue(const QString& path,
                           const QString& section,
                           const QString& key,
                           const QString& defaultValue,
                           int bufferSize)
{
    return load(path).value(section, key, defaultValue, bufferSize);
}

bool IniFile::writeValue(const QString& path,
                         const QString& section,
                         const QString& key,
                         const QString& value)
{
    auto ini = loadForUpdate(path);
    if (!ini)
        return false;
    ini->setValue(section, key, value);
    // The result is whether SafeFile could write the whole file.
    return ini->save(path);
}
