/*
 * Supplies the code lists and names of the registry's coded columns, gives new and copied rows
 * their starting values, and fills a row's earnings basis from the database. The benefit kind and
 * status tables serve both the drop-down lists and the code-to-name lookups. Choosing a benefit
 * kind stores it first and then runs the filling, which reads the kind, employee, person and month
 * back from the row itself, so these have to be set beforehand. The filling copies the employee's
 * data and bank, then the newest certificate, and gives up with false when the employee or the
 * certificate is not found.
 */
#include "payroll/absence/reefss.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/absence/sumfobol.h"

#include <QDate>

#include <algorithm>
#include <utility>

namespace {

using TEntries = std::initializer_list<std::pair<const char*, const char16_t*>>;

// Turns a table row such as {"0", "Черновик"} into "Черновик;0". The list keeps the order of the
// table.
QStringList Entries(TEntries entries)
{
    QStringList list;
    for (const auto& [code, text] : entries)
        list << QString::fromUtf16(text) + u';' + QString::fromLatin1(code);
    return list;
}

// Entries whose text starts with their code and a point: "01.заболевание;01".
QStringList CodedEntries(const char* none, std::initializer_list<const char16_t*> texts)
{
    // The "not chosen" entry carries no code in its text, so its code comes in separately as none.
    QStringList list{QStringLiteral("НЕ ВЫБРАНО;") + QString::fromLatin1(none)};
    for (const char16_t* text : texts) {
        const QString entry = QString::fromUtf16(text);
        // The code is whatever stands before the first point, so later points in the text do no
        // harm: "3.Поступление … до 01.01.2011г." gives "3", and "017.лечение …" gives "017" with
        // its zero kept. An entry without any point would get its whole text as the code.
        list << entry + u';' + entry.left(entry.indexOf(u'.'));
    }
    return list;
}

// The codes are not consecutive: 11 and 12 are absent, and NameOf gives an empty name for them.
// The text of code 10 is two adjacent literals that form one string.
const TEntries kBenefitKinds{
    {"0", u"НЕ ВЫБРАНО"},
    {"1", u"Нетрудоспособность"},
    {"2", u"Беременность и роды"},
    {"3", u"Ранние сроки беременности"},
    {"4", u"Рождение ребенка"},
    {"5", u"Уход за ребенком"},
    {"6", u"Проф. травма, болезнь"},
    {"7", u"Погребение"},
    {"8", u"Оплата доп. 4 дней для ухода за детьми-инвалидами"},
    {"9", u"Отпуск на весь период лечения и проезда к месту лечения и обратно"},
    {"10", u"Предупредительные меры по сокращению произв. травматизма и профзаболеваний работников и сан-кур "
           u"лечение работников, занятых на работах с вредными и (или) опасными производственными факторами"},
    {"13", u"Доп. Расходы Страхователя"},
    {"76", u"Возмещение Страхователю Погребения"},
};

// SetReeFssDefaults writes status 0 on a copied row, so the draft has to keep that code.
const TEntries kStatuses{{"0", u"Черновик"}, {"1", u"Экспортирован"}, {"2", u"Возврат"}};

// Compares the codes as numbers, not as text, and takes the first match. A code missing from the
// table falls through to the empty string.
QString NameOf(const TEntries& entries, int code)
{
    for (const auto& [key, text] : entries)
        if (QString::fromLatin1(key).toInt() == code)
            return QString::fromUtf16(text);
    return QString();
}

// Never returns null: an unknown column throws with its name in the message, which is why callers
// use the result without a check. When that happens in the middle of a filling, the fields set
// earlier stay changed in the record.
TFldRec* Field(TTableRec& rec, const char* name)
{
    TFldRec* field = rec.FindField(QString::fromLatin1(name));
    if (!field)
        throw std::runtime_error(std::string("ZpReeFss has no column ") + name);
    return field;
}

void SetInt(TTableRec& rec, const char* name, int value)
{
    Field(rec, name)->SetAsInteger(value);
}

int IntOf(TTableRec& rec, const char* name)
{
    return Field(rec, name)->GetAsInteger();
}

// Picks the kinds whose average daily earnings come from MidSumDeti instead of MidSum. Kind 3,
// early pregnancy, is not among them and takes the ordinary average.
bool MaternityKind(int kind)
{
    return kind == 2 || kind == 4 || kind == 5;
}

// The kept bank of the record: the employee's own where the database has
// several banks and he has one, else the last one typed on a record.
void FillBank(TTableRec& rec, TLwQuery& emp, const TReeFssFillContext& context)
{
    // Reads the employee row its caller has open, so it has to run before that query is closed.
    const int bank = emp.FieldByName(QStringLiteral("BankId")).AsInteger();
    // With a single bank in the reference, or an employee whose BankId is 0, the BIC and name come
    // from the saved pair below and the record's BankId is left alone.
    if (context.HasSeveralBanks && bank != 0) {
        SetInt(rec, "BankId", bank);
        TLwQuery query(rec.DatabaseName());
        RunQueryLines(&query, true, {QStringLiteral("SELECT BIK, Name FROM ZpBank WHERE ID=") + SqlInt(bank)});
        if (!query.IsEmpty()) {
            Field(rec, "Account_Bic")->SetAsString(query.FieldByName(QStringLiteral("BIK")).AsString());
            Field(rec, "Account_Name")->SetAsString(query.FieldByName(QStringLiteral("Name")).AsString());
        }
        query.Close();
        return;
    }
    Field(rec, "Account_Bic")->SetAsString(context.SavedBic);
    Field(rec, "Account_Name")->SetAsString(context.SavedBankName);
}

} // namespace

QString BenefitKindName(int code)
{
    return NameOf(kBenefitKinds, code);
}

QString ReeStatusName(int code)
{
    return NameOf(kStatuses, code);
}

QStringList ReeFssChoiceList(TReeFssList list)
{
    // There is no default branch: a value outside the enumeration reaches the empty list at the
    // end. Lists whose texts begin with the code go through CodedEntries, while the others state
    // code and text separately.
    switch (list) {
    case TReeFssList::BenefitKind:
        return Entries(kBenefitKinds);
    case TReeFssList::Status:
        return Entries(kStatuses);
    case TReeFssList::CalcCondition:
        return CodedEntries(
            "0",
            {u"43.лицо, относящееся к категории лиц, подвергшихся воздействию радиации",
             u"44.лицо, приступившее к работе в районах Крайнего Севера и приравненных к ним местностях до 2007 года и "
             u"продолжающее работать в этих местностях",
             u"45.лицо, имеющее инвалидность",
             u"46.трудовой договор менее 6 месяцев (не заполняется в случае заболевания туберкулезом)",
             u"47.заболевание или травма, которые наступили в течение 30 календарных дней со дня прекращения работы "
             u"(не  заполняется в случае заболевания туберкулезом)",
             u"48.уважительная причина нарушения режима",
             u"49.продолжительность заболевания превышает 4 месяца подряд (для лиц, имеющих инвалидность, за "
             u"исключением заболевания туберкулезом)",
             u"50.продолжительность заболевания превышает 5 месяцев в календарном году (для лиц, имеющих "
             u"инвалидность, за исключением заболевания туберкулезом)",
             u"51.неполное рабочее время"});
    case TReeFssList::RecalcReason:
        return CodedEntries(
            "0",
            {u"1.Представлены дополнительные сведения о выплатах в расчетном периоде",
             u"2.Поступление от застрахованного лица заявления о замене одного года или двух лет расчетного периода "
             u"предшествующими годами",
             u"3.Поступление заявления от застрахованного лица о применении норм законодательства при исчислении "
             u"среднего заработка, действовавшего до 01.01.2011г.(для пособия по беременности и родам)",
             u"4.По результатам документальной выездной (камеральной) проверки",
             u"5.Перерасчет листка нетрудоспособности при признании несчастного случая на производстве страховым",
             u"6.Перерасчет листка нетрудоспособности в случае ошибки в расчете работодателя",
             u"7.Иное (указать на обороте справки)"});
    case TReeFssList::Reason:
        return CodedEntries(
            "0",
            {u"01.заболевание", u"02.травма", u"03.карантин",
             u"04.несчастный случай на производстве или его последствия", u"05.отпуск по беременности и родам",
             u"06.протезирование в стационаре", u"07.профессиональное заболевание или его обострение",
             u"08.долечивание в санатории", u"09.уход за больным членом семьи",
             u"10.иное состояние (отравление, проведение манипуляций и др.)", u"11.Заболевание туберкулезом",
             u"12.в случае заболевания ребенка, включенного в перечень заболеваний определяемых "
             u"Минздравсоцразвития России",
             u"13.ребенок-инвалид", u"14.поствакцинальное осложнение или злокачественное новообразование у ребенка",
             u"15.ВИЧ-инфицированный ребенок"});
    case TReeFssList::Treatment:
        return CodedEntries(
            "0",
            {u"017.лечение в специализированном санатории",
             u"018.санаторно-курортное лечение в связи с несчастным случаем на производстве в период временной "
             u"нетрудоспособности (до направления на МСЭ)",
             u"019.лечение в клинике научно-исследовательского учреждения (института) курортологии, физиотерапии и "
             u"реабилитации",
             u"020.дополнительный отпуск по беременности и родам",
             u"021.заболевание или травма, наступившие вследствие алкогольного, наркотического, токсического "
             u"опьянения или действий, связанных с таким опьянением"});
    case TReeFssList::Relation:
        return CodedEntries("0", {u"38.мать", u"39.отец", u"40.опекун", u"41.попечитель",
                                  u"42.иной родственник, фактически осуществляющий уход за ребенком"});
    case TReeFssList::MseResult:
        return CodedEntries("0", {u"31.продолжает болеть", u"32.установлена инвалидность",
                                  u"33.изменена группа инвалидности", u"34.умер",
                                  u"35.отказ от проведения медико-социальной экспертизы", u"36.явился трудоспособным",
                                  u"37.долечивание"});
    case TReeFssList::RefType: {
        QStringList list;
        // One arg call replaces every %1, so form 24 gives a text that starts with "24.", names
        // form 24 and ends with the code ";24".
        for (int form : {24, 25, 26})
            list << QStringLiteral("%1. Справка о рождении ребенка, выданная органами ЗАГСа форма %1 ;%1").arg(form);
        return list;
    }
    case TReeFssList::Owner:
        return Entries({{"0", u"представитедь"}, {"1", u"заявитель"}});
    case TReeFssList::CalcMethod:
        return Entries({{"0", u"до 2011 г."}, {"1", u"2011 г."}});
    case TReeFssList::PaymentType:
        return Entries({{"0", u"почтовый перевод"}, {"1", u"банк"}});
    }
    return QStringList();
}

void SetReeFssDefaults(TTableRec& rec, int mode, const TReeFssNewRow& row)
{
    // In other modes, such as the editing of an existing row, nothing may be overwritten, so the
    // record is left untouched.
    if (mode != 1 && mode != 8)
        return;
    if (mode == 1) {
        SetInt(rec, "MainCode", row.MainCode);
        SetInt(rec, "MainSpr", row.MainSpr);
        SetInt(rec, "EmpCode", row.EmpCode);
        Field(rec, "CalcMY")->SetAsDateTime(row.CalcMY);
        SetInt(rec, "Primary_Flag", 1);
        SetInt(rec, "KF_SHORT_DAY", 1);
        // In the choice lists this 1 stands for "заявитель"; the 1 of Payment_Type stands for
        // "банк" and that of Calc_Method for "2011 г.".
        SetInt(rec, "Owner_Flag", 1);
        SetInt(rec, "Payment_Type", 1);
        SetInt(rec, "Calc_Method", 1);
        Field(rec, "KF_Reg")->SetAsString(QStringLiteral("120"));
        SetInt(rec, "FSS_Payment_Flag", 1);
    } else {
        // A copy keeps the person, flags and coefficients of its source. Only what belongs to the
        // source's own submission is reset: the month, the status, the registry number and the
        // recorded errors.
        Field(rec, "CalcMY")->SetAsDateTime(row.CalcMY);
        SetInt(rec, "Status", 0);
        Field(rec, "ReeXml_No")->SetNull();
        Field(rec, "CauBad")->SetNull();
        SetInt(rec, "FSS_Payment_Flag", 1);
    }
    // Both modes get the server's date with the time cut off.
    Field(rec, "Doc_Dt1")->SetAsDateTime(row.Today.DatePart());
}

bool FillReeFssFromEmployee(TTableRec& rec, const TReeFssFillContext& context)
{
    TLwQuery emp(rec.DatabaseName());
    // Selecting emp.* keeps the query valid on a database whose ZpEmp lacks the Account column.
    // That field is asked for by name only under HasEmpAccount below.
    RunQueryLines(&emp, true,
                  {QStringLiteral("SELECT emp.*"), QStringLiteral("FROM ZpEmp emp"),
                   QStringLiteral("WHERE emp.KeyEmp=") + SqlInt(IntOf(rec, "EmpCode"))});
    if (emp.IsEmpty())
        return false;
    Field(rec, "Work_Contract_Finish_Dt")->SetAsDateTime(emp.FieldByName(QStringLiteral("EndDate")).AsDateTime());
    if (context.HasEmpAccount)
        Field(rec, "Account")->SetAsString(emp.FieldByName(QStringLiteral("Account")).AsString());
    FillBank(rec, emp, context);
    emp.Close();

    int year = 0, month = 0, day = 0;
    // The record's own month, not today's date, decides which certificates count and which two
    // years are the usual ones.
    Field(rec, "CalcMY")->GetAsDateTime().Decode(year, month, day);
    TLwQuery hdr(rec.DatabaseName());
    // The LEFT JOIN keeps a certificate that has no lines, and the grouping folds its lines into
    // one row. Deduction lines are stored negative and day lines carry no amounts, so plain sums
    // give net earnings and days without looking at TypeCode. RegDate is grouped only because the
    // ordering needs it; the higher ID decides between certificates of one date.
    RunQueryLines(&hdr, true,
                  {QStringLiteral("SELECT Hdr.cYear1, Hdr.cYear2, Hdr.cOtherSum1, Hdr.cOtherSum2,"),
                   QStringLiteral("Hdr.MidSum, Hdr.MidSumDeti, Hdr.cMSum1, Hdr.cMSum2,"),
                   QStringLiteral("SUM(Lst.cSum1) AS sum1, SUM(Lst.cSum2) AS sum2, SUM(Lst.NeRab1) AS NeRab1,"
                                  " SUM(Lst.NeRab2) AS NeRab2"),
                   QStringLiteral("FROM ZpSumFoBol Hdr"),
                   QStringLiteral("LEFT OUTER JOIN ZpSumFoBolLst Lst ON Lst.HdrCode=Hdr.ID"),
                   QStringLiteral("WHERE Hdr.MainSpr=") + SqlInt(IntOf(rec, "MainSpr")),
                   QStringLiteral("AND Hdr.MainCode=") + SqlInt(IntOf(rec, "MainCode")),
                   QStringLiteral("AND Hdr.RegDate>=") + SqlDate(TDateTime::FromDate(year, 1, 1)),
                   QStringLiteral("GROUP BY Hdr.ID, Hdr.cYear1, Hdr.cYear2, Hdr.cOtherSum1, Hdr.cOtherSum2,"
                                  " Hdr.MidSum, Hdr.MidSumDeti, Hdr.RegDate, Hdr.cMSum1, Hdr.cMSum2"),
                   QStringLiteral("ORDER BY Hdr.RegDate DESC, Hdr.ID DESC LIMIT 1")});
    // The dismissal date, account and bank are already on the record at this point; the years and
    // sums keep their earlier values.
    if (hdr.IsEmpty())
        return false;
    const auto money = [&hdr](const char* name) { return hdr.FieldByName(QString::fromLatin1(name)).AsCurrency(); };
    const auto number = [&hdr](const char* name) { return hdr.FieldByName(QString::fromLatin1(name)).AsInteger(); };
    const int year1 = number("cYear1");
    const int year2 = number("cYear2");
    SetInt(rec, "Year1", year1);
    SetInt(rec, "Year2", year2);
    // The earlier of two different years more than two years back: the years
    // were replaced, the replaced ones being the two before the record's.
    const bool replaced = (year1 < year2 && year1 < year - 2) || (year2 < year1 && year2 < year - 2);
    if (replaced) {
        SetInt(rec, "Year_Change_Flag", 1);
        SetInt(rec, "Year1_Old", year - 2);
        SetInt(rec, "Year2_Old", year - 1);
    } else {
        // The filling can run again on the same record, so marks left by an earlier certificate
        // have to be cleared here.
        Field(rec, "Year_Change_Flag")->SetNull();
        Field(rec, "Year1_Old")->SetNull();
        Field(rec, "Year2_Old")->SetNull();
    }
    // These sums go to the record uncapped, while Base_Avg_Sal below caps each year on its own.
    // Earnings of 900000 and 500000 with caps of 800000 and 850000 give 800000 + 500000 = 1300000;
    // capping the total instead would let one year use up the other's unused room.
    const Currency sum1 = money("sum1") + money("cOtherSum1");
    const Currency sum2 = money("sum2") + money("cOtherSum2");
    Field(rec, "Base_Sum1")->SetAsCurrency(sum1);
    Field(rec, "Base_Sum2")->SetAsCurrency(sum2);
    // The kind is read from the record, so Doc_Type must be set before the filling starts.
    if (MaternityKind(IntOf(rec, "Doc_Type"))) {
        Field(rec, "BASE_AVG_DAILY_SAL")->SetAsCurrency(money("MidSumDeti"));
        // Calendar days of both years less the unworked ones: 2020 and 2021 with 20 and 11
        // unworked days give 366 - 20 + 365 - 11 = 700.
        SetInt(rec, "Base_Calc_Days", YearDays(year1) - number("NeRab1") + YearDays(year2) - number("NeRab2"));
    } else {
        Field(rec, "BASE_AVG_DAILY_SAL")->SetAsCurrency(money("MidSum"));
    }
    // A year whose cap is empty or 0 counts 0.
    Field(rec, "Base_Avg_Sal")->SetAsCurrency(std::min(sum1, money("cMSum1")) + std::min(sum2, money("cMSum2")));
    hdr.Close();
    return true;
}

QString ChooseReeFssBenefitKind(TTableRec& rec, int kind, const TReeFssFillContext& context)
{
    // Has to come before the filling, which chooses between the two daily averages by Doc_Type.
    // The kind stays set even when the filling fails.
    SetInt(rec, "Doc_Type", kind);
    return FillReeFssFromEmployee(rec, context) ? QString() : QStringLiteral("Нет справки для начисления больничных");
}
