/*
 * Draws two accounting reports on the common report window: the appendix to the journal of
 * operations and the monthly sums by journal. In both, AskFilter moves the dialog's choices into
 * Cond, BuildReport builds the data from them, and SetFieldFormats turns the row kind in NN into
 * the text of the first column. The appendix keeps its journal and check boxes in statics shared
 * by its windows, and its DrillDown turns a clicked amount back into conditions on postings. The
 * totals report learns its columns from the build, so GetColumnDefs relies on BuildReport having
 * run.
 */
#include "payroll/accounting/reports/gui/journalwindows.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/gui/postingsums.h"
#include "payroll/accounting/reports/gui/mainbookwindow.h"
#include "payroll/accounting/reports/gui/pivotwindows.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/coubranches.h"

#include <QCheckBox>
#include <QComboBox>

// The date must be valid: an invalid QDate has month 0, which would index before the array.
// December 2023 takes names[11] and gives "дек.2023".
QString MonthYearText(TDateTime date)
{
    static const char* const names[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                        "июл", "авг", "сен", "окт", "ноя", "дек"};
    const QDate d = date.ToQDate();
    return QString::fromUtf8(names[d.month() - 1]) + u'.' + QString::number(d.year());
}

// --- the appendix to the journal of operations ---

TFormFltJO0511802Pril::TFormFltJO0511802Pril(QWidget* parent) : TFormFltAcc(true, parent)
{
    setObjectName(QStringLiteral("FormFltJO0511802Pril"));
    eZho_ = NewJournalCombo("EZho");
    AddRow(QStringLiteral("Журнал-ордер"), eZho_);
    eByDay_ = new QCheckBox(QStringLiteral("Расшифровывать по дням"));
    eByDay_->setObjectName(QStringLiteral("EByDay"));
    AddRow(QString(), eByDay_);
    eAccWithAll_ = new QCheckBox(QStringLiteral("Итоги по счету"));
    eAccWithAll_->setObjectName(QStringLiteral("EAccWithAll"));
    AddRow(QString(), eAccWithAll_);
}

TGridJO0511802Pril::TGridJO0511802Pril(QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("GridJO0511802Pril"));
    Cond.GroupsAvailable = false;
}

// One instance serves all windows of this class: AskFilter writes it, and UpdateCaption,
// BuildReport and DrillDown read it back, so there is no copy per window.
TJoPrilOptions& TGridJO0511802Pril::Remembered()
{
    static TJoPrilOptions options;
    return options;
}

// Kept beside ZhoCode because the caption needs the journal's number after the dialog and its
// combo are gone.
QString& TGridJO0511802Pril::RememberedShifr()
{
    static QString shifr;
    return shifr;
}

QString TGridJO0511802Pril::ReportTitle() const
{
    return QStringLiteral("Приложение к журналу операций ");
}

// The base class has to set the title first, since the journal's number is inserted into the
// finished text. A ZhoCode of 0 counts as no journal and leaves the title as it is.
void TGridJO0511802Pril::UpdateCaption()
{
    TAccReportWindow::UpdateCaption();
    if (Remembered().ZhoCode == 0)
        return;
    // The journal's number stands before the period.
    QString caption = windowTitle();
    // The insert position holds only while the title starts with ReportTitle(). That text ends in
    // a space and the number brings its own, so number "4" gives "Приложение к журналу операций 4
    // " and then the rest.
    caption.insert(ReportTitle().size(), RememberedShifr() + u' ');
    setWindowTitle(caption);
}

// A cancelled dialog returns before the remembered choices and the shared context are touched;
// only Cond.SrcFin has been refreshed by then.
bool TGridJO0511802Pril::AskFilter()
{
    TFormFltJO0511802Pril dialog(this);
    Cond.SrcFin = AccReportContext().SrcFin;
    dialog.SetCond(Cond);
    // findData gives -1 when the remembered journal is not in the list; the first entry is then
    // selected, so the combo does not end up without a current item.
    const int index = dialog.EZho()->findData(Remembered().ZhoCode);
    dialog.EZho()->setCurrentIndex(index < 0 ? 0 : index);
    dialog.EByDay()->setChecked(Remembered().ByDay);
    dialog.EAccWithAll()->setChecked(Remembered().AccTotals);
    if (!RunFilterDialog(dialog))
        return false;
    dialog.GetCond(Cond);
    Remembered().ZhoCode = dialog.EZho()->currentData().toInt();
    // Relies on combo texts of the form "number - name": "4 - Расчеты" gives "4". A text without "
    // - " is taken whole.
    RememberedShifr() = dialog.EZho()->currentText().section(QStringLiteral(" - "), 0, 0).trimmed();
    Remembered().ByDay = dialog.EByDay()->isChecked();
    Remembered().AccTotals = dialog.EAccWithAll()->isChecked();
    // Hands the period and sources on to the other reports, whose filters start from
    // AccReportContext.
    StoreAccReportContext(Cond);
    return true;
}

void TGridJO0511802Pril::BuildReport(TLwQuery& query)
{
    BuildJoPril(query, Cond, Remembered());
}

QStringList TGridJO0511802Pril::SelectLines() const
{
    return JoPrilSelect();
}

void TGridJO0511802Pril::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Номер счета;Acc;34"), QStringLiteral("Дебет;DebSum;16"),
                        QStringLiteral("Кредит;CreSum;16")};
}

void TGridJO0511802Pril::SetFieldFormats(TLwDataSet* dataSet)
{
    TAccReportWindow::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    // Without the Acc field there is nothing to format, and a data set that is not a TLwQuery has
    // no SetOnGetText to attach to.
    if (!query || query->FindField(QStringLiteral("Acc")) < 0)
        return;
    // The lambda captures nothing and reads the row through the field's own data set, so it stays
    // valid however long the query keeps it.
    query->SetOnGetText(QStringLiteral("Acc"), [](const TLwField& f, QString& text, bool) {
        const TLwQuery& data = f.DataSet();
        const auto value = [&](const char* name) {
            return data.FieldByName(QString::fromLatin1(name)).AsString().trimmed();
        };
        const QString journal = QStringLiteral("№ Ж/О ") + value("ZhoShifr");
        // Rows that belong to no single day have a null DateReg; the text is left empty rather
        // than formatting a missing date.
        const QString day = data.FieldByName(QStringLiteral("DateReg")).IsNull()
                                ? QString()
                                : data.FieldByName(QStringLiteral("DateReg"))
                                      .AsDateTime()
                                      .ToQDate()
                                      .toString(QStringLiteral("dd.MM.yyyy"));
        // NN is the row kind: 0 journal heading, 1 day heading, 2 account, 3 its correspondent, 4
        // account total, 5 day total, 6 journal total, anything else the grand total. The leading
        // spaces show the nesting, so a total lines up with its heading. DrillDown relies on the
        // same numbers.
        switch (data.FieldByName(QStringLiteral("NN")).AsInteger()) {
        case 0:
            text = journal;
            break;
        case 1:
            text = QStringLiteral("  ") + day;
            break;
        case 2:
            text = QStringLiteral("      ") + AccFullNumber(value("AccCBC"), f.AsString().trimmed(), value("AccCOSGU"));
            break;
        case 3: {
            QStringList parts;
            // Empty parts are skipped so that no stray dashes appear: no КБК, account "30211" and
            // КОСГУ "211" give "30211-211".
            for (const QString& part : {value("CorCBC"), value("Cor"), value("CorCOSGU")})
                if (!part.isEmpty())
                    parts << part;
            text = QStringLiteral("        ") + parts.join(u'-');
            break;
        }
        case 4:
            text = QStringLiteral("    Итого по ") + f.AsString().trimmed();
            break;
        case 5:
            text = QStringLiteral("  Итого за ") + day;
            break;
        case 6:
            text = QStringLiteral("Итого по ") + journal;
            break;
        default:
            text = QStringLiteral("ВСЕГО");
        }
    });
}

// Rebuilds the conditions of the clicked amount from the row's own fields and the filter, then
// opens the list of postings. The row fields must be read before the list is shown, as they come
// from the grid's current row.
void TGridJO0511802Pril::DrillDown(const QString& field)
{
    const bool debit = field.compare(QStringLiteral("DebSum"), Qt::CaseInsensitive) == 0;
    const bool credit = field.compare(QStringLiteral("CreSum"), Qt::CaseInsensitive) == 0;
    TLwDataSet* data = GetDataSet();
    const int row = data->CurrentRow();
    const auto value = [&](const char* name) {
        return data->RowValue(row, data->FieldIndex(QString::fromLatin1(name)));
    };
    const int nn = value("NN").toInt();
    const QVariant sum = value(debit ? "DebSum" : "CreSum");
    // The journal heading (0) and the grand total (above 6) open nothing, nor does an empty or
    // zero amount. For a column that is neither debit nor credit, sum holds CreSum, but the first
    // test already returns.
    if ((!debit && !credit) || nn < 1 || nn > 6 || sum.isNull() || sum.value<Currency>().ToDouble() == 0)
        return;
    TGridProvDblClick drill(parentWidget());
    // One day is used only when the report was split by days and the row has a date; otherwise, as
    // on a journal total, the list covers the whole period.
    const bool byDay = Remembered().ByDay && !value("DateReg").isNull();
    drill.RegDateFrom = byDay ? value("DateReg").value<TDateTime>() : Cond.DateBeg;
    drill.RegDateTo = byDay ? value("DateReg").value<TDateTime>() : Cond.DateEnd;
    drill.CouCode = Cond.Reg;
    drill.ZhoId = value("ZhoCode").toInt();
    const QString acc = value("Acc").toString().trimmed();
    // Day and journal totals carry no account, so the account of the filter stands in for it.
    const QString own = acc.isEmpty() ? Cond.BaseAcc.trimmed() : acc;
    const QString cor = value("Cor").toString().trimmed();
    const QString ownSide = debit ? QStringLiteral("Prv.Deb") : QStringLiteral("Prv.Cre");
    const QString corSide = debit ? QStringLiteral("Prv.Cre") : QStringLiteral("Prv.Deb");
    if (debit) {
        drill.DebAcc = own;
        drill.CreAcc = cor;
        drill.DebSrcFins = Cond.SrcFin;
    } else {
        drill.CreAcc = own;
        drill.DebAcc = cor;
        drill.CreSrcFins = Cond.SrcFin;
    }
    // mid(5) cuts the width of a leading " AND ", leaving a bare condition to which AppendAnd can
    // join the next ones; on a shorter text it yields an empty string.
    QString extra = RptBudgetCond(Cond, QStringLiteral("Prv.BudCode")).mid(5);
    // The КБК and КОСГУ of a turnover row (and of its correspondent): an
    // empty one means postings without.
    const auto analytics = [&](const QString& side, const QString& cbc, const QString& cosgu, bool exact) {
        // A КБК matches by its beginning: "0702" becomes LIKE '0702%'. Escaping keeps "%" and "_"
        // inside the value from acting as wildcards.
        if (!cbc.isEmpty())
            AppendAnd(extra, side + QStringLiteral("CBC LIKE ") + SqlStr(SqlEscapeLike(cbc) + u'%'));
        else if (exact)
            AppendAnd(extra, QStringLiteral("COALESCE(") + side + QStringLiteral("CBC,'')=''"));
        // With exact the setter is called even for an empty КОСГУ; without it an empty КОСГУ sets
        // no condition.
        if (!cosgu.isEmpty() || exact) {
            if (side == QStringLiteral("Prv.Deb"))
                drill.SetDebCosgu(cosgu);
            else
                drill.SetCreCosgu(cosgu);
        }
    };
    // An empty code is a condition only on the row that breaks down by it: the own side on row 2,
    // the correspondent on row 3. On totals an empty code just means the row spans several, so it
    // must not narrow the list.
    analytics(ownSide, value("AccCBC").toString().trimmed(), value("AccCOSGU").toString().trimmed(), nn == 2);
    analytics(corSide, value("CorCBC").toString().trimmed(), value("CorCOSGU").toString().trimmed(), nn == 3);
    AppendAnd(extra, MakeCouWhere(QString(), Cond.Reg, nullptr, corSide + QStringLiteral("Reg")));
    drill.ExtraWhere = extra;
    drill.List()->IsChild = false;
    drill.Execute();
}

// --- the journal totals of the main book ---

TGridMB0511811ZhOp::TGridMB0511811ZhOp(QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("GridMB0511811ZhOp"));
    Cond.GroupsAvailable = false;
}

QString TGridMB0511811ZhOp::ReportTitle() const
{
    return QStringLiteral("Итоговые суммы по журналам операций ");
}

QString TGridMB0511811ZhOp::CaptionAfterPeriod() const
{
    // The account stands before the budget, which the caption puts on a
    // line of its own.
    return Cond.BaseAcc.trimmed().isEmpty() ? QString() : QStringLiteral(" по счету ") + Cond.BaseAcc.trimmed();
}

bool TGridMB0511811ZhOp::AskFilter()
{
    TFormFltMBook dialog(this);
    Cond.SrcFin = AccReportContext().SrcFin;
    dialog.SetCond(Cond);
    // The dialog is borrowed from the main book; this report never reads the branch box, so it is
    // hidden.
    dialog.EByBranch()->hide();
    if (!RunFilterDialog(dialog))
        return false;
    dialog.GetCond(Cond);
    StoreAccReportContext(Cond);
    return true;
}

void TGridMB0511811ZhOp::BuildReport(TLwQuery& query)
{
    // The set of columns follows the journals found, so it can differ from one build to the next
    // and must be made anew each time.
    SetRebuildColumns(true);
    // GetColumnDefs reads this list; before the first build it is empty and only the month column
    // would be defined.
    journals_ = BuildZhOpTotals(query, Cond);
}

QStringList TGridMB0511811ZhOp::SelectLines() const
{
    return ZhOpSelect();
}

void TGridMB0511811ZhOp::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Период;DateMY;12")};
    // Each line is caption, field and width. A journal with Shifr "4" and Code 12 gives "ж/о
    // №4;F12;14", so the selected data must name its sums "F" plus the code.
    for (const TZhOpJournal& j : journals_)
        lines << QStringLiteral("ж/о №") + j.Shifr + QStringLiteral(";F") + QString::number(j.Code)
                     + QStringLiteral(";14");
}

void TGridMB0511811ZhOp::SetFieldFormats(TLwDataSet* dataSet)
{
    TAccReportWindow::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query || query->FindField(QStringLiteral("DateMY")) < 0)
        return;
    // NN 1 is the total row. The null test also keeps MonthYearText from getting a missing date,
    // which it cannot take.
    query->SetOnGetText(QStringLiteral("DateMY"), [](const TLwField& f, QString& text, bool) {
        if (f.DataSet().FieldByName(QStringLiteral("NN")).AsInteger() == 1)
            text = QStringLiteral("ИТОГО");
        else
            text = f.IsNull() ? QString() : MonthYearText(f.AsDateTime());
    });
}

void RegisterJournalReportCommands()
{
    RegisterPayrollCommand(QStringLiteral("nBuhJoPril"),
                           [](QWidget* main) { OpenAccReport(new TGridJO0511802Pril(main)); });
    RegisterPayrollCommand(QStringLiteral("nBuhMbZhOp"),
                           [](QWidget* main) { OpenAccReport(new TGridMB0511811ZhOp(main)); });
}
