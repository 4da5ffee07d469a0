/*
 * Shows a list's postings in three ways: summed per account, grouped by SQL passed in, and as a
 * drill-down that opens the list with preset conditions. The sums pass through a working table
 * that TPrvAll_ fills in PrepareQuery and drops once the rows are loaded. TGridProvDblClick must
 * be filled before it is run: its КОСГУ setters write into the list's filter at once, while dates,
 * accounts and the other values wait until Execute copies them over.
 */
#include "payroll/accounting/gui/postingsums.h"

#include "libmain/books/budgetref.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltselect.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtableids.h"
#include "payroll/accounting/gui/docpostings.h"
#include "payroll/accounting/postingsums.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "platform/dialogs.h"

#include <QToolBar>

// --- sums per account ---

TPrvAll_::TPrvAll_(TGridProv* list, bool byAnalytics, const QString& caption, QWidget* parent)
    : TGridTools(parent), byAnalytics_(byAnalytics)
{
    setObjectName(QStringLiteral("PrvAll_"));
    SetBaseCaption(caption);
    setWindowTitle(caption);
    SetKeyFieldName(QStringLiteral("Path"));
    SetNonIntegerKey(true);
    // Joins and condition are copied here and the list itself is not kept. A refresh therefore
    // sums under the same conditions even if the list's filter has changed since.
    joins_ = list->FilterJoins();
    where_ = list->GetWhere();
    SetOperations(ActionSetOf({kOpPrint, kOpExport}));
    SetRights(ActionSetOf({kOpView, kOpPrint, kOpExport, kOpRefresh}));
    accText_ = NewAccGetText(qSelect(), QStringLiteral("Path"));
    resize(720, 480);
}

// Covers a grid destroyed after the table was filled but before DoAfterOpen dropped it, as when
// opening fails. The exception is held back because one leaving a destructor would end the
// program.
TPrvAll_::~TPrvAll_()
{
    try {
        DropTable();
    } catch (const std::exception&) {
        // The table goes with the session anyway.
    }
}

void TPrvAll_::DropTable()
{
    if (!tableMade_)
        return;
    // The flag is cleared before the drop, so a drop that throws is not tried again by the
    // destructor.
    tableMade_ = false;
    TLwQuery query(BuhDatabaseName());
    DropPostingSums(query);
}

void TPrvAll_::PrepareQuery()
{
    TGridTools::PrepareQuery();
    TLwQuery query(BuhDatabaseName());
    // Set before filling starts, so that DropTable also clears up after a FillPostingSums that
    // failed halfway. The error is then passed on.
    tableMade_ = true;
    try {
        FillPostingSums(query, joins_, where_, byAnalytics_);
    } catch (...) {
        DropTable();
        throw;
    }
    qSelect()->SetSql({QStringLiteral("SELECT * FROM ") + kPostingSumsTable, QStringLiteral("ORDER BY no,Path")});
}

void TPrvAll_::DoAfterOpen()
{
    // The list holds its rows: the working tables are no longer needed.
    DropTable();
    TGridTools::DoAfterOpen();
}

void TPrvAll_::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Счет;Path;15"), QStringLiteral("Название счета;Name;30"),
                        QStringLiteral("Дебет;SumDeb;15"), QStringLiteral("Кредит;SumCre;15")};
}

// --- grouped postings ---

TGridChange::TGridChange(const QStringList& sql, QWidget* parent) : TGridTools(parent), sql_(sql)
{
    setObjectName(QStringLiteral("GridChange"));
    SetBaseCaption(QStringLiteral("Группированные проводки"));
    setWindowTitle(BaseCaption());
    SetOperations(ActionSetOf({kOpPrint, kOpExport}));
    SetRights(ActionSetOf({kOpView, kOpPrint, kOpExport, kOpRefresh}));
    ButtonBar()->hide();
    // The account texts also take the КБК and КОСГУ columns. GetColumnDefs does not list these, so
    // the SQL passed in must return them besides the columns shown.
    debText_ = NewAccGetText(qSelect(), QStringLiteral("Deb"), QStringLiteral("DebCBC"), QStringLiteral("DebCOSGU"));
    creText_ = NewAccGetText(qSelect(), QStringLiteral("Cre"), QStringLiteral("CreCBC"), QStringLiteral("CreCOSGU"));
    resize(1000, 480);
}

TGridChange::~TGridChange() = default;

void TGridChange::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The SQL runs exactly as passed in, so it must already contain the conditions of the
    // grouping.
    qSelect()->SetSql(sql_);
}

void TGridChange::RebuildColumns()
{
    TGridTools::RebuildColumns();
    AlignCouColumnsLeft(this);
}

void TGridChange::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Дата док.;DateDoc;10"), QStringLiteral("№ док-та;NumDoc;10"),
                        QStringLiteral("Дебет;Deb;10"),         QStringLiteral("Кредит;Cre;10"),
                        QStringLiteral("Сумма;SumPrv;14"),      ZhoNumCaption() + QStringLiteral(";ZhoShifr;8"),
                        QStringLiteral("Бюджет;BudName;15"),    QStringLiteral("Дебет RUZ;DebReg;12"),
                        QStringLiteral("Кредит RUZ;CreReg;12"), QStringLiteral("Добавил RUZ;Reg;12")};
}

void TGridChange::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    ShowPostingCouNames(qSelect());
}

// --- drill-down ---

TGridProvBySum::TGridProvBySum(QWidget* parent) : TGridProv(parent)
{
    setObjectName(QStringLiteral("GridProvBySum"));
    // The filter's values here belong to a single drill-down, so storing and saving them is
    // switched off.
    StoreFiltered = false;
    Filtered = false;
    GetFilter()->SetCanSave(false);
    GetFilter()->SetAllOn(true);
}

TGridProvDblClick::TGridProvDblClick(QWidget* mainForm) : QObject(mainForm)
{
    // The list is created at once, not in Execute, because SetDebCosgu and SetCreCosgu need its
    // filter beforehand.
    list_ = new TGridProvBySum(mainForm);
    list_->IsChild = true;
}

TGridProvDblClick::~TGridProvDblClick()
{
    delete list_.data();
}

namespace {

// A filter field of the list by its component name, whatever its kind.
template <class T>
T* Field(TGridProv* list, const char* name)
{
    // The lookup wants the class name as well as the component name, so the possible kinds are
    // tried in turn. The result is null if no name matches or the field found is not a T.
    for (const char* kind : {"TFltSelect", "TFltAccSelect", "TFltAccGrpSelect", "TFltBits", "TFltCou"})
        if (auto* field = dynamic_cast<T*>(
                list->GetFilter()->FindFieldByName(QString::fromLatin1(name), QString::fromLatin1(kind))))
            return field;
    return nullptr;
}

// A code of 34 gives left(Prv.DebCOSGU,2)='34', which lets through both 340 and 349. Passing an
// empty code is not the same as not calling: it selects only postings without a КОСГУ.
void SetCosgu(TGridProv* list, const char* name, const char* column, const QString& cosgu)
{
    auto* field = Field<TFltField>(list, name);
    if (!field)
        return;
    // A posting without a КОСГУ has it empty or NULL; a code is a prefix
    // (compared as the column compares, which a pattern cannot).
    const QString c = QString::fromLatin1(column);
    field->FixSQL = cosgu.isEmpty() ? QStringLiteral("COALESCE(") + c + QStringLiteral(",'')=''")
                                    : QStringLiteral("left(") + c + u',' + QString::number(cosgu.size())
                                          + QStringLiteral(")=") + SqlStr(cosgu);
}

// An empty account leaves the field untouched, so that side is not narrowed. Execute uses this for
// account groups too.
void SetAccount(TGridProv* list, const char* name, const QString& acc)
{
    auto* field = Field<TFltSelect>(list, name);
    if (field && !acc.isEmpty())
        // A shifr alone: the account typed, with its sub-accounts.
        field->SetSelected(QVariant(), acc);
}

void TickSrcFins(TGridProv* list, const char* name, const QSet<int>& codes)
{
    auto* field = Field<TFltBits>(list, name);
    if (!field)
        return;
    for (int code : codes)
        if (code >= 0 && code <= 255)
            field->SetItemChecked(code, true);
}

} // namespace

void TGridProvDblClick::SetDebCosgu(const QString& cosgu)
{
    SetCosgu(list_, "FltDebCOSGU", "Prv.DebCOSGU", cosgu);
}

void TGridProvDblClick::SetCreCosgu(const QString& cosgu)
{
    SetCosgu(list_, "FltCreCOSGU", "Prv.CreCOSGU", cosgu);
}

void TGridProvDblClick::Execute()
{
    if (!list_)
        return;
    TGridProv* list = list_;
    const TDateTime bounds[] = {RegDateFrom, RegDateTo};
    // A bound is switched on only if its date is given: with RegDateFrom set and RegDateTo zero,
    // just index 0 is switched on here.
    for (int i = 0; i < 2; ++i) {
        list->FltDateReg()->SetDateValue(i, bounds[i]);
        if (!bounds[i].IsZero())
            list->FltDateReg()->SetByIndex(i, true);
    }
    list->ExtraWhere = ExtraWhere;
    if (auto* cou = Field<TFltBits>(list, "FltCou")) {
        for (int i = 0; i < cou->ItemCount(); ++i) {
            const int code = cou->GetItem(i).code;
            // Without CouFltField only the branch equal to CouCode is ticked. With it, CouCode is
            // ignored and the ticks are copied by code, not by position; a code that CouFltField
            // lacks ends up unticked.
            bool on = code == CouCode;
            if (CouFltField) {
                on = false;
                for (int j = 0; j < CouFltField->ItemCount(); ++j)
                    if (CouFltField->GetItem(j).code == code)
                        on = CouFltField->GetItem(j).checked;
            }
            cou->SetItemChecked(code, on);
        }
    }
    // SetBudCode also rebuilds the caption, which can now read the dates set above. With no
    // current budget the list keeps the one it already has.
    if (CurBudCode() != 0)
        list->SetBudCode(CurBudCode());
    TickSrcFins(list, "FltSrcFinDeb", DebSrcFins);
    TickSrcFins(list, "FltSrcFinCre", CreSrcFins);
    if (auto* zho = Field<TFltSelect>(list, "FltPrvZho")) {
        // The id takes precedence, so JournalShifr counts only when ZhoId is 0. It goes in as
        // fixed SQL on Zho, an alias the list's query must therefore join.
        if (ZhoId != 0)
            zho->SetValue(ZhoId);
        else if (!JournalShifr.isEmpty())
            zho->FixSQL = QStringLiteral("Zho.Shifr=") + SqlStr(JournalShifr);
    }
    SetAccount(list, "FltDeb", DebAcc);
    SetAccount(list, "FltCre", CreAcc);
    SetAccount(list, "FltDebGrp", DebGrp);
    SetAccount(list, "FltCreGrp", CreGrp);
    list->Execute();
}
