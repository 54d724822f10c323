#pragma once
#include <vector>

#include <QString>
#include <QVariant>
#include <QWidget>

class QComboBox;

/// A sorted drop-down code list: each entry is a text with two whole-number codes; the host fills it with
/// `AddItem` and reads or selects entries by code. Typing a letter jumps to the entries beginning with it.
/// Disabling the control (`setEnabled(false)`) keeps the entry shown but lets nobody change it.
class CodeComboBox final : public QWidget
{
    Q_OBJECT
public:
    explicit CodeComboBox(QWidget* parent = nullptr);

    /// Removes every entry.
    void clear();

    /// Adds an entry unless one with the same key (trimmed, upper case) exists already. A value that is not
    /// a number, or lies outside the 32-bit range, is stored as 0; numbers are rounded halves to even.
    void addCode(const QString& text, const QVariant& value1 = 0, const QVariant& value2 = 0);

    /// The text shown; empty when nothing is selected.
    QString text() const;

    /// First value of the entry shown, 0 when none is. Writing shows the first entry, in key order, that
    /// carries the value, or nothing when no entry does.
    qint32 value() const;
    void setValue(double value);

    /// The same for the second value.
    qint32 value2() const;
    void setValue2(double value);

signals:
    /// The entry shown changed, by the user or by the program.
    void Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item
    {
        QString text;
        QString key;
        qint32 value1 = 0;
        qint32 value2 = 0;
    };

    static QString keyOf(const QString& text);
    static qint32 codeOf(const QVariant& value);
    int findCode(const QString& text) const;
    int findByPrefix(QChar ch, int start) const;
    int firstWithValue(double value, bool second) const;
    void showItem(int index);
    void typeAhead(QChar typed);

    QComboBox* m_cboMain;
    std::vector<Item> m_items;
    QString m_lastKey;
};
