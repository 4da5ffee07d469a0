#include "davoruz/records/gui/gridispac3.h"

#include "davoruz/records/gui/formfltmakeis.h"
#include "davoruz/records/gui/gridindsved3.h"
#include "davoruz/records/indsvedpacks.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>

namespace davoruz {

TGridISPac3::TGridISPac3(QWidget* parent) : TGridISPac(parent)
{
    setObjectName(QStringLiteral("GridISPac3"));
    SetBaseCaption(QStringLiteral("Список пачек индивидуальных сведений СЗФ-6-3"));
    setWindowTitle(BaseCaption());
    // The yearly statements have no quarter, no text file and no import.
    EKvart()->hide();
    kvartLabel_->hide();
    for (const char* name : {"SaveToFileTBItem", "TBItem1"})
        if (QAction* item = findChild<QAction*>(QString::fromLatin1(name)))
            delete item;
}

TIndSvedPackTables TGridISPac3::PackTables() const
{
    return YearlyPackTables();
}

QStringList TGridISPac3::DuplicatesSql() const
{
    return IndSved3DuplicatesSql(year_);
}

void TGridISPac3::PrepareQuery()
{
    TGridTools::PrepareQuery();
    PickOwnBranch();
    qSelect()->SetSql(
        IndSved3PacksSql(IndSved3PackWhere(year_, reg_, CurCou(), CurCou() == GetHeadCouCode(), GetHeadCouCode())));
}

void TGridISPac3::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("№ Пачки;PackNum;9"),      QStringLiteral("Тип пачки;PackType;10"),
                        QStringLiteral("Количество;Amount;11"),   QStringLiteral("Помесячных записей;DetCnt;15"),
                        QStringLiteral("Сумма выплат;AllSum;14"), QStringLiteral("База для нач.взносов;StrSum;14"),
                        QStringLiteral("RUZ;RegName;15")};
}

void TGridISPac3::Generate()
{
    int pack = -1;
    if (BranchChosenForGeneration() && RunMakeIndSved3(year_, reg_, pack, this))
        ShowGeneratedPack(pack);
}

void TGridISPac3::OpenPack()
{
    const TLwDataSet* rows = GetDataSet();
    if (!rows || !rows->Active() || rows->RowCount() == 0)
        return;
    const int pack = CurrentInt("PackNum");
    TGridIndSved3 list(this);
    PresetPackFilters(list, pack, year_, reg_, CurrentInt("Reg"), CurrentInt("PackType"));
    list.Execute();
    SetKeyValue(pack);
    Reopen();
}

void TGridISPac3::ShowProtocolClick()
{
    // The yearly statements have no pack protocol.
}

void TGridISPac3::SaveXmlClick()
{
    SavePackRowXml(this, [this](const TPfrPackRow& row, const QDate& date) {
        return SavePackXml3(year_, reg_, row, date, PackListPars(), PackListCaption(this));
    });
}

} // namespace davoruz
