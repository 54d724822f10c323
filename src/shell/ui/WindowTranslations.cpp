/*
 * Registers the translation procedures of the foundation, crawl-watch, generator, FTP and shell
 * window libraries with FormTranslation, so that main() needs this one call to make all of their
 * windows translatable.
 */
#include "shell/ui/WindowTranslations.h"

#include "crawler/ui/CrawlWatchWindowTexts.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/FoundationWindowTexts.h"
#include "generators/ui/GeneratorWindowTexts.h"
#include "publish/ui/FtpWindowTexts.h"
#include "shell/ui/ShellWindowTexts.h"

namespace WindowTranslations {

void install()
{
    FormTranslation::addProcedures(FoundationWindowTexts::procedures());
    FormTranslation::addProcedures(CrawlWatchWindowTexts::procedures());
    FormTranslation::addProcedures(GeneratorWindowTexts::procedures());
    FormTranslation::addProcedures(FtpWindowTexts::procedures());
    FormTranslation::addProcedures(ShellWindowTexts::procedures());
}

} // namespace WindowTranslations
