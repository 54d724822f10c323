/*
 * Tests the sorted drop-down wrapper: entries kept in order of their trimmed upper-case key,
 * duplicates refused, values coerced to whole numbers, lookup by first or second value,
 * type-ahead, and what Clear and disabling do. The tests reach the inner combo box through its
 * object name "cboMain" to set the index and send keys. They read the selection back through Text,
 * Value and Value2.
 */
#include "foundation/ui/QX_ComboDrop.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Reads the entries in display order from the inner combo box. The object name must match the
// widget's own, or findChild gives null.
QStringList shownTexts(const QX_ComboDrop& combo)
{
    const auto* list = combo.findChild<QComboBox*>(QStringLiteral("cboMain"));
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->itemText(i));
    return texts;
}

// Adds each text with no values, in the given order, so any sorting seen afterwards is the
// widget's own.
void fill(QX_ComboDrop& combo, const QStringList& texts)
{
    for (const QString& text : texts)
        combo.AddItem(text);
}

} // namespace

TEST(QX_ComboDrop, KeepsEntriesSortedByTrimmedUpperCaseKeyAndRefusesDuplicates)
{
    QX_ComboDrop combo;
    // Keys here are "B", "A", "C" and "A". The last one, "a ", matches "A" and is refused, while
    // the kept entries show their own spelling.
    fill(combo, {QStringLiteral("b"), QStringLiteral("A"), QStringLiteral(" c"), QStringLiteral("a ")});

    EXPECT_EQ(shownTexts(combo),
              (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral(" c")}));
    // Adding selects nothing.
    EXPECT_EQ(combo.Text(), QString());
    // With no selection, Value reads 0.
    EXPECT_EQ(combo.Value(), 0);
}

TEST(QX_ComboDrop, StoresValuesAsWholeNumbersRoundedHalvesToEven)
{
    struct Case
    {
        QVariant value1;
        QVariant value2;
        qint32 expected1;
        qint32 expected2;
    };

    // Strings give their leading number ("12abc" gives 12, "1e3x" gives 1000), and a comma is no
    // decimal point ("3,5" gives 3). Halves go to the even neighbour (2.5 gives 2, -2.5 gives -2,
    // 3.5 gives 4). 1e12 is out of range and gives 0, and a missing second value gives 0.
    const Case kCases[] = {
        {QStringLiteral("7"), 2.5, 7, 2},
        {3.5, QVariant(), 4, 0},
        {QStringLiteral("3.5"), QStringLiteral("3,5"), 4, 3},
        {QStringLiteral("12abc"), QStringLiteral("abc"), 12, 0},
        {-2.5, QStringLiteral(" 42 "), -2, 42},
        {1e12, QStringLiteral("-0.5"), 0, 0},
        {QStringLiteral("1e3x"), 30, 1000, 30},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value1.toString().toStdString() + " / " + c.value2.toString().toStdString());
        QX_ComboDrop combo;
        if (c.value2.isValid())
            combo.AddItem(QStringLiteral("Entry"), c.value1, c.value2);
        else
            combo.AddItem(QStringLiteral("Entry"), c.value1);
        // AddItem selects nothing, so the only entry is selected on the inner box to read its
        // values.
        combo.findChild<QComboBox*>(QStringLiteral("cboMain"))->setCurrentIndex(0);
        EXPECT_EQ(combo.Value(), c.expected1);
        EXPECT_EQ(combo.Value2(), c.expected2);
    }

    // An entry added without values carries 0 for both, so setValue(0) finds it.
    QX_ComboDrop omitted;
    omitted.AddItem(QStringLiteral("Entry"));
    omitted.setValue(0);
    EXPECT_EQ(omitted.Text(), QStringLiteral("Entry"));
    EXPECT_EQ(omitted.Value2(), 0);
}

TEST(QX_ComboDrop, SelectsTheFirstEntryInKeyOrderThatCarriesTheValue)
{
    QX_ComboDrop combo;
    combo.AddItem(QStringLiteral("Daily"), 1);
    combo.AddItem(QStringLiteral("Weekly"), 7, 70);
    combo.AddItem(QStringLiteral("Monthly"), 30);
    // "ALSO WEEKLY" sorts before "WEEKLY", so this entry is the first carrying 7 in key order.
    combo.AddItem(QStringLiteral("Also weekly"), 7);
    QSignalSpy changes(&combo, &QX_ComboDrop::Change);

    combo.setValue(7);
    EXPECT_EQ(combo.Text(), QStringLiteral("Also weekly"));
    EXPECT_EQ(combo.Value(), 7);
    EXPECT_EQ(combo.Value2(), 0);
    // Each change of selection emits Change once.
    EXPECT_EQ(changes.count(), 1);

    // setValue2 searches the second values, and only "Weekly" carries 70.
    combo.setValue2(70);
    EXPECT_EQ(combo.Text(), QStringLiteral("Weekly"));
    EXPECT_EQ(combo.Value(), 7);

    // A value no entry carries shows nothing rather than leaving a wrong entry in place.
    combo.setValue(999);
    EXPECT_EQ(combo.Text(), QString());
    EXPECT_EQ(combo.Value(), 0);
    // Three changes: the selection by 7, the one by second value 70, and the clearing by 999.
    EXPECT_EQ(changes.count(), 3);
}

TEST(QX_ComboDrop, TypeAheadJumpsToEntriesBeginningWithTheKey)
{
    struct Case
    {
        const char* keys;
        QStringList shown; // after each key
    };

    const QString apple = QStringLiteral("Apple");
    const QString banana = QStringLiteral("Banana");
    const QString blueberry = QStringLiteral("blueberry");
    const QString cherry = QStringLiteral("Cherry");
    // Sorted order is Apple, Banana, blueberry, Cherry, and matching ignores case. With "abbb", a
    // gives Apple, the new key b gives Banana, b again gives blueberry, and a third b wraps to
    // Banana. With "z", nothing begins with or sorts after it, so the last entry is chosen; "0"
    // sorts before all, so Apple is chosen.
    const Case kCases[] = {
        // A new key searches from the top; the same key again walks on through the entries beginning with it.
        {"abbb", {apple, banana, blueberry, banana}},
        {"bcb", {banana, cherry, banana}},
        // No entry begins with the key: the first one sorting after it, else the last one.
        {"z", {cherry}},
        {"0", {apple}},
        {"B", {banana}},
        {"zz", {cherry, cherry}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.keys);
        QX_ComboDrop combo;
        fill(combo, {cherry, blueberry, apple, banana});
        auto* list = combo.findChild<QComboBox*>(QStringLiteral("cboMain"));
        QStringList shown;
        for (const char* key = c.keys; *key; ++key) {
            // Keys go to the inner combo box, where the type-ahead listens.
            QTest::keyClicks(list, QString(QLatin1Char(*key)));
            shown.append(combo.Text());
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(QX_ComboDrop, ClearForgetsTheLastKeyAndAnEmptyOrLockedListIgnoresKeys)
{
    QX_ComboDrop combo;
    auto* list = combo.findChild<QComboBox*>(QStringLiteral("cboMain"));
    QTest::keyClicks(list, QStringLiteral("b"));
    EXPECT_EQ(combo.Text(), QString());

    fill(combo, {QStringLiteral("Banana"), QStringLiteral("Blueberry")});
    QTest::keyClicks(list, QStringLiteral("b"));
    // Were the last key kept, the next "b" would walk on to Blueberry instead of starting again at
    // Banana.
    combo.Clear();
    fill(combo, {QStringLiteral("Banana"), QStringLiteral("Blueberry")});
    QTest::keyClicks(list, QStringLiteral("b"));
    EXPECT_EQ(combo.Text(), QStringLiteral("Banana"));

    combo.setEnabled(false);
    QTest::keyClicks(list, QStringLiteral("b"));
    EXPECT_EQ(combo.Text(), QStringLiteral("Banana"));
    // Disabling the wrapper disables the inner list too, so the key changes nothing.
    EXPECT_FALSE(list->isEnabled());
}
