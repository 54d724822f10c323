/*
 * Holds the helper rules the imports share: the extension filter, the Add-or-Queue question, and
 * storing one page, where a refusal is logged instead of stopping the import.
 */
#include "sources/ImportHost.h"

#include <QStringList>

#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Translator.h"
#include "store/UrlStore.h"

bool ImportRules::extensionAccepted(const QString& path, const QStringList& lists)
{
    // Only the extension of the last name is tested, so a dot in a folder name does not count, and
    // a file with no extension always passes. Example: "a/b.HTM" with the list "htm, asp" is
    // accepted.
    const QString ext = Files::extension(Files::namePart(path)).trimmed();
    if (ext.isEmpty())
        return true;
    for (const QString& list : lists) {
        const QStringList items = list.split(QLatin1Char(','));
        for (const QString& item : items) {
            if (item.trimmed().compare(ext, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

ImportMode ImportRules::askMode()
{
    return Prompt::yesNo(Translator::text(139), {}, true) ? ImportMode::Add : ImportMode::Queue;
}

void ImportRules::storePage(const PageRecord& page, const QString& place)
{
    if (const Result<void> saved = UrlStore::save(page); !saved)
        Log::write(place, QStringLiteral("URL not stored: ") + saved.error().detail, 2);
}
