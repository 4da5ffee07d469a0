/*
 * Prints the register of deposited sums as a fixed form: a title with code boxes, a table of rows,
 * a total and signatures. The constructor lays out the labels once, leaving blank those that
 * depend on the data. BeforePrint fills them from RegisterDate, Org and RowsSql, so these must be
 * set before printing starts. The table cells fetch their text from the current row of DetailQR as
 * each is printed, and AfterPrint closes that query.
 */
#include "payroll/sheets/depsumform.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/util/periods.h"
#include "libmain/util/personname.h"
#include "libmain/util/strutils.h"
#include "payroll/sheets/formtext.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

// Labels created by BuildLayout whose text BeforePrint may set later. The pointers stay null until
// the layout is built, and this struct does not delete them.
struct TDepSumForm::Labels {
    TprLabel* Day = nullptr;
    TprLabel* Month = nullptr;
    TprLabel* Year = nullptr;
    TprLabel* Firm = nullptr;
    TprLabel* SumTotal = nullptr;
    TprLabel* Buh = nullptr;
    TprLabel* BuhName = nullptr;
    TprLabel* KassName = nullptr;
};

TDepSumForm::TDepSumForm() : labels_(std::make_unique<Labels>())
{
    ReportTitle = QStringLiteral("Реестр депонированных сумм");
    // The title belongs to no data row, while the detail band follows DetailQR row by row.
    TitlePP->SetQuery(nullptr);
    DetailPP->SetQuery(DetailQR.get());
    BuildLayout();
}

// Defined here because the unique_ptr can delete Labels only where that struct is complete.
TDepSumForm::~TDepSumForm() = default;

// Empty until BeforePrint has run, then the total in its printed form. It remains readable after
// AfterPrint, as the text is kept in the label and not in the query.
QString TDepSumForm::TotalText() const
{
    return labels_->SumTotal->Caption;
}

void TDepSumForm::BuildLayout()
{
    Labels& l = *labels_;
    // A copy of the band's font, so the bold setting touches just the labels it is assigned to.
    QFont bold = TitlePP->Font;
    bold.setBold(true);

    TitlePP->Height = 300;
    TitlePP->Border = false;
    AddFormText(TitlePP, 120, 0, 340, 18, QStringLiteral("Реестр депонированных сумм"), 2)->Font = bold;
    l.Day = AddFormText(TitlePP, 170, 22, 40, 18, QString(), 2, LwFrBottom);
    l.Month = AddFormText(TitlePP, 214, 22, 110, 18, QString(), 2, LwFrBottom);
    l.Year = AddFormText(TitlePP, 328, 22, 60, 18, QString(), 0, LwFrBottom);
    AddFormText(TitlePP, 600, 0, 110, 18, QStringLiteral("КОДЫ"), 2, kFormBox);
    const QStringList codes = {QStringLiteral("Форма 414 по ОКУД"),
                               QStringLiteral("Дата"),
                               QStringLiteral("по ОКПО"),
                               QStringLiteral("по ОКОФ"),
                               QStringLiteral("по КЦСР"),
                               QStringLiteral("по КВР"),
                               QStringLiteral("по ОКЕИ")};
    // Row i starts at 18 + 18*i, directly below the heading box, so the last one (i = 6) spans 126
    // to 144. The fixed values are chosen by position: reordering the captions means changing the
    // tests for 0 and 6 as well.
    for (int i = 0; i < codes.size(); ++i) {
        AddFormText(TitlePP, 470, 18 + i * 18, 126, 18, codes[i], 1);
        AddFormText(TitlePP, 600, 18 + i * 18, 110, 18,
                    i == 0   ? QStringLiteral("0504414")
                    : i == 6 ? QStringLiteral("383")
                             : QString(),
                    2, kFormBox);
    }
    // From here y is the running top of the left-hand block. It goes 50, 90, then three lines of
    // 18 to 144, then 172 for the account boxes, whose second row ends at 220, within the band's
    // 300.
    int y = 50;
    AddFormText(TitlePP, 0, y, 300, 18, QStringLiteral("Учреждение (централизованная бухгалтерия)"));
    l.Firm = AddFormText(TitlePP, 0, y + 18, 466, 18, QString(), 0, LwFrBottom);
    y += 40;
    for (const QString& line :
         {QStringLiteral("Раздел (подраздел)"), QStringLiteral("Целевая статья"), QStringLiteral("Вид расходов")}) {
        AddFormText(TitlePP, 0, y, 170, 18, line);
        AddFormText(TitlePP, 170, y, 296, 18, QString(), 0, LwFrBottom);
        y += 18;
    }
    AddFormText(TitlePP, 0, y, 200, 18, QStringLiteral("Единица измерения: руб."));
    y += 28;
    AddFormText(TitlePP, 0, y, 240, 30, QStringLiteral("Код аналитического учета"), 2, kFormBox);
    AddFormText(TitlePP, 240, y, 150, 30, QStringLiteral("Дебет субсчета"), 2, kFormBox);
    AddFormText(TitlePP, 390, y, 150, 30, QStringLiteral("Кредит субсчета"), 2, kFormBox);
    for (const auto& [x, w] : {std::pair{0, 240}, std::pair{240, 150}, std::pair{390, 150}})
        AddFormText(TitlePP, x, y + 30, w, 18, QString(), 2, kFormBox);

    // Each entry is left edge, width and caption. The edges 0, 70, 240, 320, 510 and 600 with the
    // right border at 710 are repeated in the detail cells below and partly in the footer total;
    // change them together or the frames no longer line up.
    AddNumberedPageHeader(*this, PageHeaderPP, QStringLiteral("Форма 0504414 с."),
                          {{0, 70, QStringLiteral("№Плат.\nведом.")},
                           {70, 170, QStringLiteral("Подразделение")},
                           {240, 80, QStringLiteral("Табельный\nномер")},
                           {320, 190, QStringLiteral("Фамилия, и., о.")},
                           {510, 90, QStringLiteral("Вид расчета")},
                           {600, 110, QStringLiteral("Сумма")}});

    DetailPP->Height = 18;
    DetailPP->Border = false;
    // Reads a column of the current row when a cell prints, not while the layout is built. The
    // handlers hold their own copy of it, so it outlasts this method, but it refers to the form
    // through this. RowsSql must therefore return VedNum, SbdName, TabNum and EmpName under these
    // names, and DepSum for the sum.
    const auto field = [this](const char* name) {
        return DetailQR->FieldByName(QLatin1String(name)).AsString().trimmed();
    };
    AddFormText(DetailPP, 0, 0, 70, 18, QString(), 2, kFormBox)->OnBeforePrint = [field](TPrCustomLabel& label) {
        label.Caption = field("VedNum");
    };
    AddFormText(DetailPP, 70, 0, 170, 18, QString(), 0, kFormBox)->OnBeforePrint = [field](TPrCustomLabel& label) {
        label.Caption = field("SbdName");
    };
    AddFormText(DetailPP, 240, 0, 80, 18, QString(), 2, kFormBox)->OnBeforePrint = [field](TPrCustomLabel& label) {
        label.Caption = field("TabNum");
    };
    AddFormText(DetailPP, 320, 0, 190, 18, QString(), 0, kFormBox)->OnBeforePrint = [field](TPrCustomLabel& label) {
        label.Caption = ShortFullName(field("EmpName"));
    };
    AddFormText(DetailPP, 510, 0, 90, 18, QString(), 0, kFormBox);
    // Takes the value as Currency rather than through the text helper, so that rows and total are
    // formatted by the same PlatVedSum.
    AddFormText(DetailPP, 600, 0, 110, 18, QString(), 1, kFormBox)->OnBeforePrint = [this](TPrCustomLabel& label) {
        label.Caption = PlatVedSum(DetailQR->FieldByName(QStringLiteral("DepSum")).AsCurrency());
    };

    PageFooterPP->Height = 0;
    PageFooterPP->Border = false;

    FooterPP->Height = 170;
    FooterPP->Border = false;
    AddFormText(FooterPP, 320, 0, 280, 18, QStringLiteral("Итого"), 1);
    l.SumTotal = AddFormText(FooterPP, 600, 0, 110, 18, QString(), 1, kFormBox);
    y = 36;
    // Adds one signature block at y and moves y down by 36. The two pointers receive the title and
    // the name label when BeforePrint has to fill them; null means the label keeps its text.
    // Blocks start at 36 and 72, the date line stands at 102, and the last block runs from 128 to
    // 158, inside the footer's 170.
    const auto signature = [&](const QString& who, TprLabel** whoLabel, TprLabel** nameLabel) {
        TprLabel* title = AddFormText(FooterPP, 0, y, 170, 18, who);
        AddFormText(FooterPP, 174, y, 100, 18, QString(), 0, LwFrBottom);
        AddFormText(FooterPP, 174, y + 18, 100, 12, QStringLiteral("подпись"), 2);
        TprLabel* decoded = AddFormText(FooterPP, 280, y, 180, 18, QString(), 2, LwFrBottom);
        AddFormText(FooterPP, 280, y + 18, 180, 12, QStringLiteral("расшифровка подписи"), 2);
        if (whoLabel)
            *whoLabel = title;
        if (nameLabel)
            *nameLabel = decoded;
        y += 36;
    };
    signature(QStringLiteral("Главный бухгалтер"), &l.Buh, &l.BuhName);
    signature(QStringLiteral("Кассир"), nullptr, &l.KassName);
    AddFormText(FooterPP, 0, y - 6, 200, 18, QStringLiteral("\"___\" ____________ 20__ г."));
    y += 20;
    signature(QStringLiteral("Бухгалтер"), nullptr, nullptr);
}

// Must run before the rows are read, since it gives DetailQR its statement.
void TDepSumForm::BeforePrint()
{
    Labels& l = *labels_;
    // A zero date means none was set: on a fresh form the day, month and year then stay as blank
    // underlined fields.
    if (RegisterDate.Value() != 0) {
        int year = 0, month = 0, day = 0;
        RegisterDate.Decode(year, month, day);
        l.Day->Caption = QString::number(day);
        l.Month->Caption = MonthNameGen(month);
        l.Year->Caption = QString::number(year) + QStringLiteral("г.");
    }
    l.Firm->Caption = Org.Institution.trimmed();
    // Without a post in Org the title from the layout, "Главный бухгалтер", stays.
    if (!Org.AccountantPost.trimmed().isEmpty())
        l.Buh->Caption = Org.AccountantPost.trimmed();
    l.BuhName->Caption = Slashed(FamilyInitials(Org.ChiefAccountant.trimmed()));
    l.KassName->Caption = Slashed(FamilyInitials(Org.ChiefCashier.trimmed()));
    DetailQR->SetSqlText(RowsSql);
    // The total of exactly the rows printed, summed by the server in money.
    const PgResult total = DetailQR->Database()->Connection().Exec(
        QStringLiteral("SELECT COALESCE(SUM(Reg.DepSum),0) FROM (") + RowsSql + QStringLiteral(") Reg"));
    l.SumTotal->Caption = PlatVedSum(Currency::Parse(total.TextAt(0, 0)));
}

void TDepSumForm::AfterPrint()
{
    DetailQR->Close();
}
