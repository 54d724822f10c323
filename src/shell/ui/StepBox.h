#pragma once
#include <QAbstractSpinBox>
#include <QString>

/// A number box with up and down arrows. The arrows step the number in the box by the increment within the
/// range; typed text stays exactly as typed, nothing is corrected while the user edits. The arrows carry
/// one name (as "UpDown1"), the text box inside another (as "txtCrawlers").
class StepBox final : public QAbstractSpinBox
{
    Q_OBJECT
public:
    struct Steps
    {
        double lower;
        double upper;
        double increment;
    };

    StepBox(const QString& arrowsName, const QString& boxName, Steps steps, QWidget* parent = nullptr);

    /// A number as the box shows it: whole numbers plainly, fractions with the user's decimal separator.
    static QString numberText(double value);

    /// Replaces the text in the box.
    void setBoxText(const QString& text);

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    Steps m_steps;
};
