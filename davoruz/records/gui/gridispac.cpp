/*
 * Runs the lists of record packs: making packs, opening one, renumbering, finding duplicates,
 * showing the protocol, and exporting or importing files. The form given to the constructor picks
 * the database tables, while ByQuarter() decides whether the quarter picker and the actions tied
 * to it are there. Actions on a pack read the current row, and those that change packs set the key
 * and reopen the list to land on the pack concerned. The free functions at the end take the list
 * as a parameter, so that another pack list can share the filter presets and the export.
 */
#include "davoruz/records/gui/gridispac.h"

#include "davoruz/core/incarm.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/records/gui/formfltmakeis.h"
#include "davoruz/records/gui/formpfrcfg.h"
#include "davoruz/records/gui/gridindsved.h"
#include "davoruz/records/gui/prprotindsved.h"
#include "davoruz/records/indsvedops.h"
#include "davoruz/records/indsvedpacks.h"
#include "davoruz/records/pfrsettings.h"
#include "davoruz/xml/pfrpackimport.h"
#include "davoruz/xml/pfrtextfile.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/data/dataset.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/forms/formdate.h"
#include "libmain/forms/formstring.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/dates.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "platform/dialogs.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace davoruz {

namespace {

// Section and key under which ImportClick keeps the last pack number typed, to offer it again next
// time.
const QString kPfrPackListSection = QStringLiteral("PfrFile_SaveDir");
const QString kImportPackKey = QStringLiteral("ImportPack");

// The switch has no default, which lets a compiler warn when a new form is added without its
// tables. The return after it serves a value outside the enumeration.
TIndSvedPackTables PackListTables(TPfrPackForm form)
{
    switch (form) {
    case TPfrPackForm::Quarterly:
        return QuarterlyPackTables();
    case TPfrPackForm::Yearly:
        return YearlyPackTables();
    case TPfrPackForm::Current:
        return LatePackTables();
    }
    return QuarterlyPackTables();
}

} // namespace

TGridISPac::TGridISPac(QWidget* parent)
    : TGridISPac(parent, "GridISPac", QStringLiteral("Список пачек индивидуальных сведений для ПФР"),
                 TPfrPackForm::Quarterly)
{}

// The other constructor delegates here with the quarterly form. The form selects the tables once,
// in the initializer list, and they stay the source for the pack list, the duplicates and the
// renumbering.
TGridISPac::TGridISPac(QWidget* parent, const char* name, const QString& caption, TPfrPackForm form)
    : TGridPackList(parent, QStringLiteral("Квартал"), "EKvart",
                    {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}),
      form_(form),
      tables_(PackListTables(form))
{
    setObjectName(QString::fromLatin1(name));
    SetBaseCaption(caption);
    setWindowTitle(BaseCaption());
    // The quarter controls come from the base class, so a list without quarters hides them and
    // does not create a different head.
    if (!ByQuarter()) {
        PeriodLabel()->hide();
        PeriodEdit()->hide();
    }
    resize(980, 420);

    // The yearly statements have no text file and nothing to import.
    if (ByQuarter()) {
        auto* saveText = new QAction(QStringLiteral("Сохранить"), this);
        saveText->setObjectName(QStringLiteral("SaveToFileTBItem"));
        saveText->setToolTip(QStringLiteral("Сохранить в файл"));
        DMBmp().SetItemImage(saveText, 49);
        connect(saveText, &QAction::triggered, this, &TGridISPac::SaveToFileClick);
        // value(1) yields null when the bar has fewer than two actions, and insertAction then
        // appends. The XML button is inserted at the same place afterwards, so a bar of A, B ends
        // up as A, XML, text, B.
        ButtonBar()->insertAction(ButtonBar()->actions().value(1), saveText);
    }
    AddSaveXmlButton(this, [this] { SaveXmlClick(); });
    AddPacksItem(nullptr, "TBItem3", QStringLiteral("Протокол"), [this] { ShowProtocolClick(); });
    AddPacksItem(nullptr, "nPrfCfg", QStringLiteral("Настройка экспорта для ПФР"), [this] { ShowPfrCfg(this); });
    utils_ = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils_->setObjectName(QStringLiteral("nUtils"));
    AddPacksItem(utils_, "nChangeNum", QStringLiteral("Перенумерация пачек"), [this] { Renumber(); });
    if (ByQuarter())
        AddPacksItem(utils_, "TBItem1", QStringLiteral("Импорт пачек"), [this] { ImportClick(); });
    AddPacksItem(utils_, "TBItem2", QStringLiteral("Дублирующиеся записи"), [this] { CheckDuplicates(); });
}

// One condition serves both the pack list and the text export, so the two select by the same year,
// quarter and branch.
QString TGridISPac::QuarterlyWhere() const
{
    return IndSvedPackWhere(Year(), Kvart(), Reg(), CurCou(), UserIsHeadCou());
}

QStringList TGridISPac::PacksSql() const
{
    return IndSvedPacksSql(tables_, QuarterlyWhere());
}

QStringList TGridISPac::DuplicatesSql() const
{
    return IndSvedDuplicatesSql(tables_, Year(), Kvart());
}

// The branch is not passed on: numbering is asked for by year and quarter, whatever branch the
// list is showing.
void TGridISPac::RenumberPacks(int start, int step)
{
    RenumberIndSvedPacks(tables_, Year(), Kvart(), start, step, MaxPackSize());
}

void TGridISPac::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("№ Пачки;PackNum;9"),       QStringLiteral("Квартал;Kvart;6"),
                        QStringLiteral("Тип пачки;PackType;16"),   QStringLiteral("Количество;Amount;11"),
                        QStringLiteral("ЗаписейОСтаже;DetCnt;15"), QStringLiteral("СтрахЧасть;StrSum;14"),
                        QStringLiteral("НакопЧасть;NakSum;14"),    QStringLiteral("ДопТариф;DopSum;14"),
                        QStringLiteral("RUZ;RegName;15")};
}

void TGridISPac::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    SetPackFieldFormats(dataSet);
}

// Checks the branch and the quarter first, then chains the steps: the protocol opens only if the
// generation succeeded and a pack was really made. A false from RunGeneration ends the chain
// without a further message.
void TGridISPac::Generate()
{
    if (!BranchChosenForGeneration())
        return;
    if (ByQuarter() && Kvart() < 0) {
        ShowMessage(QStringLiteral("Выберите квартал"));
        return;
    }
    // -1 stands for "no pack made". RunGeneration receives it by reference, and ShowGeneratedPack
    // turns a remaining -1 into the message about missing cards.
    int pack = -1;
    if (RunGeneration(pack) && ShowGeneratedPack(pack))
        ShowPackProtocol(Kvart() + 1, Reg(), pack);
}

bool TGridISPac::RunGeneration(int& pack)
{
    return RunMakeIndSved(Year(), Kvart(), Reg(), pack, this);
}

// Expects the quarter counted from one, either Kvart() + 1 after a generation or the Kvart column
// of the current row.
void TGridISPac::ShowPackProtocol(int quarter, int reg, int pack)
{
    ShowIndSvedProtocol(Year(), quarter, reg, pack);
}

std::unique_ptr<TGridIndSvedBase> TGridISPac::CreatePackRecords()
{
    return std::make_unique<TGridIndSved>(this);
}

bool TGridISPac::ShowGeneratedPack(int pack)
{
    if (pack == -1) {
        ShowMessage(QStringLiteral("Отсутствуют карточки с доходами в выбранном периоде."));
        return false;
    }
    // The key is set before reopening, so that the refreshed list comes up on the new pack.
    SetKeyValue(pack);
    Reopen();
    return true;
}

// Opens the records of the current pack with the filters preset, then reopens the list, since
// editing the records may have changed the pack's count and sums.
void TGridISPac::OpenPack()
{
    const TLwDataSet* rows = GetDataSet();
    if (!rows || !rows->Active() || rows->RowCount() == 0)
        return;
    // Read before the record list opens, so the pack to return to does not depend on the state of
    // the rows afterwards.
    const int pack = CurrentInt("PackNum");
    const int rowReg = CurrentInt("Reg");
    const int rowType = CurrentInt("PackType");
    // Held by the unique_ptr although it also has this list as its Qt parent: deleting a child
    // takes it off its parent, so it is not deleted twice. It lives until the end of this method,
    // so Execute() must last until the user is done.
    const std::unique_ptr<TGridIndSvedBase> records = CreatePackRecords();
    PresetPackFilters(*records, pack, Year(), Reg(), rowReg, rowType);
    // A list without quarters has no quarter column either.
    if (ByQuarter()) {
        // A quarter chosen in the head wins over the one in the row: choice 2 gives 3, and without
        // a choice the row's own number is used as it is.
        records->FltQuarter()->SetBoundValue(0, Kvart() >= 0 ? Kvart() + 1 : CurrentInt("Kvart"));
        records->FltQuarter()->SetIsOn(true);
    }
    records->Execute();
    SetKeyValue(pack);
    Reopen();
}

void TGridISPac::ShowProtocolClick()
{
    if (!GetDataSet() || GetDataSet()->RowCount() == 0)
        return;
    ShowPackProtocol(CurrentInt("Kvart"), CurrentInt("Reg"), CurrentInt("PackNum"));
}

void TGridISPac::SaveXmlClick()
{
    if (ByQuarter() && Kvart() < 0) {
        ShowMessage(QStringLiteral("Выберите квартал"));
        return;
    }
    SavePackRowXml(this, [this](const TPfrPackRow& row, const QDate& date) { return WritePackXml(row, date); });
}

bool TGridISPac::WritePackXml(const TPfrPackRow& row, const QDate& fillDate)
{
    return SavePackXml(Year(), Kvart(), Reg(), row, fillDate, PackListPars(), PackListCaption(this));
}

void TGridISPac::SaveToFileClick()
{
    SavePackListText(this, form_, Year(), QuarterlyWhere());
}

void TGridISPac::ImportClick()
{
    TLwSqlIniFile* settings = ProgramSettings();
    // Without program settings the dialog starts empty and the number is simply not remembered.
    QString text = settings ? settings->ReadString(kPfrPackListSection, kImportPackKey, QString()) : QString();
    if (!EditStringDialog(QStringLiteral("Задайте пакет"), QStringLiteral("Целое число"), nullptr, text, true, 0))
        return;
    // Stored as typed, before it is parsed, so a mistyped text is offered again for correction.
    if (settings)
        settings->WriteString(kPfrPackListSection, kImportPackKey, text);
    bool ok = false;
    // Spaces around the number are accepted: " 12 " gives 12, while "12a" clears ok and nothing is
    // imported.
    const int pack = text.trimmed().toInt(&ok);
    // A pack typed wrongly is never taken for pack 0.
    if (!ok) {
        ShowMessage(QStringLiteral("Номер пачки должен быть целым числом: \"%1\"").arg(text));
        return;
    }
    ImportPack(pack);
    SetKeyValue(pack);
    Reopen();
}

bool TGridISPac::ImportPack(int pack)
{
    return ImportPackXml(pack);
}

// Narrows a record list to one pack. Pack and year are always switched on; branch and pack kind
// are set when the list has such filters, since a failed lookup or cast gives null and the step is
// skipped.
void PresetPackFilters(TGridIndSvedBase& list, int pack, int year, int reg, int rowReg, int rowType)
{
    list.FltPackNum()->SetBoundValue(0, pack);
    list.FltPackNum()->SetIsOn(true);
    list.FltYear()->SetBoundValue(0, year);
    list.FltYear()->SetIsOn(true);
    TDBFlt* filter = list.GetFilter();
    if (auto* cou =
            dynamic_cast<TFltCou*>(filter->FindFieldByName(QStringLiteral("FltCou"), QStringLiteral("TFltCou")))) {
        // The branch chosen in the head goes before that of the row: reg 0 with rowReg 7 leaves
        // only 7 checked. If neither is positive the filter is switched off and branches do not
        // restrict the records.
        if (reg > 0 || rowReg > 0) {
            // Earlier marks are cleared first, because the filter can hold several and would
            // otherwise let in other branches.
            for (int i = 0; i < cou->ItemCount(); ++i)
                cou->SetItemChecked(cou->GetItem(i).code, false);
            cou->SetItemChecked(reg > 0 ? reg : rowReg, true);
            cou->SetIsOn(true);
        } else {
            cou->SetIsOn(false);
        }
    }
    if (auto* types = dynamic_cast<TFltBits*>(
            filter->FindFieldByName(QStringLiteral("FltPackType"), QStringLiteral("TFltBits")))) {
        // Leaves exactly the row's kind checked, by comparing each item's code with the PackType
        // value; an unknown kind leaves none.
        for (int i = 0; i < types->ItemCount(); ++i)
            types->SetItemChecked(types->GetItem(i).code, types->GetItem(i).code == rowType);
    }
}

// Copies the current row into a plain structure for the export. Without an active data set or rows
// the result is an untouched TPfrPackRow.
TPfrPackRow CurrentPackRow(const TLwDataSet* rows)
{
    TPfrPackRow row;
    if (!rows || !rows->Active() || rows->RowCount() == 0)
        return row;
    // A column the list lacks gives an invalid QVariant, which reads as 0 or as a default
    // Currency, so lists with different columns can use this function.
    const auto value = [rows](const char* name) {
        const int index = rows->FieldIndex(QString::fromLatin1(name));
        return index < 0 ? QVariant() : rows->Value(index);
    };
    row.PackNum = value("PackNum").toInt();
    row.Amount = value("Amount").toInt();
    row.Reg = value("Reg").toInt();
    row.StrSum = value("StrSum").value<Currency>();
    row.NakSum = value("NakSum").value<Currency>();
    row.AllSum = value("AllSum").value<Currency>();
    row.BaseSum = value("BaseSum").value<Currency>();
    return row;
}

// Exports the current pack through the writer it is given. The writer reports success by its
// result; an exception from it is shown here and counts as failure, since saved is still false.
void SavePackRowXml(TGridTools* list, const std::function<bool(const TPfrPackRow&, const QDate&)>& writer)
{
    const TLwDataSet* rows = list->GetDataSet();
    if (!rows || !rows->Active() || rows->RowCount() == 0)
        return;
    // Kind 0 is the original pack, the only one exported; the others are refused before a date is
    // asked for.
    if (rows->FieldValue(QStringLiteral("PackType")).toInt() != 0) {
        ShowMessage(QStringLiteral("Только ИСХОДНЫЕ!"));
        return;
    }
    bool saved = false;
    TDateTime date = Today();
    if (InputDateDialog(QStringLiteral("Дата заполнения"), date, true)) {
        try {
            saved = writer(CurrentPackRow(rows), date.ToQDate());
        } catch (const std::exception& e) {
            ShowQueryError(e);
        }
    }
    ShowMessage(saved ? QStringLiteral("Экспорт произведен") : QStringLiteral("Ошибка экспорта"));
}

void SavePackListText(TGridTools* list, TPfrPackForm form, int year, const QString& where)
{
    const TSqlTStrings& pars = PackListPars();
    // The enterprise parameters are checked before the date is asked for, so the user learns of a
    // gap without filling in anything.
    const QString missing = CheckPfrTextParameters(pars);
    if (!missing.isEmpty()) {
        ShowMessage(missing);
        return;
    }
    TDateTime date = Today();
    if (!InputDateDialog(QStringLiteral("Дата заполнения"), date, true))
        return;
    TPfrTextJob job;
    job.Form = form;
    job.Year = year;
    job.Where = where;
    job.FillDate = date.ToQDate();
    job.ProgramName = PackListCaption(list);
    const TLwDataSet* rows = list->GetDataSet();
    if (rows && rows->Active()) {
        // Reads a row by its number and so leaves the current row of the list where it was; a
        // missing column again reads as zero.
        const auto at = [rows](int row, const char* name) {
            const int index = rows->FieldIndex(QString::fromLatin1(name));
            return index < 0 ? QVariant() : rows->RowValue(row, index);
        };
        // The values fill the pack entry by position: number, amount, count of details, then the
        // three sums. The count sits in DetStag for the current form and in DetCnt for the others,
        // so a wrong name would quietly give 0.
        for (int r = 0; r < rows->RowCount(); ++r)
            job.Packs.append({at(r, "PackNum").toInt(), at(r, "Amount").toInt(),
                              at(r, form == TPfrPackForm::Current ? "DetStag" : "DetCnt").toInt(),
                              at(r, "StrSum").value<Currency>(), at(r, "NakSum").value<Currency>(),
                              at(r, "DopSum").value<Currency>()});
    }
    try {
        if (!SavePfrTextFiles(job, pars))
            return;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    if (form == TPfrPackForm::Current)
        ShowMessage(QStringLiteral("Пока нет"));
}

const TSqlTStrings& PackListPars()
{
    // Static, so the reference returned stays valid after the call when there are no enterprise
    // parameters.
    static TIncSqlTStrings empty;
    const TSqlTStrings* pars = CurrentEnterprisePars();
    return pars ? *pars : empty;
}

QString PackListCaption(const QWidget* list)
{
    const QWidget* top = list->window();
    // Takes the title of the window the list is placed in. A list that is a window itself would
    // give its own caption, so it gets the fixed name, as does a window with an empty title.
    return top && top != list && !top->windowTitle().isEmpty() ? top->windowTitle() : QStringLiteral("Davoruz");
}

// Creates the export button as a child of the list, which therefore owns it; the returned pointer
// must not outlive the list.
QAction* AddSaveXmlButton(TGridTools* list, const std::function<void()>& run, bool tagged)
{
    auto* save = new QAction(QStringLiteral("Сохранить XML"), list);
    save->setObjectName(QStringLiteral("BtnSaveXml"));
    save->setToolTip(QStringLiteral("Сохранить в файл XML"));
    if (tagged)
        SetActionTag(save, 2000);
    DMBmp().SetItemImage(save, 49);
    // The list is the context object of the connection, so run, which may capture the list, is no
    // longer called once the list is destroyed.
    QObject::connect(save, &QAction::triggered, list, run);
    list->ButtonBar()->insertAction(list->ButtonBar()->actions().value(1), save);
    return save;
}

} // namespace davoruz
