/*
 * Lists the monthly packs and drives what is done with them: generating a pack, opening its
 * records, writing its file and renumbering. The shared base holds the year, month and branch and
 * asks the overrides here for SQL whenever the list is opened, so a changed choice takes effect
 * through a reopening. Generating and opening both end by setting the pack number as key and
 * reopening, as the rows are computed from the records and may have changed.
 */
#include "davoruz/records/gui/gridispacm.h"

#include "davoruz/core/incarm.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/records/gui/formfltmakeism.h"
#include "davoruz/records/gui/formpfrcfg.h"
#include "davoruz/records/gui/gridindsvedm.h"
#include "davoruz/records/gui/gridispac.h"
#include "davoruz/records/pfrsettings.h"
#include "davoruz/records/svedmgen.h"
#include "davoruz/records/svedmpacks.h"
#include "davoruz/xml/szvmxml.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/forms/formdate.h"
#include "libmain/util/dates.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

namespace davoruz {

TGridISPacM::TGridISPacM(QWidget* parent)
    : TGridPackList(parent, QStringLiteral("Месяц"), "EMonth",
                    {QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март"),
                     QStringLiteral("апрель"), QStringLiteral("май"), QStringLiteral("июнь"), QStringLiteral("июль"),
                     QStringLiteral("август"), QStringLiteral("сентябрь"), QStringLiteral("октябрь"),
                     QStringLiteral("ноябрь"), QStringLiteral("декабрь")})
{
    setObjectName(QStringLiteral("GridISPacM"));
    SetBaseCaption(QStringLiteral("Список пачек индивидуальных сведений для ПФР СЗВ-M"));
    setWindowTitle(BaseCaption());
    EMonth()->setMinimumWidth(110);
    // No month chosen lists the packs of every month: the box says so
    // rather than standing empty beside them.
    EMonth()->setPlaceholderText(QStringLiteral("все месяцы"));
    resize(820, 420);

    saveXml_ = AddSaveXmlButton(
        this, [this] { ExportPack(); }, false);
    AddPacksItem(nullptr, "nPrfCfg", QStringLiteral("Настройка экспорта для ПФР"), [this] { ShowPfrCfg(this); });
    QMenu* utils = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils->setObjectName(QStringLiteral("nUtils"));
    AddPacksItem(utils, "nChangeNum", QStringLiteral("Перенумерация пачек"), [this] { Renumber(); });
    AddPacksItem(utils, "TBItem2", QStringLiteral("Дублирующиеся записи"), [this] { CheckDuplicates(); });
    // A print menu that is already on the bar is reused, so a second one is added just when the
    // search by object name finds none.
    QMenu* print = findChild<QMenu*>(QStringLiteral("nPrintsMenu"));
    if (!print)
        print = MenuBar()->addMenu(QStringLiteral("Печать"));
    // Kept where the clerks know it; there is no protocol of these packs.
    AddPacksItem(print, "TBItem3", QStringLiteral("Протокол"), [] {});
}

QStringList TGridISPacM::PacksSql() const
{
    // With no month chosen Month() is -1, which is passed on as it is and stands for the packs of
    // every month.
    return SvedMPacksSql(SvedMPackWhere(Year(), Month(), Reg(), CurCou(), UserIsHeadCou()));
}

QStringList TGridISPacM::DuplicatesSql() const
{
    return SvedMDuplicatesSql(Year(), Month());
}

void TGridISPacM::RenumberPacks(int start, int step)
{
    RenumberSvedMPacks(Year(), Month(), start, step, MaxPackSize());
}

void TGridISPacM::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("№ Пачки;PackNum;9"), QStringLiteral("Месяц;iMonth;9"),
                        QStringLiteral("Тип пачки;PackType;16"), QStringLiteral("Количество;Amount;11"),
                        QStringLiteral("RUZ;RegName;15")};
}

void TGridISPacM::SetFieldFormats(TLwDataSet* dataSet)
{
    // The base formats go first, so the pack type and month texts set below are laid over them.
    TGridTools::SetFieldFormats(dataSet);
    SetPackFieldFormats(dataSet, SzvmPackTypeNames());
    // The month text is set through a query, so a data set of another kind keeps the plain month
    // number.
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        SetMonthNameText(*query, QStringLiteral("iMonth"));
}

void TGridISPacM::Generate()
{
    if (!BranchChosenForGeneration())
        return;
    // Generation needs one definite month, though the list itself can do without: an empty box
    // gives -1 and stops here.
    if (Month() < 1 || Month() > 12) {
        ShowMessage(QStringLiteral("Выберите месяц"));
        return;
    }
    if (!Confirm(QStringLiteral("Перед формированием пачки обязательно сделать\r\n Импорт данных из "
                                "Вагебук!Продолжить?")))
        return;
    // Three outcomes are told apart: false from the dialog ends quietly, true with pack still -1
    // means no cards were found, and a number from 0 up is the pack to show.
    int pack = -1;
    if (!MakeIndSvedMDialog(pack, Year(), Reg(), Month(), this))
        return;
    if (pack < 0) {
        ShowMessage(QStringLiteral("Отсутствуют карточки в выбранном периоде."));
        return;
    }
    // The key is set before reopening so that the list can come back standing on the new pack.
    SetKeyValue(pack);
    Reopen();
}

void TGridISPacM::OpenPack()
{
    const TLwDataSet* rows = GetDataSet();
    if (!rows || !rows->Active() || rows->RowCount() == 0)
        return;
    // The row's values are taken before the records list runs, and the pack number is used again
    // afterwards to find the same row.
    const int pack = CurrentInt("PackNum");
    const int rowMonth = CurrentInt("iMonth");
    TGridIndSvedM list(this);
    PresetPackFilters(list, pack, Year(), Reg(), CurrentInt("Reg"), CurrentInt("PackType"));
    // The chosen month wins, else the row's own is taken: with March chosen the index 2 gives 3,
    // and with no choice a May row gives 5. Without this the list would mix in records of other
    // months that share the pack number.
    list.FltMonth()->SetBoundValue(0, Month() > 0 ? Month() : rowMonth);
    list.FltMonth()->SetIsOn(true);
    list.Execute();
    SetKeyValue(pack);
    Reopen();
}

void TGridISPacM::ExportPack()
{
    // The file is written for the month in the box and not for the row's, so one must be chosen
    // even when the current row shows its month.
    if (Month() <= 0) {
        ShowMessage(QStringLiteral("Выберите месяц"));
        return;
    }
    const TLwDataSet* rows = GetDataSet();
    if (!rows || !rows->Active() || rows->RowCount() == 0)
        return;
    // Becomes true just when the writer reports success; an exception leaves it false, so the
    // server's error is shown first and the failure message after it.
    bool saved = false;
    try {
        TDateTime fillDate = Today();
        const TIncSqlTStrings* pars = CurrentEnterprisePars();
        if (pars && InputDateDialog(QStringLiteral("Дата заполнения"), fillDate, true))
            saved = SaveSzvmXml(Year(), Month(), CurrentInt("PackType"), CurrentInt("PackNum"), CurrentInt("Reg"),
                                Reg(), fillDate.ToQDate(), *pars);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    ShowMessage(saved ? QStringLiteral("Экспорт произведен") : QStringLiteral("Ошибка экспорта"));
}

void ShowSzvmPacks(QWidget* mainForm)
{
    ShowRecordList<TGridISPacM>(mainForm);
}

} // namespace davoruz
