/*
 * Looks up a numbered interface text and falls back to the designed wording when the translation
 * is empty.
 */
#include "foundation/ui/WindowTexts.h"

#include "foundation/Translator.h"

namespace WindowTexts {

QString text(int textNr, const QString& designed)
{
    const QString translated = Translator::text(textNr);
    return translated.isEmpty() ? designed : translated;
}

} // namespace WindowTexts
