/*
 * Shows the properties of the master record as rows of an in-memory table that is emptied and
 * filled again before each run of the page. Both the rows and the menu action take the record from
 * MasterRec, and neither does anything without one. The handler behind the menu action is a single
 * function object shared by all pages of this class.
 */
#include "payroll/work/gui/gridemprec.h"

#include "libmain/arm/customarm.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/work/empcardops.h"
#include "payroll/work/wgbkarm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

TGridEmpRec::TGridEmpRec(QWidget* parent) : TGridMTable(parent)
{
    setObjectName(QStringLiteral("GridEmpRec"));
    table_.AddField(QStringLiteral("PropField"), TFieldType::ftString, 20);
    table_.AddField(QStringLiteral("PropCaption"), TFieldType::ftString, 40);
    table_.AddField(QStringLiteral("PropValue"), TFieldType::ftString, 200);
    table_.AddField(QStringLiteral("PropKind"), TFieldType::ftInteger);
    table_.Open();
    SetKeyFieldName(QStringLiteral("PropField"));
    SetDataSet(&table_);
    auto* menu = MenuBar()->addMenu(QStringLiteral("История"));
    menu->setObjectName(QStringLiteral("nHistory"));
    QAction* history = menu->addAction(QStringLiteral("История карточки"));
    history->setObjectName(QStringLiteral("nCardHistory"));
    connect(history, &QAction::triggered, this, [this] {
        TTableRec* rec = MasterRec();
        // A missing record, a record without KeyEmp or an unset handler makes the action do
        // nothing.
        TFldRec* key = rec ? rec->FindField(QStringLiteral("KeyEmp")) : nullptr;
        if (key && HistoryHandler())
            HistoryHandler()(key->GetAsInteger());
    });
}

// Returned by reference so that a caller can assign it; it starts empty, so it must be tested
// before it is called.
std::function<void(int)>& TGridEmpRec::HistoryHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

void TGridEmpRec::BuildProperties()
{
    // The old rows go first, so that without a master record the list ends up empty and does not
    // keep the previous card's values.
    table_.DeleteAll();
    TTableRec* rec = MasterRec();
    if (!rec)
        return;
    bool withAccount = false;
    // With an arm of another class the cast gives null and withAccount stays false.
    if (auto* arm = dynamic_cast<TWgbkArm*>(GetCustomArm()))
        withAccount = arm->HasEmpAccount();
    for (const TEmpProperty& p : BuildEmpProperties(*rec, withAccount)) {
        table_.Append();
        table_.FieldByName(QStringLiteral("PropField")).SetValue(p.Field);
        table_.FieldByName(QStringLiteral("PropCaption")).SetValue(p.Caption);
        table_.FieldByName(QStringLiteral("PropValue")).SetValue(p.Value);
        table_.FieldByName(QStringLiteral("PropKind")).SetValue(0);
        table_.Post();
    }
    table_.First();
}

int TGridEmpRec::Execute()
{
    BuildProperties();
    return TGridMTable::Execute();
}

void TGridEmpRec::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Свойство;PropCaption;20"), QStringLiteral("Значение;PropValue;100")};
}

bool TGridEmpRec::DoAction(int code)
{
    // A double click opens nothing: the properties are the card's own.
    if (code == kOpChange || code == kOpView)
        return true;
    return TGridMTable::DoAction(code);
}
