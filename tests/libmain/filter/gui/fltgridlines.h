#pragma once

#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltinplace.h"

#include <QApplication>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A grid on the filter, shown and active, with the focus.
inline std::unique_ptr<TFltGrid> ShowFltGrid(TDBFlt* filter, const QSize& size)
{
    auto grid = std::make_unique<TFltGrid>();
    grid->resize(size);
    grid->SetFilter(filter);
    grid->show();
    grid->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->setFocus();
    QApplication::processEvents();
    return grid;
}

// The titles of the lines the grid shows, trimmed, in order.
inline QStringList GridTitles(const TFltGrid& grid)
{
    QStringList titles;
    for (int row = 0; row < grid.VisibleCount(); ++row)
        titles << grid.VisibleRow(row)->Title().trimmed();
    return titles;
}

// Makes the line with the title current, with the value editor on it.
inline void GoToTitle(TFltGrid& grid, const QString& title)
{
    const int row = int(GridTitles(grid).indexOf(title));
    ASSERT_GE(row, 0) << title.toStdString();
    grid.SetCurrentLine(row);
    ASSERT_EQ(grid.CurrentLine(), row);
    ASSERT_TRUE(grid.Editor()->isVisible());
}
