/*
 * Shows a filter list in a one-column table that starts editing on a key press or double click and
 * moves whole rows. A delegate records each editor it creates into the grid's QPointer, which Qt
 * clears when that editor is destroyed, so `finishEditing` can commit and close it from outside.
 */
#include "ui/tabs/FilterGrid.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace {

/// The usual line editor, noted by the grid so that it can be committed from outside.
class NotingDelegate final : public QStyledItemDelegate
{
public:
    NotingDelegate(QPointer<QWidget>& editor, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_editor(editor)
    {
    }

    QWidget*
    createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The reference points at the grid's own member, which outlives the delegate's use as the
        // grid owns the delegate.
        m_editor = editor;
        return editor;
    }

private:
    QPointer<QWidget>& m_editor;
};

} // namespace

FilterGrid::FilterGrid(QWidget* parent)
    : QTableView(parent)
{
    // `m_editor` is constructed before this body runs, so the delegate's reference is valid.
    setItemDelegate(new NotingDelegate(m_editor, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    // Rows get 8 pixels more than the font height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // Tab moves the focus out of the grid instead of between its cells.
    setTabKeyNavigation(false);
}

void FilterGrid::finishEditing()
{
    // An editor pointer alone is not enough: the view must still be editing.
    if (state() != QAbstractItemView::EditingState || !m_editor)
        return;
    // The raw pointer is taken once so both calls receive the same editor.
    QWidget* editor = m_editor;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void FilterGrid::focusRow(int row)
{
    // Out-of-range rows and a grid without a model are ignored.
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    setCurrentIndex(index);
    scrollTo(index);
    setFocus(Qt::OtherFocusReason);
}
