/*
 * Lists the sick-leave registry records of a range of calculation months and lets the user export
 * them to XML, mark them returned or print them. One class serves three lists: SetMode picks the
 * columns, sorting, visible actions and period, and Execute then sets the rights for modes 0 and 1
 * before the list opens. PrepareQuery builds the conditions from the period, the filters, the
 * user's branch and, on an employee card's page, the person. The Status of the current row decides
 * which actions are enabled, so they are refreshed after opening and on each move to another row.
 */
#include "payroll/absence/gui/gridreefss.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/absence/fssregistry.h"
#include "payroll/absence/gui/formdovvbad.h"
#include "payroll/absence/gui/formreefss.h"
#include "payroll/absence/gui/monthperiodpanel.h"
#include "payroll/absence/gui/repfss.h"
#include "payroll/absence/gui/xlreportitem.h"
#include "payroll/absence/reefss.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/listfilterfields.h"
#include "payroll/work/monthtransition.h"
#include "payroll/work/zdnrules.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

namespace {

// The section and key under which ExportMarked keeps the folder of the last export, to propose it
// next time.
const QString kSaveSection = QStringLiteral("FssFile_SaveDir");
const QString kSaveKey = QStringLiteral("SaveDir");

// The main window's caption: the file names the program that wrote it.
QString ProgramCaption(const QWidget* list)
{
    // Climbs from the list's parent to the topmost widget and takes its title. The list's own
    // title is never used; with no titled top window the application's display name is returned.
    for (const QWidget* w = list ? list->parentWidget() : nullptr; w; w = w->parentWidget())
        if (!w->parentWidget() && !w->windowTitle().isEmpty())
            return w->windowTitle();
    return QApplication::applicationDisplayName();
}

} // namespace

TGridReeFSS::TGridReeFSS(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridReeFSS"));
    setWindowTitle(QStringLiteral("Реестры больничных для ФСС"));
    SetBaseCaption(QStringLiteral("Реестры больничных для ФСС"));
    GetFilter()->Title = QStringLiteral("Фильтр реестров ФСС");
    SetKeyFieldName(QStringLiteral("Id"));
    TableName = QStringLiteral("ZpReeFss");
    CardClass = CardClassOf<TFormReeFss>();
    Grid()->SetMultiSelected(true);

    period_ = new TMonthPeriodPanel(this);
    period_->OnChanged = [this] { Reopen(); };

    // The list's own items stand right after "Удалить".
    QAction* afterDelete = nullptr;
    {
        const QList<QAction*> bar = ButtonBar()->actions();
        // If the delete button is not on the bar, or is the last one there, afterDelete stays
        // null, and Qt's insertAction then appends at the end.
        const int at = bar.indexOf(Button(QStringLiteral("BtnDelete")));
        afterDelete = at >= 0 ? bar.value(at + 1) : nullptr;
    }
    // Each action goes in before the same afterDelete, so the buttons appear in the order of these
    // calls: the application first, then the two exports, then the return.
    const auto own = [this, afterDelete](const char* name, const QString& text, const QString& hint, int image) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint.isEmpty() ? text : hint);
        DMBmp().SetItemImage(action, image);
        ButtonBar()->insertAction(afterDelete, action);
        return action;
    };
    nApplication_ = AddXLReportItem(this, QStringLiteral("Заявление на выдачу пособия"),
                                    [this](int kind) { PrintApplication(kind); });
    if (nApplication_) {
        nApplication_->setObjectName(QStringLiteral("nApplication"));
        DMBmp().SetItemImage(nApplication_, 7);
        ButtonBar()->insertAction(afterDelete, nApplication_);
    }
    nSaveToFile_ = own("nSaveToFile", QStringLiteral("Экспорт в файл XML"), QString(), 42);
    nUtf8_ = own("nUtf8", QStringLiteral("2014-Экспорт в XML"), QString(), 42);
    nSetBad_ = own("nSetBad", QStringLiteral("Возврат"), QStringLiteral("Установить признак возврат при экспорте"), 41);
    connect(nSaveToFile_, &QAction::triggered, this, [this] { ExportMarked(false); });
    connect(nUtf8_, &QAction::triggered, this, [this] { ExportMarked(true); });
    connect(nSetBad_, &QAction::triggered, this, [this] { SetReturned(); });

    // "Печать реестра" joins the list's own menu "Печать".
    QAction* prints = MenuItem(QStringLiteral("nPrints"));
    // When the list has no "Печать" menu of its own, one is added, so pReestr_ exists in either
    // case and SetMode can use it without a check.
    QMenu* print = prints && prints->menu() ? prints->menu() : MenuBar()->addMenu(QStringLiteral("Печать"));
    pReestr_ = print->addAction(QStringLiteral("Печать реестра"));
    pReestr_->setObjectName(QStringLiteral("pReestr"));
    connect(pReestr_, &QAction::triggered, this, [this] { ShowFssRegistryPrint(parentWidget()); });

    // Returned records struck out, exported ones in bold.
    Grid()->OnRowFont = [this](int row, QFont& font) {
        // Runs for a row being drawn, which need not be the current one, so the status is read by
        // row number. A closed dataset or a missing Status field leaves the font unchanged.
        const TLwDataSet* data = GetDataSet();
        const int column = data && data->Active() ? data->FieldIndex(QStringLiteral("Status")) : -1;
        if (column < 0)
            return;
        const int status = data->RowValue(row, column).toInt();
        font.setBold(status == 1);
        font.setStrikeOut(status == 2);
    };

    // The last month is the current calculation month, the first the one before.
    const TDateTime month = MonthOf(ZpCurrent().CurCalcMY);
    // With March 2024 as the calculation month the list starts with February to March 2024.
    SetPeriod(TDateTime::FromQDate(month.ToQDate().addMonths(-1)), month);

    fltEmp_ = new TZpEmpFilter(*GetFilter());
    if (fltEmp_->FltIsUv())
        fltEmp_->FltIsUv()->ToSQL = false;
    const TPlaceCouFields placeCou =
        AddPlaceCouFields(this, QStringLiteral("Расчетное место"), QStringLiteral("Emp.Place"));
    fltPlace_ = placeCou.Place;
    fltCou_ = placeCou.Cou;
    // The field names given to the filters use the aliases Fss, Emp and Plc of the inner query in
    // PrepareQuery; renaming an alias there breaks the filters.
    fltReeXmlNo_ = AddListFilterField<TFltString>(this, "FltReeXml_No", QStringLiteral("№ реестра ФСС"),
                                                  QStringLiteral("Fss.ReeXml_No"));

    connect(DataSource(), &TLwDataSource::scrolled, this, [this] {
        UpdateActions(true);
        UpdateOwnActions();
    });
    // Must come last: SetMode uses the period panel, the employee filter and the actions created
    // above. Lists of mode 1 or 2 call it again after construction.
    SetMode(0);
}

TGridReeFSS::~TGridReeFSS() = default;

QString TGridReeFSS::GetIniSection() const
{
    // Modes 1 and 2 add their number to the section name, so their settings are kept apart from
    // those of the main list.
    return TGridTools::GetIniSection() + (mode_ != 0 ? QString::number(mode_) : QString());
}

void TGridReeFSS::SetMode(int mode)
{
    mode_ = mode;
    DefaultOrderBy = mode == 1 ? QStringLiteral("Fss.Doc_Dt1, Fss.Id") : QStringLiteral("Emp.TabNum, Fss.Id");
    if (mode == 1) {
        // One person's records run from January of the current year.
        const QDate month = MonthOf(ZpCurrent().CurCalcMY).ToQDate();
        // Only the start moves; the end stays as it was. If the calculation month is March 2024, a
        // page opened with the default period shows January to March 2024.
        if (month.isValid())
            SetPeriod(TDateTime::FromDate(month.year(), 1, 1), period_->To());
    }
    // The employee filter narrows the lists of every person only.
    fltEmp_->ToSQL = mode != 1;
    fltEmp_->SetVisible(mode != 1);
    if (mode == 2) {
        setWindowTitle(QStringLiteral("Реестр больничных"));
        // Execute skips mode 2, so the sets given here stay in force: this list cannot add, change
        // or delete records.
        TActionSet ops;
        ops.set(kOpFilter);
        ops.set(kOpSort);
        ops.set(kOpPrint);
        SetOperations(ops);
        ops.set(kOpView);
        SetRights(ops);
    }
    for (QAction* a : {nSaveToFile_, nUtf8_, nSetBad_})
        a->setVisible(mode != 2);
    if (nApplication_)
        nApplication_->setVisible(mode != 2);
    pReestr_->setVisible(mode == 0);
    // GetColumnDefs depends on mode_, so the columns have to be rebuilt after the mode has
    // changed.
    RebuildColumns();
}

void TGridReeFSS::SetPeriod(TDateTime from, TDateTime to)
{
    period_->SetPeriod(from, to);
}

void TGridReeFSS::TakePersonFromMaster()
{
    TTableRec* master = MasterRec();
    if (!master)
        return;
    const TFldRec* spr = master->FindField(QStringLiteral("MainSpr"));
    const TFldRec* code = master->FindField(QStringLiteral("MainCode"));
    // Both fields are needed to identify the person. If either is missing, or there is no master
    // record, the values taken earlier are kept.
    if (spr && code) {
        masterSpr_ = spr->GetAsInteger();
        masterCode_ = code->GetAsInteger();
    }
}

bool TGridReeFSS::HeadUser() const
{
    return CurCou() == GetHeadCouCode();
}

int TGridReeFSS::Execute()
{
    TakePersonFromMaster();
    // The sets are handed over before the base Execute opens the list. Without the right to change
    // tasks the user can still view, filter, sort, print, export and refresh.
    if (mode_ != 2) {
        // The right to change tasks gives adding, changing and deleting.
        TActionSet ops;
        for (int op : {kOpView, kOpFilter, kOpSort, kOpPrint, kOpExport, kOpRefresh})
            ops.set(op);
        if (ZpRights().Value(TZpRights::TaskChange))
            for (int op : {kOpAdd, kOpCopy, kOpChange, kOpDelete})
                ops.set(op);
        SetOperations(ops);
        SetRights(ops);
    }
    const int result = TGridTools::Execute();
    UpdateOwnActions();
    return result;
}

std::unique_ptr<TTableRec> TGridReeFSS::CreateDataRecord()
{
    return std::make_unique<TZpReeFssRec>(qSelect()->DatabaseName());
}

void TGridReeFSS::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Read again for each query, so that a page follows its card when the card moves to another
    // person.
    TakePersonFromMaster();
    // On a page the person's two codes replace the branch condition. A list in mode 1 whose person
    // is still unknown is narrowed like the general lists.
    const bool page = mode_ == 1 && (masterSpr_ != 0 || masterCode_ != 0);
    // A head-branch user's place field narrows the general lists only.
    if (fltPlace_)
        fltPlace_->ToSQL = !page;
    QString where = TGridTools::GetWhere();
    // BETWEEN takes in both ends, so records of the first and the last month are included.
    AppendAnd(where, QStringLiteral("Fss.CalcMY BETWEEN ") + SqlDate(period_->From()) + QStringLiteral(" AND ")
                         + SqlDate(period_->To()));
    if (page)
        AppendAnd(where, QStringLiteral("Fss.MainSpr=") + SqlInt(masterSpr_) + QStringLiteral(" AND Fss.MainCode=")
                             + SqlInt(masterCode_));
    else
        AppendAnd(where, MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("Plc.Reg")));
    // Applies in all modes, pages included: outside the head branch only people whose main card
    // belongs to the current place are listed.
    if (!HeadUser())
        AppendAnd(where, QStringLiteral("Emp.Place=") + SqlInt(ZpCurrent().CurPlaceCode));
    // The two levels join different employee cards under the same alias Emp. The inner query tests
    // the person's main card, the outer one shows the card named by the record's EmpCode. Thus a
    // record made for a second card is found through the main card's place, yet displays the
    // second card's number and place. The outer joins keep the record even if a joined row is
    // absent.
    QStringList lines{QStringLiteral("SELECT Emp.TabNum, Emp.FIO, Emp.BegDate, Emp.EndDate, Emp.Place,"),
                      QStringLiteral(" Fss.*, Plc.Name AS PlcName, Plc.Reg, Reg.Name AS RegName"),
                      QStringLiteral("FROM ZpReeFss Fss"),
                      QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Fss.EmpCode"),
                      QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place"),
                      QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg"),
                      // The conditions are those of the person's main employee card.
                      QStringLiteral("WHERE Fss.Id IN (SELECT Fss.Id FROM ZpReeFss Fss"),
                      QStringLiteral(" LEFT OUTER JOIN ZpEmp Emp ON Emp.MainSpr=Fss.MainSpr AND"
                                     " Emp.MainCode=Fss.MainCode AND Emp.FlgMain=1"),
                      QStringLiteral(" LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place"),
                      QStringLiteral(" LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg"),
                      QStringLiteral(" WHERE ") + where + u')', GetOrderByClause()};
    // A part that came out empty, such as the sort clause when no order is set, would leave a
    // blank line in the statement.
    lines.removeAll(QString());
    qSelect()->SetSql(lines);
}

void TGridReeFSS::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    if (mode_ != 1)
        // The number's column also says "В том числе:" above the codes' totals.
        lines << QStringLiteral("Таб.№;TabNum;10") << QStringLiteral("ФИО;FIO;30");
    lines << QStringLiteral("Дата предост.документа;Doc_Dt1;15") << QStringLiteral("Номер ЛН;Ln_Code;15")
          << QStringLiteral("Вид пособия;Doc_Type;20") << QStringLiteral("Начало;Dt1;12")
          << QStringLiteral("Конец;Dt2;12") << QStringLiteral("Период;CalcMY;15") << QStringLiteral("Статус;Status;15")
          << QStringLiteral("Перерасчет;TYPE_INFO;5") << QStringLiteral("Номер реестра;ReeXml_No;22");
    // Other users see a single place, so the place and branch columns would tell them nothing.
    if (HeadUser())
        lines << QStringLiteral("Место;PlcName;20") << QStringLiteral("RUZ;RegName;15");
}

void TGridReeFSS::GetOrderItems(QStringList& items)
{
    // The choices match the columns: a page shows one person, so sorting by number or name is not
    // offered. These expressions are applied in the outer query.
    if (mode_ != 1) {
        AddOrderItem(items, QStringLiteral("Таб.№"), QStringLiteral("Emp.TabNum"));
        AddOrderItem(items, QStringLiteral("ФИО"), QStringLiteral("Emp.FIO"));
    }
    AddOrderItem(items, QStringLiteral("Дата предост.документа"), QStringLiteral("Fss.Doc_Dt1"));
    AddOrderItem(items, QStringLiteral("Номер ЛН"), QStringLiteral("Fss.Ln_Code"));
    AddOrderItem(items, QStringLiteral("Номер реестра"), QStringLiteral("Fss.ReeXml_No"));
}

void TGridReeFSS::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    // The three handlers below work alike: NULL gives an empty text, display gets the readable
    // name, and other uses get the stored value. A handler is set only if the query has the field.
    if (query->FieldIndex(QStringLiteral("Doc_Type")) >= 0)
        query->SetOnGetText(QStringLiteral("Doc_Type"), [](const TLwField& field, QString& text, bool displayText) {
            text = field.IsNull() ? QString() : displayText ? BenefitKindName(field.AsInteger()) : field.AsString();
        });
    if (query->FieldIndex(QStringLiteral("Status")) >= 0)
        query->SetOnGetText(QStringLiteral("Status"), [](const TLwField& field, QString& text, bool displayText) {
            text = field.IsNull() ? QString() : displayText ? ReeStatusName(field.AsInteger()) : field.AsString();
        });
    if (query->FieldIndex(QStringLiteral("CalcMY")) >= 0)
        query->SetOnGetText(QStringLiteral("CalcMY"), [](const TLwField& field, QString& text, bool displayText) {
            text = field.IsNull() ? QString() : displayText ? MonthYearName(field.AsDateTime()) : field.AsString();
        });
}

void TGridReeFSS::DoAfterOpen()
{
    TGridTools::DoAfterOpen();
    UpdateCaption();
    UpdateOwnActions();
}

void TGridReeFSS::UpdateCaption()
{
    // Only the registry print list carries its period in the title; the other modes keep the title
    // they were given.
    if (mode_ != 2)
        return;
    setWindowTitle(QStringLiteral("Реестр больничных листов ")
                   + PeriodToStr(true, period_->From(), period_->LastDay()));
}

QString TGridReeFSS::RowText(const char* field) const
{
    if (!HasRows())
        return QString();
    const QVariant v = GetDataSet()->FieldValue(QLatin1String(field));
    return v.isNull() ? QString() : v.toString();
}

int TGridReeFSS::RowInt(const char* field) const
{
    // No rows and a NULL field both give 0, so callers cannot tell them from a stored 0.
    // MayChangeRow relies on this, taking 0 as "no place" or "no branch".
    return HasRows() ? GetDataSet()->FieldValue(QLatin1String(field)).toInt() : 0;
}

bool TGridReeFSS::MayChangeRow() const
{
    // The record may be changed only if every test passes: the list is writable, the user may
    // change tasks, the place and branch are the user's or unset, and Status is 0. With current
    // place 5, a record of place 7 is refused and one without a place goes on to the branch test.
    if (!HasRows() || ReadOnly || !ZpRights().Value(TZpRights::TaskChange))
        return false;
    const int place = RowInt("Place");
    if (place != 0 && place != ZpCurrent().CurPlaceCode)
        return false;
    const int reg = RowInt("Reg");
    if (reg != 0 && !HasCouRight(reg))
        return false;
    return RowInt("Status") == 0;
}

void TGridReeFSS::UpdateOwnActions()
{
    const bool rows = HasRows();
    // Head-branch users skip the tests of MayChangeRow. For the rest MayChangeRow already demands
    // Status 0, so "Возврат", which needs another status, can be enabled only for head-branch
    // users.
    const bool may = rows && (HeadUser() || MayChangeRow());
    const int status = RowInt("Status");
    nSaveToFile_->setEnabled(may && status == 0);
    nUtf8_->setEnabled(may && status == 0);
    nSetBad_->setEnabled(may && status != 0);
    if (nApplication_)
        nApplication_->setEnabled(rows);
}

void TGridReeFSS::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    const int op = TagOperation(ActionTag(action));
    // An exported or returned record, or one of another place or branch,
    // is only viewed.
    if (enabled && (op == kOpChange || op == kOpDelete))
        enabled = MayChangeRow();
}

bool TGridReeFSS::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return card && RunModal(*card) == QDialog::Accepted;
}

void TGridReeFSS::BeforeOperation(int& code, QVariant& key)
{
    // A record of another calculation month opens for viewing only. With March as the current
    // month, changing or deleting a February record becomes a view. The code is replaced before
    // the base call, so the base class already works with the view operation.
    if ((code == kOpChange || code == kOpDelete) && HasRows()
        && MonthOf(VarToDateTime(GetDataSet()->FieldValue(QStringLiteral("CalcMY")))) != MonthOf(ZpCurrent().CurCalcMY))
        code = kOpView;
    TGridTools::BeforeOperation(code, key);
    // From here on only new records are meant, whether blank or copied. They get the page's person
    // and employee card, the current calculation month and today's date.
    if ((code != kOpAdd && code != kOpCopy) || !DataRec())
        return;
    TReeFssNewRow row;
    row.MainSpr = masterSpr_;
    row.MainCode = masterCode_;
    if (TTableRec* master = MasterRec())
        if (const TFldRec* emp = master->FindField(QStringLiteral("KeyEmp")))
            row.EmpCode = emp->GetAsInteger();
    row.CalcMY = MonthOf(ZpCurrent().CurCalcMY);
    row.Today = Today();
    SetReeFssDefaults(*DataRec(), code, row);
}

QList<TFssExportRow> TGridReeFSS::MarkedRows()
{
    QList<TFssExportRow> rows;
    // Callers must make sure the list has rows, as the dataset is used without a check.
    const TLwDataSet* data = GetDataSet();
    const int id = data->FieldIndex(QStringLiteral("Id"));
    const int no = data->FieldIndex(QStringLiteral("ReeXml_No"));
    const int date = data->FieldIndex(QStringLiteral("Doc_Dt1"));
    for (int mark : Grid()->Marks()) {
        const int row = data->BookmarkRow(mark);
        // A mark that has no row in the dataset is skipped, so the result can be shorter than the
        // list of marks.
        if (row < 0)
            continue;
        const QVariant d = data->RowValue(row, date);
        rows << TFssExportRow{data->RowValue(row, id).toInt(), data->RowValue(row, no).toString(),
                              d.isNull() ? TDateTime() : VarToDateTime(d)};
    }
    return rows;
}

bool TGridReeFSS::ExportMarked(bool utf8)
{
    if (!HasRows())
        return false;
    // Kept so that the list can return to the same record once it has been reopened.
    const QVariant current = ReadKeyFromDataSet();
    // Nothing marked: the current row goes alone.
    if (Grid()->Marks().isEmpty())
        Grid()->SetCurrentRowMarked(true);
    const TFssExportChoice choice = ChooseFssExportRows(MarkedRows());
    // A refused choice ends here, before any file is asked for. The marks are left as they are,
    // including one just set on the current row.
    if (!choice.Refusal.isEmpty()) {
        ShowMessage(choice.Refusal);
        return false;
    }
    bool done = false;
    try {
        const TFssRegistryParams params = TFssRegistryParams::Current(ProgramCaption(this));
        // Complaints about the parameters collect in protocol; if there are any, neither the file
        // dialog nor the export is reached.
        QStringList protocol = CheckFssRegistryParams(params);
        QString fileName;
        if (protocol.isEmpty()) {
            TLwSqlIniFile* settings = ProgramSettings();
            const QString folder = settings ? settings->ReadString(kSaveSection, kSaveKey, QString()) : QString();
            fileName =
                Dialogs().SaveFileName(QStringLiteral("Сохранить файл"),
                                       ProposedFssFileName(folder, choice.RegistryNo, params.RegNo, choice.SubmitDate),
                                       QStringLiteral("Файлы экспорта (*.xml)"));
            if (fileName.isEmpty()) {
                ShowMessage(FssFileNameRefusal(params.RegNo));
            } else {
                // A name typed without an extension gets one: "reestr" becomes "reestr.xml", while
                // "reestr.txt" stays as typed.
                if (QFileInfo(fileName).suffix().isEmpty())
                    fileName += QStringLiteral(".xml");
                // The folder is remembered before the export runs, so it is proposed next time
                // even if writing fails.
                if (settings)
                    settings->WriteString(kSaveSection, kSaveKey, QFileInfo(fileName).absolutePath());
                done = ExportFssRegistry(choice.Ids, fileName, utf8, params, protocol, choice.RegistryNo);
            }
        }
        // Shows what was collected in protocol, either by the parameter check or by the export
        // that received it. After a successful export it is not shown.
        if (!done && !protocol.isEmpty())
            ShowMessage(protocol.join(QStringLiteral("\r\n")));
    } catch (const std::exception& e) {
        ShowQueryError(e);
        done = false;
    }
    ShowMessage(done ? QStringLiteral("Экспорт произведен") : QStringLiteral("Ошибка экспорта"));
    // After a failure the marks and the position stay, so the same records can be tried again.
    if (done) {
        Grid()->ClearMarks();
        SetKeyValue(current);
        Reopen();
    }
    return done;
}

bool TGridReeFSS::SetReturned()
{
    if (!HasRows() || !DataRec())
        return false;
    const QVariant key = ReadKeyFromDataSet();
    TTableRec& rec = *DataRec();
    rec.GuardRowVersion = true;
    // The record is emptied, given the key of the current row and read from the database, so the
    // dialog starts from stored data and not from the grid's copy.
    rec.Clear();
    bool read = false;
    try {
        rec.SetFieldValues(rec.PrimaryFields(), QStringLiteral(","), key);
        read = rec.Read();
    } catch (const std::exception&) {
        read = false;
    }
    if (!read) {
        ShowMessage(QStringLiteral("Невозможно прочитать запись!"));
        return false;
    }
    // If the dialog was not saved, the list is neither repositioned nor reopened.
    if (!EditRegistryErrors(rec, this))
        return false;
    SetKeyValue(key);
    Reopen();
    return true;
}

void TGridReeFSS::PrintApplication(int kind)
{
    // Kinds 1 and 2 need a current record. Other kinds go on with an empty list and pass 0 as the
    // record's Id.
    if ((kind == 1 || kind == 2) && !HasRows())
        return;
    RunFssApplication(HasRows() ? RowInt("Id") : 0, kind);
}

TGridReeFSS* ShowFssRegistryList(QWidget* mainForm)
{
    // QPointer turns null when the window is destroyed, for instance with its parent, and the next
    // call then creates a new one. No mode is set here, as the constructor already chose 0.
    static QPointer<TGridReeFSS> kept;
    if (!kept) {
        kept = new TGridReeFSS(mainForm);
        kept->IsChild = true;
        kept->KeepOpen = true;
        kept->CloseAction = 1;
    }
    kept->Execute();
    return kept;
}

TGridReeFSS* ShowFssRegistryPrint(QWidget* mainForm)
{
    auto* list = new TGridReeFSS(mainForm);
    list->setObjectName(QStringLiteral("GridReeFSSPrint"));
    // The mode must be set before Execute, which would otherwise give the list the rights of the
    // main one. Each call makes a new window that deletes itself on closing.
    list->SetMode(2);
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
    return list;
}

void RegisterFssRegistryCommands()
{
    RegisterPayrollCommand(QStringLiteral("nReeFss"), [](QWidget* main) { ShowFssRegistryList(main); });
    // The page is created and put into mode 1 but not opened here. Its person is still 0 and is
    // taken from the master record when the list is executed or its query prepared.
    TEmpForm::RegisterPage(TEmpForm::PageRee, [](QWidget* owner) -> QWidget* {
        auto* list = new TGridReeFSS(owner);
        list->SetMode(1);
        return list;
    });
}
