/*
 * Extends the common main window for payroll: the plain common reference books follow those the
 * base class gathers, and after the base start steps the status bar shows the connected user and
 * database.
 */
#include "payroll/mainform.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/refs/refnumbers.h"

#include <QLabel>
#include <QStatusBar>

TWagebookMainForm::TWagebookMainForm(QWidget* parent) : TCustomMainForm(parent)
{}

void TWagebookMainForm::GetRefNumbers(QMenu* menu, QList<int>& numbers)
{
    TCustomMainForm::GetRefNumbers(menu, numbers);
    numbers << PlainCommonRefNumbers();
}

void TWagebookMainForm::AfterStart()
{
    TCustomMainForm::AfterStart();
    if (TLwDatabase* db = CurDatabase())
        statusBar()->addWidget(new QLabel(QStringLiteral("%1  |  %2").arg(db->GetUserComm(), db->DbName), this));
}
