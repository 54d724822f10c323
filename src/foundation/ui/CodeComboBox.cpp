#include "foundation/ui/CodeComboBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMetaType>
#include <QSignalBlocker>

namespace {

/// The leading decimal number of a text, with a point as the only decimal separator; 0 when there is none.
double leadingNumber(const QString& text)
{
    const QString s = text.trimmed();
    int end = 0;
    if (end < s.size() && (s[end] == QLatin1Char('+') || s[end] == QLatin1Char('-')))
        ++end;
    const int digitsStart = end;
    while (end < s.size() && s[end].isDigit())
        ++end;
    if (end < s.size() && s[end] == QLatin1Char('.')) {
        ++end;
        while (end < s.size() && s[end].isDigit())
            ++end;
    }
    if (end == digitsStart || (end == digitsStart + 1 && s[digitsStart] == QLatin1Char('.')))
        return 0;
    // An exponent counts only when digits follow it.
    if (end < s.size() && (s[end] == QLatin1Char('e') || s[end] == QLatin1Char('E'))) {
        int exp = end + 1;
        if (exp < s.size() && (s[exp] == QLatin1Char('+') || s[exp] == QLatin1Char('-')))
            ++exp;
        if (exp < s.size() && s[exp].isDigit()) {
            end = exp;
            while (end < s.size() && s[end].isDigit())
                ++end;
        }
    }
    return s.left(end).toDouble();
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

CodeComboBox::CodeComboBox(QWidget* parent)
    : QWidget(parent)
    , m_cboMain(new QComboBox(this))
{
    setObjectName(QStringLiteral("QX_ComboDrop"));
    m_cboMain->setObjectName(QStringLiteral("cboMain"));
    m_cboMain->setEditable(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_cboMain);
    setFocusProxy(m_cboMain);
    m_cboMain->installEventFilter(this);
    connect(m_cboMain, &QComboBox::currentIndexChanged, this, &CodeComboBox::Change);
    clear();
}

void CodeComboBox::clear()
{
    m_items.clear();
    m_cboMain->clear();
    m_lastKey.clear();
}

void CodeComboBox::addCode(const QString& text, const QVariant& value1, const QVariant& value2)
{
    if (findCode(text) >= 0)
        return;
    Item item{text, keyOf(text), codeOf(value1), codeOf(value2)};
    const auto place =
        std::upper_bound(m_items.begin(), m_items.end(), item.key, [](const QString& key, const Item& other) {
            return key < other.key;
        });
    const int index = int(place - m_items.begin());
    m_items.insert(place, item);

    // Adding an entry neither selects one nor changes the one shown; a combo box would select the first
    // entry added to an empty list.
    const int shown = m_cboMain->currentIndex();
    const QSignalBlocker quiet(m_cboMain);
    m_cboMain->insertItem(index, text);
    m_cboMain->setCurrentIndex(shown < 0 ? -1 : (shown >= index ? shown + 1 : shown));
}

QString CodeComboBox::text() const
{
    return m_cboMain->currentText();
}

qint32 CodeComboBox::value() const
{
    const int index = m_cboMain->currentIndex();
    return index < 0 ? 0 : m_items[size_t(index)].value1;
}

qint32 CodeComboBox::value2() const
{
    const int index = m_cboMain->currentIndex();
    return index < 0 ? 0 : m_items[size_t(index)].value2;
}

void CodeComboBox::setValue(double value)
{
    showItem(firstWithValue(value, false));
}

void CodeComboBox::setValue2(double value)
{
    showItem(firstWithValue(value, true));
}

bool CodeComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_cboMain || event->type() != QEvent::KeyPress || !m_cboMain->isEnabled())
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key->text().isEmpty() || (key->modifiers() & chords))
        return false;
    const QChar typed = key->text().at(0);
    // Control characters (Enter, Tab, Backspace) and the blank keep their usual meaning.
    if (!typed.isPrint() || typed.isSpace())
        return false;
    typeAhead(typed);
    return true;
}

QString CodeComboBox::keyOf(const QString& text)
{
    return text.trimmed().toUpper();
}

qint32 CodeComboBox::codeOf(const QVariant& value)
{
    const double number = isNumber(value) ? value.toDouble() : leadingNumber(value.toString());
    if (!std::isfinite(number))
        return 0;
    const double rounded = std::nearbyint(number); // the default rounding mode rounds halves to even
    if (rounded < double(std::numeric_limits<qint32>::min())
        || rounded > double(std::numeric_limits<qint32>::max()))
        return 0;
    return qint32(rounded);
}

int CodeComboBox::findCode(const QString& text) const
{
    const QString key = keyOf(text);
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].key == key)
            return int(i);
    }
    return -1;
}

int CodeComboBox::findByPrefix(QChar ch, int start) const
{
    // Scans from `start`; once the scan passes the place where keys beginning with `ch` would stand, it
    // begins again at the first entry. The result is the first entry beginning with `ch`, else the first
    // one sorting after it, else the last one.
    const int last = int(m_items.size()) - 1;
    if (last < 0)
        return -1;
    bool secondPass = false;
    int i = std::clamp(start, 0, last);
    for (;;) {
        const QString& key = m_items[size_t(i)].key;
        const QChar first = key.isEmpty() ? QChar() : key.at(0);
        if (first == ch || i == last)
            return i;
        if (first > ch) {
            if (secondPass)
                return i;
            secondPass = true;
            i = 0;
            continue;
        }
        ++i;
    }
}

int CodeComboBox::firstWithValue(double value, bool second) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if ((second ? m_items[i].value2 : m_items[i].value1) == value)
            return int(i);
    }
    return -1;
}

void CodeComboBox::showItem(int index)
{
    m_cboMain->setCurrentIndex(index);
}

void CodeComboBox::typeAhead(QChar typed)
{
    if (m_items.empty())
        return;
    const QString ch = QString(typed).toUpper();
    const QChar wanted = ch.at(0);
    int target;
    if (ch != m_lastKey) {
        target = findByPrefix(wanted, 0);
    } else {
        // The same key again: the search begins at the entry shown, and moves on to the next entry that
        // begins with the key, so that pressing it repeatedly walks through those entries.
        const int current = std::max(m_cboMain->currentIndex(), 0);
        target = findByPrefix(wanted, current);
        if (m_items[size_t(target)].key.startsWith(wanted)) {
            for (size_t step = 1; step < m_items.size(); ++step) {
                const size_t next = (size_t(target) + step) % m_items.size();
                if (m_items[next].key.startsWith(wanted)) {
                    target = int(next);
                    break;
                }
            }
        }
    }
    m_lastKey = ch;
    showItem(target);
}
