#include "payroll/mainform.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"

#include <QLabel>
#include <QStatusBar>

TWagebookMainForm::TWagebookMainForm(QWidget* parent) : TCustomMainForm(parent)
{}

void TWagebookMainForm::AfterStart()
{
    if (TLwDatabase* db = CurDatabase())
        statusBar()->addWidget(new QLabel(QStringLiteral("%1  |  %2").arg(db->GetUserComm(), db->DbName), this));
}
