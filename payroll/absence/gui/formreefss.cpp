/*
 * Edits one record of the ФСС registry, with the person's tax card of the year on a page of its
 * own. The constructor turns lists of field descriptions into editors, and binding ties them to
 * the registry record and, on the card page, to a second record. A changed field goes through
 * FieldChanged, which works out the dependent columns and then lets Switch set again what is
 * visible, enabled or emptied. Leaving a date or number field goes through the event filter to the
 * limit, year and date checks, which complain and move the focus but do not block saving. Saving
 * has its own required-field checks, and ApplyRec writes both records in one transaction when the
 * tax card was edited. The flags switching_ and refusing_ keep the form's own writes and focus
 * moves from starting these paths again.
 */
#include "payroll/absence/gui/formreefss.h"

#include "libmain/arm/customarm.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/fldmemoedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/sqltext.h"
#include "payroll/absence/gui/jpanel.h"
#include "payroll/absence/reefss.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/work/gui/bookfield.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// What one entry of a page description becomes. kText, kInt and kMoney share the plain edit,
// kCombo and kNumCombo differ in whether the column holds text or a number, and kGroup and
// kDoctors open a container that the following entries fall into until kEndGroup or the next
// container.
enum Kind { kText, kInt, kMoney, kDate, kCheck, kCombo, kNumCombo, kBook, kGroup, kEndGroup, kDoctors };

// The tax card's resident status list.
constexpr int kResidentList = -2;

// The settings section where the last bank typed on a record is kept for the
// next records.
const QString kBankSection = QStringLiteral("Реестры_ФСС");
// KeepBank writes these two keys and FieldChanged reads them back when a benefit kind is chosen,
// so both sides must use the same constants.
const QString kBicKey = QStringLiteral("Бик банка работника");
const QString kBankKey = QStringLiteral("Банк работника");

// Put before the keys of the tax card's editors. The card and the registry record both have a
// column Status, and without the prefix the second editor would replace the first in editors_ and
// labels_.
const QString kCardPrefix = QStringLiteral("card.");

// The kinds whose basis is the maternity one: pregnancy, child birth, child care.
bool MaternityKind(int kind)
{
    // Kind 3 is left out here although the child page and TKinds::NotMaternity treat 2 to 5 as one
    // range. The three sets are different on purpose of use: this one drives the calculation
    // period, the change of years and Base_Calc_Days.
    return kind == 2 || kind == 4 || kind == 5;
}

// An upper limit for a whole-number column, tested by CheckMax when the field is left. Lower
// limits are not part of the table.
struct TMax {
    // Latin letters, compared without regard to case and also used to find the editor that gets
    // the focus back.
    const char* Column;
    // UTF-8 text that opens the refusal message, so it has to be read with fromUtf8.
    const char* Caption;
    int Max; // 0: the current calculation year - 1
};

// A column belongs here once. Its editor must also be a kInt entry outside the tax card page,
// because Build watches the leaving of just those number fields.
const TMax kMaxValues[] = {
    {"INSUR_YY", "Страховой стаж лет", 100},
    {"INSUR_MM", "Страховой стаж месяцев", 11},
    {"NOT_INSUR_YY", "НЕ страховой стаж лет", 100},
    {"NOT_INSUR_MM", "НЕ страховой стаж месяцев", 11},
    {"Year1", "Год", 0},
    {"Year2", "Год", 0},
    {"Year1_Old", "Год", 0},
    {"Year2_Old", "Год", 0},
    {"SERV1_AGE", "Возраст лет", 120},
    {"SERV1_MM", "Возраст месяцев", 11},
    {"SERV1_DAYS", "Дней в году", 366},
};

// Which benefit kinds a date check is made for.
enum class TKinds { All, Sick, NotMaternity };

// Leaving the field Leaving compares First with Second: the first may not be
// later; the message names both, the focus goes to the one named.
struct TDateCheck {
    // The column whose editor loses the focus. The same two dates usually stand in two rows, one
    // for each end, so that the check runs whichever of them the clerk typed last.
    QString Leaving;
    // First and Second are columns of the registry record. A row is passed over when either column
    // is missing or empty, and equal dates are accepted.
    QString First;
    QString FirstName;
    QString Second;
    QString SecondName;
    // Compared with the record's Doc_Type at the moment of the check, not when the table is built.
    TKinds Kinds;
    // True sends the focus to First, false to Second. The rows for a pair of dates choose it so
    // that the focus returns to the field just left.
    bool FocusFirst;
};

// Stands as Second in the rows made by sub and by after. The former are run on leaving the other
// date, the latter on leaving this one.
const QString kSubmission = QStringLiteral("Doc_Dt1");
const QString kSubmissionName = QStringLiteral("Дата представления документов");

// Builds the rows in the order in which CheckDates tries them. The order matters most for the
// submission date, where the check stops at the first failure: the after rows decide which date is
// named when several are too late.
QList<TDateCheck> MakeDateChecks()
{
    QList<TDateCheck> c;
    // Takes focusFirst before kinds so that kinds can be left out, while the struct has them the
    // other way round. The append below puts them back in the struct's order.
    const auto pair = [&c](const QString& leaving, const QString& first, const QString& firstName,
                           const QString& second, const QString& secondName, bool focusFirst,
                           TKinds kinds = TKinds::All) {
        c.append({leaving, first, firstName, second, secondName, kinds, focusFirst});
    };
    // A date that may not come after the submission of the documents.
    const auto sub = [&pair](const QString& leaving, const QString& date, const QString& name,
                             TKinds kinds = TKinds::All) {
        pair(leaving, date, name, kSubmission, kSubmissionName, true, kinds);
    };
    const QString hire = QStringLiteral("Work_Contract_Start_Dt");
    const QString fire = QStringLiteral("Work_Contract_Finish_Dt");
    // Leaving the hire date focuses First and leaving the dismissal date focuses Second, although
    // both rows compare the same two columns and give the same message.
    pair(hire, hire, QStringLiteral("Дата приема"), fire, QStringLiteral("Дата увольнения"), true);
    sub(hire, hire, QStringLiteral("Дата приема"));
    pair(fire, hire, QStringLiteral("Дата приема"), fire, QStringLiteral("Дата увольнения"), false);
    const QString period = QStringLiteral("Причитается пособие за период С ");
    pair(QStringLiteral("DT1"), QStringLiteral("DT1"), period, QStringLiteral("DT2"), QStringLiteral("ПО"), true);
    // The benefit period is held against the submission date for kinds 1 and 6 alone. For other
    // kinds the period may run past the day the documents were handed in.
    sub(QStringLiteral("DT1"), QStringLiteral("DT1"), QStringLiteral("Дата начала пособия"), TKinds::Sick);
    pair(QStringLiteral("DT2"), QStringLiteral("DT1"), period, QStringLiteral("DT2"), QStringLiteral("ПО"), false);
    sub(QStringLiteral("DT2"), QStringLiteral("DT2"), QStringLiteral("Дата окончания пособия"), TKinds::Sick);
    const QString h1 = QStringLiteral("Hospital_Dt1");
    const QString h2 = QStringLiteral("Hospital_Dt2");
    const QString hospital = QStringLiteral("Находился в стационаре С ");
    pair(h1, h1, hospital, h2, QStringLiteral("ПО"), true);
    sub(h1, h1, QStringLiteral("Дата начала стационара"));
    pair(h2, h1, hospital, h2, QStringLiteral("ПО"), false);
    sub(h2, h2, QStringLiteral("Дата конца стационара"));
    // Each release record is checked within itself, against the submission date and against its
    // neighbours. Record 1 has no predecessor and record 3 no successor, hence the two conditions
    // on n.
    for (int n = 1; n <= 3; ++n) {
        const QString t1 = QStringLiteral("Treat%1_Dt1").arg(n);
        const QString t2 = QStringLiteral("Treat%1_Dt2").arg(n);
        const QString from = QStringLiteral("%1 запись освобождение от работы    C").arg(n);
        pair(t1, t1, from, t2, QStringLiteral("ПО"), true);
        sub(t1, t1, QStringLiteral("%1 Дата начала осв.от работы").arg(n), TKinds::NotMaternity);
        // For n = 2 this compares Treat1_Dt2 with Treat2_Dt1 on leaving the latter. Since only a
        // later First is refused, record 2 may begin on the very day record 1 ends.
        if (n > 1)
            pair(t1, QStringLiteral("Treat%1_Dt2").arg(n - 1),
                 QStringLiteral("Конец %1 записи освобождение от работы").arg(n - 1), t1,
                 QStringLiteral("Начало %1 записи освобождение от работы").arg(n), false);
        pair(t2, t1, from, t2, QStringLiteral("ПО"), false);
        sub(t2, t2, QStringLiteral("%1 Дата конца осв.от работы").arg(n), TKinds::NotMaternity);
        // The same neighbour check seen from the other side: for n = 1, leaving Treat1_Dt2
        // compares it with Treat2_Dt1 and the focus stays on the end date of record 1.
        if (n < 3)
            pair(t2, t2, QStringLiteral("Конец %1 записи освобождение от работы").arg(n),
                 QStringLiteral("Treat%1_Dt1").arg(n + 1),
                 QStringLiteral("Начало %1 записи освобождение от работы").arg(n + 1), true);
    }
    const QString ms = QStringLiteral("Calc_Mh_Period_Start");
    const QString mf = QStringLiteral("Calc_Mh_Period_Finish");
    const QString mother = QStringLiteral("Расчетный период для пособий по материнству С ");
    pair(ms, ms, mother, mf, QStringLiteral("ПО"), true);
    pair(mf, ms, mother, mf, QStringLiteral("ПО"), false);
    sub(QStringLiteral("Ln_Date"), QStringLiteral("Ln_Date"), QStringLiteral("Дата выдачи ЛН"));
    const QString d1 = QStringLiteral("Date1");
    const QString d2 = QStringLiteral("Date2");
    const QString d1Name = QStringLiteral("Дата изменения причины(путевки, родов)");
    const QString d2Name = QStringLiteral("Дата окончания путевки");
    sub(d1, d1, d1Name);
    pair(d1, d1, d1Name, d2, d2Name, true);
    sub(d2, d2, d2Name);
    pair(d2, d1, d1Name, d2, d2Name, false);
    sub(QStringLiteral("REF_12WEEK_DT"), QStringLiteral("REF_12WEEK_DT"),
        QStringLiteral("Дата справки о пост на учет до 12 недель"));
    sub(QStringLiteral("HOLID_ORD_DT"), QStringLiteral("HOLID_ORD_DT"), QStringLiteral("Дата приказа"));
    const QString ls = QStringLiteral("HOLID_DT_ST");
    const QString lf = QStringLiteral("HOLID_DT_FN");
    pair(ls, ls, QStringLiteral("Дата начала отпуска"), lf, QStringLiteral("Дата конца отпуска"), true);
    pair(lf, ls, QStringLiteral("Дата начала отпуска"), lf, QStringLiteral("Дата конца отпуска"), false);
    sub(QStringLiteral("CERT_DT"), QStringLiteral("CERT_DT"), QStringLiteral("Дата свидетельства"));
    sub(QStringLiteral("CERT_BR"), QStringLiteral("CERT_BR"), QStringLiteral("Дата рождения"));
    sub(QStringLiteral("CERT_DT_DATE"), QStringLiteral("CERT_DT_DATE"), QStringLiteral("Дата смерти"));
    // The other birth document's date is checked as the registry office's.
    for (const char* leaving : {"REF_24_DT", "O_CERT_DT"})
        sub(QString::fromLatin1(leaving), QStringLiteral("REF_24_DT"), QStringLiteral("Дата справки"));
    // Each of these certificates is checked on its own date. They share one message text, so the
    // focus shows the clerk which of the three is meant.
    for (const char* leaving : {"Ref_NPay_Other_Dt", "Ref_NPay_Father_Dt", "Ref_NPay_Mother_Dt"})
        sub(QString::fromLatin1(leaving), QString::fromLatin1(leaving),
            QStringLiteral("Дата справки о неполучении пособия"));
    sub(QStringLiteral("REF_FAMILY_DT"), QStringLiteral("REF_FAMILY_DT"), QStringLiteral("Дата договора"));

    // Leaving the submission date (sick leave and injury only): the dates
    // that may not come after it, the focus staying on it, the first one
    // found said.
    const auto after = [&pair](const QString& date, const QString& name) {
        // First is the other date and Second the submission date, so focusFirst is false to keep
        // the focus on the field being left.
        pair(kSubmission, date, name, kSubmission, kSubmissionName, false, TKinds::Sick);
    };
    after(QStringLiteral("DT1"), QStringLiteral("Дата начала пособия"));
    after(QStringLiteral("DT2"), QStringLiteral("Дата окончания пособия"));
    after(hire, QStringLiteral("Дата приема"));
    after(QStringLiteral("Ln_Date"), QStringLiteral("Дата выдачи ЛН"));
    after(d1, d1Name);
    after(d2, d2Name);
    after(QStringLiteral("REF_12WEEK_DT"), QStringLiteral("Дата справки о пост на учет до 12 недель"));
    after(QStringLiteral("HOLID_ORD_DT"), QStringLiteral("Дата приказа"));
    after(QStringLiteral("CERT_DT"), QStringLiteral("Дата свидетельства"));
    after(QStringLiteral("CERT_BR"), QStringLiteral("Дата рождения"));
    after(QStringLiteral("CERT_DT_DATE"), QStringLiteral("Дата смерти"));
    after(QStringLiteral("REF_24_DT"), QStringLiteral("Дата справки"));
    after(h1, QStringLiteral("Дата начала стационара"));
    after(h2, QStringLiteral("Дата конца стационара"));
    // These come last, so a release record is named only when none of the dates above is later
    // than the submission date.
    for (int n = 1; n <= 3; ++n) {
        after(QStringLiteral("Treat%1_Dt1").arg(n), QStringLiteral("%1 Дата начала осв.от работы").arg(n));
        after(QStringLiteral("Treat%1_Dt2").arg(n), QStringLiteral("%1 Дата конца осв.от работы").arg(n));
    }
    return c;
}

// Hands out one table shared by every card of this form. It holds column names and message texts
// but no record values, so sharing it is harmless.
const QList<TDateCheck>& DateChecks()
{
    // Built at the first check rather than at program start, and not built again for later cards.
    static const QList<TDateCheck> checks = MakeDateChecks();
    return checks;
}

// NotMaternity also accepts kind 0, that is, a record whose benefit kind is not chosen yet, while
// Sick refuses it. Kind 6 passes both and kind 3 passes neither.
bool KindsMatch(TKinds kinds, int kind)
{
    switch (kinds) {
    case TKinds::Sick:
        return kind == 1 || kind == 6;
    case TKinds::NotMaternity:
        return kind < 2 || kind > 5;
    default:
        return true;
    }
}

// Care for a relative: the reasons that open the page "для ЛН по уходу".
bool CareReason(const QString& reason)
{
    // Compared as text, so the leading zero counts: "09" is found and "9" is not. Blanks around
    // the stored code are removed before the search.
    static const QStringList reasons{QStringLiteral("09"), QStringLiteral("11"), QStringLiteral("12"),
                                     QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("15")};
    return reasons.contains(reason.trimmed());
}

// Gives null when the running workstation is of another type, and callers have to test for it.
// They then go on as if there were no choice of banks and no workstation settings.
TWgbkArm* WorkstationOrNull()
{
    return dynamic_cast<TWgbkArm*>(GetCustomArm());
}

// Column names are spelled in mixed case across the tables here, such as Doc_Dt1 beside CERT_DT,
// so they are compared without regard to case.
bool Is(const QString& column, const char* name)
{
    return column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The release record of a doctor's or chairman's column (1..3), 0 for none.
int TreatNumber(const QString& column)
{
    // Five letters and at least one more character are needed before the digit can be read. Any
    // other column, including an empty name, gives 0.
    if (column.size() < 6 || !column.startsWith(QLatin1String("Treat"), Qt::CaseInsensitive))
        return 0;
    // "Treat2_Dt1" gives 2. A character that is no digit makes toInt return 0, and a digit such as
    // 4 falls outside the three records, so both end as 0.
    const int n = column.mid(5, 1).toInt();
    return n >= 1 && n <= 3 ? n : 0;
}

} // namespace

// One entry of a page description, read by Build from top to bottom. The entry's place in the list
// decides both its place on the page and the group it lands in.
struct TFormReeFss::TField {
    QString Column;
    QString Caption;
    // Plain int because the enum is local to this source. The default makes an entry with no kind
    // a text field.
    int Kind = kText;
    // Required for drop-downs, books and doctors' panels. MakeEditor turns it into a TReeFssList
    // value or a book number without testing it, and Build uses it less one as an array index.
    int Arg = -1; // the drop-down list, the book number, the panel's record
};

// Builds every editor once. Records come and go later through BindControls, and fields that do not
// suit the record are hidden or disabled by Switch and not removed.
TFormReeFss::TFormReeFss(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormReeFss"));
    SetBaseCaption(QStringLiteral("Реестр для ФСС"));
    LockEnabled = true;
    resize(820, 680);
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QWidget(Body());
    top->setObjectName(QStringLiteral("pTop"));
    // Build casts the page's layout to QFormLayout without a test, so every widget passed to it
    // needs one beforehand.
    top->setLayout(new QFormLayout());
    layout->addWidget(top);
    Build(top, {{QStringLiteral("Status"), QStringLiteral("Статус ЛН"), kNumCombo, int(TReeFssList::Status)},
                {QStringLiteral("EmpCode"), QStringLiteral("Работник"), kBook, kSimpleEmpRefNumber},
                {QStringLiteral("Doc_Type"), QStringLiteral("Вид пособия"), kNumCombo, int(TReeFssList::BenefitKind)},
                {QStringLiteral("Doc_Dt1"), QStringLiteral("Дата предоставления документов"), kDate}});

    // Build watches dates and numbers but not drop-downs. This one needs watching as well, because
    // the event filter holds the focus here until a benefit kind is chosen.
    Editor(QStringLiteral("Doc_Type"))->installEventFilter(this);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_, 1);
    // The order must follow the Page values. They index the page list below, and Switch passes
    // them to the tab widget as tab numbers.
    const QStringList titles{QStringLiteral("Заполняется работодателем"),
                             QStringLiteral("Мед учреждение"),
                             QStringLiteral("Освобождение от работы"),
                             QStringLiteral("Данные банка и представителя"),
                             QStringLiteral("Декрет, дети"),
                             QStringLiteral("для ЛН по уходу"),
                             QStringLiteral("Карточка"),
                             QStringLiteral("Ошибки")};
    // Holds the inner widgets, while the tabs themselves hold the scroll areas around them. Code
    // that looks for a field's tab therefore has to ask isAncestorOf and cannot compare pointers.
    QList<QWidget*> page;
    for (const QString& title : titles) {
        auto* scroll = new QScrollArea(pages_);
        scroll->setWidgetResizable(true);
        auto* inner = new QWidget(scroll);
        inner->setLayout(new QFormLayout());
        scroll->setWidget(inner);
        pages_->addTab(scroll, title);
        page << inner;
    }
    // Must be set before the card page is built: Build compares its page with cardPage_ to decide
    // on the key prefix and on which fields to watch.
    cardPage_ = page[PageCard];
    auto* notice = new QLabel(QStringLiteral("Обратите внимание! Для первичного листка нетрудоспособности требуется "
                                             "указать период, за который причитается пособие, без учета дней, "
                                             "оплачиваемых работодателем"),
                              page[PageEmployer]);
    notice->setWordWrap(true);
    static_cast<QFormLayout*>(page[PageEmployer]->layout())->addRow(notice);
    Build(page[PageEmployer],
          {{QStringLiteral("Calc_condition1"), QStringLiteral("Условия исчисления 1"), kCombo,
            int(TReeFssList::CalcCondition)},
           {QStringLiteral("Work_Contract_Start_Dt"), QStringLiteral("Дата приема"), kDate},
           {QStringLiteral("Work_Contract_Finish_Dt"), QStringLiteral("Дата увольнения"), kDate},
           {QStringLiteral("DT1"), QStringLiteral("Причитается пособие за период С "), kDate},
           {QStringLiteral("DT2"), QStringLiteral("ПО"), kDate},
           {QStringLiteral("Calc_Days"), QStringLiteral("Количество дней нетрудоспособности"), kInt},
           {QStringLiteral("INSUR_YY"), QStringLiteral("Страховой стаж лет"), kInt},
           {QStringLiteral("INSUR_MM"), QStringLiteral("Страховой стаж месяцев"), kInt},
           {QStringLiteral("NOT_INSUR_YY"), QStringLiteral("НЕ страховой стаж лет"), kInt},
           {QStringLiteral("NOT_INSUR_MM"), QStringLiteral("НЕ страховой стаж месяцев"), kInt},
           {QStringLiteral("Base_Avg_Sal"), QStringLiteral("Средний заработок для исчисления пособия"), kMoney},
           {QStringLiteral("BASE_AVG_DAILY_SAL"), QStringLiteral("Средний дневной заработок"), kMoney},
           {QStringLiteral("Base_Calc_Days"), QStringLiteral("Число календарных дней, учитываемых в расчетном периоде"),
            kInt},
           {QStringLiteral("Type_Info"), QStringLiteral("Перерасчет"), kCheck},
           {QStringLiteral("Recalc_Reason_Code"), QStringLiteral("Причина перерасчета"), kNumCombo,
            int(TReeFssList::RecalcReason)},
           {QStringLiteral("Year_Change_Flag"), QStringLiteral("Отметка о замене годов для расчета"), kCheck},
           {QStringLiteral("Year1_Old"), QStringLiteral("Год замены 1"), kInt},
           {QStringLiteral("Year2_Old"), QStringLiteral("Год замены 2"), kInt},
           {QStringLiteral("Year1"), QStringLiteral("Год 1 (на который заменили)"), kInt},
           {QStringLiteral("Year2"), QStringLiteral("Год 2(на который заменили)"), kInt},
           {QStringLiteral("Base_Sum1"), QStringLiteral("Сумма заработка за год 1"), kMoney},
           {QStringLiteral("Base_Sum2"), QStringLiteral("Сумма заработка за год 2"), kMoney},
           {QStringLiteral("Owner_Flag"), QStringLiteral("Получатель пособия"), kNumCombo, int(TReeFssList::Owner)},
           {QStringLiteral("Payment_Type"), QStringLiteral("Способ перечисления"), kNumCombo,
            int(TReeFssList::PaymentType)},
           {QStringLiteral("Calc_Method"), QStringLiteral("Расчет по закону соотв. года"), kNumCombo,
            int(TReeFssList::CalcMethod)},
           {QStringLiteral("FSS_Payment_Flag"),
            QStringLiteral("Есть оплата периода , за который начисляется пособие за счет ФСС"), kCheck}});

    Build(
        page[PageLpu],
        {{QStringLiteral("Ln_Code"), QStringLiteral("Номер листка нетрудоспособности"), kText},
         {QStringLiteral("Primary_Flag"), QStringLiteral("Первичный"), kCheck},
         {QStringLiteral("Duplicate_Flag"), QStringLiteral("Дубликат"), kCheck},
         {QStringLiteral("Prev_Ln_Code"), QStringLiteral("Продолжение листка № "), kText},
         {QStringLiteral("Ln_Date"), QStringLiteral("Дата выдачи ЛН"), kDate},
         {QStringLiteral("Reason1"), QStringLiteral("Причина нетрудоспособности 1"), kCombo, int(TReeFssList::Reason)},
         {QStringLiteral("Reason2"), QStringLiteral("Условия лечения"), kCombo, int(TReeFssList::Treatment)},
         {QStringLiteral("Reason3"), QStringLiteral("Причина нетрудоспособности 2"), kCombo, int(TReeFssList::Reason)},
         {QStringLiteral("Hospital_Dt1"), QStringLiteral("Находился в стационаре С "), kDate},
         {QStringLiteral("Hospital_Dt2"), QStringLiteral("ПО"), kDate},
         {QStringLiteral("Lpu_Id"), QStringLiteral("Медицинское учреждение"), kBook, kLpuRefNumber},
         {QStringLiteral("Date1"),
          QStringLiteral("Дата изменения причины нетрудоспособности, предполагаемая дата родов, дата начала путевки."),
          kDate},
         {QStringLiteral("Date2"), QStringLiteral("Дата окончания путевки"), kDate},
         {QStringLiteral("VOUCHER_NO"), QStringLiteral("Номер путевки"), kText},
         {QStringLiteral("VOUCHER_OGRN"), QStringLiteral("ОГРН санатория или клиники НИИ"), kText},
         {QStringLiteral("gReturn"), QStringLiteral("Приступить к работе "), kGroup},
         {QStringLiteral("Return_Date_Lpu"), QStringLiteral("1. Приступить к работе С  "), kDate},
         {QStringLiteral("Other_State_Dt"), QStringLiteral("2. Иное дата"), kDate},
         {QStringLiteral("Mse_result"), QStringLiteral("код"), kCombo, int(TReeFssList::MseResult)},
         {QStringLiteral("NEXT_LN_CODE"), QStringLiteral("3. № ЛН - продолжения текущего"), kText}});

    // The two dates of a record stand before the kDoctors entry and so outside the panel. Switch
    // keeps the panels of records 2 and 3 minimized until both dates are set, and the clerk must
    // still be able to reach them.
    QList<TField> treat;
    for (int n = 1; n <= 3; ++n) {
        const QString t = QStringLiteral("Treat%1_").arg(n);
        treat << TField{t + QStringLiteral("Dt1"), QStringLiteral("%1 запись освобождение от работы    C").arg(n),
                        kDate}
              << TField{t + QStringLiteral("Dt2"), QStringLiteral("ПО"), kDate}
              << TField{QString(), QString(), kDoctors, n}
              << TField{t + QStringLiteral("DoctorFio_Code"), QStringLiteral("ФИО врача %1").arg(n), kBook,
                        kDoctorFioRefNumber}
              << TField{t + QStringLiteral("Doctor_Code"), QStringLiteral("Должность врача %1").arg(n), kBook,
                        kDoctorPostRefNumber}
              << TField{t + QStringLiteral("Doc_Id"), QStringLiteral("Идентификационный номер врача %1").arg(n), kText}
              << TField{t + QStringLiteral("DoctorFio2_Code"), QStringLiteral("ФИО врача председателя ВК %1").arg(n),
                        kBook, kDoctorFioRefNumber}
              << TField{t + QStringLiteral("Doctor2_Code"), QStringLiteral("Должность врача председателя ВК %1").arg(n),
                        kBook, kDoctorPostRefNumber}
              << TField{t + QStringLiteral("Doc2_Id"),
                        QStringLiteral("Идентификац.номер врача председателя ВК %1").arg(n), kText}
              << TField{QString(), QString(), kEndGroup};
    }
    Build(page[PageTreat], treat);

    // A new kGroup closes the one before it, since Build adds groups to the page and not to each
    // other. The representative's document is therefore a sibling of gAgent, and Switch has to
    // show or hide the two separately.
    Build(page[PageBank],
          {{QStringLiteral("gBank"), QStringLiteral("Банковские реквизиты "), kGroup},
           {QStringLiteral("Account_Bic"), QStringLiteral("БИК банка"), kText},
           {QStringLiteral("Account_Name"), QStringLiteral("Наименование банка"), kText},
           {QStringLiteral("Account"), QStringLiteral("Номер счета"), kText},
           {QStringLiteral("BankId"), QStringLiteral("Выбор банка из справочника"), kBook, kZpBankRefNumber},
           {QStringLiteral("gAgent"), QStringLiteral("Представитель"), kGroup},
           {QStringLiteral("SurName2"), QStringLiteral("Фамилия"), kText},
           {QStringLiteral("Name2"), QStringLiteral("Имя"), kText},
           {QStringLiteral("Patronimic2"), QStringLiteral("Отчество"), kText},
           {QStringLiteral("gAgentDoc"), QStringLiteral("  Документ представителя, удостоверяющий личность  "), kGroup},
           {QStringLiteral("Id2_Type"), QStringLiteral("Вид документа"), kBook, kEmpDocRefNumber},
           {QStringLiteral("ID2_NO"), QStringLiteral("Серия, номер"), kText},
           {QStringLiteral("ID2_DT"), QStringLiteral("Дата выдачи"), kDate},
           {QStringLiteral("ID2_Dept"), QStringLiteral("Кем выдан"), kText}});

    // The four groups from gOther on are shown by benefit kind. Switch finds them by these names
    // in lower case, so renaming one here means changing it there too.
    Build(
        page[PageChild],
        {{QStringLiteral("gCert"), QStringLiteral("Свидетельство"), kGroup},
         {QStringLiteral("CERT_NO"), QStringLiteral("Серия и номер свидетельства"), kText},
         {QStringLiteral("CERT_DT"), QStringLiteral("Дата выдачи"), kDate},
         {QStringLiteral("CERT_BR"), QStringLiteral("Дата рождения"), kDate},
         {QStringLiteral("CERT_DT_DATE"), QStringLiteral("Дата смерти"), kDate},
         {QStringLiteral("CERT_SURNAME"), QStringLiteral("Фамилия"), kText},
         {QStringLiteral("CERT_NAME"), QStringLiteral("Имя"), kText},
         {QStringLiteral("CERT_PATRONIMIC"), QStringLiteral("Отчество"), kText},
         {QStringLiteral("REF_TYPE"), QStringLiteral("Вид справки о рождении: "), kNumCombo, int(TReeFssList::RefType)},
         {QStringLiteral("REF_24_NO"), QStringLiteral("Серия и номер"), kText},
         {QStringLiteral("REF_24_DT"), QStringLiteral("Дата выдачи"), kDate},
         {QStringLiteral("O_CERT_NO"), QStringLiteral("Иной документ о рождении №"), kText},
         {QStringLiteral("O_CERT_DT"), QStringLiteral("Дата выдачи"), kDate},
         {QStringLiteral("gOrder"), QStringLiteral("Приказ о предоставлении отпуска по уходу за ребенком"), kGroup},
         {QStringLiteral("HOLID_ORD_NO"), QStringLiteral("№ приказа о предоставлении отпуска по уходу за ребенком"),
          kText},
         {QStringLiteral("HOLID_ORD_DT"), QStringLiteral("Дата приказа"), kDate},
         {QStringLiteral("HOLID_DT_ST"), QStringLiteral("Начало отпуска"), kDate},
         {QStringLiteral("HOLID_DT_FN"), QStringLiteral("Окончание "), kDate},
         {QStringLiteral("HOLID_CH_ORD_NO"),
          QStringLiteral("№ приказа о замене послеродового отпуска на отпуск по уходу за ребенком"), kText},
         {QStringLiteral("HOLID_CH_ORD_DT"), QStringLiteral("Дата приказа"), kDate},
         {QStringLiteral("gEarly"), QStringLiteral("Ранние сроки беременности"), kGroup},
         {QStringLiteral("Pregn12W_Flag"), QStringLiteral("Поставлена на учет до 12 нед беременности"), kCheck},
         {QStringLiteral("REF_12WEEK_NO"), QStringLiteral("Номер справки"), kText},
         {QStringLiteral("REF_12WEEK_DT"), QStringLiteral("Дата справки"), kDate},
         {QStringLiteral("Calc_Mh_Period_Start"), QStringLiteral("Расчетный период для пособий по материнству С "),
          kDate},
         {QStringLiteral("Calc_Mh_Period_Finish"), QStringLiteral("ПО"), kDate},
         {QStringLiteral("CHILD_SER"), QStringLiteral("Очередность рождения ( серийно начиная с 1)"), kInt},
         {QStringLiteral("MultPatr"), QStringLiteral("Несколько детей до 1.5 лет"), kCheck},
         {QStringLiteral("Role_Wage"), QStringLiteral("Оклад"), kMoney},
         {QStringLiteral("Avg_Sal"), QStringLiteral("Среднемесячный заработок "), kMoney},
         {QStringLiteral("OTHER_CHILD_FLAG_BR"),
          QStringLiteral("Наличие документа о другом ребенке\\детей: о рождении"), kCheck},
         {QStringLiteral("OTHER_CHILD_FLAG_DT"), QStringLiteral("Наличие документа о другом ребенке\\детей: о смерти"),
          kCheck},
         {QStringLiteral("gOther"), QStringLiteral("Справка от другого родителя о неполучении пособия"), kGroup},
         {QStringLiteral("Ref_NPay_Other_No"),
          QStringLiteral("Справка от другого родителя о неполучении пособия:Серия и номер "), kText},
         {QStringLiteral("Ref_NPay_Other_Dt"), QStringLiteral("Дата справки"), kDate},
         {QStringLiteral("gFamily"), QStringLiteral("Справка от матери о неполучении пособия"), kGroup},
         {QStringLiteral("REF_FAMILY_NO"), QStringLiteral("Договор передачи в другую семью:Серия и номер "), kText},
         {QStringLiteral("REF_FAMILY_DT"), QStringLiteral("Дата выдачи"), kDate},
         {QStringLiteral("gFather"), QStringLiteral("Справка от отца о неполучении пособия"), kGroup},
         {QStringLiteral("Ref_NPay_Father_No"), QStringLiteral("Справка от отца о неполучении пособия:Серия и номер "),
          kText},
         {QStringLiteral("Ref_NPay_Father_Dt"), QStringLiteral("Дата справки"), kDate},
         {QStringLiteral("gMother"), QStringLiteral("Справка от матери о неполучении пособия"), kGroup},
         {QStringLiteral("Ref_NPay_Mother_No"),
          QStringLiteral("Справка от матери о неполучении пособия:Серия и номер "), kText},
         {QStringLiteral("Ref_NPay_Mother_Dt"), QStringLiteral("Дата справки"), kDate}});

    Build(page[PageCare],
          {{QStringLiteral("SERV1_FIO"), QStringLiteral("ФИО родственника, за которым осуществляется уход"), kText},
           {QStringLiteral("SERV1_RELATION_CODE"), QStringLiteral("Родственная связь"), kNumCombo,
            int(TReeFssList::Relation)},
           {QStringLiteral("SERV1_AGE"), QStringLiteral("Возраст лет"), kInt},
           {QStringLiteral("SERV1_MM"), QStringLiteral("Возраст месяцев"), kInt},
           {QStringLiteral("SERV1_DAYS"),
            QStringLiteral("Количество календарных дней, использованных в текущем году по уходу за этим "
                           "родственником(если он приходится ребенком)"),
            kInt}});

    // These columns belong to the tax card record and not to the registry one. The entry kEndGroup
    // after Status puts the appointment and employment fields back on the page itself, between two
    // groups.
    Build(cardPage_,
          {{QStringLiteral("Inn"), QStringLiteral("ИНН"), kText},
           {QStringLiteral("StNom"), QStringLiteral("Номер страхового свидетельства"), kText},
           {QStringLiteral("gCardDoc"), QStringLiteral("  Документ, удостоверяющий личность  "), kGroup},
           {QStringLiteral("RefCode"), QStringLiteral("Вид документа"), kBook, kEmpDocRefNumber},
           {QStringLiteral("DocNum"), QStringLiteral("Серия, номер"), kText},
           {QStringLiteral("DocDate"), QStringLiteral("Дата выдачи"), kDate},
           {QStringLiteral("DocDistr"), QStringLiteral("Кем выдан"), kText},
           {QStringLiteral("BirthDay"), QStringLiteral("Дата рождения"), kDate},
           {QStringLiteral("gCardAddress"), QStringLiteral("  Адрес  "), kGroup},
           {QStringLiteral("CntrCode"), QStringLiteral("Код страны"), kInt},
           {QStringLiteral("Ind"), QStringLiteral("Индекс"), kText},
           {QStringLiteral("RegCode"), QStringLiteral("Код региона"), kText},
           {QStringLiteral("Rajon"), QStringLiteral("Район"), kText},
           {QStringLiteral("City"), QStringLiteral("Город"), kText},
           {QStringLiteral("NasPunkt"), QStringLiteral("Нас. пункт"), kText},
           {QStringLiteral("Street"), QStringLiteral("Улица"), kText},
           {QStringLiteral("BldNum"), QStringLiteral("Дом"), kText},
           {QStringLiteral("KorpNum"), QStringLiteral("Корпус"), kText},
           {QStringLiteral("AprNum"), QStringLiteral("Квартира"), kText},
           {QStringLiteral("PostAddress"), QStringLiteral("Почтовый адрес"), kText},
           {QStringLiteral("Phone"), QStringLiteral("Телефон"), kText},
           {QStringLiteral("gCardStatus"), QStringLiteral(" Статус "), kGroup},
           {QStringLiteral("CountryCode"), QStringLiteral("Гражданство (код страны)"), kText},
           {QStringLiteral("StatusDoc"), QStringLiteral("Документ, подтверждающий статус"), kInt},
           {QStringLiteral("Status"), QStringLiteral("Статус"), kNumCombo, kResidentList},
           {QString(), QString(), kEndGroup},
           {QStringLiteral("PostDate"), QStringLiteral("Дата назначения"), kDate},
           {QStringLiteral("PostCode"), QStringLiteral("Должность"), kBook, kIncPostRefNumber},
           {QStringLiteral("BegDate"), QStringLiteral("Дата приема на работу"), kDate},
           {QStringLiteral("EndDate"), QStringLiteral("Дата увольнения"), kDate},
           {QStringLiteral("gCardOtv"), QStringLiteral("   Ответственный за ведение налоговой карточки  "), kGroup},
           {QStringLiteral("OtvCode"), QStringLiteral("Таб. №"), kBook, kSimpleEmpRefNumber},
           {QStringLiteral("PostOtvCode"), QStringLiteral("Должность"), kBook, kIncPostRefNumber}});

    // Made by hand, as Build has no kind for a memo. It goes without a label and so has no entry
    // in labels_.
    memoBad_ = new TFldMemoEdit(page[PageErrors]);
    memoBad_->setObjectName(QStringLiteral("MemoBad"));
    memoBad_->SetFieldName(QStringLiteral("CauBad"));
    static_cast<QFormLayout*>(page[PageErrors]->layout())->addRow(memoBad_);
    // The key is in lower case like those Build makes, which lets the memo be found by its column
    // like the other editors.
    editors_.insert(QStringLiteral("caubad"), memoBad_);

    // The bank chosen from the book is offered only where there are several.
    TWgbkArm* arm = WorkstationOrNull();
    // Without a workstation of the expected type the choice is hidden too. The BIC, bank name and
    // account number stay open for typing.
    ShowField(QStringLiteral("BankId"), arm && arm->HasSeveralBanks());

    // Notices without a field are ignored, and so is whatever happens while switching_ is set,
    // that is, during binding and inside Switch. Columns written by FieldChanged itself are not
    // held back, so one change may lead to another.
    DataSrc().OnRecordChanged = [this](TRecSource*, TFldRec* field) {
        if (field && !switching_)
            FieldChanged(field->FieldName());
    };
}

// If no record was ever shown, Switch has not touched the book, doctorsBook_ is null and there is
// nothing to give back.
TFormReeFss::~TFormReeFss()
{
    // The doctors' book is the workstation's: it gets its own condition back.
    if (doctorsBook_)
        doctorsBook_->FixedWhere = doctorsWhere_;
}

// Walks the list with a current container, holder and form, which starts as the page. Group
// entries change the container and the others add a row to it. The editors end up in editors_ and
// the labels in labels_, both under lower-case names.
void TFormReeFss::Build(QWidget* page, const QList<TField>& fields)
{
    auto* pageForm = static_cast<QFormLayout*>(page->layout());
    QWidget* holder = page;
    QFormLayout* form = pageForm;
    // Decides on the key prefix and on whether whole numbers are watched.
    const bool onCard = page == cardPage_;
    for (const TField& f : fields) {
        if (f.Kind == kEndGroup) {
            holder = page;
            form = pageForm;
            continue;
        }
        // Both kinds open a container. The doctors' one can be folded by the user and by Switch,
        // an ordinary group can only be shown or hidden.
        if (f.Kind == kGroup || f.Kind == kDoctors) {
            QWidget* group = nullptr;
            if (f.Kind == kGroup) {
                auto* box = new QGroupBox(f.Caption, page);
                box->setObjectName(f.Column);
                form = new QFormLayout(box);
                group = box;
            } else {
                static const char* const names[] = {"Первая запись освобождения от работы",
                                                    "Вторая запись освобождения от работы",
                                                    "Третья запись освобождения от работы"};
                auto* panel = new TJPanel(page);
                panel->setObjectName(QStringLiteral("pDoctors%1").arg(f.Arg));
                panel->SetMinButton(true);
                panel->SetMinCaption(QString::fromUtf8(names[f.Arg - 1]));
                form = new QFormLayout(panel);
                form->setContentsMargins(6, TJPanel::kMinSize + 2, 6, 6);
                // Switch uses doctors_[1] and doctors_[2] without testing them, so the treatment
                // page has to be built before a record is bound.
                doctors_[f.Arg - 1] = panel;
                group = panel;
            }
            // Added to the page's form even when another group is current, which is why groups do
            // not nest.
            pageForm->addRow(group);
            // Doctors' panels have no column name and would share one key here, so they are
            // reached through doctors_ instead.
            editors_.insert(QStringLiteral("group.") + f.Column.toLower(), group);
            holder = group;
            continue;
        }
        QWidget* editor = MakeEditor(holder, f);
        auto* label = new QLabel(f.Caption, holder);
        label->setWordWrap(true);
        QWidget* row = editor;
        // A book that shows names: the chosen row's name beside its code.
        if (auto* lookup = qobject_cast<TLwFldRefLookup*>(editor);
            lookup && lookup->Ref() && lookup->Ref()->ShowNameInLookup()) {
            // The editor and its name label get a common parent of their own. ShowField relies on
            // that: it finds this widget through the label and hides the pair together.
            row = new QWidget(holder);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            editor->setParent(row);
            line->addWidget(editor);
            auto* name = new QLabel(row);
            // Named after the editor with Name added, for example EcLpu_IdName beside EcLpu_Id.
            name->setObjectName(editor->objectName() + QStringLiteral("Name"));
            name->setFrameShape(QFrame::StyledPanel);
            line->addWidget(name, 1);
            lookup->SetDisplayControl(name);
        }
        form->addRow(label, row);
        // On the card page Status becomes "card.status", while the registry's own stays "status".
        // The helpers that take a bare column name therefore reach the registry record's editor.
        const QString key = (onCard ? kCardPrefix : QString()) + f.Column.toLower();
        editors_.insert(key, editor);
        labels_.insert(key, label);
        // Fields whose leaving is checked. Dates on the card page are watched as well but have no
        // row in the check tables, so leaving them passes without a message.
        if (qobject_cast<TDateEdit*>(editor) || (f.Kind == kInt && !onCard))
            editor->installEventFilter(this);
    }
}

// Creates the editor and names its column but binds no record; that is left to BindControls. The
// kind decides the class, and the caller lays the widget out.
QWidget* TFormReeFss::MakeEditor(QWidget* parent, const TField& f)
{
    QWidget* editor = nullptr;
    switch (f.Kind) {
    case kDate: {
        auto* e = new TDateEdit(parent);
        e->SetFieldName(f.Column);
        editor = e;
        break;
    }
    case kCheck: {
        auto* e = new TFldCheckBox(parent);
        e->SetFieldName(f.Column);
        editor = e;
        break;
    }
    case kCombo:
    case kNumCombo: {
        auto* e = new TFldComboBox(parent);
        e->SetFieldName(f.Column);
        // Numeric lists store a number. Text lists keep the code as written, which the reasons
        // need: CareReason looks for codes with a leading zero.
        e->SetIsNumeric(f.Kind == kNumCombo);
        // The resident list is local to this form and marked by a negative number so that it
        // cannot be mistaken for a TReeFssList value. Entries have the form caption;value.
        e->SetChoiceList(f.Arg == kResidentList
                             ? QStringList{QStringLiteral("Резидент;1"), QStringLiteral("Нерезидент;2")}
                             : ReeFssChoiceList(TReeFssList(f.Arg)));
        // Some entries are whole sentences: the box does not grow with them.
        e->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        e->setMinimumContentsLength(30);
        editor = e;
        break;
    }
    case kBook: {
        // NewBookField takes char pointers, so the bytes are kept in a local for the length of the
        // call. Column names are Latin, and the conversion loses nothing.
        const QByteArray column = f.Column.toLatin1();
        editor = NewBookField(parent, ("Ec" + column).constData(), column.constData(), f.Arg);
        break;
    }
    default: {
        auto* e = new TFldEdit(parent);
        e->SetFieldName(f.Column);
        editor = e;
        break;
    }
    }
    // The event filter gets the column back by cutting off these two letters. A different prefix,
    // or a changed object name, would make the checks look for a column that does not exist.
    editor->setObjectName(QStringLiteral("Ec") + f.Column);
    return editor;
}

// Reads the flag Switch sets, so a page counts as shown even when another tab is in front.
bool TFormReeFss::PageShown(Page page) const
{
    return pages_->isTabVisible(page);
}

// Returns 0 without a record or when the record has no such column. The form reads 0 as "not
// chosen" or "not ticked", so callers need no test of their own.
int TFormReeFss::Int(const QString& column) const
{
    const TFldRec* field = GetRec() ? GetRec()->FindField(column) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

// Writes only a real change, which keeps the record from being marked and the change handler from
// being called for nothing. The null test is separate so that an empty field gets a stored 0 and
// is not taken for one already.
void TFormReeFss::SetInt(const QString& column, int value)
{
    if (TFldRec* field = GetRec() ? GetRec()->FindField(column) : nullptr)
        if (field->IsNull() || field->GetAsInteger() != value)
            field->SetAsInteger(value);
}

// Like SetInt, it leaves an equal value alone and passes over a missing column, so it can be used
// for columns that have no editor, such as the posts' names.
void TFormReeFss::SetText(const QString& column, const QString& value)
{
    if (TFldRec* field = GetRec() ? GetRec()->FindField(column) : nullptr)
        if (field->GetAsString() != value)
            field->SetAsString(value);
}

// For columns where empty and 0 mean different things, such as the previous sheet's number. An
// already empty field is not written again.
void TFormReeFss::SetEmpty(const QString& column)
{
    if (TFldRec* field = GetRec() ? GetRec()->FindField(column) : nullptr)
        if (!field->IsNull())
            field->SetNull();
}

// Hides the whole row: editor, caption and, for a book, the name beside it. Columns unknown to the
// form are passed over.
void TFormReeFss::ShowField(const QString& column, bool on)
{
    if (QWidget* w = Editor(column))
        w->setVisible(on);
    if (QLabel* l = labels_.value(column.toLower()))
        l->setVisible(on);
    // The label's parent is the row widget made in Build. Hiding the editor alone would leave the
    // framed name standing on the page.
    if (auto* lookup = qobject_cast<TLwFldRefLookup*>(Editor(column)))
        if (QWidget* display = lookup->DisplayControl())
            display->parentWidget()->setVisible(on);
}

// Finds the person's IncCards row for the year of the record's CalcMY and loads it into card_. The
// result is cardBound_, on which both binding and saving depend.
void TFormReeFss::ReadTaxCard()
{
    // Cleared first so that each early return below leaves the page unbound, even if card_ still
    // holds the card of the record shown before.
    cardBound_ = false;
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    // Just the year counts: a record of March 2024 looks for iYear = 2024. An invalid month
    // searches for year 0.
    const QDate month = rec->FieldByName(QStringLiteral("CalcMY"))->GetAsDateTime().ToQDate();
    TLwQuery query(rec->DatabaseName());
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT CardKey FROM IncCards"),
                   QStringLiteral("WHERE MainSpr=") + SqlInt(Int(QStringLiteral("MainSpr"))),
                   QStringLiteral("AND MainCode=") + SqlInt(Int(QStringLiteral("MainCode"))),
                   QStringLiteral("AND iYear=") + SqlInt(month.isValid() ? month.year() : 0),
                   QStringLiteral("ORDER BY CardKey LIMIT 1")});
    // The value is copied out before the query is closed. If the person has several cards in the
    // year, the ordering above picks the one with the lowest CardKey.
    const QVariant key = query.IsEmpty() ? QVariant() : query.FieldValue(QStringLiteral("CardKey"));
    query.Close();
    if (!key.isValid() || key.isNull())
        return;
    // The record object is kept between bindings and made anew when the registry record comes from
    // another database, since its database name is fixed when it is made.
    if (!card_ || card_->DatabaseName() != rec->DatabaseName()) {
        card_ = std::make_unique<TTableRec>(rec->DatabaseName(), QStringLiteral("IncCards"), QStringLiteral("CardKey"));
        card_->GuardRowVersion = true;
    }
    cardBound_ = card_->ReadByKey(key);
    // ApplyRec writes the card only if it is marked as modified. Clearing the mark here leaves
    // just the changes made after loading to count.
    card_->SetModified(false);
}

// Loads both records into their editors. The tax card has to be read first because the second
// binding needs to know whether there is one.
void TFormReeFss::BindControls()
{
    // Loading values must not look like typing. Otherwise the change handler would recompute days,
    // copy bank details and run the benefit kind's fill on an existing record.
    switching_ = true;
    ReadTaxCard();
    // Leaves the card page's editors out of the first pass. Their Status would otherwise be tied
    // to the registry record's column of the same name.
    const auto notCard = [this](QWidget* w, bool& bind) { bind = !cardPage_->isAncestorOf(w); };
    ::BindControls(Body(), GetRec(), notCard);
    // Without a tax card of the year the page stays unbound.
    ::BindControls(cardPage_, cardBound_ ? card_.get() : nullptr);
    // Has to be cleared before the call below, since Switch returns at once while the flag is set.
    switching_ = false;
    Switch();
}

// The base class goes first so that the finer states set by Switch, such as the locked benefit
// kind, have the last word.
void TFormReeFss::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    Switch();
}

// Derives the state of the form from the record's present values alone and keeps no memory of the
// previous state, so it may be called after any change. In edit modes it also resets columns that
// no longer apply; in the other modes it changes only what is shown.
void TFormReeFss::Switch()
{
    TTableRec* rec = GetRec();
    if (!rec || switching_)
        return;
    // The resets below change fields, and each would otherwise come back through FieldChanged into
    // this method before it has finished.
    switching_ = true;
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    const int kind = Int(QStringLiteral("Doc_Type"));
    const bool k = MaternityKind(kind);
    // The mode always takes part: a field is open when the form is in an edit mode and its own
    // condition holds.
    const auto enable = [this, edit](const char* column, bool on) {
        if (QWidget* w = Editor(QString::fromLatin1(column)))
            w->setEnabled(edit && on);
    };
    const auto show = [this](const char* group, bool on) {
        if (QWidget* w = Editor(QStringLiteral("group.") + QString::fromLatin1(group)))
            w->setVisible(on);
    };
    // The kind can be chosen once. The choice fills the record through ChooseReeFssBenefitKind,
    // and the field is closed as soon as it is not 0.
    enable("Doc_Type", kind == 0);
    enable("Recalc_Reason_Code", Int(QStringLiteral("Type_Info")) != 0);
    // A reason left over from a tick since removed would otherwise be saved with a record that is
    // no recalculation.
    if (edit && Int(QStringLiteral("Type_Info")) == 0)
        SetInt(QStringLiteral("Recalc_Reason_Code"), 0);
    enable("Calc_Method", false);
    // For kinds 2, 4 and 5 method 1 opens the change of years and method 0 opens the calculation
    // period, so the two are not open together. For other kinds, 3 included, both stay closed.
    const int method = Int(QStringLiteral("Calc_Method"));
    enable("Year_Change_Flag", k && method == 1);
    const TFldRec* start = rec->FindField(QStringLiteral("Calc_Mh_Period_Start"));
    enable("Calc_Mh_Period_Start", k && method == 0);
    // The end of the period opens once the start is filled in.
    enable("Calc_Mh_Period_Finish", k && method == 0 && start && !start->IsNull());
    const bool replaced = Int(QStringLiteral("Year_Change_Flag")) != 0;
    enable("Year1_Old", replaced);
    enable("Year2_Old", replaced);
    // The replaced years go back to 0 with the flag. CheckYears takes 0 as no year, so the two
    // equal zeros raise no complaint.
    if (edit && !replaced) {
        SetInt(QStringLiteral("Year1_Old"), 0);
        SetInt(QStringLiteral("Year2_Old"), 0);
    }
    // A primary sheet continues no other, so the number of the previous one is closed and emptied.
    const bool primary = Int(QStringLiteral("Primary_Flag")) != 0;
    enable("Prev_Ln_Code", !primary);
    if (edit && primary)
        SetEmpty(QStringLiteral("Prev_Ln_Code"));
    const int lpu = Int(QStringLiteral("Lpu_Id"));
    // Doctors are looked up by institution, so the page of release records appears only after one
    // is chosen.
    pages_->setTabVisible(PageTreat, lpu >= 1);
    // The doctors' book offers those of the institution chosen while the
    // card is open.
    if (auto* lookup = qobject_cast<TLwFldRefLookup*>(Editor(QStringLiteral("Treat1_DoctorFio_Code")));
        lookup && lookup->Ref()) {
        // The book's own condition is taken once, before the first change. Taken again later, it
        // would already contain an institution, and the destructor would give back the wrong text.
        if (!doctorsBook_) {
            doctorsBook_ = lookup->Ref();
            doctorsWhere_ = doctorsBook_->FixedWhere;
        }
        // Starts from the saved condition each time. After a change from institution 5 to 7 the
        // book asks for 7 alone; adding to the current text would ask for both and find nobody.
        QString where = doctorsWhere_;
        AppendAnd(where, QStringLiteral("Fio.Lpu_Id=") + SqlInt(lpu));
        doctorsBook_->FixedWhere = where;
    }
    // Kind 3 gets this page too, although k is false for it and its calculation fields stay
    // closed.
    pages_->setTabVisible(PageChild, kind >= 2 && kind <= 5);
    const TFldRec* reason = rec->FindField(QStringLiteral("Reason1"));
    // Both the kind and the first reason have to fit. Changing either one hides the page again,
    // but what was typed on it stays in the record.
    pages_->setTabVisible(PageCare, kind == 1 && reason && CareReason(reason->GetAsString()));
    // An Owner_Flag of 0 means that somebody else receives the benefit, so the person and the
    // identity document are asked for.
    const bool representative = Int(QStringLiteral("Owner_Flag")) == 0;
    show("gagent", representative);
    show("gagentdoc", representative);
    enable("Avg_Sal", Int(QStringLiteral("MultPatr")) != 0);
    // Hidden outside the maternity kinds and emptied below, so that no value the clerk cannot see
    // is saved.
    ShowField(QStringLiteral("Base_Calc_Days"), k);
    if (edit && !k)
        SetEmpty(QStringLiteral("Base_Calc_Days"));
    show("gother", kind == 4);
    show("gfamily", kind == 4);
    show("gfather", kind == 5);
    show("gmother", kind == 5);
    // The doctors of the second and third records open once their dates are set.
    for (int n = 2; n <= 3; ++n) {
        const TFldRec* d1 = rec->FindField(QStringLiteral("Treat%1_Dt1").arg(n));
        const TFldRec* d2 = rec->FindField(QStringLiteral("Treat%1_Dt2").arg(n));
        // One missing date is enough to keep the panel folded. The loop starts at 2, so the first
        // record's panel is left as it is.
        doctors_[n - 1]->SetMinimized(!d1 || !d2 || d1->IsNull() || d2->IsNull());
    }
    switching_ = false;
}

// Shows the message and then takes the clerk to the field. Fields above the tabs belong to no
// page, and for them the current tab stays in front.
void TFormReeFss::Refuse(const QString& text, const QString& focusColumn)
{
    ShowMessage(text);
    if (QWidget* w = Editor(focusColumn)) {
        // The tab is brought forward before the focus is set, because a widget on a hidden page
        // cannot take the focus at once.
        for (int i = 0; i < pages_->count(); ++i)
            if (pages_->widget(i)->isAncestorOf(w))
                pages_->setCurrentIndex(i);
        // Moving the focus makes another watched field lose it. The flag stops the event filter
        // from checking that field and showing a second message.
        refusing_ = true;
        w->setFocus();
        refusing_ = false;
    }
}

// Returns true for columns without a limit, so it can be called for any field that was left.
bool TFormReeFss::CheckMax(const QString& column)
{
    for (const TMax& m : kMaxValues) {
        if (!Is(column, m.Column))
            continue;
        // With the calculation month in 2024 the limit for the year columns is 2023, so 2024
        // itself is refused. The limit follows the program's calculation month, not the computer's
        // date.
        const int max = m.Max != 0 ? m.Max : ZpCurrent().CurCalcMY.ToQDate().year() - 1;
        if (Int(QString::fromLatin1(m.Column)) > max) {
            Refuse(QStringLiteral("%1 не должно быть больше %2").arg(QString::fromUtf8(m.Caption)).arg(max),
                   QString::fromLatin1(m.Column));
            return false;
        }
    }
    return true;
}

// The two years of a pair must differ. The comparison reads both from the record, so it works
// whichever of them was left.
bool TFormReeFss::CheckYears(const QString& column)
{
    const struct {
        const char* First;
        const char* Second;
        const char* Message;
    } pairs[] = {{"Year1", "Year2", "Выберите разные годы"}, {"Year1_Old", "Year2_Old", "Выберите разные годы замены"}};
    for (const auto& p : pairs) {
        if (!Is(column, p.First) && !Is(column, p.Second))
            continue;
        const int first = Int(QString::fromLatin1(p.First));
        // Zeros are no years and may be equal. 2021 and 2021 are refused, and the focus returns to
        // the field just left.
        if (first > 0 && first == Int(QString::fromLatin1(p.Second))) {
            Refuse(QString::fromUtf8(p.Message), column);
            return false;
        }
    }
    return true;
}

// Runs the rows whose Leaving is this column, in table order. Apart from the submission date it
// does not stop at a failure, so one date can bring several messages and the focus ends with the
// last one.
bool TFormReeFss::CheckDates(const QString& column)
{
    const int kind = Int(QStringLiteral("Doc_Type"));
    bool ok = true;
    for (const TDateCheck& c : DateChecks()) {
        if (c.Leaving.compare(column, Qt::CaseInsensitive) != 0 || !KindsMatch(c.Kinds, kind))
            continue;
        const TFldRec* first = GetRec()->FindField(c.First);
        const TFldRec* second = GetRec()->FindField(c.Second);
        // The check waits until both dates are known; whichever is entered second sets it off
        // through its own row.
        if (!first || !second || first->IsNull() || second->IsNull())
            continue;
        // Strictly later: a period that begins and ends on the same day is accepted.
        if (first->GetAsDateTime() > second->GetAsDateTime()) {
            Refuse(c.FirstName + QStringLiteral(" не должна быть больше, чем ") + c.SecondName,
                   c.FocusFirst ? c.First : c.Second);
            ok = false;
            // Leaving the submission date stops at the first date after it.
            if (Is(column, "Doc_Dt1"))
                break;
        }
    }
    return ok;
}

void TFormReeFss::Left(const QString& column)
{
    // While a record is being viewed the clerk could not correct anything, so nothing is checked.
    if (!GetRec() || !InModeSet(Mode(), TModeSet::Edit))
        return;
    // The && chain runs a check only if the one before it passed, so a value over its limit is not
    // also compared with its neighbour. The result is not needed, as the checks themselves report
    // and move the focus.
    CheckMax(column) && CheckYears(column) && CheckDates(column);
}

// Handles the loss of focus by watched editors. It delivers the event itself, then checks the
// value, and returns true so that Qt does not deliver the same event a second time.
bool TFormReeFss::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FocusOut || refusing_)
        return TChildFormAvto::eventFilter(watched, event);
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Another window taking the focus (a message, a drop-down) is no leaving.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return TChildFormAvto::eventFilter(watched, event);
    // The event is passed on through a QObject pointer because event() is public there and
    // protected in QWidget. The call is virtual and still reaches the editor's own handler.
    auto* editor = qobject_cast<QWidget*>(watched);
    // The editor writes its value on leaving: the checks see the value left.
    static_cast<QObject*>(editor)->event(event);
    // A clerk who is on the way to Cancel should not have to correct a value that is about to be
    // dropped.
    if (QApplication::focusWidget() == BtnCancel())
        return true;
    if (editor == Editor(QStringLiteral("Doc_Type"))) {
        // The benefit kind is chosen before anything else of a new record.
        if (GetRec() && InModeSet(Mode(), TModeSet::Edit) && Int(QStringLiteral("Doc_Type")) == 0) {
            // Setting the focus takes it from the next field. If that field is watched too, the
            // flag keeps its own leaving from being checked.
            refusing_ = true;
            editor->setFocus();
            refusing_ = false;
        }
        return true;
    }
    // "EcDT1" gives "DT1". The name comes from MakeEditor, where the two letters were added.
    Left(editor->objectName().mid(2));
    return true;
}

// Copies the person's key pair for the chosen employee. ReadTaxCard finds the tax card by the same
// pair. If the employee is not found, the old values stay.
void TFormReeFss::TakePerson()
{
    TLwQuery query(GetRec()->DatabaseName());
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT MainSpr, MainCode FROM ZpEmp WHERE KeyEmp=") + SqlInt(Int(QStringLiteral("EmpCode")))});
    if (!query.IsEmpty()) {
        SetInt(QStringLiteral("MainSpr"), query.FieldByName(QStringLiteral("MainSpr")).AsInteger());
        SetInt(QStringLiteral("MainCode"), query.FieldByName(QStringLiteral("MainCode")).AsInteger());
    }
    query.Close();
}

void TFormReeFss::CopyPostName(int n, bool chairman)
{
    // For record 2 this gives Treat2_Doctor_Code for the doctor and Treat2_Doctor2_Code for the
    // chairman. The name goes into the matching _Role column.
    const QString code = QStringLiteral("Treat%1_Doctor%2_Code").arg(n).arg(chairman ? QStringLiteral("2") : QString());
    const QString role = QStringLiteral("Treat%1_Doctor%2_Role").arg(n).arg(chairman ? QStringLiteral("2") : QString());
    // The post's name as its look-up shows it.
    QString name;
    if (auto* lookup = qobject_cast<TLwFldRefLookup*>(Editor(code)); lookup && lookup->Ref()) {
        TCustomRef* posts = lookup->Ref();
        // GetRecName reads the book's current row, so the row has to be located first. Without a
        // code, or when it is not in the book, the name stays empty and clears the old one from
        // the record.
        if (Int(code) != 0 && posts->LocateCode(Int(code)))
            name = posts->GetRecName();
    }
    SetText(role, name);
}

// Takes the name, post and identification number from the chosen doctor's row. It expects a column
// of the form TreatN_DoctorFio_Code or TreatN_DoctorFio2_Code, the latter being the chairman's.
void TFormReeFss::CopyDoctor(const QString& column)
{
    const int n = TreatNumber(column);
    const bool chairman = column.contains(QLatin1String("Fio2"), Qt::CaseInsensitive);
    TLwQuery query(GetRec()->DatabaseName());
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT Doctor_Fio, Doctor_Id, Doc_Id FROM ZpLpuDoctorFio WHERE Id=") + SqlInt(Int(column))});
    if (!query.IsEmpty()) {
        // Treat2_DoctorFio2_Code fills Treat2_CHAIRMAN_VK, Treat2_Doctor2_Code and Treat2_Doc2_Id.
        // Treat2_DoctorFio_Code fills Treat2_Doctor, Treat2_Doctor_Code and Treat2_Doc_Id.
        const QString t = QStringLiteral("Treat%1_").arg(n);
        SetText(t + (chairman ? QStringLiteral("CHAIRMAN_VK") : QStringLiteral("Doctor")),
                query.FieldByName(QStringLiteral("Doctor_Fio")).AsString());
        SetInt(t + (chairman ? QStringLiteral("Doctor2_Code") : QStringLiteral("Doctor_Code")),
               query.FieldByName(QStringLiteral("Doctor_Id")).AsInteger());
        SetText(t + (chairman ? QStringLiteral("Doc2_Id") : QStringLiteral("Doc_Id")),
                query.FieldByName(QStringLiteral("Doc_Id")).AsString());
        // Called directly and not left to the change of the post code: SetInt writes nothing when
        // the new doctor has the same post, and no change would then be reported.
        CopyPostName(n, chairman);
    }
    query.Close();
}

// The book's values overwrite a BIC and name typed by hand. A bank that is not found leaves them
// as they are, and the account number is not touched.
void TFormReeFss::CopyBank()
{
    TLwQuery query(GetRec()->DatabaseName());
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT BIK, Name FROM ZpBank WHERE ID=") + SqlInt(Int(QStringLiteral("BankId")))});
    if (!query.IsEmpty()) {
        SetText(QStringLiteral("Account_Bic"), query.FieldByName(QStringLiteral("BIK")).AsString());
        SetText(QStringLiteral("Account_Name"), query.FieldByName(QStringLiteral("Name")).AsString());
    }
    query.Close();
}

// Remembers one of the two bank columns for later records. With no settings store the value simply
// stays in this record.
void TFormReeFss::KeepBank(const QString& column)
{
    TLwSqlIniFile* settings = ProgramSettings();
    if (!settings)
        return;
    // Anything but the BIC is taken for the bank's name, so the method must be called for these
    // two columns alone.
    const QString key = Is(column, "Account_Bic") ? kBicKey : kBankKey;
    const QString text = GetRec()->FieldByName(column)->GetAsString();
    // An emptied field removes the key, and the next new record then reads the empty default.
    if (text.isEmpty())
        settings->DeleteKey(kBankSection, key);
    else
        settings->WriteString(kBankSection, key, text);
}

// Fills the columns that follow from the one just changed and ends with Switch. The blocks are
// independent tests, apart from the two for doctors, so a new rule can be added without touching
// the others.
void TFormReeFss::FieldChanged(const QString& column)
{
    TTableRec* rec = GetRec();
    if (Is(column, "DT1") || Is(column, "DT2")) {
        // The days of incapacity: both ends counted.
        const TFldRec* dt1 = rec->FindField(QStringLiteral("DT1"));
        const TFldRec* dt2 = rec->FindField(QStringLiteral("DT2"));
        // From the 10th to the 14th the difference is 4, which makes 5 days.
        if (!dt1->IsNull() && !dt2->IsNull() && dt1->GetAsDateTime() < dt2->GetAsDateTime())
            SetInt(QStringLiteral("Calc_Days"), int(dt2->GetAsDateTime().Value() - dt1->GetAsDateTime().Value()) + 1);
        // The end of the benefit period becomes the end of the first release record, replacing a
        // date entered there before. Clearing DT2 leaves that date alone.
        if (Is(column, "DT2") && !dt2->IsNull())
            if (TFldRec* treat = rec->FindField(QStringLiteral("Treat1_Dt2")))
                treat->SetAsDateTime(dt2->GetAsDateTime());
    }
    // Days above 0 are required because they are the divisor below.
    if (Is(column, "Base_Calc_Days") && Int(QStringLiteral("Base_Calc_Days")) > 0) {
        const Currency avg = rec->FieldByName(QStringLiteral("Base_Avg_Sal"))->GetAsCurrency();
        const int days = Int(QStringLiteral("Base_Calc_Days"));
        // Adds half the divisor before an integer division, which rounds to the nearest raw unit.
        // With 3 days a raw 1001 gives (1001 + 1) / 3 = 334 and a raw 1000 gives 1001 / 3 = 333.
        // The sign is carried along so that negative sums round away from zero in the same way.
        rec->FieldByName(QStringLiteral("BASE_AVG_DAILY_SAL"))
            ->SetAsCurrency(Currency::FromRaw((avg.Raw() + (avg.Raw() >= 0 ? 1 : -1) * days / 2) / days));
    }
    if (Is(column, "EmpCode"))
        TakePerson();
    // The doctor's name columns end in _Code as well, so they have to be tested before the posts.
    // In the other order a chosen doctor would be treated as a post code.
    if (TreatNumber(column) && column.contains(QLatin1String("DoctorFio"), Qt::CaseInsensitive))
        CopyDoctor(column);
    else if (const int n = TreatNumber(column); n && column.endsWith(QLatin1String("_Code"), Qt::CaseInsensitive))
        CopyPostName(n, column.contains(QLatin1String("Doctor2"), Qt::CaseInsensitive));
    if (Is(column, "BankId"))
        CopyBank();
    if (Is(column, "Account_Bic") || Is(column, "Account_Name"))
        KeepBank(column);
    // Going back to 0 fills nothing. Binding an existing record does not come here either, as
    // switching_ is set at that time.
    if (Is(column, "Doc_Type") && Int(QStringLiteral("Doc_Type")) != 0) {
        Switch();
        // Gathers what the fill needs from outside the record. Without a workstation or settings
        // store the members keep their defaults.
        TReeFssFillContext context;
        if (TWgbkArm* arm = WorkstationOrNull()) {
            context.HasEmpAccount = arm->HasEmpAccount();
            context.HasSeveralBanks = arm->HasSeveralBanks();
        }
        if (TLwSqlIniFile* settings = ProgramSettings()) {
            context.SavedBic = settings->ReadString(kBankSection, kBicKey, QString());
            context.SavedBankName = settings->ReadString(kBankSection, kBankKey, QString());
        }
        // Works on the open record itself, so the values it sets appear in the form. A returned
        // text is for the clerk and does not undo the choice.
        const QString message = ChooseReeFssBenefitKind(*rec, Int(QStringLiteral("Doc_Type")), context);
        if (!message.isEmpty())
            ShowMessage(message);
    }
    // Needed after every column, since the copies and the fill above may have changed values that
    // decide what is open or visible.
    Switch();
}

// Tests what the record must contain as a whole. The limit and date checks made on leaving a field
// are not repeated here.
bool TFormReeFss::CanSave()
{
    if (InModeSet(Mode(), TModeSet::Delete))
        return true;
    // The memo's text is put into the record first, because pressing OK from the keyboard need not
    // take the focus out of the memo. If the memo refuses, saving stops.
    if (!memoBad_->Apply())
        return false;
    const int kind = Int(QStringLiteral("Doc_Type"));
    // From the second child on, one of the two marks about another child's document is required.
    // CHILD_SER 2 with neither mark is refused, and CHILD_SER 1 passes without them.
    if (kind == 5 && Int(QStringLiteral("CHILD_SER")) > 1 && Int(QStringLiteral("OTHER_CHILD_FLAG_BR")) == 0
        && Int(QStringLiteral("OTHER_CHILD_FLAG_DT")) == 0) {
        Refuse(QStringLiteral("Отметьте одно из полей: Наличие документа о другом ребенке\\детей: о рождении или "
                              "Наличие документа о другом ребенке\\детей: о смерти"),
               QStringLiteral("CHILD_SER"));
        return false;
    }
    // An unticked box counts as not filled in, so for kind 1 the record can be saved only with the
    // mark set.
    if (kind == 1 && Int(QStringLiteral("FSS_Payment_Flag")) == 0) {
        Refuse(QStringLiteral("Для нетрудоспособности поле обязательное"), QStringLiteral("FSS_Payment_Flag"));
        return false;
    }
    return true;
}

bool TFormReeFss::ApplyRec(int state, TTableRec* rec)
{
    // The tax card takes part only if it was found, the clerk changed it and the mode is adding or
    // changing. In every other case the base class saves the registry record alone.
    const bool withCard = cardBound_ && card_->Modified() && DbBound
                          && (InModeSet(state, TModeSet::Add) || InModeSet(state, TModeSet::Change));
    if (!withCard)
        return TChildFormAvto::ApplyRec(state, rec);
    // The record and the tax card are written together or not at all. The
    // card's row is written first so that the record's own write (and the
    // release of its lock) ends the transaction: a refused record leaves the
    // card's row as it was, and the lock stays with the open card.
    QList<QVariant> values;
    // The clerk's values are copied before anything is written, since after a failure the card's
    // row is read again and its fields are overwritten.
    for (const TFldRec* f : card_->Fields())
        values << f->GetValue();
    PgConnection& connection = rec->GetDatabase()->Connection();
    bool ok = false;
    try {
        PgTransaction transaction(connection);
        // The && keeps the registry record from being written after a refused card. Commit follows
        // only if both succeeded; otherwise the block is left without it and the card's write is
        // undone.
        ok = card_->Update() && TChildFormAvto::ApplyRec(state, rec);
        if (ok)
            transaction.Commit();
    } catch (const std::exception& e) {
        // A database error ends the same way as a refusal: the message is shown and the clerk's
        // card values are restored below.
        ShowQueryError(e);
        ok = false;
    }
    if (ok) {
        // The card now equals its row, so a further save does not write it again.
        card_->SetModified(false);
        return true;
    }
    // Nothing was kept: the card's row is read as it is and the clerk's
    // values go back into it, to be saved again.
    card_->Read();
    // Goes by position, which works because it is the same record object with the same fields.
    // Only differing values are set, so untouched columns keep what was just read.
    for (int i = 0; i < card_->Count() && i < values.size(); ++i)
        if (card_->Field(i)->GetValue() != values[i])
            card_->Field(i)->SetAsVariant(values[i]);
    // Set by hand so that the next OK includes the card again, whatever mark the reading and the
    // restored values have left.
    card_->SetModified(true);
    return false;
}
