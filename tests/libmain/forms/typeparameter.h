#pragma once

#include "libmain/forms/sqlstreditform.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// Types the value of the parameter of the name into the editor of a
// parameter list, as a user does: the row scrolled into sight, a click on
// its value, a double click, the text, Enter.
inline void TypeParameter(TSqlStrEditForm& editor, const QString& name, const QString& value)
{
    TSqlStrEditGrid* grid = editor.Grid();
    int row = 0;
    while (row < grid->rowCount() && grid->item(row, 0)->text() != name)
        ++row;
    ASSERT_LT(row, grid->rowCount()) << name.toStdString();
    // A row below the window's edge is scrolled to first, as a user does.
    grid->scrollToItem(grid->item(row, 1));
    QApplication::processEvents();
    const QPoint cell = grid->visualRect(grid->model()->index(row, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QApplication::processEvents();
    auto* edit = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    TypeText(edit, value);
    QTest::keyClick(edit, Qt::Key_Return);
}
