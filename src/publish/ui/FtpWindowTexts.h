#pragma once
#include <QList>

#include "foundation/ui/FormTranslation.h"

/// Text tables of the FTP windows: `UploadWindow` and `FtpTestWindow`.
namespace FtpWindowTexts {

/// The translation procedures of these windows, for `FormTranslation::addProcedures`.
QList<FormTranslation::WindowProcedure> procedures();

} // namespace FtpWindowTexts
