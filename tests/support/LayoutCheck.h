#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QWidget;

/// What a person would see wrong in a window on screen: a visible button, label, check box, tab or group
/// title that cannot show its whole text, and visible controls that lie over each other. A control that
/// elides on purpose and carries its whole text as a tooltip passes.
namespace LayoutCheck {

/// Whether a form in a scroll area may need its scroll bar: not at a window's default size, but below it.
enum class Scrolling
{
    Fault,
    Allowed,
};

/// One line per fault ("QPushButton cmdTest: 'Test FTP settings' needs 212 px, has 160"); empty when the
/// window shows everything whole.
QStringList problems(const QWidget& window, Scrolling scrolling = Scrolling::Fault);

/// Saves a picture of the window as "<name>.png" in the temporary folder "quarrimondel-shots" for a person
/// to look at, and fails the test on every problem found.
void expectFits(const QWidget& window, const QString& name);

} // namespace LayoutCheck

/// The program's translator in one of the two text sets a window must fit: English, or a language whose
/// text n reads "#n". Puts the translator back when it goes.
class LayoutLanguage
{
public:
    enum class Texts
    {
        English,
        Numbers,
    };

    explicit LayoutLanguage(Texts texts);
    ~LayoutLanguage();
    LayoutLanguage(const LayoutLanguage&) = delete;
    LayoutLanguage& operator=(const LayoutLanguage&) = delete;

    /// "EN" or "#n", for test traces and picture names.
    static QString name(Texts texts);

    /// The language code to choose in the settings: "EN" or "ZZ".
    static QString code(Texts texts);

    /// Both text sets, English first.
    static constexpr Texts kAll[] = {Texts::English, Texts::Numbers};

private:
    QTemporaryDir m_dir;
    QString m_previousCode;
};
