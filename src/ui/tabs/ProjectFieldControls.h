#pragma once

class CodeComboBox;
class QCheckBox;
class QLineEdit;

/// The controls of the Project and Settings tabs that show the fields of the current project's row. Each
/// tab fills in its own; the project binder and the project commands reach them here.
struct ProjectFieldControls
{
    // Project tab.
    QLineEdit* name = nullptr;
    QLineEdit* mainUrl = nullptr;

    // Settings tab, General page.
    QCheckBox* urlCase = nullptr;
    QCheckBox* removeSlash = nullptr;
    QCheckBox* removeHtmlComments = nullptr;
    QLineEdit* crawlExtensions = nullptr;
    QLineEdit* checkExtensions = nullptr;
    QLineEdit* custom404 = nullptr;
    CodeComboBox* action404 = nullptr;
    QCheckBox* sitemapDate = nullptr;
    QCheckBox* sitemapPriority = nullptr;
    QCheckBox* sitemapFrequency = nullptr;
    QLineEdit* crawlPriority = nullptr;
    QLineEdit* projectPath = nullptr;
    QLineEdit* sitemapFile = nullptr;
    QLineEdit* urllistFile = nullptr;

    // Settings tab, Automation page.
    QCheckBox* automate = nullptr;
    QLineEdit* autoEndCommand = nullptr;
    QCheckBox* autoYahoo = nullptr;
};
