/*
 * Exercises CodeComboBox through its inner QComboBox named "cboMain". The helpers reach that list
 * with findChild, either to read what it shows or to select and type into it directly. The tests
 * check that entries are ordered by a trimmed, upper-cased key and that duplicates are refused.
 * They also check that values given as text or numbers come back as whole numbers, that setValue
 * and setValue2 pick the first matching entry in key order, and that type-ahead steps through
 * entries by their first letter. Every test builds its own combo, so no state passes between
 * tests.
 */
#include "foundation/ui/CodeComboBox.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Reads the item texts in display order from the inner list, so a test sees the combo's sort order
// rather than the order of adding; a missing "cboMain" child would leave list null.
QStringList shownTexts(const CodeComboBox& combo)
{
    const auto* list = combo.findChild<QComboBox*>(QStringLiteral("cboMain"));
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->itemText(i));
    return texts;
}

// Adds each text with no values and in the given order, so any reordering seen afterwards comes
// from the combo itself.
void fill(CodeComboBox& combo, const QStringList& texts)
{
    for (const QString& text : texts)
        combo.addCode(text);
}

} // namespace

TEST(CodeComboBox, KeepsEntriesSortedByTrimmedUpperCaseKeyAndRefusesDuplicates)
{
    CodeComboBox combo;
    // Trace: the keys are B, A, C and A; "a " trims and upper-cases to A, the same key as "A", so
    // it is refused and the first spelling stays; " c" keeps its leading space in the shown text
    // although its key is C.
    fill(combo, {QStringLiteral("b"), QStringLiteral("A"), QStringLiteral(" c"), QStringLiteral("a ")});

    EXPECT_EQ(shownTexts(combo),
              (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral(" c")}));
    // Adding selects nothing.
    EXPECT_EQ(combo.text(), QString());
    // With no entry selected, value() reads as 0.
    EXPECT_EQ(combo.value(), 0);
}

TEST(CodeComboBox, StoresValuesAsWholeNumbersRoundedHalvesToEven)
{
    struct Case
    {
        QVariant value1;
        QVariant value2;
        qint32 expected1;
        qint32 expected2;
    };

    // Worked expectations: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2 (halves go to the even
    // neighbour); "3,5" gives 3, "12abc" gives 12 and "abc" gives 0; " 42 " gives 42; 1e12, beyond
    // a 32-bit value, gives 0; "1e3x" gives 1000.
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
        CodeComboBox combo;
        // An invalid value2 marks the cases that call the one-value overload of addCode.
        if (c.value2.isValid())
            combo.addCode(QStringLiteral("Entry"), c.value1, c.value2);
        else
            combo.addCode(QStringLiteral("Entry"), c.value1);
        // addCode selects nothing, so the only entry is selected on the inner list before its
        // values are read.
        combo.findChild<QComboBox*>(QStringLiteral("cboMain"))->setCurrentIndex(0);
        EXPECT_EQ(combo.value(), c.expected1);
        EXPECT_EQ(combo.value2(), c.expected2);
    }

    // An entry added with no values is found by setValue(0), so an omitted first value counts as
    // 0, and value2 reads 0 as well.
    CodeComboBox omitted;
    omitted.addCode(QStringLiteral("Entry"));
    omitted.setValue(0);
    EXPECT_EQ(omitted.text(), QStringLiteral("Entry"));
    EXPECT_EQ(omitted.value2(), 0);
}

TEST(CodeComboBox, SelectsTheFirstEntryInKeyOrderThatCarriesTheValue)
{
    CodeComboBox combo;
    combo.addCode(QStringLiteral("Daily"), 1);
    combo.addCode(QStringLiteral("Weekly"), 7, 70);
    combo.addCode(QStringLiteral("Monthly"), 30);
    combo.addCode(QStringLiteral("Also weekly"), 7);
    // Counts Change emissions from this point on, so the additions above are not counted.
    QSignalSpy changes(&combo, &CodeComboBox::Change);

    // The key order is ALSO WEEKLY, DAILY, MONTHLY, WEEKLY, so of the two entries that carry 7,
    // the one added last is the first in key order.
    combo.setValue(7);
    EXPECT_EQ(combo.text(), QStringLiteral("Also weekly"));
    EXPECT_EQ(combo.value(), 7);
    EXPECT_EQ(combo.value2(), 0);
    EXPECT_EQ(changes.count(), 1);

    // setValue2 matches on the second value, which only "Weekly" carries (70).
    combo.setValue2(70);
    EXPECT_EQ(combo.text(), QStringLiteral("Weekly"));
    EXPECT_EQ(combo.value(), 7);

    // A value no entry carries shows nothing rather than leaving a wrong entry in place.
    combo.setValue(999);
    EXPECT_EQ(combo.text(), QString());
    EXPECT_EQ(combo.value(), 0);
    // Three changes in all: to "Also weekly", to "Weekly", and to the empty selection.
    EXPECT_EQ(changes.count(), 3);
}

TEST(CodeComboBox, TypeAheadJumpsToEntriesBeginningWithTheKey)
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
    // Traces with the key order Apple, Banana, blueberry, Cherry: in "abbb", a gives Apple, the
    // new key b gives Banana, b again gives blueberry, and b once more wraps back to Banana; "z"
    // sorts after every entry, so Cherry; "0" sorts before all of them, so Apple; "B" matches like
    // "b".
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
        CodeComboBox combo;
        fill(combo, {cherry, blueberry, apple, banana});
        auto* list = combo.findChild<QComboBox*>(QStringLiteral("cboMain"));
        QStringList shown;
        for (const char* key = c.keys; *key; ++key) {
            // Each character is sent to the inner list on its own, so the selection can be read
            // after every key.
            QTest::keyClicks(list, QString(QLatin1Char(*key)));
            shown.append(combo.text());
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(CodeComboBox, ClearForgetsTheLastKeyAndAnEmptyOrLockedListIgnoresKeys)
{
    CodeComboBox combo;
    auto* list = combo.findChild<QComboBox*>(QStringLiteral("cboMain"));
    // A key typed into an empty list selects nothing.
    QTest::keyClicks(list, QStringLiteral("b"));
    EXPECT_EQ(combo.text(), QString());

    fill(combo, {QStringLiteral("Banana"), QStringLiteral("Blueberry")});
    QTest::keyClicks(list, QStringLiteral("b"));
    // clear() empties the list and forgets the last key, so the next "b" starts again from the top
    // at Banana instead of walking on to Blueberry.
    combo.clear();
    fill(combo, {QStringLiteral("Banana"), QStringLiteral("Blueberry")});
    QTest::keyClicks(list, QStringLiteral("b"));
    EXPECT_EQ(combo.text(), QStringLiteral("Banana"));

    // Disabling the combo disables its inner list too, and a key then leaves the selection as it
    // was.
    combo.setEnabled(false);
    QTest::keyClicks(list, QStringLiteral("b"));
    EXPECT_EQ(combo.text(), QStringLiteral("Banana"));
    EXPECT_FALSE(list->isEnabled());
}
