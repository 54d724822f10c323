#include "foundation/ui/WindowTexts.h"

#include "foundation/clsXTranslator.h"

namespace WindowTexts {

QString text(int textNr, const QString& designed)
{
    const QString translated = g_objTranslator.T(textNr);
    return translated.isEmpty() ? designed : translated;
}

} // namespace WindowTexts
