#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include "generators/TemplatePlan.h"
#include "generators/TemplateRowReader.h"
#include "generators/WriteProgress.h"
#include "generators/WriteResult.h"

/// The template export: a project's URL rows written into a file whose whole layout comes from an export
/// template (blocks head, data and foot with bracketed placeholders, and option blocks).

/// A template file the chooser offers.
struct TemplateFile
{
    QString name;
    QString path;
};

/// Everything a template export run needs.
struct TemplateExportJob
{
    QString targetPath;
    /// The template's whole text.
    QString templateText;
    TemplateOptions options;
    qint32 projectId = 0;
    QString projectName;
    QString mainUrl;
    /// Maximum of the progress bar (all of the project's rows).
    qint64 urlCount = 0;
    /// Where the rows come from; by default the project database.
    QSqlDatabase db;
};

namespace TemplateExport {

/// The options of a template text; the description in the language of that code when the template has
/// one, else its plain description.
TemplateOptions readOptions(const QString& templateText, const QString& languageCode);

/// The description block of the language, else the plain one.
QString description(const QString& templateText, const QString& languageCode);

/// The file name to propose: the template's default file name, else the template's own file name.
QString proposedFileName(const TemplateOptions& options, const QString& templatePath);

/// The fields of the head and the foot, without row fields: MainUrl, ProjectName, ProjectId, Now,
/// PrgVersion.
TemplateFields projectFields(const TemplateExportJob& job);

/// Appends the row fields of a row to a field set. A URL that is not a web address
/// (`SafeText::isWebUrl`) gives the empty text.
void addRowFields(const TemplateRow& row, const QString& mainUrl, TemplateFields& fields);

/// The names of the row fields, in the order `addRowFields` appends them.
QStringList rowFieldNames();

/// The text with every placeholder of the fields replaced in one pass (see `TemplatePlan`).
QString fill(const QString& text, const TemplateFields& fields, const TemplateOptions& options);

/// The names of a field set, in its order.
QStringList namesOf(const TemplateFields& fields);

/// Writes the export file (and its gzip copy when the template asks for one); on any failure no file is
/// left cut short and the earlier files are unchanged. A row whose URL is not a web address is left out,
/// counted in the result's `urlsSkipped` and in the log.
WriteResult write(const TemplateExportJob& job, WriteProgress& progress);

/// The templates of the read-only "templates" folder and of the user's "templates" folder in the data
/// folder, sorted by name without regard to case; a user file wins over a shipped one of the same name.
QList<TemplateFile> listTemplates();

/// The same from two given folders.
QList<TemplateFile> listTemplates(const QString& shippedFolder, const QString& userFolder);

/// The read-only folder of the shipped templates and the user's own templates folder.
QString shippedTemplatesFolder();
QString userTemplatesFolder();

} // namespace TemplateExport
