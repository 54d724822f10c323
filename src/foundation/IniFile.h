#pragma once
#include <optional>

#include <QFileDevice>
#include <QString>
#include <QStringList>

/// A profile (INI) file held in memory, read and changed by the rules of the Windows profile functions.
///
/// Reading: section and key names compare without letter case; the first matching section is the one
/// used and the first matching key in it wins; blanks around a value and then one pair of matching
/// quotes (" or ') are dropped; "key=" reads as ""; a missing key reads as the default; a result is cut
/// to the caller's buffer size minus one. Lines may end with CR LF or LF.
/// Writing: every other line stays as it was; an existing key keeps its spelling and its place; a new
/// key goes after the last line of its section, a new section at the end of the file. CR and LF inside
/// a value become blanks, and a value that the reader would change (blanks at its ends, enclosing
/// quotes) is written inside one pair of quotes. The file is written with CR LF.
class IniFile
{
public:
    /// Reads the file; a missing or unreadable file gives an empty document.
    static IniFile load(const QString& path);

    /// Reads the file for a change: a missing file gives an empty document, a file that exists but
    /// cannot be read gives nothing (writing over it would lose its other lines).
    static std::optional<IniFile> loadForUpdate(const QString& path);
    static IniFile fromText(const QString& text);

    /// The value of a key, nothing when the section or key is missing.
    std::optional<QString> find(const QString& section, const QString& key) const;

    /// The value of a key or the default; bufferSize > 0 cuts the result to bufferSize - 1 characters.
    QString
    value(const QString& section, const QString& key, const QString& defaultValue, int bufferSize = 0) const;

    void setValue(const QString& section, const QString& key, const QString& value);

    /// The whole document with CR LF line ends.
    QString toText() const;

    /// Writes the document in one step (`SafeFile`: complete and synced before it replaces the target).
    /// With permissions given, the file gets them; otherwise an existing file keeps its own. False when
    /// it failed; the old file is then unchanged.
    [[nodiscard]] bool save(const QString& path,
                            std::optional<QFileDevice::Permissions> permissions = std::nullopt) const;

    /// One read from a file on disk.
    static QString readValue(const QString& path,
                             const QString& section,
                             const QString& key,
                             const QString& defaultValue,
                             int bufferSize = 0);

    /// One write into a file on disk (created when missing); false when it could not be written.
    static bool
    writeValue(const QString& path, const QString& section, const QString& key, const QString& value);

private:
    struct Range
    {
        qsizetype header = -1; ///< line of the "[section]" header
        qsizetype end = -1;    ///< first line after the section
    };

    Range findSection(const QString& section) const;
    qsizetype findKeyLine(const Range& range, const QString& key) const;

    QStringList m_lines;
};
