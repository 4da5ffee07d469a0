#pragma once

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

// A clerk's hands on a list window (any grid window of the framework: Grid(),
// Button(name), ButtonBar(), GetDataSet()), shared by the tests of the lists.

// The values of the key field of the list's rows, in their order.
template <class List>
QList<int> ListKeys(List& list, const QString& keyField)
{
    QList<int> keys;
    TLwDataSet* rows = list.GetDataSet();
    if (!rows || !rows->Active())
        return keys;
    const int column = rows->FieldIndex(keyField);
    for (int row = 0; row < rows->RowCount(); ++row)
        keys.append(rows->RowValue(row, column).toInt());
    return keys;
}

// The rows the list's grid shows, each its cells' texts trimmed and joined
// by "|".
template <class List>
QStringList ListRowTexts(List& list)
{
    QStringList rows;
    QAbstractItemModel* model = list.Grid()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->data(model->index(row, column)).toString().trimmed();
        rows << cells.join(u'|');
    }
    return rows;
}

// The row whose field reads the value (blanks trimmed); -1 when none.
template <class List>
int ListRowOf(List& list, const QString& field, const QString& value)
{
    const TLwDataSet* rows = list.GetDataSet();
    for (int row = 0; row < rows->RowCount(); ++row)
        if (rows->RowText(row, rows->FieldIndex(field)).trimmed() == value)
            return row;
    return -1;
}

// Clicks (or double-clicks) the row in its second column.
template <class List>
void ClickListRow(List& list, int row, bool twice = false)
{
    ASSERT_GE(row, 0);
    TLwDBGrid* grid = list.Grid();
    const QModelIndex index = grid->model()->index(row, 1);
    grid->scrollTo(index);
    if (twice)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    else
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    QApplication::processEvents();
}

// Presses the tool-bar button of the action (or triggers the action when its
// button is not shown).
template <class List>
void PressListButton(List& list, const char* name)
{
    QAction* action = list.Button(QString::fromLatin1(name));
    ASSERT_TRUE(action) << name;
    if (QWidget* tool = list.ButtonBar()->widgetForAction(action); tool && tool->isVisible())
        QTest::mouseClick(tool, Qt::LeftButton);
    else
        action->trigger();
    QApplication::processEvents();
}

template <class List>
bool ListButtonEnabled(List& list, const char* name)
{
    return list.Button(QString::fromLatin1(name))->isEnabled();
}
