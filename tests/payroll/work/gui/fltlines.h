#pragma once

#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltfield.h"
#include "libmain/filter/fltstring.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltgridrow.h"
#include "libmain/filter/gui/fltinplace.h"
#include "tests/payroll/work/wagebookworkstation.h"
#include "tests/support/typetext.h"

#include <QTest>

#include <gtest/gtest.h>

// The payroll's books the filter groups choose from, in a program run as
// its main installs it: those the program registers, and those its
// workstation registers as it is made.
using WagebookFilterBooks = WagebookWorkstation;

// Subdivisions 11 "A" (Бухгалтерия) and 12 "B" (Склад), and the
// calculations' numbers as their shifrs, for the choices typed in tests.
inline QString FilterBooksRowsSql()
{
    return QStringLiteral("INSERT INTO subdivision (ikey, keysbd, shifr, name, del, path, flggrp) VALUES"
                          " (11, 11, 'A', 'Бухгалтерия', 0, '\\', ' '), (12, 12, 'B', 'Склад', 0, '\\', ' ');"
                          "UPDATE ZpCalcs SET Shifr=ID::text;");
}

// The filter window's line of the field, the groups above it expanded as
// the user does (Shift+Down on a group's line); -1 when it is not shown.
inline int FltLineOf(TFltForm& form, TFltField* field)
{
    TFltGrid* grid = form.Grid();
    QList<TFltField*> groups;
    for (TFltField* up = field->ParentField(); up; up = up->ParentField())
        groups.prepend(up);
    for (TFltField* group : groups) {
        if (group->Zoomed())
            continue;
        for (int row = 0; row < grid->VisibleCount(); ++row)
            if (grid->VisibleRow(row)->Field() == group) {
                grid->SetCurrentLine(row);
                QTest::keyClick(grid->Editor()->isVisible() ? static_cast<QWidget*>(grid->Editor()) : grid,
                                Qt::Key_Down, Qt::ShiftModifier);
                break;
            }
    }
    for (int row = 0; row < grid->VisibleCount(); ++row)
        if (grid->VisibleRow(row)->Field() == field)
            return row;
    return -1;
}

// Types the text into the field's line as the user does (the old value
// deleted, Enter at the end), and switches the line on with F3 when typing
// left it off.
inline void TypeIntoFltField(TFltForm& form, TFltField* field, const QString& text)
{
    const int row = FltLineOf(form, field);
    ASSERT_GE(row, 0) << field->Name().toStdString();
    TFltGrid* grid = form.Grid();
    grid->SetCurrentLine(row);
    TFltInplace* editor = grid->Editor();
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    TypeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    if (!field->IsOn())
        QTest::keyClick(editor, Qt::Key_F3);
    EXPECT_TRUE(field->IsOn()) << field->Name().toStdString();
}
