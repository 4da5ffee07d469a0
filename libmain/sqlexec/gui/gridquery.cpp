/*
 * Turns a set of rows into a console result grid and a script that refills a table from them.
 * LoadRows copies the rows into the window's own table_, which the constructor has already bound
 * to the grid. The add button, relabelled here, reaches FillScriptClick through DoAction.
 */
#include "libmain/sqlexec/gui/gridquery.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/sqlexec/gui/formfieldstable.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlexec/resultcopy.h"
#include "libmain/sqlexec/tablescripts.h"

#include <QAction>

TGridQuery::TGridQuery(QWidget* parent) : TGridMTable(parent)
{
    setObjectName(QStringLiteral("GridQuery"));
    StoreLayout = false;
    IsChild = true;
    AutoWidthWanted = true;
    if (QAction* add = Button(QStringLiteral("BtnAdd"))) {
        add->setText(QStringLiteral("Заполнение"));
        add->setToolTip(QStringLiteral("Скрипт заполнения таблицы"));
    }
    for (const char* name :
         {"BtnCopy", "BtnChange", "BtnView", "BtnDelete", "BtnFilter", "BtnRefresh", "BtnSelect", "BtnExit"})
        if (QAction* a = Button(QString::fromLatin1(name)))
            a->setVisible(false);
    SetDataSet(&table_);
    // Rows marked with Ctrl+click or Shift+arrows are the ones "Заполнение"
    // scripts, in the order they were marked.
    Grid()->SetRowMarking(true);
}

void TGridQuery::LoadRows(const TLwDataSet& rows)
{
    CopyRowsToMTable(rows, table_);
}

bool TGridQuery::DoAction(int code)
{
    // The add code stops here and the base class never sees it; other codes pass through
    // unchanged.
    if (code == kOpAdd) {
        FillScriptClick();
        return false;
    }
    return TGridMTable::DoAction(code);
}

void TGridQuery::FillScriptClick()
{
    ShowTableDataScript(this, table_, DatabaseName, IdentStyle, TableName);
}

void ShowFillScript(TGridMTable* grid, const TLwDataSet& rows, const QString& databaseName, int identStyle,
                    const QString& tableName)
{
    QStringList fields;
    // The visible names arrive as one string, so "Id;;Name" gives Id and Name. Without a grid or
    // visible names the list stays empty.
    if (grid && !grid->GetVisibleFieldNames().isEmpty())
        fields = grid->GetVisibleFieldNames().split(u';', Qt::SkipEmptyParts);
    // A name of blanks only counts as missing, but any other name is passed on untrimmed.
    const QStringList script =
        BuildFillScript(rows, fields, identStyle, tableName.trimmed().isEmpty() ? QStringLiteral("Table1") : tableName);
    if (script.isEmpty())
        return;
    ShowSqlConsole(databaseName, QString(), false, script);
}
