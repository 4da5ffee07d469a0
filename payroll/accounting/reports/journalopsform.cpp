/*
 * Lays out and fills two printed accounting registers, the operations journal and the general
 * ledger, on the panels of a report form. Each constructor builds the fixed geometry once and
 * keeps pointers to the labels whose text varies; BeforePrint then writes the current captions
 * into them and binds the detail panel to the row query. The caller therefore sets the text fields
 * and Rows after construction and before printing. The shared helpers at the top keep both title
 * blocks on the same grid, and the rows are computed elsewhere and only shown here.
 */
#include "payroll/accounting/reports/journalopsform.h"

#include "libmain/data/dataset.h"
#include "libmain/util/periods.h"
#include "payroll/accounting/reports/statutoryform.h"

namespace {

// A landscape page less its margins, in screen pixels.
constexpr int kRegisterWidth = 1040;

// Spans the whole register width, so the text centres on the page and not on the space left of the
// codes box. The caption starts empty; the caller sets it through the returned label.
TprLabel* CentredLine(TPrintPanel* panel, int y, int h, bool bold)
{
    TprLabel* label = AddFormText(panel, 0, y, kRegisterWidth, h, QString(), 2);
    label->Font.setBold(bold);
    return label;
}

// "Caption" on the left with its value on an underlined line.
TprLabel* CaptionLine(TPrintPanel* panel, int y, const QString& caption, int captionWidth)
{
    // Only the value label is returned, since the caption never changes. The value takes what the
    // caption leaves of 600 pixels: a caption of 190 gives a value 410 wide, one of 250 gives 350.
    // Every line thus ends at 600, short of the codes box that is placed at 780.
    AddFormText(panel, 0, y, captionWidth, 18, caption);
    return AddFormText(panel, captionWidth, y, 600 - captionWidth, 18, QString(), 0, LwFrBottom);
}

// A signature line with its small caption centred under its top rule.
void SignatureCell(TPrintPanel* panel, int x, int y, int w, const QString& caption)
{
    // The cell takes 32 pixels in height, 18 for the line to sign on and 14 for the caption, so
    // rows of cells must stand at least that far apart.
    AddFormText(panel, x, y, w, 18, QString(), 0, LwFrBottom);
    TprLabel* small = AddFormText(panel, x, y + 18, w, 14, caption, 2);
    // The font is replaced as a whole, so the size has to be set after this assignment or it would
    // be lost.
    small->Font = QFont(QStringLiteral("Times New Roman"));
    small->Font.setPixelSize(11);
}

} // namespace

// The labels BeforePrint rewrites. The struct holds plain pointers and deletes none of them; they
// are null until BuildLayout has run, which the constructor sees to.
struct TJournalOpsForm::Labels {
    TprLabel* Title = nullptr;
    TprLabel* Account = nullptr;
    TprLabel* Period = nullptr;
    TprLabel* Institution = nullptr;
    TprLabel* Subdivision = nullptr;
    TprLabel* Founder = nullptr;
    TprLabel* Budget = nullptr;
    QList<TprLabel*> Codes;
};

TJournalOpsForm::TJournalOpsForm() : labels_(std::make_unique<Labels>())
{
    // Set before the layout is built, but read only in BeforePrint, so a title changed after
    // construction still reaches the printed heading.
    ReportTitle = QStringLiteral("Журнал операций");
    Orientation = 1;
    // The title panel has no rows of its own; its captions are assigned directly.
    TitlePP->SetQuery(nullptr);
    BuildLayout();
}

// Defaulted here and not in the class, because unique_ptr needs the complete Labels type to delete
// it.
TJournalOpsForm::~TJournalOpsForm() = default;

void TJournalOpsForm::BuildLayout()
{
    Labels& l = *labels_;
    for (TPrintPanel* panel : {TitlePP, PageHeaderPP, DetailPP, PageFooterPP, FooterPP})
        panel->Width = kRegisterWidth;
    TitlePP->Border = false;
    TitlePP->Height = 190;
    l.Title = CentredLine(TitlePP, 0, 20, true);
    l.Account = CentredLine(TitlePP, 22, 18, false);
    l.Period = CentredLine(TitlePP, 40, 18, false);
    // BeforePrint addresses these rows by position, 2 being "по ОКПО", so a row inserted above it
    // would shift the index. The rows with empty captions hold their places in the box.
    l.Codes = AddCodesBox(TitlePP, 780, 40, 150, 110,
                          {{QStringLiteral("Форма по ОКУД"), QStringLiteral("0504071")},
                           {QStringLiteral("Дата"), QString()},
                           {QStringLiteral("по ОКПО"), QString()},
                           {QString(), QString()},
                           {QString(), QString()},
                           {QStringLiteral("по ОКЕИ"), QStringLiteral("383")}});
    // Caption lines step by 20 from 62, which puts the last of the five at 142; it ends at 160,
    // inside the title height of 190.
    int y = 62;
    l.Institution = CaptionLine(TitlePP, y, QStringLiteral("Учреждение"), 190);
    l.Subdivision = CaptionLine(TitlePP, y += 20, QStringLiteral("Структурное подразделение"), 190);
    l.Founder = CaptionLine(TitlePP, y += 20, QStringLiteral("Наименование учредителя"), 190);
    l.Budget = CaptionLine(TitlePP, y += 20, QStringLiteral("Наименование бюджета"), 190);
    CaptionLine(TitlePP, y += 20, QStringLiteral("Единица измерения: руб."), 190);

    // Each column gives a group heading, its own heading, the field of Rows to show and a width;
    // the money columns add true. Columns under one group repeat its heading and stand side by
    // side. The widths add up to exactly 1040, the register width, which is why the last one is 73
    // and not 70 like the other balances. Widening a column means narrowing another. Rows is
    // passed by address because the query is not yet known while the constructor runs.
    AddRegisterTable(PageHeaderPP, DetailPP, &Rows,
                     {{QString(), QStringLiteral("Дата операции"), QStringLiteral("Acc"), 70},
                      {QStringLiteral("Документ"), QStringLiteral("Дата"), QStringLiteral("DateDoc"), 62},
                      {QStringLiteral("Документ"), QStringLiteral("Номер"), QStringLiteral("NumDoc"), 50},
                      {QStringLiteral("Документ"), QStringLiteral("Наименование"), QStringLiteral("HTable_Id"), 90},
                      {QString(), QStringLiteral("Наименование показателя"), QStringLiteral("Ind"), 90},
                      {QString(), QStringLiteral("Содержание операции"), QStringLiteral("Comm"), 150},
                      {QStringLiteral("Сальдо на начало периода"), QStringLiteral("по дебету"),
                       QStringLiteral("SumDebBeg"), 70, true},
                      {QStringLiteral("Сальдо на начало периода"), QStringLiteral("по кредиту"),
                       QStringLiteral("SumCreBeg"), 70, true},
                      {QStringLiteral("Номер счета"), QStringLiteral("Дебет"), QStringLiteral("Deb"), 85},
                      {QStringLiteral("Номер счета"), QStringLiteral("Кредит"), QStringLiteral("Cre"), 85},
                      {QString(), QStringLiteral("Сумма"), QStringLiteral("SumPrv"), 75, true},
                      {QStringLiteral("Сальдо на конец периода"), QStringLiteral("по дебету"),
                       QStringLiteral("SumDebEnd"), 70, true},
                      {QStringLiteral("Сальдо на конец периода"), QStringLiteral("по кредиту"),
                       QStringLiteral("SumCreEnd"), 73, true}},
                     32);
    PageFooterPP->Border = false;
    PageFooterPP->Height = 0;

    FooterPP->Border = false;
    FooterPP->Height = 130;
    // Signature rows start at 16, 56 and 96. The step of 40 clears the 32 pixels of a signature
    // cell, and the last row ends at 114, within the footer height of 130.
    y = 16;
    AddFormText(FooterPP, 0, y, 130, 18, QStringLiteral("Исполнитель"));
    SignatureCell(FooterPP, 130, y, 160, QStringLiteral("(должность)"));
    SignatureCell(FooterPP, 300, y, 110, QStringLiteral("(подпись)"));
    SignatureCell(FooterPP, 420, y, 180, QStringLiteral("(расшифровка подписи)"));
    y += 40;
    AddFormText(FooterPP, 0, y, 130, 18, QStringLiteral("Главный бухгалтер"));
    SignatureCell(FooterPP, 300, y, 110, QStringLiteral("(подпись)"));
    SignatureCell(FooterPP, 420, y, 180, QStringLiteral("(расшифровка подписи)"));
    y += 40;
    AddFormText(FooterPP, 0, y, 100, 18, QStringLiteral("Приложение на "));
    AddFormText(FooterPP, 100, y, 60, 18, QString(), 0, LwFrBottom);
    AddFormText(FooterPP, 164, y, 60, 18, QStringLiteral("листах"));
}

// Assigns every variable caption anew, so a form printed again with other settings keeps no text
// from the previous run.
void TJournalOpsForm::BeforePrint()
{
    Labels& l = *labels_;
    // The space is added only together with a name: "№ 4" gives "Журнал операций № 4", while an
    // empty name leaves the title without a trailing blank.
    l.Title->Caption = ReportTitle + (JournalName.isEmpty() ? QString() : u' ' + JournalName);
    l.Account->Caption = QStringLiteral("по ") + AccountText;
    l.Period->Caption = PeriodText;
    const TStatutoryFirm firm = CurrentStatutoryFirm();
    l.Codes[2]->Caption = firm.Okpo;
    // Without a firm name both lines stay blank, even when InstitutionText is set. Otherwise the
    // firm is always the subdivision, and it stands as the institution too unless InstitutionText
    // names another.
    if (firm.Name.isEmpty()) {
        l.Institution->Caption.clear();
        l.Subdivision->Caption.clear();
    } else {
        l.Institution->Caption = InstitutionText.isEmpty() ? firm.Name : InstitutionText;
        l.Subdivision->Caption = firm.Name;
    }
    l.Founder->Caption = FounderText;
    l.Budget->Caption = BudgetName;
    // Bound here and not in BuildLayout, since Rows may be assigned or replaced after
    // construction.
    DetailPP->SetQuery(Rows);
}

// The ledger has fewer variable labels: its title and the remaining caption lines are fixed when
// the layout is built.
struct TMainBook0511811Form::Labels {
    TprLabel* Account = nullptr;
    TprLabel* Period = nullptr;
    TprLabel* Institution = nullptr;
    QList<TprLabel*> Codes;
};

TMainBook0511811Form::TMainBook0511811Form() : labels_(std::make_unique<Labels>())
{
    // Must precede BuildLayout, which copies the title into its label; a later change of
    // ReportTitle does not alter the printed heading.
    ReportTitle = QStringLiteral("ГЛАВНАЯ КНИГА");
    Orientation = 1;
    TitlePP->SetQuery(nullptr);
    BuildLayout();
}

TMainBook0511811Form::~TMainBook0511811Form() = default;

void TMainBook0511811Form::BuildLayout()
{
    Labels& l = *labels_;
    for (TPrintPanel* panel : {TitlePP, PageHeaderPP, DetailPP, PageFooterPP, FooterPP})
        panel->Width = kRegisterWidth;
    TitlePP->Border = false;
    TitlePP->Height = 190;
    CentredLine(TitlePP, 0, 20, true)->Caption = ReportTitle;
    l.Account = CentredLine(TitlePP, 22, 18, false);
    l.Period = CentredLine(TitlePP, 40, 18, false);
    // Positions matter here as well: BeforePrint fills row 1, the date, and row 2, "по ОКПО".
    l.Codes = AddCodesBox(TitlePP, 780, 40, 150, 110,
                          {{QStringLiteral("Форма по ОКУД"), QStringLiteral("0504072")},
                           {QStringLiteral("Дата"), QString()},
                           {QStringLiteral("по ОКПО"), QString()},
                           {QString(), QString()},
                           {QStringLiteral("по РПБС"), QString()},
                           {QStringLiteral("по ОКЕИ"), QStringLiteral("383")}});
    int y = 62;
    l.Institution = CaptionLine(TitlePP, y, QStringLiteral("Учреждение"), 250);
    CaptionLine(TitlePP, y += 20, QStringLiteral("Структурное подразделение"), 250);
    CaptionLine(TitlePP, y += 20, QStringLiteral("Главный распорядитель (распорядитель)"), 250);
    // Plain text instead of a caption line, so no underlined value field follows the unit of
    // measure.
    AddFormText(TitlePP, 0, y += 20, 250, 18, QStringLiteral("Единица измерения: руб."));

    const QString year = QStringLiteral("Остаток на начало года");
    const QString month = QStringLiteral("Остаток на начало периода");
    const QString turnover = QStringLiteral("Оборот");
    const QString end = QStringLiteral("Остаток на конец периода");
    const QString deb = QStringLiteral("по дебету");
    const QString cre = QStringLiteral("по кредиту");
    // Four pairs of debit and credit columns after the account: 200 + 8 × 100 = 1000 pixels, which
    // leaves 40 of the register width free. The shared heading strings keep both columns of a pair
    // under an identical group heading.
    AddRegisterTable(PageHeaderPP, DetailPP, &Rows,
                     {{QString(), QStringLiteral("Номер счета"), QStringLiteral("Path"), 200},
                      {year, deb, QStringLiteral("DbBegYear"), 100, true},
                      {year, cre, QStringLiteral("CrBegYear"), 100, true},
                      {month, deb, QStringLiteral("DbBegMonth"), 100, true},
                      {month, cre, QStringLiteral("CrBegMonth"), 100, true},
                      {turnover, deb, QStringLiteral("DebSum"), 100, true},
                      {turnover, cre, QStringLiteral("CreSum"), 100, true},
                      {end, deb, QStringLiteral("DbEndMonth"), 100, true},
                      {end, cre, QStringLiteral("CrEndMonth"), 100, true}},
                     20);
    PageFooterPP->Border = false;
    PageFooterPP->Height = 0;
    // No signature block on this form, so the footer takes no height.
    FooterPP->Border = false;
    FooterPP->Height = 0;
}

void TMainBook0511811Form::BeforePrint()
{
    Labels& l = *labels_;
    // An empty BaseAcc blanks the whole line, so that "по " is not printed without an account.
    l.Account->Caption = BaseAcc.isEmpty() ? QString() : QStringLiteral("по ") + BaseAcc;
    l.Period->Caption = PeriodText;
    // A zero date leaves the cell empty for filling in by hand.
    l.Codes[1]->Caption = PrintDate.IsZero() ? QString() : DateToStrDMY(PrintDate);
    const TStatutoryFirm firm = CurrentStatutoryFirm();
    l.Institution->Caption = firm.Name;
    l.Codes[2]->Caption = firm.Okpo;
    DetailPP->SetQuery(Rows);
}
