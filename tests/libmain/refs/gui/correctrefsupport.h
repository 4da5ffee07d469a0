#pragma once

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/refs/gui/formcorrectref.h"
#include "libmain/refs/gui/gridrefdst.h"
#include "libmain/refs/gui/gridspr.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

// What a user does in a consolidation window's list of candidates; rows are
// told by the text of their column (the book's shifr column).

// The candidates' values of the column, sorted.
inline QStringList CandidatesOf(TFormCorrectRef* w, const QString& column)
{
    QStringList values;
    TLwDataSet* data = w->DestList()->GetDataSet();
    const int index = data ? data->FieldIndex(column) : -1;
    for (int r = 0; index >= 0 && r < data->RowCount(); ++r)
        values << data->RowValue(r, index).toString().trimmed();
    values.sort();
    return values;
}

// Clicks the candidate's first shown cell.
inline void ClickCandidate(TFormCorrectRef* w, const QString& column, const QString& value)
{
    TGridRefDst* dst = w->DestList();
    TLwDataSet* data = dst->GetDataSet();
    const int index = data->FieldIndex(column);
    int row = -1;
    for (int r = 0; r < data->RowCount(); ++r)
        if (data->RowValue(r, index).toString().trimmed() == value)
            row = r;
    ASSERT_GE(row, 0) << value.toStdString();
    int shown = 0;
    while (dst->Grid()->isColumnHidden(shown))
        ++shown;
    const QRect cell = dst->Grid()->visualRect(dst->Grid()->model()->index(row, shown));
    QTest::mouseClick(dst->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(data->CurrentRow(), row);
}

// The candidate becomes the receiver: a click and Enter ("Установить").
inline void SetReceiverByList(TFormCorrectRef* w, const QString& column, const QString& value)
{
    ClickCandidate(w, column, value);
    QTest::keyClick(w->DestList()->Grid(), Qt::Key_Return);
}

// Marks the candidate with the space bar.
inline void MarkCandidate(TFormCorrectRef* w, const QString& column, const QString& value)
{
    ClickCandidate(w, column, value);
    QTest::keyClick(w->DestList()->Grid(), Qt::Key_Space);
}

// "Поиск" from the source list.
inline void PressSearch(TFormCorrectRef* w)
{
    w->SourceList()->Grid()->setFocus();
    w->BtnSearch()->trigger();
}
