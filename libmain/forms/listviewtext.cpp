/*
 * Turns the items of a tree widget used as a flat check list into text lines, a text file or a
 * printed table. Saving builds on the text lines, while printing copies the items into an
 * in-memory table and hands a hidden grid over it to the grid printing. Only top-level items are
 * read, and the text forms use column 0 alone.
 */
#include "libmain/forms/listviewtext.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/datasource.h"
#include "libmain/forms/selectfile.h"
#include "libmain/memtable/mtable.h"
#include "libmain/print/engine/gridprintparms.h"
#include "libmain/print/gui/prngridstruct.h"
#include "libmain/util/gui/codepagecheck.h"
#include "libmain/util/msgbox.h"
#include "platform/codepage.h"

#include <QFile>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

namespace {

// printf's "%10s": right-aligned in 10 characters, longer texts whole.
QString Pad10(const QString& s)
{
    return s.rightJustified(10, u' ');
}

} // namespace

QStringList ListViewTextLines(const QTreeWidget* view, bool withChecks, const QString& title)
{
    QStringList lines{Pad10(title), QString(),
                      withChecks ? QStringLiteral("Выбран Название") : QStringLiteral("Название"), QString()};
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = view->topLevelItem(i);
        if (withChecks) {
            // The mark is six characters either way, padded to ten, so after the blank the
            // captions start in the twelfth position whether or not the item is checked. A partly
            // checked item counts as unchecked.
            const QString mark = item->checkState(0) == Qt::Checked ? QStringLiteral("  да  ") : QString(6, u' ');
            lines << Pad10(mark) + u' ' + item->text(0);
        } else {
            lines << Pad10(item->text(0));
        }
    }
    return lines;
}

bool SaveListViewToText(const QTreeWidget* view, bool withChecks, const QString& title, const QString& folder)
{
    if (!view || view->topLevelItemCount() == 0)
        return false;
    QString path;
    if (!SelectFileDialog(path, QString(), folder, false, QStringLiteral("Текстовые файлы|*.txt"),
                          QStringLiteral("txt")))
        return false;
    // Joining leaves the last line open, so one more line break closes it. Two items give six
    // lines: four of heading and two of items.
    const QString lines = ListViewTextLines(view, withChecks, title).join(QStringLiteral("\r\n")) + "\r\n";
    // Asked before the file is opened, because opening truncates it: a user who declines the lossy
    // conversion keeps the old contents.
    if (!ConfirmCp1251Losses(lines))
        return false;
    QFile file(path);
    const QByteArray text = ToCp1251(lines);
    // Opened without QIODevice::Text, so the line breaks built above are written unchanged on
    // every platform.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) < 0) {
        MsgBox(QStringLiteral("Не удалось записать файл ") + path, QStringLiteral("Ошибка"), MB_ICONERROR);
        return false;
    }
    return true;
}

bool PrintListView(const QTreeWidget* view, bool checkedOnly, const QString& caption, const TGridPrintParms& parms,
                   QWidget* owner)
{
    if (!view || view->topLevelItemCount() == 0 || view->columnCount() == 0)
        return false;
    // Declared before the grid that reads it, so the grid is destroyed first.
    TMTable table;
    const QTreeWidgetItem* header = view->headerItem();
    // Fields are named by position, f0, f1 and so on, so columns with equal or empty headings
    // cannot clash; the heading serves only as the display label.
    for (int c = 0; c < view->columnCount(); ++c)
        table.AddField(QStringLiteral("f%1").arg(c), TFieldType::ftString, 255)->SetDisplayLabel(header->text(c));
    table.Open();
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = view->topLevelItem(i);
        if (checkedOnly && item->checkState(0) != Qt::Checked)
            continue;
        table.Append();
        for (int c = 0; c < view->columnCount(); ++c)
            table.FieldByName(QStringLiteral("f%1").arg(c)).SetValue(item->text(c));
        table.Post();
    }
    // Reached with no rows when only checked items are wanted and none is checked.
    if (table.IsEmpty())
        return false;
    // Appending leaves the table on its last row, so it is moved back to the start.
    table.First();
    // The grid is never shown: it gives the printing its columns and rows
    // in the list's own font.
    TLwDBGrid grid(owner);
    grid.setObjectName(QStringLiteral("PrintGrid"));
    grid.hide();
    grid.setFont(view->font());
    grid.horizontalHeader()->setFont(view->font());
    grid.SetDataSource(new TLwDataSource(&table, &grid));
    // Printed widths follow the list on screen but not below 40: a column 25 wide becomes 40, one
    // of 120 stays 120.
    for (int c = 0; c < view->columnCount(); ++c)
        grid.setColumnWidth(c, std::max(view->columnWidth(c), 40));
    // PrintGrid takes the parameters by non-const pointer, so it gets a copy and the caller's set
    // stays as it was. A caption in the parameters wins over the argument.
    TGridPrintParms own = parms;
    return PrintGrid(&grid, false, own.Caption.isEmpty() ? caption : own.Caption, &own);
}
