/*
 * Prints two wage certificates for one employee, one with monthly averages before and after
 * deductions, the other with the amounts by month. A shared base class asks for the period and the
 * code lists, sums the payments into the temporary table TmpRes and sets up the detail query; the
 * derived classes supply the layout and the texts. PrintWageCertificate calls Ask and passes the
 * form on for printing, and Execute then runs Prepare, the inherited printing and the removal of
 * the table. Labels are registered by name while the layout is built and found by the same names
 * when filled, so both places must agree.
 */
#include "payroll/reports/gui/wagecertforms.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/gui/prngridstruct.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/numwords.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/sheets/formtext.h"
#include "platform/dialogs.h"

#include <QScopeGuard>

#include <functional>

namespace {

// Keys of the two code lists, accruals to leave out and deductions to take in, within a
// certificate's settings list. The certificates name different lists in their constructors, so a
// choice made for one does not change the other.
const QString kNoNachKey = QStringLiteral("Отч_НачНет");
const QString kUdKey = QStringLiteral("Отч_УдДа");

QString Money(Currency sum)
{
    return FormatDisplayNumber(QStringLiteral("0.00"), sum.ToDouble());
}

// The condition of a code field on its own column, its inversion applied;
// empty while it is off.
QString CodeCondition(TFltNuCode* field)
{
    return field && field->IsOn() ? field->GetSql() : QString();
}

// For statements that return no rows. A query of its own per call leaves the detail query and
// other open results alone.
void Run(const QStringList& lines)
{
    TLwQuery query;
    RunQueryLines(&query, false, lines);
}

} // namespace

// Counts calendar months with both ends included: March to May is a difference of 2 plus 1, so 3.
// An end before the starting month gives 0, for which WageCertAverage returns zero instead of
// dividing.
int WageCertMonths(TDateTime from, TDateTime to)
{
    if (to.Value() < FirstDayOfMonth(from).Value())
        return 0;
    return MonthDiff(from, to) + 1;
}

// Divides the raw integer, so no binary fraction enters the result. For 200.00 over 3 months raw
// is 2000000, q is 666666 and r is 2; twice 2 reaches 3, so q becomes 666667, that is 66.6667, and
// the last step gives 66.67.
Currency WageCertAverage(Currency total, int months)
{
    if (months <= 0)
        return Currency();
    // Exact to 1/10000 first, then to kopecks, halves away from zero.
    const std::int64_t raw = total.Raw();
    std::int64_t q = raw / months;
    const std::int64_t r = raw % months;
    // C++ division cuts toward zero and the remainder takes the sign of raw. So the size of r is
    // compared, and q steps away from zero by the sign of raw: -200.00 over 3 goes from -666666 to
    // -666667.
    if (2 * (r < 0 ? -r : r) >= months)
        q += raw < 0 ? -1 : 1;
    return RoundDigits(Currency::FromRaw(q), 2, false);
}

TPrWageCertificate::TPrWageCertificate(bool midForm, const QString& listName)
    : midForm_(midForm), listName_(listName), flt_(std::make_unique<TDBFlt>())
{
    UseClientHeight = true;
    TopMargin = 5000;
    LeftMargin = midForm ? 2500 : 2000;
    TitlePP->SetQuery(nullptr);
    DetailPP->SetQuery(DetailQR.get());

    flt_->SetName(QStringLiteral("Flt"));
    flt_->Title = QStringLiteral("Фильтр");
    // A range of months, both bounds the current calculation month at first.
    calcMY_ = new TFltPeriod(flt_.get());
    PlaceFltField(calcMY_, flt_.get(), nullptr, QStringLiteral("CalcMY"), QString(), QStringLiteral("Расчетный период"),
                  QStringLiteral("FltCalcMY"), FltFieldCount(flt_.get(), nullptr));
    calcMY_->SetDateValue(0, ZpCurrent().CurCalcMY);
    calcMY_->SetDateValue(1, ZpCurrent().CurCalcMY);
    calcMY_->SetIsOn(true);
    noNach_ = AddNuCodeFilter(*flt_, nullptr, QStringLiteral("FltNoNach"), 0, QString(), QStringLiteral("Res.NuCode"),
                              QStringLiteral("Начисления, которые не включать"));
    // Inverted, so that the listed codes are the ones left out of the accruals.
    noNach_->SetInverted(true);
    ud_ = AddNuCodeFilter(*flt_, nullptr, QStringLiteral("FltUd"), 0, QString(), QStringLiteral("NuCode"),
                          QStringLiteral("Удержания, которые включать"));
    // Both lists start switched off and stay out of the filter's own SQL, because Prepare adds
    // their conditions to its statements by hand. Their values come from the settings that Ask
    // loads.
    for (TFltNuCode* field : {noNach_, ud_}) {
        field->SetIsOn(false);
        field->ToSQL = false;
        field->CanRestored = false;
    }
    flt_->Loaded();
}

TPrWageCertificate::~TPrWageCertificate()
{
    DropTable();
}

// Creates the label on the panel and records it under its name, so that the filling code can reach
// it without a member per label.
TprLabel* TPrWageCertificate::AddLabel(TPrintPanel* panel, const char* name, int x, int y, int w, int h,
                                       const QString& caption, int align)
{
    TprLabel* label = AddFormText(panel, x, y, w, h, caption, align);
    labels_ << std::pair{QString::fromLatin1(name), label};
    return label;
}

// Gives the first label registered under the name, or null. FillCaptions and BeforePrint use the
// result unchecked, so a layout must create each name they ask for.
TprLabel* TPrWageCertificate::Label(const char* name) const
{
    for (const auto& [key, label] : labels_)
        if (key == QLatin1String(name))
            return label;
    return nullptr;
}

QString TPrWageCertificate::Caption(const char* label) const
{
    const TprLabel* l = Label(label);
    return l ? l->Caption : QString();
}

// Can be called repeatedly: without a table it does nothing. Database errors stop here, because it
// runs from the destructor and from the handler in Execute, where a second exception would hide
// the first.
void TPrWageCertificate::DropTable()
{
    if (!tableMade_)
        return;
    // Cleared before the attempt, so a failed drop is not tried again by the destructor.
    tableMade_ = false;
    try {
        // The detail query reads TmpRes and is closed before the table goes.
        DetailQR->Close();
        Run({QStringLiteral("DROP TABLE IF EXISTS TmpRes")});
    } catch (const std::exception&) {
        // The connection is gone; its temporary table with it.
    }
}

// Brings back the stored code lists, shows the filter and turns the answer into from_, to_ and
// periodText_. False means a cancelled dialog or an unusable period; asked_ is set at the very
// end, once the answers are complete.
bool TPrWageCertificate::Ask()
{
    // The code lists of the last run.
    TSqlTStrings settings(QStringLiteral("ZpIniFile"), listName_);
    settings.Load();
    const QString storedNo = settings.GetValue(kNoNachKey);
    const QString storedUd = settings.GetValue(kUdKey);
    if (storedNo != noNach_->GetRowText(0))
        noNach_->SetRowText(0, storedNo);
    if (storedUd != ud_->GetRowText(0))
        ud_->SetRowText(0, storedUd);
    bool changed = false;
    if (!ExecFltDialog(flt_.get(), changed))
        return false;
    // Written only when a list differs from the stored one. This comes before the check of the
    // period, so changed lists are kept even if the period is then refused.
    if (noNach_->GetRowText(0) != storedNo || ud_->GetRowText(0) != storedUd) {
        settings.SetValue(kNoNachKey, noNach_->GetRowText(0));
        settings.SetValue(kUdKey, ud_->GetRowText(0));
        settings.Save();
    }
    // The dialog may have switched the period off, but Prepare cannot do without it.
    calcMY_->SetIsOn(true);
    // Both bounds become first days of months, and an empty end means a single month. 15 March to
    // 10 May gives 1 March and 1 May.
    from_ = FirstDayOfMonth(calcMY_->DateValue(0));
    to_ = calcMY_->DateValue(1).IsZero() ? from_ : FirstDayOfMonth(calcMY_->DateValue(1));
    if (from_.IsZero() || to_.Value() < from_.Value()) {
        ShowMessage(QStringLiteral("Недопустимый период"));
        return false;
    }
    // to_ is the first day of the last month, so the printed text needs that month's last day.
    periodText_ = PeriodToStr(true, from_, LastDayOfMonth(to_));
    asked_ = true;
    return true;
}

// Answers from an earlier Ask serve one run: the flag is cleared here, so the next Execute asks
// again. Without them it asks by itself.
bool TPrWageCertificate::Execute()
{
    if (!asked_ && !Ask())
        return false;
    asked_ = false;
    try {
        // Prepare must come first, since printing reads the table and the captions it fills. The
        // table is dropped after success, refusal and exception alike.
        const bool ok = Prepare() && TPrDetailForm::Execute();
        DropTable();
        return ok;
    } catch (...) {
        DropTable();
        throw;
    }
}

// Fills TmpRes with two kinds of rows: sums by month, whose NN is null, and one marker with NN=1
// for each month of the period. The detail query starts from the markers, so a month without
// payments still gets its line.
bool TPrWageCertificate::Prepare()
{
    TLwQuery query;
    // The outer join keeps an employee whose post has no entry in the reference; the post is then
    // blank.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT emp.FIO, p.Name AS prof, emp.BegDate"), QStringLiteral("FROM ZpEmp emp"),
                   QStringLiteral("LEFT OUTER JOIN RefWithC p ON p.Code=emp.PostCode"),
                   QStringLiteral("WHERE emp.KeyEmp=") + SqlInt(Key)});
    if (!query.IsEmpty()) {
        empName_ = query.FieldByName(QStringLiteral("FIO")).AsString().trimmed();
        prof_ = query.FieldByName(QStringLiteral("prof")).AsString().trimmed();
        begDate_ = query.FieldByName(QStringLiteral("BegDate")).AsDateTime();
    }
    query.Close();

    const QString key = SqlInt(Key);
    // The upper bound is left out: for March to May 2024 this reads from 1 March up to but not
    // including 1 June, which covers the whole of May.
    const QString period =
        QStringLiteral("CalcMY>=") + SqlDate(from_) + QStringLiteral(" AND CalcMY<") + SqlDate(IncMonthEx(1, to_));
    // A table of this name may still be there from earlier work on the same connection, and
    // creating it again would fail.
    Run({QStringLiteral("DROP TABLE IF EXISTS TmpRes")});
    Run({QStringLiteral("CREATE TEMP TABLE TmpRes (NN smallint NULL, Nach numeric(19,4) NULL, Ud numeric(19,4) NULL,"
                        " CalcMY timestamp NULL)")});
    // Set once the table exists, as DropTable acts on this flag alone.
    tableMade_ = true;
    // The average certificate keeps the chosen deductions in Ud, a column of its own. The monthly
    // one adds them to Nach with the sign turned, so they lower the month's amount: with sums of
    // 1000 accrued and 130 for the chosen codes, the month shows 870. While the field is off there
    // are no such rows.
    if (ud_->IsOn())
        Run({QStringLiteral("INSERT INTO TmpRes (CalcMY, ") + (midForm_ ? QStringLiteral("Ud") : QStringLiteral("Nach"))
                 + u')',
             QStringLiteral("SELECT CalcMY, ") + (midForm_ ? QStringLiteral("SUM(Rez)") : QStringLiteral("-SUM(Rez)")),
             QStringLiteral("FROM ZpRez"), QStringLiteral("WHERE EmpCode=") + key, QStringLiteral("AND ") + period,
             QStringLiteral("AND ") + CodeCondition(ud_), QStringLiteral("GROUP BY CalcMY")});
    // Accruals are the payments whose code has NuType 1; the inner join supplies that type, so a
    // payment with a code absent from ZpNu is not counted.
    QStringList accruals{QStringLiteral("INSERT INTO TmpRes (CalcMY, Nach)"),
                         QStringLiteral("SELECT Res.CalcMY, SUM(Res.Rez)"),
                         QStringLiteral("FROM ZpRez Res"),
                         QStringLiteral("JOIN ZpNu NU ON Res.NuCode=NU.Code"),
                         QStringLiteral("WHERE Res.EmpCode=") + key,
                         QStringLiteral("AND Res.") + period};
    // "AND Res.CalcMY>=… AND CalcMY<…" names the same column twice.
    accruals.last().replace(QStringLiteral(" AND CalcMY<"), QStringLiteral(" AND Res.CalcMY<"));
    if (noNach_->IsOn())
        accruals << QStringLiteral("AND ") + CodeCondition(noNach_);
    accruals << QStringLiteral("AND NU.NuType=1") << QStringLiteral("GROUP BY Res.CalcMY");
    Run(accruals);

    // Over an empty table SUM gives null, so COALESCE turns an employee without payments into
    // totals of 0.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT COALESCE(SUM(Nach),0) AS Nach, COALESCE(SUM(Ud),0) AS Ud FROM TmpRes")});
    const Currency nach = query.FieldByName(QStringLiteral("Nach")).AsCurrency();
    const Currency ud = query.FieldByName(QStringLiteral("Ud")).AsCurrency();
    query.Close();

    QStringList months;
    // The last month is included, so March to May gives three markers. Ask refuses an end before
    // the start, which leaves at least one row for VALUES.
    for (TDateTime m = from_; m.Value() <= to_.Value(); m = IncMonthEx(1, m))
        months << QStringLiteral("(1,") + SqlDate(m) + u')';
    Run({QStringLiteral("INSERT INTO TmpRes (NN, CalcMY) VALUES ") + months.join(u',')});

    FillCaptions(nach, ud);
    // t0 supplies the markers and t1 the sums; the test on t1.NN keeps a marker from joining
    // itself. Months are matched by equality, so sums must be dated on the first day of a month,
    // as the markers are. A month without sums comes out as null and prints blank.
    DetailQR->SetSqlText((midForm_ ? QStringLiteral("SELECT t0.CalcMY, SUM(t1.Ud) AS Ud, SUM(t1.Nach) AS Nach")
                                   : QStringLiteral("SELECT t0.CalcMY, SUM(t1.Nach) AS Nach"))
                         + QStringLiteral(" FROM TmpRes t0"
                                          " LEFT OUTER JOIN TmpRes t1 ON t0.CalcMY=t1.CalcMY AND t1.NN IS NULL"
                                          " WHERE t0.NN=1 GROUP BY t0.CalcMY ORDER BY t0.CalcMY"));
    return true;
}

// Fills the labels common to both certificates. A post title missing from the settings is replaced
// by a standard one, so the signature line is never without a title.
void TPrWageCertificate::BeforePrint()
{
    // The signatures of the organisation's settings.
    const TZpMainSettings& org = ZpMainSettings();
    const QString chief = org.Value(QStringLiteral("Должность руководителя")).trimmed();
    const QString buh = org.Value(QStringLiteral("Должность (главного бухгалтера)")).trimmed();
    Label("lChef")->Caption = chief.isEmpty() ? QStringLiteral("Руководитель") : chief;
    Label("lBuh")->Caption = buh.isEmpty() ? QStringLiteral("Главный бухгалтер") : buh;
    Label("LblChefName")->Caption = Slashed(org.Value(QStringLiteral("Руководитель")).trimmed());
    Label("LblBuhName")->Caption = Slashed(org.Value(QStringLiteral("Главный бухгалтер")).trimmed());
    Label("lEmpName")->Caption = empName_;
    Label("lCyrDate")->Caption = DateToLongStr(Today());
    // The organisation's name may be too long for the space beside the text, so it is given two
    // labels to run over.
    FitLabelTexts({Label("lFirm1"), Label("lFirm2")}, org.Value(QStringLiteral("Название организации")).trimmed());
}

void TPrWageCertificate::AfterPrint()
{
    DetailQR->Close();
}

namespace {

// The month line: "Март 2024 г.", or the month alone.
QString MonthCaption(TDateTime month, bool withYear)
{
    int year = 0, m = 0, day = 0;
    month.Decode(year, m, day);
    return withYear ? MonthName(m) + u' ' + QString::number(year) + QStringLiteral(" г.") : MonthName(m);
}

// The signatures under a footer, from y.
void AddSignatures(TPrintPanel* footer, int y,
                   const std::function<TprLabel*(const char*, int, int, int, int, const QString&, int)>& add)
{
    // Texts filled in later go through add, which registers them by name; the ruled blanks and the
    // small captions beneath them stay as they are and need no name.
    add("lChef", 0, y, 220, 18, QStringLiteral("Руководитель"), 0);
    AddFormText(footer, 230, y, 120, 18, QString(), 0, LwFrBottom);
    AddFormText(footer, 230, y + 18, 120, 16, QStringLiteral("подпись"), 2);
    add("LblChefName", 360, y, 250, 18, QString(), 0);
    AddFormText(footer, 360, y + 18, 250, 16, QStringLiteral("расшифровка подписи"), 2);
    y += 40;
    add("lBuh", 0, y, 220, 18, QStringLiteral("Главный бухгалтер"), 0);
    AddFormText(footer, 230, y, 120, 18, QString(), 0, LwFrBottom);
    AddFormText(footer, 230, y + 18, 120, 16, QStringLiteral("подпись"), 2);
    add("LblBuhName", 360, y, 250, 18, QString(), 0);
    AddFormText(footer, 360, y + 18, 250, 16, QStringLiteral("расшифровка подписи"), 2);
}

} // namespace

TPrFormMidWgbk::TPrFormMidWgbk() : TPrWageCertificate(true, QStringLiteral("Отч_СредЗар"))
{
    ReportTitle = QStringLiteral("Справка о среднем заработке");
    // Builds the labels before anything looks them up: Prepare calls FillCaptions, which expects
    // to find them.
    BuildLayout();
}

void TPrFormMidWgbk::BuildLayout()
{
    QFont bold = TitlePP->Font;
    bold.setBold(true);
    // Ties AddLabel to one panel and gives it the shape AddSignatures takes, so that helper can
    // register labels without access to the class.
    const auto add = [this](TPrintPanel* panel) {
        return [this, panel](const char* name, int x, int y, int w, int h, const QString& caption, int align) {
            return AddLabel(panel, name, x, y, w, h, caption, align);
        };
    };
    TitlePP->Height = 222;
    TitlePP->Border = false;
    AddFormText(TitlePP, 0, 0, 600, 22, QStringLiteral("Справка"), 2)->Font = bold;
    AddFormText(TitlePP, 380, 26, 20, 18, QStringLiteral("№"));
    AddFormText(TitlePP, 400, 26, 80, 18, QString(), 0, LwFrBottom);
    AddLabel(TitlePP, "lCyrDate", 0, 26, 220, 18, QString());
    AddFormText(TitlePP, 0, 56, 80, 18, QStringLiteral("Выдана гр."));
    AddLabel(TitlePP, "lEmpName", 84, 56, 516, 18, QString());
    AddFormText(TitlePP, 0, 78, 290, 18, QStringLiteral("в том, что он(она) работает на предприятии"));
    AddLabel(TitlePP, "lFirm1", 294, 78, 306, 18, QString());
    AddLabel(TitlePP, "lFirm2", 0, 100, 600, 18, QString());
    AddFormText(TitlePP, 0, 122, 200, 18, QStringLiteral("в должности, по специальности"));
    AddLabel(TitlePP, "lProfess", 204, 122, 396, 18, QString());
    AddLabel(TitlePP, "lbEmpDate", 0, 144, 300, 18, QString());
    AddLabel(TitlePP, "lPeriod", 0, 170, 600, 18, QString());
    AddFormText(TitlePP, 0, 200, 200, 20, QStringLiteral("Месяц"), 2, kFormBox);
    AddFormText(TitlePP, 200, 200, 150, 20, QStringLiteral("Начислено"), 2, kFormBox);
    AddFormText(TitlePP, 350, 200, 150, 20, QStringLiteral("Удержано"), 2, kFormBox);

    PageHeaderPP->Height = 0;
    PageHeaderPP->Border = false;
    DetailPP->Height = 20;
    DetailPP->Border = false;
    // The caption is worked out as the line is printed, from the row on which DetailQR then
    // stands.
    AddLabel(DetailPP, "LCalcMY", 0, 0, 200, 20, QString(), 0)->OnBeforePrint = [this](TPrCustomLabel& label) {
        label.Caption = MonthCaption(DetailQR->FieldByName(QStringLiteral("CalcMY")).AsDateTime(), true);
    };
    // The returned function keeps the bare pointer to the field name, so pass string literals,
    // which outlive it. A null sum prints blank, which tells a month without payments from one
    // whose sum is 0.00.
    const auto sum = [this](const char* field) {
        return [this, field](TPrCustomLabel& label) {
            const TLwField value = DetailQR->FieldByName(QLatin1String(field));
            label.Caption = value.IsNull() ? QString() : Money(value.AsCurrency());
        };
    };
    AddLabel(DetailPP, "prDBText1", 200, 0, 150, 20, QString(), 1)->OnBeforePrint = sum("Nach");
    AddLabel(DetailPP, "prDBText2", 350, 0, 150, 20, QString(), 1)->OnBeforePrint = sum("Ud");
    PageFooterPP->Height = 0;
    PageFooterPP->Border = false;

    FooterPP->Height = 330;
    FooterPP->Border = false;
    AddFormText(FooterPP, 0, 4, 200, 18, QStringLiteral("Итого:"))->Font = bold;
    // The totals use the places of the columns above them, 150 wide at 200 and 350; moving a
    // column means changing title, detail and footer together.
    AddLabel(FooterPP, "LNach", 200, 4, 150, 18, QString(), 1);
    AddLabel(FooterPP, "LUd", 350, 4, 150, 18, QString(), 1);
    AddFormText(FooterPP, 0, 34, 200, 18, QStringLiteral("Среднемесячная зарплата"));
    AddLabel(FooterPP, "lMidNach", 200, 34, 150, 18, QString(), 1);
    AddLabel(FooterPP, "lMidNachProp", 0, 54, 640, 18, QString());
    AddFormText(FooterPP, 0, 80, 640, 18,
                QStringLiteral("Среднемесячная зарплата после вычета налога и других обязательных выплат"));
    AddLabel(FooterPP, "lMidPlat", 200, 100, 150, 18, QString(), 1);
    AddLabel(FooterPP, "lMidPlatProp", 0, 120, 640, 18, QString());
    AddFormText(FooterPP, 0, 150, 240, 18, QStringLiteral("Справка дана для представления "));
    AddFormText(FooterPP, 240, 150, 300, 18, QStringLiteral("по месту требования"), 0, LwFrBottom);
    AddFormText(FooterPP, 0, 172, 240, 18, QStringLiteral("Основание выдачи справки "));
    AddFormText(FooterPP, 240, 172, 300, 18, QStringLiteral("лицевые счета работника"), 0, LwFrBottom);
    // The two signature blocks take up 74 units from here, down to 284, and so fit the footer's
    // height of 330.
    AddSignatures(FooterPP, 210, add(FooterPP));
}

void TPrFormMidWgbk::FillCaptions(Currency nach, Currency ud)
{
    // Months without earnings count in the divisor too: 90000 earned in two months of a
    // three-month period averages 30000.
    const int months = WageCertMonths(from_, to_);
    const Currency midNach = WageCertAverage(nach, months);
    // The difference is averaged, not the rounded averages subtracted. With 200.00 accrued and
    // 100.00 withheld over three months this gives 33.33, while 66.67 less 33.33 would give 33.34.
    const Currency midPlat = WageCertAverage(nach - ud, months);
    Label("lProfess")->Caption = prof_;
    // Without a starting date the label stays empty instead of showing a zero date.
    Label("lbEmpDate")->Caption = begDate_.IsZero() ? QString() : QStringLiteral("с ") + DateToLongStr(begDate_);
    Label("lPeriod")->Caption = QStringLiteral("Заработная плата ") + periodText_ + QStringLiteral(" составила:");
    Label("LNach")->Caption = Money(nach);
    Label("LUd")->Caption = Money(ud);
    Label("lMidNach")->Caption = Money(midNach);
    Label("lMidNachProp")->Caption = u'(' + SumInWords(midNach) + u')';
    Label("lMidPlat")->Caption = Money(midPlat);
    Label("lMidPlatProp")->Caption = u'(' + SumInWords(midPlat) + u')';
}

TPrMonWgbk::TPrMonWgbk() : TPrWageCertificate(false, QStringLiteral("Отч_МесЗар"))
{
    ReportTitle = QStringLiteral("Справка о заработной плате");
    BuildLayout();
}

void TPrMonWgbk::BuildLayout()
{
    QFont bold = TitlePP->Font;
    bold.setBold(true);
    const auto add = [this](TPrintPanel* panel) {
        return [this, panel](const char* name, int x, int y, int w, int h, const QString& caption, int align) {
            return AddLabel(panel, name, x, y, w, h, caption, align);
        };
    };
    TitlePP->Height = 170;
    TitlePP->Border = false;
    AddFormText(TitlePP, 0, 0, 600, 22, QStringLiteral("Справка"), 2)->Font = bold;
    AddLabel(TitlePP, "lPeriod", 0, 26, 600, 18, QString(), 2);
    AddFormText(TitlePP, 0, 56, 30, 18, QStringLiteral("гр."));
    AddLabel(TitlePP, "lEmpName", 34, 56, 566, 18, QString());
    AddFormText(TitlePP, 0, 78, 290, 18, QStringLiteral("работаюшего(ей) на предприятии"));
    AddLabel(TitlePP, "lFirm1", 294, 78, 306, 18, QString());
    AddLabel(TitlePP, "lFirm2", 0, 100, 600, 18, QString());
    AddFormText(TitlePP, 0, 126, 200, 40, QStringLiteral("Месяцы"), 2, kFormBox);
    AddFormText(TitlePP, 200, 126, 300, 40, QStringLiteral("Заработная плата и пособия по\nбольничным листкам"), 2,
                kFormBox);

    PageHeaderPP->Height = 0;
    PageHeaderPP->Border = false;
    DetailPP->Height = 20;
    DetailPP->Border = false;
    AddLabel(DetailPP, "LCalcMY", 0, 0, 200, 20, QString(), 0)->OnBeforePrint = [this](TPrCustomLabel& label) {
        // The year is added only when the period spans two years: November 2023 to February 2024
        // shows it, March to May 2024 does not. The bounds are read at printing time because the
        // layout is built before Ask has set them.
        int y1 = 0, y2 = 0, m = 0, d = 0;
        from_.Decode(y1, m, d);
        to_.Decode(y2, m, d);
        label.Caption = MonthCaption(DetailQR->FieldByName(QStringLiteral("CalcMY")).AsDateTime(), y1 != y2);
    };
    AddLabel(DetailPP, "prDBText2", 200, 0, 300, 20, QString(), 1)->OnBeforePrint = [this](TPrCustomLabel& label) {
        const TLwField value = DetailQR->FieldByName(QStringLiteral("Nach"));
        label.Caption =
            value.IsNull() ? QString() : FormatDisplayNumber(QStringLiteral("#0.00"), value.AsCurrency().ToDouble());
    };
    PageFooterPP->Height = 0;
    PageFooterPP->Border = false;

    FooterPP->Height = 230;
    FooterPP->Border = false;
    AddFormText(FooterPP, 0, 4, 200, 18, QStringLiteral("Итого"))->Font = bold;
    AddLabel(FooterPP, "lbMidWgbk", 200, 4, 300, 18, QString(), 1);
    AddFormText(FooterPP, 0, 34, 160, 18, QStringLiteral("Общая сумма доходов"));
    AddLabel(FooterPP, "lMidWgbk1", 160, 34, 480, 18, QString());
    AddLabel(FooterPP, "lMidWgbk2", 0, 54, 640, 18, QString());
    AddFormText(FooterPP, 0, 84, 60, 18, QStringLiteral("М. П."));
    AddLabel(FooterPP, "lCyrDate", 400, 84, 240, 18, QString());
    AddSignatures(FooterPP, 120, add(FooterPP));
}

void TPrMonWgbk::FillCaptions(Currency nach, Currency ud)
{
    // Prepare has already put the deductions into the Nach sums with the sign turned and left Ud
    // empty, so nach is the final total.
    Q_UNUSED(ud);
    Label("lPeriod")->Caption = QStringLiteral("о заработной плате и других доходах ") + periodText_;
    Label("lbMidWgbk")->Caption = FormatDisplayNumber(QStringLiteral("#0.00"), nach.ToDouble());
    // A sum in words can be long, so it is given two labels.
    FitLabelTexts({Label("lMidWgbk1"), Label("lMidWgbk2")}, SumInWords(nach));
}

// Ask comes first, so a cancelled dialog leaves the preview mode untouched. Its asked_ flag then
// keeps Execute from asking a second time.
bool PrintWageCertificate(TPrWageCertificate& form, int keyEmp, int kind)
{
    if (!form.Ask())
        return false;
    TPrinterPreview* recorder = GetPrinterPreview();
    const bool previous = recorder->ShowPreviewMode;
    // Kind 2 switches preview on; other values switch it off.
    recorder->ShowPreviewMode = kind == 2;
    // The preview object outlives this call, so its earlier mode is put back on every way out, an
    // exception included.
    const auto restore = qScopeGuard([recorder, previous] { recorder->ShowPreviewMode = previous; });
    return PrintTitleFormByKey(form, keyEmp);
}

// The form lives for this one call, and its destructor drops a table that might still be there.
bool PrintWageCertificate(bool midForm, int keyEmp, int kind)
{
    if (midForm) {
        TPrFormMidWgbk form;
        return PrintWageCertificate(form, keyEmp, kind);
    }
    TPrMonWgbk form;
    return PrintWageCertificate(form, keyEmp, kind);
}
