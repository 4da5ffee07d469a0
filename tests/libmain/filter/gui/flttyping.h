#pragma once

#include "libmain/filter/gui/fltform.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltgridrow.h"
#include "libmain/filter/gui/fltinplace.h"
#include "tests/libmain/forms/listwindow.h"

#include <QTest>

#include <gtest/gtest.h>

// Types into the value of the filter window's line with the title, as the
// user does: the old value deleted, the new one typed and Enter pressed.
inline void TypeIntoFltLine(TFltForm* form, const QString& title, const QString& text)
{
    TFltGrid* grid = form->Grid();
    for (int row = 0; row < grid->VisibleCount(); ++row)
        if (grid->VisibleRow(row)->Title().trimmed() == title) {
            grid->SetCurrentLine(row);
            TFltInplace* editor = grid->Editor();
            editor->setFocus();
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_Delete);
            TypeText(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            return;
        }
    ADD_FAILURE() << "no line " << title.toStdString();
}
