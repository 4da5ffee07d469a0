/*
 * Lays out the printed payment sheet and supplies its rows from a temporary work table. The
 * constructor builds the labels once; before printing, the table is created, the derived form's
 * Fill puts in the rows and title data, document numbers are added if asked for, and the detail
 * query is set to read the table. Fill takes either a stored sheet or rows marked in a grid, for
 * employees or for other recipients. The table has to live until the footer has summed it, and is
 * dropped after printing, on failure or with the form.
 */
#include "payroll/sheets/platvedform.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/util/numbers.h"
#include "libmain/util/numwords.h"
#include "libmain/util/periods.h"
#include "libmain/util/personname.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/sheets/formtext.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

namespace {

// A temporary table is private to its database session, so the fixed name does not clash between
// connections. Within one connection a single form can hold it at a time.
const QString kWorkTable = QStringLiteral("tmpLSLPVed");
const QString kDefaultPurpose = QStringLiteral("на выдачу аванса, заработной платы");

// Rows of marked grids go to the server in statements of at most this
// many characters.
constexpr int kBatchLimit = 35000;

// Reads the first row only. NULL becomes the zero date, which the callers test before they print
// anything.
TDateTime DateOf(const PgResult& r, int column)
{
    return r.IsNullAt(0, column) ? TDateTime()
                                 : TDateTime::FromQDate(QDate::fromString(r.TextAt(0, column), Qt::ISODate));
}

// "5 марта": the day and the month's name in the genitive.
QString DayAndMonth(TDateTime d)
{
    int y = 0, m = 0, day = 0;
    d.Decode(y, m, day);
    return QString::number(day) + u' ' + MonthNameGen(m);
}

int YearOfDay(TDateTime d)
{
    int y = 0, m = 0, day = 0;
    d.Decode(y, m, day);
    return y;
}

// Splits a text over two lines of about width characters at a blank.
QStringList TwoLines(const QString& text, int width)
{
    const QString t = text.trimmed();
    if (t.size() <= width)
        return {t, QString()};
    // The search runs backwards from position width, so a blank right after a full first line
    // counts: "Отдел кадров главный" at width 12 splits after "кадров". At width 10 it splits
    // after "Отдел".
    int cut = t.lastIndexOf(u' ', width);
    // With no blank to split at, the text is cut at the width. The second line takes all the rest,
    // whatever its length.
    if (cut <= 0)
        cut = width;
    return {t.left(cut).trimmed(), t.mid(cut).trimmed()};
}

} // namespace

// The labels whose text depends on the data, set by BuildLayout and written by PrepareRows and
// Fill. The struct refers to them and does not delete them.
struct TPlatVedForm::Title {
    TprLabel* Number = nullptr;
    TprLabel* Institution = nullptr;
    TprLabel* Subdivision[2] = {};
    TprLabel* Month = nullptr;
    TprLabel* Year = nullptr;
    TprLabel* BegDate = nullptr;
    TprLabel* EndDate = nullptr;
    TprLabel* SumWords = nullptr;
    TprLabel* SumFigures = nullptr;
    TprLabel* Head = nullptr;
    TprLabel* AccountantPost = nullptr;
    TprLabel* Accountant = nullptr;
    TprLabel* Purpose = nullptr;
    TprLabel* Maker = nullptr;
    TprLabel* Checker = nullptr;
    TprLabel* Total = nullptr;
    // The name before it is split over the two labels, so that Subdivision answers it whole.
    QString SubdivisionText;
};

TPlatVedOrg CurrentPlatVedOrg()
{
    const TZpMainSettings& s = ZpMainSettings();
    TPlatVedOrg org;
    // The other values are trimmed when PrepareRows prints them.
    org.Institution = s.Value(QStringLiteral("Название организации")).trimmed();
    org.Head = s.Value(QStringLiteral("Руководитель"));
    org.ChiefAccountant = s.Value(QStringLiteral("Главный бухгалтер"));
    org.ChiefCashier = s.Value(QStringLiteral("Главный кассир"));
    org.AccountantPost = s.Value(QStringLiteral("Должность (главного бухгалтера)"));
    return org;
}

// Rows, footer total and title all format their sums here, so they look alike on the sheet.
QString PlatVedSum(Currency sum)
{
    return SumToStrShort(u'-', QStringLiteral("-00"), sum);
}

TPlatVedForm::TPlatVedForm() : title_(std::make_unique<Title>())
{
    ReportTitle = QStringLiteral("Платежная ведомость");
    // The title is bound to no query: its captions are written directly before printing. The
    // detail panel repeats for the rows of DetailQR.
    TitlePP->SetQuery(nullptr);
    DetailPP->SetQuery(DetailQR.get());
    // Needs title_ to exist already, as it stores the label pointers there.
    BuildLayout();
}

TPlatVedForm::~TPlatVedForm()
{
    // Covers a form destroyed while its table still exists; after a normal print the flag is
    // already cleared and this does nothing.
    DropWorkTable();
}

QString TPlatVedForm::Number() const
{
    // Read back from the label, so a stored sheet's number is there only after Fill has run. The
    // same goes for the purpose, which until then is the default text.
    return title_->Number->Caption;
}
QString TPlatVedForm::Purpose() const
{
    return title_->Purpose->Caption;
}
QString TPlatVedForm::Subdivision() const
{
    return title_->SubdivisionText;
}

// Creates the fixed texts and the labels filled later, panel by panel. Positions count from the
// panel's own corner, and the form is 710 units wide, as in the code boxes at 600 with width 110.
// Heights are set by hand, so an added line means checking the panel's Height and the positions
// below it.
void TPlatVedForm::BuildLayout()
{
    Title& t = *title_;
    QFont bold = TitlePP->Font;
    bold.setBold(true);

    TitlePP->Height = 372;
    TitlePP->Border = false;
    auto* caption = AddFormText(TitlePP, 120, 0, 300, 18, QStringLiteral("ПЛАТЕЖНАЯ ВЕДОМОСТЬ №"), 1);
    caption->Font = bold;
    t.Number = AddFormText(TitlePP, 424, 0, 70, 18, QString());
    t.Number->Font = bold;
    AddFormText(TitlePP, 600, 0, 110, 18, QStringLiteral("КОДЫ"), 2, kFormBox);
    const QStringList codes = {QStringLiteral("Форма 389 по ОКУД"),
                               QStringLiteral("Дата"),
                               QStringLiteral("по ОКПО"),
                               QStringLiteral("по КСП"),
                               QStringLiteral("по ФРК"),
                               QStringLiteral("по КЦСР"),
                               QStringLiteral("по КВР"),
                               QStringLiteral("по ОКЕИ")};
    // Eight lines of 18 units: the first starts at 18, the last at 18 + 7 * 18 = 144 and ends at
    // 162. The two printed values are chosen by index, so a line inserted into the list moves
    // them; the other boxes stay empty.
    for (int i = 0; i < codes.size(); ++i) {
        AddFormText(TitlePP, 470, 18 + i * 18, 126, 18, codes[i], 1);
        AddFormText(TitlePP, 600, 18 + i * 18, 110, 18,
                    i == 0   ? QStringLiteral("0504403")
                    : i == 7 ? QStringLiteral("0383")
                             : QString(),
                    2, kFormBox);
    }
    AddFormText(TitlePP, 200, 20, 20, 18, QStringLiteral("за"));
    t.Month = AddFormText(TitlePP, 224, 20, 110, 18, QString(), 2, LwFrBottom);
    t.Year = AddFormText(TitlePP, 336, 20, 70, 18, QString(), 0, LwFrBottom);

    AddFormText(TitlePP, 0, 40, 170, 18, QStringLiteral("Учреждение (центр. бухг.)"));
    t.Institution = AddFormText(TitlePP, 170, 40, 296, 18, QString(), 0, LwFrBottom);
    AddFormText(TitlePP, 0, 58, 170, 18, QStringLiteral("Структурное подразделение"));
    t.Subdivision[0] = AddFormText(TitlePP, 170, 58, 296, 18, QString(), 0, LwFrBottom);
    t.Subdivision[1] = AddFormText(TitlePP, 170, 76, 296, 18, QString(), 0, LwFrBottom);
    // The four lines stand at 96, 114, 132 and 150, which leaves y at 168 for the unit of measure.
    // That ends at 186, just above the boxes at 190.
    int y = 96;
    for (const QString& line : {QStringLiteral("Целевая статья"), QStringLiteral("Раздел (подраздел)"),
                                QStringLiteral("Источник финансирования"), QStringLiteral("Вид расходов")}) {
        AddFormText(TitlePP, 0, y, 170, 18, line);
        AddFormText(TitlePP, 170, y, 296, 18, QString(), 0, LwFrBottom);
        y += 18;
    }
    AddFormText(TitlePP, 0, y, 200, 18, QStringLiteral("Единица измерения: руб."));

    y = 190;
    AddFormText(TitlePP, 0, y, 140, 30, QStringLiteral("Корреспондирующий\nсубсчет"), 2, kFormBox);
    AddFormText(TitlePP, 140, y, 140, 30, QStringLiteral("Расходный кассовый\nордер №"), 2, kFormBox);
    AddFormText(TitlePP, 280, y, 100, 30, QStringLiteral("Дата"), 2, kFormBox);
    // The empty boxes repeat the widths of the headings above them, 140, 140 and 100.
    for (int x : {0, 140, 280})
        AddFormText(TitlePP, x, y + 30, x == 280 ? 100 : 140, 18, QString(), 2, kFormBox);

    // From here y runs 250, 270, 308, 328, 350. The step of 38 makes room for the sum in words,
    // which is 32 high, and the purpose line ends at 368 within the panel's 372.
    y = 250;
    AddFormText(TitlePP, 0, y, 180, 18, QStringLiteral("В кассу для оплаты в срок"));
    AddFormText(TitlePP, 184, y, 14, 18, QStringLiteral("с"));
    t.BegDate = AddFormText(TitlePP, 200, y, 110, 18, QString(), 2, LwFrBottom);
    AddFormText(TitlePP, 316, y, 20, 18, QStringLiteral("по"));
    t.EndDate = AddFormText(TitlePP, 338, y, 170, 18, QString(), 2, LwFrBottom);
    y += 20;
    AddFormText(TitlePP, 0, y, 60, 18, QStringLiteral("в сумме"));
    t.SumWords = AddFormText(TitlePP, 60, y, 530, 32, QString(), 0, LwFrBottom);
    t.SumFigures = AddFormText(TitlePP, 600, y, 110, 18, QString(), 1, kFormBox);
    y += 38;
    AddFormText(TitlePP, 0, y, 190, 18, QStringLiteral("Руководитель"));
    t.Head = AddFormText(TitlePP, 200, y, 250, 18, QString(), 2, LwFrBottom);
    y += 20;
    t.AccountantPost = AddFormText(TitlePP, 0, y, 190, 18, QStringLiteral("Главный бухгалтер"));
    t.Accountant = AddFormText(TitlePP, 200, y, 250, 18, QString(), 2, LwFrBottom);
    y += 22;
    t.Purpose = AddFormText(TitlePP, 0, y, 710, 18, kDefaultPurpose, 2, LwFrBottom);

    // These positions and widths are repeated by the detail labels below, and the footer's total
    // uses those of the sum column. Changing a column means changing it in all of these places;
    // the widths add up to 710.
    AddNumberedPageHeader(*this, PageHeaderPP, QStringLiteral("Форма 389 с."),
                          {{0, 40, QStringLiteral("№ п/п")},
                           {40, 80, QStringLiteral("Табельный номер")},
                           {120, 250, QStringLiteral("Фамилия, и., о.")},
                           {370, 100, QStringLiteral("Сумма")},
                           {470, 110, QStringLiteral("Расписка в получении")},
                           {580, 130, QStringLiteral("Примечание")}});

    DetailPP->Height = 18;
    DetailPP->Border = false;
    auto* row = AddFormText(DetailPP, 0, 0, 40, 18, QString(), 2, kFormBox);
    // The row number comes from the report's own counter, not from the data, so it follows the
    // printed order.
    row->OnBeforePrint = [this](TPrCustomLabel& l) { l.Caption = QString::number(CurrentRow); };
    auto* tab = AddFormText(DetailPP, 40, 0, 80, 18, QString(), 2, kFormBox);
    // These handlers run as the row is printed and read the query's current record, so both
    // queries in PrepareRows must supply TabNum, Fio, SalSum and DocNum.
    tab->OnBeforePrint = [this](TPrCustomLabel& l) {
        l.Caption = DetailQR->FieldByName(QStringLiteral("TabNum")).AsString().trimmed();
    };
    auto* name = AddFormText(DetailPP, 120, 0, 250, 18, QString(), 0, kFormBox);
    name->OnBeforePrint = [this](TPrCustomLabel& l) {
        const QString fio = DetailQR->FieldByName(QStringLiteral("Fio")).AsString().trimmed();
        // The option is looked at for each row at print time, so it can be set after the form is
        // built.
        l.Caption = Options.FullNames ? fio : ShortFullName(fio);
    };
    auto* sum = AddFormText(DetailPP, 370, 0, 100, 18, QString(), 1, kFormBox);
    sum->OnBeforePrint = [this](TPrCustomLabel& l) {
        l.Caption = PlatVedSum(DetailQR->FieldByName(QStringLiteral("SalSum")).AsCurrency());
    };
    AddFormText(DetailPP, 470, 0, 110, 18, QString(), 0, kFormBox);
    auto* doc = AddFormText(DetailPP, 580, 0, 130, 18, QString(), 0, kFormBox);
    doc->OnBeforePrint = [this](TPrCustomLabel& l) {
        l.Caption = DetailQR->FieldByName(QStringLiteral("DocNum")).AsString().trimmed();
    };

    PageFooterPP->Height = 0;
    PageFooterPP->Border = false;

    // The lowest caption starts at 140 + 18 and is 12 high, so it ends at 170 within these 200
    // units.
    FooterPP->Height = 200;
    FooterPP->Border = false;
    AddFormText(FooterPP, 120, 0, 250, 18, QStringLiteral("Итого:"), 1);
    // Stands under the sum column of the rows; its text is set when the footer prints.
    t.Total = AddFormText(FooterPP, 370, 0, 100, 18, QString(), 1, kFormBox);
    y = 28;
    AddFormText(FooterPP, 0, y, 170, 18, QStringLiteral("По настоящей ведомости:"));
    AddFormText(FooterPP, 170, y, 50, 18, QStringLiteral("выдано"));
    AddFormText(FooterPP, 220, y, 110, 18, QString(), 0, LwFrBottom);
    AddFormText(FooterPP, 330, y, 80, 18, QStringLiteral(", не выдано"));
    AddFormText(FooterPP, 410, y, 100, 18, QString(), 0, LwFrBottom);
    AddFormText(FooterPP, 510, y, 100, 18, QStringLiteral(", депонировано"));
    AddFormText(FooterPP, 610, y, 100, 18, QString(), 0, LwFrBottom);
    y = 60;
    // Draws one signer: the title, a line to sign on and a line for the name, with small captions
    // below. A block is 174 + 150 = 324 wide, so a second one at 360 ends at 684. Passing nullptr
    // leaves the name line for filling in by hand.
    const auto signature = [&](int x, int yy, const QString& who, TprLabel** nameLabel) {
        AddFormText(FooterPP, x, yy, 90, 18, who);
        AddFormText(FooterPP, x + 90, yy, 80, 18, QString(), 0, LwFrBottom);
        AddFormText(FooterPP, x + 90, yy + 18, 80, 12, QStringLiteral("подпись"), 2);
        TprLabel* decoded = AddFormText(FooterPP, x + 174, yy, 150, 18, QString(), 2, LwFrBottom);
        AddFormText(FooterPP, x + 174, yy + 18, 150, 12, QStringLiteral("расшифровка подписи"), 2);
        if (nameLabel)
            *nameLabel = decoded;
    };
    signature(0, y, QStringLiteral("Раздатчик"), nullptr);
    signature(360, y, QStringLiteral("Кассир"), nullptr);
    y += 40;
    AddFormText(FooterPP, 0, y, 90, 18, QStringLiteral("Составил"));
    AddFormText(FooterPP, 90, y, 100, 18, QString(), 0, LwFrBottom);
    AddFormText(FooterPP, 90, y + 18, 100, 12, QStringLiteral("должность"), 2);
    AddFormText(FooterPP, 194, y, 80, 18, QString(), 0, LwFrBottom);
    AddFormText(FooterPP, 194, y + 18, 80, 12, QStringLiteral("подпись"), 2);
    // Drawn without the helper above, since these signers also have a field for their post. Fill
    // writes the name for a stored sheet.
    t.Maker = AddFormText(FooterPP, 278, y, 150, 18, QString(), 2, LwFrBottom);
    AddFormText(FooterPP, 278, y + 18, 150, 12, QStringLiteral("расшифровка подписи"), 2);
    y += 40;
    AddFormText(FooterPP, 0, y, 90, 18, QStringLiteral("Проверил"));
    AddFormText(FooterPP, 90, y, 100, 18, QString(), 0, LwFrBottom);
    AddFormText(FooterPP, 90, y + 18, 100, 12, QStringLiteral("должность"), 2);
    AddFormText(FooterPP, 194, y, 80, 18, QString(), 0, LwFrBottom);
    AddFormText(FooterPP, 194, y + 18, 80, 12, QStringLiteral("подпись"), 2);
    t.Checker = AddFormText(FooterPP, 278, y, 150, 18, QString(), 2, LwFrBottom);
    AddFormText(FooterPP, 278, y + 18, 150, 12, QStringLiteral("расшифровка подписи"), 2);
    AddFormText(FooterPP, 480, y, 30, 18, QStringLiteral("Дата"));
    AddFormText(FooterPP, 510, y, 200, 18, QStringLiteral("\"___\" ____________ 20__ г."));
}

void TPlatVedForm::BeforePrint()
{
    try {
        PrepareRows();
    } catch (...) {
        // The report does not start: nothing else would drop the tables.
        DropWorkTable();
        throw;
    }
}

// The steps depend on one another: the table must exist before Fill inserts into it, and the
// document numbers need the person links that Fill has written.
void TPlatVedForm::PrepareRows()
{
    PgConnection& c = DetailQR->Database()->Connection();
    // Removes the table of an earlier print of this form, which would make the CREATE fail.
    DropWorkTable();
    // Fill sets either EmpCode or CorrCode, along with the person link and the sum. CardKey, iYear
    // and DocNum stay NULL unless documents are asked for.
    c.Exec(QStringLiteral("CREATE TEMP TABLE ") + kWorkTable
           + QStringLiteral(" (EmpCode int NULL, CorrCode int NULL, MainSpr int NULL, MainCode int NULL,"
                            " SalSum numeric(19,4) NULL, CardKey int NULL, iYear int NULL, DocNum varchar(35) NULL)"));
    // Set only once the table exists, so DropWorkTable does nothing when the creation failed.
    workTable_ = true;
    Title& t = *title_;
    t.Institution->Caption = Org.Institution.trimmed();
    t.Head->Caption = Slashed(Org.Head.trimmed());
    // An empty setting leaves the caption the label already has, at first "Главный бухгалтер".
    if (!Org.AccountantPost.trimmed().isEmpty())
        t.AccountantPost->Caption = Org.AccountantPost.trimmed();
    t.Accountant->Caption = Slashed(Org.ChiefAccountant.trimmed());
    Fill();
    // Three steps find one card per person: the latest year, the highest card key within it, then
    // that card's document. With cards 90 of 2022 and 40 and 55 of 2023, the year is 2023 and the
    // card is 55. A person without cards keeps NULL in all three columns.
    if (Options.PrintDocument) {
        // The document is the person's: the tax cards are matched by the
        // person link the row carries, never by the employee's key.
        c.Exec(
            QStringLiteral("UPDATE ") + kWorkTable
            + QStringLiteral(" Dst SET iYear=(SELECT MAX(Card.iYear) FROM IncCards Card"
                             " WHERE Card.MainSpr=Dst.MainSpr AND Card.MainCode=Dst.MainCode);"
                             "UPDATE ")
            + kWorkTable
            + QStringLiteral(" Dst SET CardKey=(SELECT MAX(Card.CardKey) FROM IncCards Card"
                             " WHERE Card.MainSpr=Dst.MainSpr AND Card.MainCode=Dst.MainCode AND Card.iYear=Dst.iYear);"
                             "UPDATE ")
            + kWorkTable
            + QStringLiteral(" Dst SET DocNum=LEFT(Card.DocNum,35) FROM IncCards Card WHERE Dst.CardKey=Card.CardKey"));
    }
    const bool byName = Options.SortedBy == 1;
    // Both queries give the same column names, so the detail labels need not know which one runs.
    // The outer joins keep rows whose person is not found, so the printed rows match the total.
    // Numbers are padded on the left to ten characters, which lines up 9 and 10 by their last
    // digit instead of their first; the key settles ties.
    if (ByRecipients())
        DetailQR->SetSqlText(QStringLiteral("SELECT Cr.Shifr TabNum, Cr.Name Fio, Lst.SalSum, Lst.DocNum FROM ")
                             + kWorkTable
                             + QStringLiteral(" Lst LEFT OUTER JOIN ZpCorr Cr ON Cr.KeyCorr=Lst.CorrCode ORDER BY ")
                             + (byName ? QStringLiteral("Cr.Name, Cr.KeyCorr")
                                       : QStringLiteral("lpad(COALESCE(rtrim(Cr.Shifr),''),10), Cr.KeyCorr")));
    else
        DetailQR->SetSqlText(QStringLiteral("SELECT Emp.TabNum, Emp.Fio, Lst.SalSum, Lst.DocNum FROM ") + kWorkTable
                             + QStringLiteral(" Lst LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Lst.EmpCode ORDER BY ")
                             + (byName ? QStringLiteral("Emp.Fio, Emp.KeyEmp")
                                       : QStringLiteral("lpad(COALESCE(rtrim(Emp.TabNum),''),10), Emp.KeyEmp")));
    // Sums the work table when the footer prints, so the table must still be there at that point.
    // For a stored sheet the title shows the header's saved SalSum instead, so the two agree only
    // while the header's totals match its lines.
    FooterPP->BeforePrint = [this](TPrintPanel&) {
        const PgResult r = DetailQR->Database()->Connection().Exec(
            QStringLiteral("SELECT COALESCE(SUM(SalSum),0) FROM ") + kWorkTable);
        title_->Total->Caption = PlatVedSum(Currency::Parse(r.TextAt(0, 0)));
    };
}

void TPlatVedForm::AfterPrint()
{
    // Closed here as well because DropWorkTable returns early, without closing the query, when no
    // table is marked as created.
    DetailQR->Close();
    DropWorkTable();
}

void TPlatVedForm::DropWorkTable()
{
    if (!workTable_)
        return;
    // Cleared before the attempt, so a failed drop is not tried again by the destructor.
    workTable_ = false;
    try {
        // The query reads the work table, so it is closed before the table is dropped. The helper
        // table of FillMarked goes too, in case an error left it behind.
        DetailQR->Close();
        DetailQR->Database()->Connection().Exec(QStringLiteral("DROP TABLE IF EXISTS ") + kWorkTable
                                                + QStringLiteral(", tmpLSLPVedRes"));
    } catch (const std::exception&) {
        // A lost connection took the temporary table with it.
    }
}

// Writes the words and the figures from one value, so they cannot differ in the title.
void TPlatVedForm::SetTotal(Currency sum)
{
    title_->SumWords->Caption = SumInWords(sum);
    title_->SumFigures->Caption = PlatVedSum(sum);
}

// To be called after the rows are in the work table; with none the total is 0.
void TPlatVedForm::TakeTotalFromRows()
{
    const PgResult r =
        DetailQR->Database()->Connection().Exec(QStringLiteral("SELECT COALESCE(SUM(SalSum),0) FROM ") + kWorkTable);
    SetTotal(Currency::Parse(r.TextAt(0, 0)));
}

// Copies the stored sheet's lines, then fills the title from its header. The outer join keeps a
// line whose employee is not found, with an empty person link.
void TPlatVedFormByVed::Fill()
{
    PgConnection& c = DetailQR->Database()->Connection();
    const QString key = SqlInt(SheetKey);
    c.Exec(QStringLiteral("INSERT INTO ") + kWorkTable
           + QStringLiteral(
               " (EmpCode, MainSpr, MainCode, SalSum) SELECT Lst.EmpCode, Emp.MainSpr, Emp.MainCode, Lst.SalSum"
               " FROM LSLPVed Lst LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Lst.EmpCode WHERE Lst.VedCode=")
           + key);
    // The results are read by position below, from 0 for VedPer to 9 for the checker's name, so a
    // column added in the middle shifts the rest. SbdCode is a key of ZpRpt when SbdSrc is 1 and
    // of subdivision otherwise, hence the CASE. Blank name parts become NULL, which concat_ws
    // skips, so no double blanks appear.
    const PgResult r = c.Exec(
        QStringLiteral("SELECT Ved.VedPer, COALESCE(Ved.VedNum,''), Ved.BegDate, Ved.EndDate, COALESCE(Ved.SalSum,0),"
                       " COALESCE(Clc.VedName,''), COALESCE(Ved.SbdSrc,0),"
                       " CASE WHEN COALESCE(Ved.SbdSrc,0)=1 THEN Grp.Name ELSE Sbd.Name END,"
                       " concat_ws(' ', NULLIF(btrim(Kas.family),''), NULLIF(btrim(Kas.Name),''), "
                       "NULLIF(btrim(Kas.Patronymic),'')),"
                       " concat_ws(' ', NULLIF(btrim(Buh.family),''), NULLIF(btrim(Buh.Name),''), "
                       "NULLIF(btrim(Buh.Patronymic),''))"
                       " FROM LSHPVed Ved LEFT OUTER JOIN ZpCalcs Clc ON Clc.ID=Ved.ClcID"
                       " LEFT OUTER JOIN subdivision Sbd ON Sbd.keysbd=Ved.SbdCode"
                       " LEFT OUTER JOIN ZpRpt Grp ON Grp.ID=Ved.SbdCode AND Grp.Type=10"
                       " LEFT OUTER JOIN Employee Kas ON Kas.keyemp=Ved.KasCode"
                       " LEFT OUTER JOIN Employee Buh ON Buh.keyemp=Ved.BuhCode WHERE Ved.VedKey=")
        + key);
    // Without the header the title keeps the captions it had.
    if (r.RowCount() == 0)
        return;
    Title& t = *title_;
    const QString purpose = r.TextAt(0, 5).trimmed();
    // An empty calculation name, or the one compared here in any letter case, prints the default
    // purpose.
    t.Purpose->Caption =
        purpose.isEmpty() || purpose.compare(QStringLiteral("Список кодов Н/У"), Qt::CaseInsensitive) == 0
            ? kDefaultPurpose
            : purpose;
    // Taken from the header, not summed from the lines just copied.
    SetTotal(Currency::Parse(r.TextAt(0, 4)));
    t.Maker->Caption = Slashed(ShortFullName(r.TextAt(0, 8)));
    t.Checker->Caption = Slashed(ShortFullName(r.TextAt(0, 9)));
    t.SubdivisionText = r.TextAt(0, 7).trimmed();
    const QStringList lines = TwoLines(t.SubdivisionText, 45);
    t.Subdivision[0]->Caption = lines.value(0);
    t.Subdivision[1]->Caption = lines.value(1);
    t.Number->Caption = r.TextAt(0, 1).trimmed();
    const TDateTime per = DateOf(r, 0);
    // Without a period the month and year keep their captions.
    if (per.Value() != 0) {
        int y = 0, m = 0, d = 0;
        per.Decode(y, m, d);
        t.Month->Caption = MonthName(m);
        t.Year->Caption = QString::number(y) + QStringLiteral(" г.");
    }
    const TDateTime beg = DateOf(r, 2), end = DateOf(r, 3);
    if (beg.Value() != 0)
        t.BegDate->Caption = DayAndMonth(beg);
    // The start date prints without a year, so the year follows the end date. From 5 to 10 March
    // 2024 prints "5 марта" and "10 марта 2024 г."; with a start date alone the second label holds
    // just "2024 г.". With neither date, blanks are left before "г." for writing the year in.
    const QString year = end.Value() != 0   ? QString::number(YearOfDay(end)) + QStringLiteral(" г.")
                         : beg.Value() != 0 ? QString::number(YearOfDay(beg)) + QStringLiteral(" г.")
                                            : QStringLiteral("      г.");
    t.EndDate->Caption = (end.Value() != 0 ? DayAndMonth(end) + u' ' : QString()) + year;
}

namespace {

// The marked rows into the server's table of (code, sum), in statements of
// bounded length.
void InsertRows(PgConnection& c, const QString& table, const QList<TPlatVedRow>& rows)
{
    // Created even when there are no rows, because FillMarked selects from it in any case.
    c.Exec(QStringLiteral("CREATE TEMP TABLE ") + table + QStringLiteral(" (Code int NULL, Rez numeric(19,4) NULL)"));
    const QString head = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (Code, Rez) VALUES ");
    QString sql;
    for (const TPlatVedRow& row : rows) {
        const QString values = u'(' + SqlInt(row.Code) + u',' + SqlCurr(row.Sum) + u')';
        // The extra 1 is the comma that would join the next row. The check comes before appending,
        // so a statement is sent while still within the limit and the row starts a new one.
        if (!sql.isEmpty() && sql.size() + values.size() + 1 > kBatchLimit) {
            c.Exec(sql);
            sql.clear();
        }
        // An empty statement begins with the INSERT head, a started one with a comma, so the rows
        // of codes 7 and 9 become one VALUES list.
        sql += sql.isEmpty() ? head + values : u',' + values;
    }
    // Sends the last, partly filled statement; with no rows there is nothing to send.
    if (!sql.isEmpty())
        c.Exec(sql);
}

// The marked rows summed per person into the work table: column names the
// person's key there, table and key the book the person link comes from.
void FillMarked(PgConnection& c, const QList<TPlatVedRow>& rows, const QString& column, const QString& table,
                const QString& key)
{
    const QString tmp = QStringLiteral("tmpLSLPVedRes");
    // A fill that failed halfway may have left the helper table, and InsertRows creates it anew.
    c.Exec(QStringLiteral("DROP TABLE IF EXISTS ") + tmp);
    InsertRows(c, tmp, rows);
    // A person marked several times gets one printed row: code 7 with 100 and again with 50 gives
    // 150. The outer join keeps codes the book does not hold, with an empty person link. The
    // helper table is dropped in the same call.
    c.Exec(
        QStringLiteral("INSERT INTO ") + kWorkTable + QStringLiteral(" (") + column
        + QStringLiteral(", MainSpr, MainCode, SalSum) SELECT Tmp.Code, Src.MainSpr, Src.MainCode, SUM(Tmp.Rez) FROM ")
        + tmp + QStringLiteral(" Tmp LEFT OUTER JOIN ") + table + QStringLiteral(" Src ON Src.") + key
        + QStringLiteral("=Tmp.Code GROUP BY Tmp.Code, Src.MainSpr, Src.MainCode;DROP TABLE ") + tmp);
}

} // namespace

void TPlatVedFormByRes::Fill()
{
    // Here the codes are employees' keys, so they go into EmpCode, the column that the employees'
    // query in PrepareRows joins on.
    FillMarked(DetailQR->Database()->Connection(), Rows, QStringLiteral("EmpCode"), QStringLiteral("ZpEmp"),
               QStringLiteral("KeyEmp"));
    // There is no stored header to take a sum from, so the title's total comes from the rows just
    // written and this call has to follow FillMarked.
    TakeTotalFromRows();
}

void TPlatVedFormByKas::Fill()
{
    // The codes are keys of ZpCorr and go into CorrCode, which the query for recipients in
    // PrepareRows joins on; EmpCode stays NULL.
    FillMarked(DetailQR->Database()->Connection(), Rows, QStringLiteral("CorrCode"), QStringLiteral("ZpCorr"),
               QStringLiteral("KeyCorr"));
    TakeTotalFromRows();
}
