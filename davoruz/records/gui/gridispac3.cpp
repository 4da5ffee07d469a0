/*
 * Turns the shared pack list into the one for yearly statements: the base class runs generating,
 * opening and export, and calls the overrides here for the SQL, the dialog, the records list and
 * the writer. Year and branch are read from the panel at the time of the call, and no period is
 * passed on, as these packs have none.
 */
#include "davoruz/records/gui/gridispac3.h"

#include "davoruz/records/gui/formfltmakeis.h"
#include "davoruz/records/gui/gridindsved3.h"
#include "davoruz/records/indsvedpacks.h"
#include "payroll/refs/coubranches.h"

namespace davoruz {

TGridISPac3::TGridISPac3(QWidget* parent)
    : TGridISPac(parent, "GridISPac3", QStringLiteral("Список пачек индивидуальных сведений СЗФ-6-3"),
                 TPfrPackForm::Yearly)
{}

QStringList TGridISPac3::PacksSql() const
{
    return IndSved3PacksSql(IndSved3PackWhere(Year(), Reg(), CurCou(), CurCou() == GetHeadCouCode(), GetHeadCouCode()));
}

QStringList TGridISPac3::DuplicatesSql() const
{
    return IndSved3DuplicatesSql(Year());
}

void TGridISPac3::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("№ Пачки;PackNum;9"),      QStringLiteral("Тип пачки;PackType;16"),
                        QStringLiteral("Количество;Amount;11"),   QStringLiteral("Помесячных записей;DetCnt;15"),
                        QStringLiteral("Сумма выплат;AllSum;14"), QStringLiteral("База для нач.взносов;StrSum;14"),
                        QStringLiteral("RUZ;RegName;15")};
}

bool TGridISPac3::RunGeneration(int& pack)
{
    return RunMakeIndSved3(Year(), Reg(), pack, this);
}

void TGridISPac3::ShowPackProtocol(int, int, int)
{
    // The yearly statements have no pack protocol.
}

std::unique_ptr<TGridIndSvedBase> TGridISPac3::CreatePackRecords()
{
    // Though parented to this list, the new one belongs to the caller through the pointer;
    // deleting it takes it off its parent, so Qt does not delete it twice.
    return std::make_unique<TGridIndSved3>(this);
}

bool TGridISPac3::WritePackXml(const TPfrPackRow& row, const QDate& fillDate)
{
    return SavePackXml3(Year(), Reg(), row, fillDate, PackListPars(), PackListCaption(this));
}

} // namespace davoruz
