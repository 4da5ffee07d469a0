/*
 * Computes and shows a report of incomes by age group, on screen, in print and in Excel. An
 * opening fills work tables through work_ in PrepareOpen, reads them with the SQL set in
 * PrepareQuery and drops them in DoAfterOpen, or in Reopen on failure. The filter fields supply
 * the parameters, while mode_ and the funded percent shape both the SQL and the columns, which
 * must agree. The NN field of a row tells its kind, and the screen texts and the Excel cells both
 * depend on it.
 */
#include "payroll/reports/gui/gridincbyage.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/print/excelcells.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/reports/gui/repcodefields.h"
#include "payroll/work/gui/listfilterfields.h"

#include <QPointer>

namespace {

// These names are the keys of the two code lists in the settings shared by both modes; changing
// one would lose the saved list.
const QString kExtraName = QStringLiteral("Отч_ДопНач");
const QString kDeductName = QStringLiteral("Отч_Уд");
// The columns that show the employee counts on the count row.
const QStringList kGroupFields{QStringLiteral("Stager66"), QStringLiteral("Stager67"), QStringLiteral("Volno66"),
                               QStringLiteral("Volno67"), QStringLiteral("Rez1216")};

// Reads a code from the section's field as a number; a missing field or a text that is not a
// number gives 0.
int Role(const char* name)
{
    const TFldRec* field = GetPrzSection()->FieldByName(QString::fromLatin1(name));
    return field ? field->GetAsText().toInt() : 0;
}

// Without an NN field the result is -1, which matches no kind of row, so no cell is then taken for
// a count.
int RowNN(const TLwDataSet& data, int row)
{
    const int nn = data.FieldIndex(QStringLiteral("NN"));
    return nn < 0 ? -1 : data.RowValue(row, nn).toInt();
}

} // namespace

TGridIncByAge::TGridIncByAge(QWidget* parent) : TGridPrint(parent)
{
    setObjectName(QStringLiteral("GridIncByAge"));
    StandardPrint = true;
    Filtered = true;
    StoreFiltered = false;
    AutoWidthWanted = false;
    SetBaseCaption(QStringLiteral("Доходы по возрастным категориям"));

    TDBFlt& filter = *GetFilter();
    const TDateTime month = ZpCurrent().CurCalcMY;
    calcMY_ = AddListFilterField<TFltPeriod>(this, "FltCalcMY", QStringLiteral("Расчетный период"),
                                             QStringLiteral("Res.CalcMY"));
    // Both bounds get the same month, so the report starts with a single period.
    calcMY_->SetDateValue(0, month);
    calcMY_->SetDateValue(1, month);
    calcMY_->SetIsOn(true);
    // The percent is no condition on rows: it has no column, stays out of the SQL filter and
    // reaches the query through FundedPercent.
    prc_ = AddListFilterField<TFltIntSimple>(this, "FltPrc", QStringLiteral("Процент накопительной части"), QString());
    prc_->ToSQL = false;
    prc_->SetBoundValue(0, 6);
    prc_->SetIsOn(true);
    common_ = new TResCommonFilter(filter);
    place_ = AddPlaceFilter(filter, nullptr, QStringLiteral("FltPlace"), false, QStringLiteral("Res.Place"));
    if (ZpCurrent().CurPlaceCode) {
        place_->SetValue(ZpCurrent().CurPlaceCode);
        place_->SetIsOn(true);
    }
    // The field may be null, hence the checks here and in UpdateCaption. It stays out of the
    // automatic filter because GetWhere adds its condition through MakeCouWhere.
    cou_ = AddCouFilter(filter, QStringLiteral("Plc.Reg"), nullptr, QStringLiteral("FltCou"));
    if (cou_)
        cou_->ToSQL = false;
    calc_ = AddCalcFilter(filter, nullptr, QStringLiteral("Res.ClcID"), QStringLiteral("FltCalc"));
    nach_ = AddReportCodes(filter, QStringLiteral("FltNach"), QStringLiteral("Дополнительные начисления"));
    prev_ = AddReportCodes(filter, QStringLiteral("FltPrev"), QStringLiteral("Превышения предельной величины базы"));
    prev_->SetRowText(0, QString::number(kExcessCode));
    prev_->SetIsOn(true);
    ud_ = AddReportCodes(filter, QStringLiteral("FltUd"), QStringLiteral("Удержания"));
    // Steers the grouping, not the selection of rows: Params and PrepareQuery read its value
    // themselves.
    byFio_ = AddListFilterField<TFltBoolean>(this, "FltByFIO", QStringLiteral("По фамилиям"), QString());
    byFio_->ToSQL = false;
    byFio_->CanInvert = false;
    byFio_->SetRowText(0, QStringLiteral("Да"));
    byFio_->SetIsOn(true);

    // A query of its own for filling the work tables, on the same database as the list's query
    // that reads them.
    work_ = std::make_unique<TLwQuery>(qSelect()->DatabaseName());
    resize(1000, 560);
}

TGridIncByAge::~TGridIncByAge()
{
    // Usually the tables were dropped after the last opening, so DropIncByAge has to accept that
    // they are gone already.
    DropIncByAge(*work_);
}

void TGridIncByAge::SetIncomeByAgeMode(int mode)
{
    // Any mode other than 2 is taken as 1, so mode_ holds nothing but these two values.
    mode_ = mode == 2 ? 2 : 1;
    SetSubType(QString::number(mode_));
    SetBaseCaption(mode_ == 2 ? QStringLiteral("Взносы на обязательное пенсионное страхование")
                              : QStringLiteral("Доходы по возрастным категориям"));
    UpdateCaption();
}

int TGridIncByAge::FundedPercent() const
{
    // A switched-off field means 0 percent, whatever number still stands in it.
    return prc_->IsOn() ? prc_->BoundValue(0).toInt() : 0;
}

void TGridIncByAge::LoadLists()
{
    // Both windows share these lists, so reading them again at each run brings in codes saved from
    // the other mode's window.
    TSqlTStrings& lists = GetZpRepSection()->GetIncByAgeSettings();
    for (const auto& [field, name] : {std::pair{nach_, kExtraName}, std::pair{ud_, kDeductName}}) {
        SetReportCodes(field, lists.GetValue(name));
    }
}

int TGridIncByAge::Execute()
{
    // The lists go into the filter before the base runs, so that the run starts with the saved
    // codes.
    LoadLists();
    return TGridPrint::Execute();
}

bool TGridIncByAge::ShowSettings(int page)
{
    const bool ok = TGridPrint::ShowSettings(page);
    if (ok) {
        TSqlTStrings& lists = GetZpRepSection()->GetIncByAgeSettings();
        const QString extra = ReportCodesText(nach_);
        const QString deduct = ReportCodesText(ud_);
        // The lists are written when at least one differs from the saved text; confirming the
        // settings unchanged costs no save.
        if (extra != lists.GetValue(kExtraName) || deduct != lists.GetValue(kDeductName)) {
            lists.SetValue(kExtraName, extra);
            lists.SetValue(kDeductName, deduct);
            // An empty value removes the name; the section keeps it.
            SqlStringsAddDefault(lists, kExtraName, QString());
            SqlStringsAddDefault(lists, kDeductName, QString());
            lists.Save();
        }
    }
    // Switched on again even after a cancel, so that the choice between names and totals rests on
    // the field's value and not on its switch.
    byFio_->SetIsOn(true);
    return ok;
}

QString TGridIncByAge::GetWhere()
{
    QString where = TGridPrint::GetWhere();
    // The report's fixed conditions are added on top of the user's filter and cannot be switched
    // off there; the two codes come from the section and are 0 when not set.
    AppendAnd(where, IncByAgeFixedWhere(Role("KatV_S"), Role("KatMlN_S")));
    AppendAnd(where, MakeCouWhere(QString(), CurCou(), cou_, QStringLiteral("Plc.Reg")));
    return where;
}

TIncByAgeParams TGridIncByAge::Params()
{
    TIncByAgeParams p;
    p.Where = GetWhere();
    // The three code lists travel as separate conditions beside Where, since each selects its own
    // kind of amounts within the same staff.
    p.ExtraWhere = ReportCondOf(nach_);
    p.ExcessWhere = ReportCondOf(prev_);
    p.DeductWhere = ReportCondOf(ud_);
    p.StagerKat = Role("Stager");
    // Names need the field both switched on and set to "Да"; PrepareQuery repeats this test, and
    // the two must agree or the SQL would expect rows grouped differently from those filled.
    p.ByNames = byFio_->IsOn() && byFio_->Value();
    return p;
}

void TGridIncByAge::PrepareOpen()
{
    // The tables are filled before the base goes on with the opening. The counts are kept in
    // counts_, because the count row still needs them after the tables are dropped.
    counts_ = FillIncByAge(*work_, Params());
    TGridPrint::PrepareOpen();
}

void TGridIncByAge::PrepareQuery()
{
    TGridPrint::PrepareQuery();
    // Replaces whatever SQL the base has prepared, so it must come after the base call.
    qSelect()->SetSqlText(IncByAgeListSql(mode_, FundedPercent(), byFio_->IsOn() && byFio_->Value()));
}

void TGridIncByAge::Reopen()
{
    try {
        TGridPrint::Reopen();
    } catch (...) {
        // When an opening fails, DoAfterOpen may never be reached, so the tables are dropped here
        // and the error is passed on.
        DropIncByAge(*work_);
        throw;
    }
}

void TGridIncByAge::DoAfterOpen()
{
    // The list keeps its rows; the tables are not needed until the next run.
    DropIncByAge(*work_);
    TGridPrint::DoAfterOpen();
    // The columns depend on the mode and the percent, and the percent may have changed since the
    // last opening.
    RebuildColumns();
    UpdateCaption();
}

void TGridIncByAge::GetColumnDefs(QStringList& lines)
{
    lines = IncByAgeColumnDefs(mode_, FundedPercent());
}

void TGridIncByAge::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridPrint::SetFieldFormats(dataSet);
    // The handlers exist on queries alone; any other data set keeps the base's formats.
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        SetTextHandlers(*query);
}

void TGridIncByAge::SetTextHandlers(TLwQuery& query)
{
    // The name column is worded by NN: 1 is an employee, indented by two spaces, 2 a subdivision's
    // total, 3 the count row and 4 the grand total. For example, NN 2 with the name "Цех" reads
    // "Итого по Цех"; other rows show the name itself.
    query.SetOnGetText(QStringLiteral("SbdName"), [](const TLwField& field, QString& text, bool) {
        const TLwQuery& data = field.DataSet();
        const int nn = data.FieldByName(QStringLiteral("NN")).AsInteger();
        const QString name = field.AsString();
        switch (nn) {
        case 1: {
            // The employee's name may be missing from the query, in which case the indent alone
            // remains.
            const int emp = data.FindField(QStringLiteral("EmpName"));
            text = QStringLiteral("  ") + (emp >= 0 ? data.Field(emp).AsString() : QString());
            break;
        }
        case 2:
            text = QStringLiteral("Итого по ") + name;
            break;
        case 3:
            text = QStringLiteral("ВСЕГО человек");
            break;
        case 4:
            text = QStringLiteral("ВСЕГО");
            break;
        default:
            text = name;
        }
    });
    const QString money = GetMoneyFormat();
    for (const QString& name : kGroupFields) {
        if (query.FindField(name) < 0)
            continue;
        // The money format is copied at this opening, while counts_ is read through this at each
        // display, so the window must outlive the handler.
        query.SetOnGetText(name, [this, name, money](const TLwField& field, QString& text, bool displayText) {
            if (field.DataSet().FieldByName(QStringLiteral("NN")).AsInteger() == 3) {
                // The last branch stands for Rez1216: a name added to kGroupFields without a
                // branch of its own would show the excess count.
                const int count = name == QStringLiteral("Stager66")   ? counts_.Stager66
                                  : name == QStringLiteral("Stager67") ? counts_.Stager67
                                  : name == QStringLiteral("Volno66")  ? counts_.Volno66
                                  : name == QStringLiteral("Volno67")  ? counts_.Volno67
                                                                       : counts_.Excess;
                text = QString::number(count);
            } else if (!displayText) {
                text = field.AsString();
            } else {
                // A null amount stays blank and is not shown as zero.
                text = field.IsNull() ? QString() : FormatDisplayNumber(money, field.AsFloat());
            }
        });
    }
}

void TGridIncByAge::UpdateCaption()
{
    // The base asks while the window is being made.
    if (!calcMY_ || !byFio_)
        return;
    QString caption = BaseCaption();
    if (calcMY_->IsOn()) {
        // The bounds widen to whole months: with March in both, the caption runs from 1 to 31
        // March. A bound not set gives an empty date.
        const TDateTime from = calcMY_->GetByIndex(0) ? FirstDayOfMonth(calcMY_->DateValue(0)) : TDateTime();
        const TDateTime to = calcMY_->GetByIndex(1) ? LastDayOfMonth(calcMY_->DateValue(1)) : TDateTime();
        caption += u'\n' + PeriodToStr(false, from, to);
    }
    if (cou_ && cou_->IsOn())
        caption += u',' + cou_->GetCaptionText();
    PrintCaption = caption;
    // The printed caption keeps its line break, while the window title has to fit on one line.
    setWindowTitle(QString(caption).replace(u'\n', u' '));
}

std::unique_ptr<TGridToExcel> TGridIncByAge::CreateGridToExcel()
{
    return std::make_unique<TGridToExcel_>(GetGrid(), GetGridPrintParms());
}

void TGridIncByAge::LoadPrintParms()
{
    const TLwSqlIniFile* ini = ProgramSettings();
    // Asked before the base loads, so that the answer tells whether the user had settings stored
    // beforehand; without a settings file he counts as having none.
    const bool own = ini && ini->SectionExists(GetPrintSection());
    TGridPrint::LoadPrintParms();
    // The report is wide: landscape unless the user keeps his own settings.
    if (!own)
        PrintParms().Orientation = 1;
}

bool TGridIncByAge::TGridToExcel_::IsCountCell(int row, TLwGridColumn* column, int& field) const
{
    // The index is set even when the result is false: CellValue and CellFormat go on to use it for
    // the ordinary amounts.
    field = Grid()->GetColumnField(column);
    const TLwDataSet* data = GridDataSet(Grid());
    return data && field >= 0 && kGroupFields.contains(data->FieldName(field), Qt::CaseInsensitive)
           && RowNN(*data, row) == 3;
}

QVariant TGridIncByAge::TGridToExcel_::CellValue(int row, TLwGridColumn* column)
{
    int field = -1;
    const TLwDataSet* data = GridDataSet(Grid());
    // The count row comes first: its cells take the handler's text, which holds the employee
    // count, whereas their raw value is not that count.
    if (IsCountCell(row, column, field))
        return data->RowText(row, field).toInt();
    // The amounts as numbers, not as the texts the grid shows.
    if (field >= 0 && kGroupFields.contains(data->FieldName(field), Qt::CaseInsensitive))
        return data->RowValue(row, field);
    return TGridToExcel::CellValue(row, column);
}

QString TGridIncByAge::TGridToExcel_::CellFormat(int row, TLwGridColumn* column)
{
    int field = -1;
    const TLwDataSet* data = GridDataSet(Grid());
    // The tests follow the order of CellValue, so that a count gets the integer format and an
    // amount the format of its type; changing one method alone would part the value from its
    // format.
    if (IsCountCell(row, column, field))
        return ExcelTypeFormat(ftInteger);
    if (field >= 0 && kGroupFields.contains(data->FieldName(field), Qt::CaseInsensitive)) {
        // Currency and BCD fields share the currency format; other types follow the field's own
        // format.
        const TFieldType type = data->FieldDataType(field);
        return type == ftCurrency || type == ftBCD ? ExcelTypeFormat(ftCurrency)
                                                   : ExcelFieldFormat(*data, row, field, false);
    }
    return TGridToExcel::CellFormat(row, column);
}

TGridIncByAge* ShowIncByAge(QWidget* mainForm, int mode)
{
    // One slot per mode, 0 for mode 1 and 1 for mode 2. The window deletes itself on closing,
    // which clears the QPointer, so the next call makes a new one.
    static QPointer<TGridIncByAge> kept[2];
    QPointer<TGridIncByAge>& window = kept[mode == 2 ? 1 : 0];
    if (!window) {
        window = new TGridIncByAge(mainForm);
        window->IsChild = true;
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The mode is set once, before the first Execute, because the captions, the settings and
        // the SQL depend on it.
        window->SetIncomeByAgeMode(mode);
    }
    window->Execute();
    return window;
}

void RegisterIncByAge()
{
    RegisterPayrollCommand(QStringLiteral("NIncByAge"), [](QWidget* main) { ShowIncByAge(main, 1); });
    RegisterPayrollCommand(QStringLiteral("NVznosNaPensStrah"), [](QWidget* main) { ShowIncByAge(main, 2); });
}
