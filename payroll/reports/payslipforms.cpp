/*
 * Lays out pay slips as bands of labels and rules and prints them from two queries the caller has
 * opened, one with a row per employee and one with the slip lines. The two derived constructors
 * place the controls and store in halves_ the ones that change from slip to slip; the base class
 * does the rest. Execute calls PrepareRun once, then walks the detail rows, moving the title query
 * along by KeyEmp and calling TitleBeforePrint or DetailBeforePrint just before the band concerned
 * is printed. Y is the shared print position: it decides page breaks and whether a slip gets a
 * line above it. Both queries must list the employees in the same order, because the title query
 * is only moved forward.
 */
#include "payroll/reports/payslipforms.h"

#include "libmain/db/lwquery.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printunits.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/zpallclndr.h"
#include "payroll/refs/zpclndr.h"
#include "payroll/reports/payslipdata.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Row pitch of the slip lines. It is smaller than the rules and labels placed in the band, so
// neighbouring rows overlap on purpose; Execute also multiplies it by Cnt to estimate the height
// of a slip.
constexpr int kDetailHeight = 14;
constexpr int kFooterHeight = 18;

// The executable's file name without its last extension, so "pay.main.exe" gives "pay.main". The
// application name serves when the path is empty.
QString ProgramName()
{
    const QString path = QCoreApplication::applicationFilePath();
    return path.isEmpty() ? QCoreApplication::applicationName() : QFileInfo(path).completeBaseName();
}

// The text of a number by a display pattern; NULL prints nothing.
QString NumberText(const QVariant& value, const QString& pattern)
{
    // Tested before the conversion, so a NULL amount stays blank instead of being handled as a
    // number.
    if (VarIsEmptyOrNull(value))
        return QString();
    const double x = VarToNumber(value);
    // "#" prints a zero as nothing, as the display pattern of the system did.
    if (pattern == QStringLiteral("#") && x == 0)
        return QString();
    return FormatDisplayNumber(pattern, x);
}

} // namespace

// Sets up what the layouts share: page settings, band sizes and fonts. A derived constructor must
// then add the controls and push at least one Half, since TitleBeforePrint uses halves_.back()
// without checking for an empty list.
TPaySlipForm::TPaySlipForm(int orientation, int bandWidth, int titleHeight)
{
    Orientation = orientation;
    ReportTitle = QStringLiteral("Расчетный листок");
    BottomMargin = 0;
    TopMargin = 0;
    LeftMargin = 0;
    KeepLastRowWithFooter = false;
    const QFont font(QStringLiteral("Arial"), 10);
    for (TPrintPanel* panel : {TitlePP, DetailPP, FooterPP, PageHeaderPP, PageFooterPP}) {
        panel->Width = bandWidth;
        panel->Font = font;
    }
    TitlePP->Height = titleHeight;
    DetailPP->Height = kDetailHeight;
    FooterPP->Height = kFooterHeight;
    PageHeaderPP->Visible = false;
    PageFooterPP->Visible = false;
    // The builder opens the queries; the bands do not open or close them.
    TitlePP->SetQuery(nullptr);
    // Execute moves through both queries itself, so a band with a query of its own would compete
    // with that loop.
    DetailPP->SetQuery(nullptr);
}

// Defined here, where TZpAllClndr is a complete type, as the unique_ptr ownCalendars_ needs in
// order to delete its object.
TPaySlipForm::~TPaySlipForm() = default;

// A width of 0 or less means the label sizes itself: it starts 200 wide with AutoSize on. A
// positive width is kept as given.
TprLabel* TPaySlipForm::AddLabel(TPrintPanel* panel, int left, int top, const QString& text, int width)
{
    auto* label = panel->Add<TprLabel>(left, top, width > 0 ? width : 200, 17);
    label->Caption = text;
    label->Transparent = true;
    label->AutoSize = width <= 0;
    return label;
}

TprLabel* TPaySlipForm::AddTitleField(int left, int top, int width, const QString& field)
{
    TprLabel* label = AddLabel(TitlePP, left, top, QString(), width);
    // The field name is captured by value because the handler runs long after this call has
    // returned. It reads the row the title query stands on at that moment, so Execute has to
    // position the query before printing the band.
    label->OnBeforePrint = [this, field](TPrCustomLabel& l) { l.Caption = FieldText(*TitleQR, field); };
    return label;
}

// The shape is 3 high and starts at top itself. Callers that want the line centred on a position
// subtract 1, as in "-2 - 1"; AddVLine makes that shift on its own.
TPrShape* TPaySlipForm::AddHLine(TPrintPanel* panel, int left, int top, int width)
{
    auto* line = panel->Add<TPrShape>(left, top, width, 3);
    line->FrameType = LwFrHorz;
    return line;
}

TPrShape* TPaySlipForm::AddVLine(TPrintPanel* panel, int left, int top, int height)
{
    auto* line = panel->Add<TPrShape>(left - 1, top, 3, height);
    line->FrameType = LwFrVert;
    return line;
}

// Draws the frame of the column headings and their texts. The seven x positions in g.columns bound
// six columns, and they have to match those given to AddDetail for the rules to run on through the
// rows.
void TPaySlipForm::AddHeader(const HeaderGeometry& g)
{
    AddHLine(TitlePP, g.lineLeft, g.top, g.lineWidth);
    AddHLine(TitlePP, g.lineLeft, g.top + 26, g.lineWidth);
    for (int x : g.columns)
        AddVLine(TitlePP, x, g.top, 27);
    // The order is tied to g.captions: entry i is placed at captions[i]. Headings of two lines
    // take two entries, such as "Сумма" and "начисления".
    static const char16_t* const texts[] = {u"Код", u"Вид начислений", u"удержаний",  u"M",     u"Часы/",
                                            u"Дни", u"Сумма",          u"начисления", u"Сумма", u"удержания"};
    for (int i = 0; i < 10; ++i)
        AddLabel(TitlePP, g.captions[i][0], g.captions[i][1], QString::fromUtf16(texts[i]));
}

// Adds one set of row controls to the detail band and returns the horizontal line above the row.
// The caller keeps that line in Half::separator, which DetailBeforePrint shows or hides for each
// row.
TPrShape* TPaySlipForm::AddDetail(const DetailGeometry& g)
{
    // Each rule spans -6 to 12 in a band 14 high. The next row's rule starts at 14 - 6 = 8, so the
    // two overlap by 4 and the column line has no gaps between rows.
    for (int x : g.columns)
        AddVLine(DetailPP, x, -6, 18);
    // Code, name, month, hours, accrued, deducted.
    for (int i = 0; i < 6; ++i) {
        TprLabel* field = AddLabel(DetailPP, g.fields[i][0], -5, QString(), g.fields[i][1]);
        if (i != 1)
            field->Alignment = 1;
        // The index is captured by value, while SumFormat and hourFormat_ are read through this
        // when the row prints. A format set after construction therefore still takes effect.
        field->OnBeforePrint = [this, i](TPrCustomLabel& l) {
            switch (i) {
            case 0:
                l.Caption = NumberText(DetailValue(QStringLiteral("NuCode")), QStringLiteral("0"));
                break;
            case 1:
                l.Caption = FieldText(*DetailQR, QStringLiteral("NuName"));
                break;
            case 2: {
                // Only the month number is printed, padded to two digits: a RepMY in March 2007
                // gives "03". NULL leaves the column blank.
                const QVariant month = DetailValue(QStringLiteral("RepMY"));
                l.Caption = VarIsEmptyOrNull(month)
                                ? QString()
                                : QStringLiteral("%1").arg(
                                    DetailQR->FieldByName(QStringLiteral("RepMY")).AsDateTime().ToQDate().month(), 2,
                                    10, QLatin1Char('0'));
                break;
            }
            case 3:
                l.Caption = NumberText(DetailValue(QStringLiteral("Hour")), hourFormat_);
                break;
            default:
                // Cases 4 and 5 end here: column 4 shows nSum, column 5 uSum. An empty SumFormat
                // falls back to two decimals.
                l.Caption = NumberText(DetailValue(i == 4 ? QStringLiteral("nSum") : QStringLiteral("uSum")),
                                       SumFormat.isEmpty() ? QStringLiteral("0.00") : SumFormat);
            }
        };
    }
    return AddHLine(DetailPP, g.separatorLeft, -5 - 1, g.separatorWidth);
}

// An inactive query or a field missing from the result gives an empty text. A layout may thus name
// a field that the query does not supply, and the label prints blank.
QString TPaySlipForm::FieldText(const TLwQuery& query, const QString& name) const
{
    if (!query.Active() || query.FindField(name) < 0)
        return QString();
    return query.FieldByName(name).AsString();
}

// Returns an invalid variant for an inactive query or a missing field. NumberText prints that as
// nothing, and toInt() turns it into 0.
QVariant TPaySlipForm::DetailValue(const QString& name) const
{
    if (!DetailQR->Active() || DetailQR->FindField(name) < 0)
        return QVariant();
    return DetailQR->FieldByName(name).Value();
}

QString TPaySlipForm::PaySlipCaption() const
{
    return caption_;
}

// Computes what stays the same for the whole run. It must come before the first title, which needs
// bottomLimit_, monthText_ and Calendars.
void TPaySlipForm::PrepareRun()
{
    TPrinterPreview* recorder = GetPrinterPreview();
    // The footer height is taken off so that, when a slip is judged to fit, the closing footer
    // still has room below its last row.
    bottomLimit_ = ScaleToScreenY(recorder->ContentHeight()) - MulDivScreen(BottomMargin) - FooterPP->Height;
    // A month not set by the caller falls back to the current calculation month. The norms and the
    // caption both use SlipMonth from here on.
    if (SlipMonth.Value() == 0)
        SlipMonth = ZpCurrent().CurCalcMY;
    monthText_ = QStringLiteral("за ") + MonthName(SlipMonth.ToQDate().month()) + u' '
                 + QString::number(SlipMonth.ToQDate().year()) + QStringLiteral("г.");
    // The constructors leave the captions ending in a space, ready for the month text. In the last
    // half TitleBeforePrint replaces the whole caption for each employee, so this text lasts only
    // in the halves before it.
    for (Half& half : halves_)
        half.caption->Caption += monthText_;
    // A calendar list set by the caller comes first, then the program's shared one. Failing both,
    // the form creates its own on the title query's database and keeps it in ownCalendars_.
    // Whichever is used, it is refreshed before printing.
    if (!Calendars) {
        Calendars = ZpAllClndr();
        if (!Calendars) {
            ownCalendars_ = std::make_unique<TZpAllClndr>(TitleQR->DatabaseName());
            Calendars = ownCalendars_.get();
        }
    }
    Calendars->Refresh();
}

// Fills the title controls from the current title row. It must run after the title query is
// positioned and before the band is printed, while Y still holds the position where the title will
// start.
void TPaySlipForm::TitleBeforePrint()
{
    const TLwQuery& t = *TitleQR;
    // At the top of a page there is no slip above to be divided from, so the top line is left out
    // there.
    const bool notTop = Y != MulDivScreen(TopMargin);
    // Every label of the band is set from this employee's row, whatever
    // the calendar: a slip never shows what the previous one computed.
    QString norms;
    try {
        double hours = 0;
        const int days = Calendars->FindByCode(t.FieldByName(QStringLiteral("Clndr")).AsInteger())
                             .GetMonthNorm(SlipMonth.ToQDate().year(), SlipMonth.ToQDate().month(), hours, 1);
        // Assigned only after both the lookup and the norm calculation have succeeded; if either
        // throws Exception, norms stays empty and no partial text gets into the caption.
        norms = QStringLiteral(" НРД: ") + FormatDisplayNumber(QStringLiteral("0.##"), days) + QStringLiteral(" НРЧ: ")
                + FormatDisplayNumber(QStringLiteral("0.##"), hours);
    } catch (const Exception&) {
        // No calendar: the caption goes without the norms.
    }
    caption_ = QStringLiteral("Расчетный листок ") + monthText_ + norms;
    // Only the last half carries the norms. In the two-part form that is the right one, while the
    // left keeps its own heading and the month.
    halves_.back().caption->Caption = caption_;

    const int child = t.FieldByName(QStringLiteral("Child")).AsInteger();
    const QString service = PaySlipServiceText(t);
    QString sheetText;
    if (PrNumVed && PrNumPP)
        sheetText = QStringLiteral("Плат.ведом. и № ПП");
    else if (PrNumVed)
        sheetText = QStringLiteral("Платежные ведомости");
    else if (PrNumPP)
        sheetText = QStringLiteral("Плат. поручения");
    const bool hasRank = !FieldText(t, QStringLiteral("ZvnName")).isEmpty();
    const bool hasAccount = !FieldText(t, QStringLiteral("Account")).isEmpty();
    // Labels are hidden along with their values, so an employee without dependants or service
    // shows no bare heading. rankLabel and accountLabel are tested for null because the
    // single-slip layout has no such labels.
    for (Half& half : halves_) {
        half.topLine->Visible = notTop;
        half.child->Caption = QString::number(child);
        half.child->Visible = half.childLabel->Visible = child != 0;
        half.service->Caption = service;
        half.service->Visible = half.serviceLabel->Visible = !service.isEmpty();
        if (half.rankLabel)
            half.rankLabel->Visible = hasRank;
        if (half.accountLabel)
            half.accountLabel->Visible = hasAccount;
        half.sheetLabel->Caption = sheetText;
        half.sheetLabel->Visible = half.sheets->Visible = PrNumVed || PrNumPP;
    }
}

// Has to run for each detail row in printing order, because hourFormat_ carries over from one call
// to the next. A NULL or missing Ord converts to 0 and so counts as a result line.
void TPaySlipForm::DetailBeforePrint(bool separator)
{
    // On a result line the hours print with two decimals, a zero as
    // nothing; the lines that follow keep that format.
    if (DetailValue(QStringLiteral("Ord")).toInt() == 0) {
        const QVariant hours = DetailValue(QStringLiteral("Hour"));
        hourFormat_ =
            !VarIsEmptyOrNull(hours) && VarToNumber(hours) != 0 ? QStringLiteral("0.00") : QStringLiteral("#");
    }
    for (Half& half : halves_)
        half.separator->Visible = separator;
}

// Prints the whole run. Returns false without printing when the recorder is already printing and
// its update count is 0, and true once the document is finished. An error after BeginDoc aborts
// the document and is passed on to the caller.
bool TPaySlipForm::Execute()
{
    TPrinterPreview* recorder = GetPrinterPreview();
    if (recorder->UpdateCount() == 0 && recorder->GetPrinting())
        return false;
    // The form opens no queries, so both must already be active, for instance from
    // TPaySlipBuilder::BuildForPrint.
    if (!TitleQR->Active() || !DetailQR->Active())
        throw Exception(QStringLiteral("Данные расчетных листков не подготовлены"));
    PrepareRun();
    recorder->SetTitle(ProgramName() + QStringLiteral(" - ") + ReportTitle);
    recorder->BeginDoc();
    try {
        const int top = MulDivScreen(TopMargin);
        const int left = MulDivScreen(LeftMargin);
        // Unlike bottomLimit_, this keeps no room for a footer: it is the limit for single rows of
        // a slip that runs over the page end.
        const int pageBottom = ScaleToScreenY(recorder->ContentHeight()) - MulDivScreen(BottomMargin);
        TLwQuery& title = *TitleQR;
        TLwQuery& detail = *DetailQR;
        // The detail query has ClcID only when the lines are split by calculation. Without the
        // column clc stays invalid, and the test for a change of calculation is skipped.
        const bool hasClc = detail.FindField(QStringLiteral("ClcID")) >= 0;
        const auto printBand = [&](TPrintPanel* band) {
            PrintPanel(*band, Y, left);
            Y += band->Height;
        };
        Y = top;
        int lastOrd = 0;
        QVariant lastClc;
        title.First();
        // -1 means that no title has been printed yet. It keeps the title query on its first row
        // for the first employee, and after the loop it tells whether a footer is due.
        int titleKey = -1;
        for (detail.First(); !detail.Eof(); detail.Next()) {
            const int ord = detail.FieldByName(QStringLiteral("Ord")).AsInteger();
            bool separator = false;
            // A line is drawn where Ord leaves 0 for 1..99 and where it reaches 100 from below.
            // For the sequence 0, 0, 5, 7, 100, 101 that is above 5 and above 100. A new employee
            // starting again at 0 changes lastOrd but gets no line.
            if (ord != lastOrd) {
                const int before = lastOrd;
                lastOrd = ord;
                separator = (ord >= 1 && ord <= 99 && before == 0) || (ord == 100 && before < 100);
            }
            const int key = detail.FieldByName(QStringLiteral("KeyEmp")).AsInteger();
            const QVariant clc = hasClc ? detail.FieldByName(QStringLiteral("ClcID")).Value() : QVariant();
            if (key != titleKey) {
                if (titleKey != -1)
                    title.Next();
                // Passes over employees that have no detail lines, so they get no title. Going
                // forward only works because both queries share one employee order; a key out of
                // order would run the title query to its end.
                while (!title.Eof() && title.FieldByName(QStringLiteral("KeyEmp")).AsInteger() != key)
                    title.Next();
                titleKey = key;
                const int lines = title.FieldByName(QStringLiteral("Cnt")).AsInteger();
                // Keeps a slip whole where possible. With a title of 101 and 20 lines it needs 101
                // + 20 * 14 = 381 units; if Y plus that reaches the limit, the page is closed with
                // a footer and the slip starts on a new one. At the top of a page the test is
                // skipped, since a new page would give no more room.
                if (Y != top && lines * DetailPP->Height + TitlePP->Height + Y >= bottomLimit_) {
                    printBand(FooterPP);
                    recorder->NewPage();
                    Y = top;
                    lastOrd = ord;
                }
                // Remembers the employee's first calculation, so that the first line is not taken
                // for a change of calculation.
                if (SplitByCalculation)
                    lastClc = clc;
                TitleBeforePrint();
                printBand(TitlePP);
            } else if (SplitByCalculation && hasClc && clc != lastClc) {
                // The same employee's next calculation begins here, so its block is set off by a
                // line even if Ord gives no reason for one.
                lastClc = clc;
                separator = true;
            }
            // A slip taller than a page goes on on the next one, without a
            // new title.
            if (Y + DetailPP->Height >= pageBottom) {
                recorder->NewPage();
                Y = top;
            }
            DetailBeforePrint(separator);
            printBand(DetailPP);
        }
        // Closes the last slip. With no detail rows no band is printed at all, although the
        // document is still begun and ended.
        if (titleKey != -1)
            printBand(FooterPP);
    } catch (...) {
        recorder->Abort();
        throw;
    }
    recorder->EndDoc();
    return true;
}

// One slip across the page, so halves_ has a single entry, which also receives the caption with
// the norms. Only controls that TitleBeforePrint or DetailBeforePrint change are kept in it; the
// title fields fetch their own text.
TprRLOneForm::TprRLOneForm() : TPaySlipForm(0, 768, 101)
{
    Half h;
    h.topLine = AddHLine(TitlePP, 56, -2 - 1, 667);
    h.caption = AddLabel(TitlePP, 57, 6, QStringLiteral("Расчетный листок "), 665);
    h.caption->Alignment = 2;
    AddLabel(TitlePP, 57, 22, QStringLiteral("Подр."));
    AddTitleField(94, 22, 138, QStringLiteral("StaffPodr"));
    AddLabel(TitlePP, 237, 22, QStringLiteral("Таб.№"));
    AddTitleField(279, 22, 86, QStringLiteral("TabNum"));
    AddTitleField(368, 22, 354, QStringLiteral("FIO"));
    h.childLabel = AddLabel(TitlePP, 57, 39, QStringLiteral("Иждивенцев"));
    h.child = AddLabel(TitlePP, 145, 39, QString());
    h.serviceLabel = AddLabel(TitlePP, 368, 39, QStringLiteral("Выслуга"));
    // The text given here is only a placeholder: TitleBeforePrint replaces it for each employee,
    // as it does the caption of sheetLabel.
    h.service = AddLabel(TitlePP, 440, 39, QStringLiteral("Выслуга с"), 226);
    h.sheetLabel = AddLabel(TitlePP, 57, 52, QStringLiteral("Платежные ведомости"), 139);
    h.sheets = AddTitleField(204, 52, 516, QStringLiteral("ClcNums"));
    AddHeader({56,
               667,
               67,
               {56, 104, 471, 495, 556, 643, 723},
               {{70, 73},
                {248, 67},
                {264, 78},
                {479, 71},
                {511, 68},
                {515, 79},
                {583, 67},
                {566, 78},
                {663, 67},
                {650, 78}}});
    h.separator = AddDetail({{{59, 44}, {106, 364}, {475, 19}, {499, 55}, {560, 82}, {647, 75}},
                             {56, 104, 471, 495, 556, 643, 723},
                             56,
                             667});
    AddHLine(FooterPP, 56, -3 - 1, 667);
    halves_.push_back(h);
}

// Two copies of the slip side by side on one band. Both read the same title and detail rows, so
// each employee is printed left and right at once, with different headings.
TprRasLstForm::TprRasLstForm() : TPaySlipForm(1, 1039, 109)
{
    // NumberText blanks a zero itself only for the exact pattern "#". With this pattern a zero
    // goes on to FormatDisplayNumber.
    SumFormat = QStringLiteral("#,##0.00;; ");
    // The horizontal positions and widths of one copy; the vertical ones are the same for both and
    // stand in the loop below. The rows of places are filled by position, so the order of the
    // members must match them.
    struct Place {
        int line, lineWidth, headerWidth;
        int caption;
        const char16_t* captionText;
        int podrLabel, podr, podrWidth, tabLabel, tab, tabWidth, fio, fioWidth;
        int childLabel, child, serviceLabel, service;
        int rankLabel, rank, rankWidth, accountLabel, account, accountWidth;
        int sheetLabel, sheetLabelWidth, sheets, sheetsWidth;
        int columns[7];
        int captions[10][2];
        int fields[6][2];
        int footerWidth;
    };
    const Place places[] = {
        {56,
         503,
         511,
         192,
         u"Лицевой счет ",
         57,
         94,
         86,
         184,
         227,
         66,
         298,
         262,
         57,
         145,
         184,
         256,
         57,
         107,
         180,
         298,
         356,
         204,
         57,
         137,
         196,
         365,
         {56, 88, 338, 356, 405, 484, 565},
         {{62, 82}, {120, 76}, {136, 87}, {342, 80}, {364, 77}, {371, 88}, {428, 76}, {411, 87}, {499, 76}, {490, 87}},
         {{59, 28}, {92, 246}, {339, 16}, {360, 44}, {407, 75}, {488, 75}},
         511},
        {591,
         425,
         432,
         687,
         u"Расчетный листок ",
         592,
         629,
         86,
         719,
         762,
         56,
         821,
         193,
         592,
         680,
         719,
         791,
         592,
         638,
         173,
         813,
         870,
         161,
         593,
         138,
         732,
         296,
         {591, 623, 795, 813, 862, 941, 1021},
         {{597, 82}, {655, 76}, {671, 87}, {799, 80}, {820, 77}, {828, 88}, {885, 76}, {868, 87}, {956, 76}, {947, 87}},
         {{594, 28}, {627, 167}, {796, 16}, {816, 44}, {865, 75}, {945, 75}},
         431},
    };
    for (const Place& p : places) {
        Half h;
        h.topLine = AddHLine(TitlePP, p.line, -2 - 1, p.lineWidth);
        h.caption = AddLabel(TitlePP, p.caption, 6, QString::fromUtf16(p.captionText));
        AddLabel(TitlePP, p.podrLabel, 22, QStringLiteral("Подр."));
        AddTitleField(p.podr, 22, p.podrWidth, QStringLiteral("StaffPodr"));
        AddLabel(TitlePP, p.tabLabel, 22, QStringLiteral("Таб.№"));
        AddTitleField(p.tab, 22, p.tabWidth, QStringLiteral("TabNum"));
        AddTitleField(p.fio, 22, p.fioWidth, QStringLiteral("FIO"));
        h.childLabel = AddLabel(TitlePP, p.childLabel, 35, QStringLiteral("Иждивенцев"));
        h.child = AddLabel(TitlePP, p.child, 35, QString());
        h.serviceLabel = AddLabel(TitlePP, p.serviceLabel, 35, QStringLiteral("Выслуга"));
        h.service = AddLabel(TitlePP, p.service, 35, QStringLiteral("Выслуга с"), 226);
        h.rankLabel = AddLabel(TitlePP, p.rankLabel, 48, QStringLiteral("Звание"));
        AddTitleField(p.rank, 48, p.rankWidth, QStringLiteral("ZvnName"));
        h.accountLabel = AddLabel(TitlePP, p.accountLabel, 48, QStringLiteral("Лиц.счет"));
        AddTitleField(p.account, 48, p.accountWidth, QStringLiteral("Account"));
        h.sheetLabel = AddLabel(TitlePP, p.sheetLabel, 60, QStringLiteral("Платежные ведомости"), p.sheetLabelWidth);
        h.sheets = AddTitleField(p.sheets, 60, p.sheetsWidth, QStringLiteral("ClcNums"));
        // The geometry members are plain arrays, which cannot be initialised from the arrays in p,
        // so they start empty and are copied element by element.
        HeaderGeometry header{p.line, p.headerWidth, 76, {}, {}};
        std::copy(std::begin(p.columns), std::end(p.columns), header.columns);
        for (int i = 0; i < 10; ++i)
            header.captions[i][0] = p.captions[i][0], header.captions[i][1] = p.captions[i][1];
        AddHeader(header);
        DetailGeometry detail{{}, {}, p.line, p.lineWidth};
        for (int i = 0; i < 6; ++i)
            detail.fields[i][0] = p.fields[i][0], detail.fields[i][1] = p.fields[i][1];
        std::copy(std::begin(p.columns), std::end(p.columns), detail.columns);
        h.separator = AddDetail(detail);
        AddHLine(FooterPP, p.line, 0 - 1, p.footerWidth);
        // The order of the entries matters: the right copy must be pushed last, because
        // TitleBeforePrint writes the caption with the norms into halves_.back().
        halves_.push_back(h);
    }
}
