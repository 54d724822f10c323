#pragma once
#include <QPointer>
#include <QTableView>

/// The grid of a filter list: one column, edited in place (typing on a row starts editing it). The
/// entry still being typed can be written into its row from outside, as leaving the row would.
class FilterGrid final : public QTableView
{
    Q_OBJECT
public:
    explicit FilterGrid(QWidget* parent = nullptr);

    /// Writes the text of an open editor into the model and closes the editor; nothing when none is open.
    void finishEditing();

    /// Makes the row current and selected, with the keyboard focus in the grid.
    void focusRow(int row);

private:
    QPointer<QWidget> m_editor;
};
