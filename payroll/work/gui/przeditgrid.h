#pragma once

#include "payroll/work/przeditrows.h"

#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

class QLineEdit;
class QTableView;
class TPrzEditModel;

// The grid of an order's characteristic lines for one employee: name, date
// ("Действует с") and value, the value edited by its format (a number, a
// date with the calendar, "Да"/"Нет" from a list or by double click, a text,
// a length of service through the value card, a reference entry from its
// book). The owner assigns Table (or keeps the object's own), calls Attach
// with its view, LoadTemplateLines when the page is entered and
// AddValueInserts when the order is saved. The column widths the user set
// are kept per owner window and view.
class TPrzEditGrid : public QObject, public TPrzEditRows {
    Q_OBJECT

public:
    explicit TPrzEditGrid(int mode, QObject* parent = nullptr);
    ~TPrzEditGrid() override;

    QTableView* View() const { return LiveView(); }
    void Attach(QTableView* view);
    void LoadTemplateLines(int templateId, TTableRec& employee, TTableRec& order);
    // The rows changed outside the grid: the view shows them again.
    void Refresh();

    // The button of a cell: the calendar for a date, the value card for a
    // length of service, the book for a reference entry. The editor, when
    // given, takes the new text. True when the row changed.
    bool PressButton(int row, int column, QLineEdit* editor = nullptr);
    // Stores a text typed in a cell; shows "Ошибка сохранения значения." (or
    // the conversion error of a date) and keeps the value when it does not
    // read. True when stored.
    bool SetCellText(int row, int column, const QString& text);
    // The settings section of the column widths.
    QString SettingsSection() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SaveWidths();
    void RestoreWidths();

    // The view, while it is one: it may go first (a wizard's pages die
    // before its helpers), and while it is being destroyed its last events
    // still come though it is no longer a table view (its own part has
    // gone): nothing of it is read then. The widths are saved as it hides.
    QTableView* LiveView() const { return qobject_cast<QTableView*>(view_.data()); }
    QPointer<QObject> view_;
    TPrzEditModel* model_ = nullptr;
};

// The in-place editors of the grid's cells, by column and format.
class TPrzEditDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TPrzEditDelegate(TPrzEditGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPrzEditGrid* grid_;
};
