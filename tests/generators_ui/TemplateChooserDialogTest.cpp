/*
 * Tests the template chooser on lists built by TemplateExport::listTemplates from a shipped and a
 * user folder inside a temporary directory. The fixture switches the translator to DE for each
 * test and restores the previous language afterwards. column and info read the grid's model and
 * the information label, so each test compares what the dialog shows and what choice() returns
 * after OK, Cancel, Esc or the close box.
 */
#include "generators/ui/TemplateChooserDialog.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "generators/ui/GeneratorWindowTexts.h"
#include "support/LayoutCheck.h"
#include "support/ProcessStateReset.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// A shipped and a user templates folder.
class TemplateChooserTest : public testing::Test
{
protected:
    // DE makes the lister prefer the German description blocks over the plain ones.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(shipped()));
        ASSERT_TRUE(QDir().mkpath(user()));
        m_language = Translator::current().languageCode();
        Translator::current().setLanguageCode(u"DE"_s);
    }

    // Restores the language saved in SetUp, so later tests see the process as before.
    void TearDown() override { Translator::current().setLanguageCode(m_language); }

    QString shipped() const { return m_dir.filePath(u"shipped"_s); }

    QString user() const { return m_dir.filePath(u"user"_s); }

    // A failed open ends only this helper, with a fatal failure recorded; the test goes on.
    static void put(const QString& path, const QString& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // Reads every row of one column through the model, so the test sees the listed data rather
    // than painted cells.
    static QStringList column(const TemplateChooserDialog& dialog, int col)
    {
        const auto* grid = dialog.findChild<QTableView*>(u"tdgTemplates"_s);
        QStringList texts;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            texts << grid->model()->index(row, col).data().toString();
        return texts;
    }

    static QString info(const TemplateChooserDialog& dialog)
    {
        return dialog.findChild<QLabel*>(u"lblTempInfo"_s)->text();
    }

    ProcessStateReset m_state;
    QTemporaryDir m_dir;
    QString m_language;
};

TEST_F(TemplateChooserTest, ListsTemplatesWithDescriptionsUserFilesWinning)
{
    // A file with a description is still left out by its name.
    put(shipped() + u"/vssver.scc"_s, u"<description>not a template</description>"_s);
    put(shipped() + u"/b.html"_s,
        u"<!--description-DE-->Deutsch<!--/description-DE--><description>English</description>"_s);
    // An empty German description falls back to the plain one, "Plain".
    put(shipped() + u"/A.csv"_s, u"<description-DE></description-DE><description>Plain</description>"_s);
    put(shipped() + u"/Feed.rss"_s, u"<description>shipped feed</description>"_s);
    // The user's "feed.RSS" replaces the shipped "Feed.rss" although only the case matches, and it
    // is listed under the user's name.
    put(user() + u"/feed.RSS"_s, u"<description>my feed</description>"_s);

    TemplateChooserDialog dialog(TemplateExport::listTemplates(shipped(), user()));

    // Rows come out in case-insensitive name order: A.csv, b.html, feed.RSS.
    EXPECT_EQ(column(dialog, 0), QStringList({u"A.csv"_s, u"b.html"_s, u"feed.RSS"_s}));
    EXPECT_EQ(column(dialog, 1), QStringList({u"Plain"_s, u"Deutsch"_s, u"my feed"_s}));
    const auto* grid = dialog.findChild<QTableView*>(u"tdgTemplates"_s);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), u"File"_s);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), u"Description"_s);
    // The first row is current: the label shows it, without author and version.
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // Author and version keep their labels even when empty.
    EXPECT_EQ(info(dialog), u"File name: A.csv\nDescription: Plain\nAuthor: \nVersion: "_s);
}

TEST_F(TemplateChooserTest, OkChoosesTheCurrentRowAndCancelEscOrTheCloseBoxChooseNothing)
{
    // one.txt has no description, so the second row's is checked instead.
    put(shipped() + u"/one.txt"_s, u"<author>Ann</author><version>2</version>"_s);
    put(user() + u"/two.txt"_s,
        u"<description>Second</description><author>Bob</author><version>3.1</version>"_s);
    const QList<TemplateFile> templates = TemplateExport::listTemplates(shipped(), user());

    TemplateChooserDialog chosen(templates);
    chosen.show();
    auto* grid = chosen.findChild<QTableView*>(u"tdgTemplates"_s);
    // Moving the current row updates the information label at once.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_EQ(info(chosen), u"File name: two.txt\nDescription: Second\nAuthor: Bob\nVersion: 3.1"_s);
    chosen.findChild<QPushButton*>(u"cmdOK"_s)->click();
    EXPECT_FALSE(chosen.isVisible());
    // The choice is the full path in the folder the row came from, here the user folder.
    EXPECT_EQ(chosen.choice(), QDir(user()).filePath(u"two.txt"_s));

    // The close box, Cancel and Esc choose nothing.
    for (const char* way : {"close box", "Cancel", "Esc"}) {
        SCOPED_TRACE(way);
        TemplateChooserDialog closed(templates);
        closed.show();
        // The first letter picks the way: 'c' the close box, 'C' Cancel, anything else Esc sent to
        // the grid.
        if (way[0] == 'c')
            EXPECT_TRUE(closed.close());
        else if (way[0] == 'C')
            closed.findChild<QPushButton*>(u"cmdCancel"_s)->click();
        else
            QTest::keyClick(closed.findChild<QTableView*>(u"tdgTemplates"_s), Qt::Key_Escape);
        EXPECT_FALSE(closed.isVisible());
        EXPECT_EQ(closed.choice(), QString());
    }

    // With no templates, OK still chooses nothing.
    TemplateChooserDialog empty({});
    empty.show();
    empty.findChild<QPushButton*>(u"cmdOK"_s)->click();
    EXPECT_EQ(empty.choice(), QString());
}

TEST_F(TemplateChooserTest, ScreenshotOfTheShippedTemplates)
{
    FormTranslation::addProcedures(GeneratorWindowTexts::procedures());
    for (const LayoutLanguage::Texts texts : LayoutLanguage::kAll) {
        const LayoutLanguage language(texts);
        TemplateChooserDialog dialog(
            TemplateExport::listTemplates(QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/templates"), QString()));
        dialog.show();
        EXPECT_EQ(column(dialog, 0).size(), 4);
        LayoutCheck::expectFits(dialog, u"template-chooser-"_s + LayoutLanguage::name(texts));
    }
    FormTranslation::clearProcedures();
}

} // namespace
