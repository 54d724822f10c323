/*
 * Implements the arrow stepping: each arrow click reads the box's current text as a number, adds
 * the increment times the step count, clamps it to the range and writes it back as text.
 * stepEnabled greys an arrow once the text's value reaches that end of the range.
 */
#include "shell/ui/StepBox.h"

#include <algorithm>
#include <cmath>

#include <QLineEdit>
#include <QLocale>

#include "foundation/SqlValues.h"

QString StepBox::numberText(double value)
{
    // Whole values go through qint64 so 3.0 shows as "3"; other values keep up to 15 significant
    // digits with the locale's decimal separator.
    if (value == std::floor(value))
        return QString::number(static_cast<qint64>(value));
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

StepBox::StepBox(const QString& arrowsName, const QString& boxName, Steps steps, QWidget* parent)
    : QAbstractSpinBox(parent)
    , m_steps(steps)
{
    setObjectName(arrowsName);
    lineEdit()->setObjectName(boxName);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(false);
}

void StepBox::setBoxText(const QString& text)
{
    lineEdit()->setText(text);
}

void StepBox::stepBy(int steps)
{
    // A text that is no number steps from 0, which the range then corrects.
    const double value = SqlValues::nzDouble(text()) + steps * m_steps.increment;
    // Example: text "9", increment 1, upper 10 and stepBy(3) give 12, clamped to "10".
    setBoxText(numberText(std::clamp(value, m_steps.lower, m_steps.upper)));
}

QAbstractSpinBox::StepEnabled StepBox::stepEnabled() const
{
    const double value = SqlValues::nzDouble(text());
    StepEnabled enabled = StepNone;
    if (value < m_steps.upper)
        enabled |= StepUpEnabled;
    if (value > m_steps.lower)
        enabled |= StepDownEnabled;
    return enabled;
}
