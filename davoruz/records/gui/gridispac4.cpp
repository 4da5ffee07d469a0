/*
 * Fits the quarterly pack list to the later records by supplying their columns, generation dialog,
 * protocol, records list, writer and import, while the base class decides when these run. The row
 * query and the renumbering are inherited, steered by the form given to the base constructor. The
 * reconciliation is the one action added here; it runs a query of its own and leaves the list's
 * rows alone.
 */
#include "davoruz/records/gui/gridispac4.h"

#include "davoruz/records/gui/formfltmakeis.h"
#include "davoruz/records/gui/gridindsved4.h"
#include "davoruz/records/gui/prprotindsved.h"
#include "davoruz/records/indsved4.h"
#include "davoruz/xml/pfrpackimport.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/showqueryform.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <QMenu>

namespace davoruz {

TGridISPac4::TGridISPac4(QWidget* parent)
    : TGridISPac(parent, "GridISPac4", QStringLiteral("Список пачек индивидуальных сведений для ПФР СЗВ-6-4"),
                 TPfrPackForm::Current)
{
    // Needs the menu the base constructor has put in utils_, which the class itself starts as
    // null.
    QAction* item = utils_->addAction(QStringLiteral("Сверка пачек с РСВ"));
    item->setObjectName(QStringLiteral("nSverRsv"));
    connect(item, &QAction::triggered, this, &TGridISPac4::Reconcile);
}

void TGridISPac4::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("№ Пачки;PackNum;9"),
                        QStringLiteral("Квартал;Kvart;6"),
                        QStringLiteral("Тип пачки;PackType;16"),
                        QStringLiteral("Количество;Amount;11"),
                        QStringLiteral("ЗаписейОСтаже;DetStag;15"),
                        QStringLiteral("СтрахЧасть;StrSum;14"),
                        QStringLiteral("НакопЧасть;NakSum;14"),
                        QStringLiteral("ДопТариф;DopSum;14"),
                        QStringLiteral("Помесячных записей;DetMes;15"),
                        QStringLiteral("Сумма выплат кв;AllSum;14"),
                        QStringLiteral("База за кв для нач.взносов;BaseSum;14"),
                        QStringLiteral("Сумма выплат год;AllSumGod;14"),
                        QStringLiteral("База год для нач.взносов;BaseSumGod;14"),
                        QStringLiteral("RUZ;RegName;15")};
}

bool TGridISPac4::RunGeneration(int& pack)
{
    // Kvart() counts from 0, so the third quarter goes in as 2 and no choice as -1;
    // ShowPackProtocol below gets its quarter counted from 1.
    return RunMakeIndSved4(Year(), Kvart(), Reg(), pack, this);
}

void TGridISPac4::ShowPackProtocol(int quarter, int reg, int pack)
{
    PrintProtIndSved4(Year(), quarter, reg, pack);
}

std::unique_ptr<TGridIndSvedBase> TGridISPac4::CreatePackRecords()
{
    return std::make_unique<TGridIndSved4>(this);
}

bool TGridISPac4::WritePackXml(const TPfrPackRow& row, const QDate& fillDate)
{
    return SavePackXml4(Year(), Kvart(), Reg(), row, fillDate, PackListPars(), PackListCaption(this));
}

bool TGridISPac4::ImportPack(int pack)
{
    return ImportPackXml4(pack);
}

void TGridISPac4::Reconcile()
{
    if (Kvart() < 0) {
        ShowMessage(QStringLiteral("Выберите квартал"));
        return;
    }
    // A separate query on the list's database keeps the open pack rows and the current row as they
    // are.
    auto query = std::make_unique<TLwQuery>();
    query->SetDatabaseName(qSelect()->DatabaseName());
    try {
        // The branch condition is built on Lst.Reg, so the statement has to know its table by the
        // alias Lst.
        query->SetSql(
            IndSved4ReconcileSql(Year(), Kvart(), MakeCouWhere(QString(), Reg(), nullptr, QStringLiteral("Lst.Reg"))));
        RunQuery(query.get(), true);
        ShowQueryReport(query.get(), QStringLiteral("Список работников с разницей в РСВ и пачках"));
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // Reached after a failure too, since the handler above shows the error and goes on; the report
    // has to come before it, while the rows are still open.
    query->Close();
}

} // namespace davoruz
