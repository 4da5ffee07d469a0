#pragma once

#include "payroll/refs/gui/booklookup.h"

#include <utility>

#include <QList>
#include <QString>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QWidget;
class TGridTools;
class TLwDataSet;
class TLwFldRefLookup;
class TFltCou;
class TZpEmpFilter;
class TZpLSHVedFilter;

// Pieces the sheet windows share.

// A tool-bar button of a sheet list, enabled while the list has rows,
// showing the common image numbered image beside its caption as the bar's
// other buttons do; first puts it before the standard buttons.
QAction* AddSheetButton(TGridTools& list, const char* name, const QString& caption, const QString& hint, bool first,
                        int image);
// "Выделение состояний" under the list's "Настройка": edits the sheets'
// row style and redraws.
QAction* AddGridStyleItem(TGridTools& list);
// The integer column of the marked rows, in the order they were marked.
QList<int> MarkedValues(const TGridTools& list, const QString& column);
// The month column shows as "mm/yyyy".
void ShowMonthColumn(TLwDataSet* dataSet, const QString& column);

// The OK button (named okName) and "Отказ" (BtnCancel, which rejects a
// dialog), right-aligned in a row of their own; answers the row and OK.
std::pair<QHBoxLayout*, QPushButton*> MakeDialogButtons(QWidget& dialog, const QString& okCaption,
                                                        const char* okName = "BtnOk");
// The OK and "Отказ" buttons at the dialog's grid row; answers OK.
QPushButton* AddDialogButtons(QWidget& dialog, QGridLayout& grid, int row, const QString& okCaption);

// The filters of the windows over sheet lines: the sheet filter (its
// subdivision preset from the user's current one), the employee filter and
// the branch field, which writes no condition of its own.
struct TSheetLineFilters {
    TZpLSHVedFilter* Sheet = nullptr;
    TZpEmpFilter* Emp = nullptr;
    TFltCou* Cou = nullptr;
    // The list's own condition with the subdivision (groups included) and
    // branch conditions added.
    QString Where(const QString& own) const;
};
// Makes the filters and leaves the list filter and sort operations, and
// the right to view.
TSheetLineFilters AddSheetLineFilters(TGridTools& list);
