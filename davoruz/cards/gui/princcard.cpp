/*
 * Turns the page data of two tax cards into print forms and runs them as one report. Each public
 * call first reads its card into a plain page structure, showing a read error to the user, and
 * then a builder lays that structure out on one TCardSheet per page. A sheet keeps a running
 * vertical offset: text, field rows, tables and gaps land at it and push it down, so the order of
 * calls is the order on paper. The builder's vector owns the sheets and has to outlive the run,
 * which gets only raw pointers to them.
 */
#include "davoruz/cards/gui/princcard.h"

#include "davoruz/cards/cardprints.h"
#include "davoruz/core/incsettings.h"
#include "libmain/db/runquery.h"
#include "libmain/print/engine/prform.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/periods.h"
#include "platform/exception.h"

#include <memory>
#include <vector>

namespace davoruz {

namespace {

// Table does not enforce this width, so column widths are chosen by hand to stay near it: a month
// table with a yearly column takes 250 + 13 * 61 = 1043 before its grid lines.
constexpr int kSheetWidth = 1060;
constexpr int kRowHeight = 14;

QFont SheetFont(int size, bool bold = false)
{
    QFont font(QStringLiteral("Arial"), size);
    font.setBold(bold);
    return font;
}

// A page of the printed card: one title band laid out from top to bottom.
class TCardSheet : public TPrTitleForm {
public:
    explicit TCardSheet(const QString& title)
    {
        ReportTitle = title;
        Orientation = 1;
        // No dataset feeds the band; its whole content is the literal text and grids the methods
        // below place in it.
        TitlePP->SetQuery(nullptr);
        TitlePP->Border = false;
        TitlePP->Width = kSheetWidth;
        // Starts at zero and is grown by Advance with each item placed.
        TitlePP->Height = 0;
    }

    // Puts one label across the full sheet width. The height is not measured from the caption or
    // the font, so large or long text has to bring its own, as the 11-point card title does with
    // 40.
    void Text(const QString& caption, int size = 8, bool bold = false, int align = 0, int height = kRowHeight + 2)
    {
        TprLabel* label = AddFormText(TitlePP, 0, y_, kSheetWidth, height, caption, align);
        label->Font = SheetFont(size, bold);
        Advance(height);
    }
    // Each field is a caption on the left and a bold, underlined value in the rest of the width:
    // with the default 360 the value gets 1060 - 360 = 700.
    void Fields(const QList<TCardPrintField>& fields, int captionWidth = 360)
    {
        for (const auto& [caption, value] : fields) {
            AddFormText(TitlePP, 0, y_, captionWidth, kRowHeight + 2, caption)->Font = SheetFont(8);
            AddFormText(TitlePP, captionWidth, y_, kSheetWidth - captionWidth, kRowHeight + 2, value, 0, LwFrBottom)
                ->Font = SheetFont(8, true);
            // The labels are 16 high and the step is 18, which keeps one row's underline clear of
            // the next row's text.
            Advance(kRowHeight + 4);
        }
    }
    // A table: the heads, then a caption and the cells of each row.
    void Table(const QStringList& heads, const QList<TCardPrintRow>& rows, int captionWidth, int cellWidth,
               int headHeight = kRowHeight * 2)
    {
        // Created with no size, because width and height follow from the columns and rows added
        // below and are set at the end.
        auto* grid = TitlePP->Add<TPanelStringGrid>(0, y_, 0, 0);
        grid->Font = SheetFont(7);
        // The heads alone decide the number of columns, so the list must not be empty and the
        // cells of each row have to follow its order.
        const int columns = int(heads.size());
        grid->ColWidths << captionWidth;
        for (int c = 1; c < columns; ++c)
            grid->ColWidths << cellWidth;
        // The heads are row 0. Cells and RowHeights must grow together, one entry each per row, or
        // heights would fall on the wrong rows.
        grid->Cells << heads;
        grid->RowHeights << headHeight;
        for (const TCardPrintRow& row : rows) {
            grid->Cells << (QStringList{row.Caption} + row.Cells);
            grid->RowHeights << kRowHeight;
        }
        // One grid line is counted per row: two data rows under default heads give 28 + 14 + 14
        // plus three line widths.
        int height = 0;
        for (int h : grid->RowHeights)
            height += h + grid->GridLineWidth;
        // The caption column is counted apart from the others: nine heads with widths 260 and 98
        // give 260 + 98 * 8 = 1044 plus nine line widths.
        grid->Width = captionWidth + cellWidth * (columns - 1) + columns * grid->GridLineWidth;
        grid->Height = height;
        Advance(height + 6);
    }
    void Gap(int height) { Advance(height); }

private:
    // Every placing method ends here. An item placed without this step would be overlapped by the
    // next one and could stick out below the band.
    void Advance(int height)
    {
        y_ += height;
        TitlePP->Height = y_;
    }
    int y_ = 0;
};

// Gives 13 heads, or 14 with the yearly total, the caption column's head included.
QStringList MonthHeads(const QString& first, bool withYear)
{
    QStringList heads{first};
    for (int month = 1; month <= 12; ++month)
        heads << MonthName(month);
    if (withYear)
        heads << QStringLiteral("Итого");
    return heads;
}

const QString kFormName = QStringLiteral("Форма 1-НДФЛ");

// Three sheets are fixed: the parties, the dividends, and the prizes with the totals. Each list in
// IncomeSheets and PropertySheets adds one more, so two income lists and one property list make 3
// + 2 + 1 = 6 sheets.
std::vector<std::unique_ptr<TPrForm>> IncCardSheets(const TIncCardPages& pages)
{
    std::vector<std::unique_ptr<TPrForm>> sheets;
    // Appends a sheet headed with the form name. The raw pointer returned stays valid as the
    // vector grows, since reallocation moves the unique_ptrs and not the sheets they own.
    const auto sheet = [&sheets, &pages]() {
        sheets.push_back(std::make_unique<TCardSheet>(pages.Title));
        auto* page = static_cast<TCardSheet*>(sheets.back().get());
        page->Text(kFormName, 8, false, 1);
        return page;
    };

    TCardSheet* page1 = sheet();
    page1->Text(pages.Title, 11, true, 2, 40);
    page1->Text(QStringLiteral("Раздел 1. Сведения о налоговом агенте (источнике дохода)"), 9, true);
    page1->Fields(pages.Agent);
    page1->Gap(10);
    page1->Text(QStringLiteral("Раздел 2. Сведения о налогоплательщике (получателе доходов)"), 9, true);
    page1->Fields(pages.Person);

    for (int n = 0; n < pages.IncomeSheets.size(); ++n) {
        TCardSheet* page = sheet();
        // Sheets are numbered from one with the opening sheet as the first, so the first
        // continuation (n = 1) is labelled 2.
        page->Text(
            n == 0 ? QStringLiteral("Раздел 3. Расчет налоговой базы и налога на доходы физического лица")
                   : QStringLiteral("Раздел 3 (продолжение, лист %1). Доходы и вычеты сверх строк формы").arg(n + 1),
            9, true);
        if (n == 0) {
            page->Fields({{QStringLiteral("Долг по налогу за налогоплательщиком на начало периода"), pages.BegDutyMen},
                          {QStringLiteral("Долг по налогу за налоговым агентом на начало периода"), pages.BegDutyOrg},
                          {QStringLiteral("Сумма дохода, облагаемого по ставке 13% с предыдущего места работы"),
                           pages.OtherWork}},
                         480);
        }
        // A copy, so that the section's own rows can be appended without touching pages.
        QList<TCardPrintRow> rows = pages.IncomeSheets.at(n);
        // The calculation rows go under the first sheet's income rows even when more income
        // follows; continuation sheets carry only their own list.
        if (n == 0)
            rows += pages.Section3;
        page->Table(MonthHeads(QStringLiteral("Показатель"), false), rows, 260, 66);
        if (n == 0) {
            page->Text(QStringLiteral("Право на стандартные налоговые вычеты"), 8, true);
            // The rights share one line of text, each followed by a filled or an empty box.
            QStringList marks;
            for (const auto& [caption, marked] : pages.Rights)
                marks << caption + (marked ? QStringLiteral(" [X]") : QStringLiteral(" [  ]"));
            page->Text(marks.join(QStringLiteral("     ")));
            page->Fields(pages.RightTexts, 300);
        }
    }

    TCardSheet* page3 = sheet();
    page3->Text(QStringLiteral("Раздел 4. Расчет налоговой базы и налога на доходы физического лица от долевого "
                               "участия в деятельности организации (дивиденды)"),
                9, true, 0, 32);
    page3->Table(MonthHeads(QStringLiteral("Показатель"), true), pages.Dividends, 250, 61);

    TCardSheet* page4 = sheet();
    page4->Text(QStringLiteral("Раздел 5. Расчет налога с доходов, облагаемых по ставке 35%"), 9, true);
    page4->Table(MonthHeads(QStringLiteral("Показатель"), true), pages.Prizes, 250, 61);
    page4->Text(QStringLiteral("Раздел 6. Общая сумма налога по итогам налогового периода"), 9, true);
    page4->Table({QStringLiteral("Ставка"), QStringLiteral("Исчисленная"), QStringLiteral("Удержанная"),
                  QStringLiteral("Долг за налогоплательщиком"), QStringLiteral("Долг за налоговым агентом"),
                  QStringLiteral("Передано на взыскание в налоговый орган"),
                  QStringLiteral("Возвращено по перерасчету за предыдущий период"),
                  QStringLiteral("Зачтено в счет обязательств отчетного года")},
                 pages.Totals, 160, 125, kRowHeight * 3);

    for (int n = 0; n < pages.PropertySheets.size(); ++n) {
        TCardSheet* page = sheet();
        page->Text(n == 0 ? QStringLiteral("Раздел 7. Сведения о доходах, налогообложение которых осуществляется "
                                           "налоговыми органами")
                          : QStringLiteral("Раздел 7 (продолжение, лист %1)").arg(n + 1),
                   9, true);
        page->Table(MonthHeads(QStringLiteral("Код дохода"), true), pages.PropertySheets.at(n), 250, 61);
        // Sections 8 and 9 and the signature line belong after the last property sheet, so earlier
        // sheets skip them. As they are placed inside the loop, they need PropertySheets to hold
        // at least one list.
        if (n + 1 < pages.PropertySheets.size())
            continue;
        page->Text(QStringLiteral("Раздел 8. Результаты перерасчета налога за предшествующие годы ") + pages.RecalcYear,
                   9, true);
        page->Table({QStringLiteral("Показатель ") + pages.RecalcYear, QStringLiteral("Сумма доходов"),
                     QStringLiteral("Сумма вычетов"), QStringLiteral("Налоговая база"),
                     QStringLiteral("Исчислено налога"), QStringLiteral("Удержано налога"),
                     QStringLiteral("Долг за налоговым агентом"), QStringLiteral("Долг за налогопл."),
                     QStringLiteral("Сумма, на взыскание")},
                    pages.Recalc, 260, 98);
        page->Text(QStringLiteral("Раздел 9. Сведения о представлении справок:"), 9, true);
        page->Text(QStringLiteral("Дата ____________  № справки ____________"));
        page->Gap(10);
        page->Text(QStringLiteral("Проверил ______________________  (подпись)   ______________________  "
                                  "(фамилия, инициалы)   Дата ____________"));
    }
    return sheets;
}

// The card is a single sheet; it is still returned as a vector so that RunSheets serves both
// cards.
std::vector<std::unique_ptr<TPrForm>> EsnCardSheets(const TEsnCardPage& card)
{
    std::vector<std::unique_ptr<TPrForm>> sheets;
    const QString title = QStringLiteral("Индивидуальная карточка учета сумм начисленных выплат и иных "
                                         "вознаграждений, сумм начисленного единого социального налога, а также "
                                         "сумм налогового вычета за %1 год")
                              .arg(card.Year);
    auto page = std::make_unique<TCardSheet>(title);
    page->Text(QStringLiteral("Приложение 1 к приказу МНС России"), 7, false, 1);
    // The same long title names the report and heads the page, hence the larger height.
    page->Text(title, 10, true, 2, 36);
    page->Fields(card.Header
                     + QList<TCardPrintField>{{QStringLiteral("Документ: серия"), card.DocSeries},
                                              {QStringLiteral("номер"), card.DocNumber},
                                              {QStringLiteral("Дата рождения"), card.BirthDay},
                                              {QStringLiteral("Адрес"), card.Address}},
                 220);
    // Table matches cells to heads by position only, so this order has to agree with the cells in
    // card.Rows. The 18 heads take 146 + 17 * 53 = 1047 before grid lines.
    static const QStringList heads{QStringLiteral("Месяц"),
                                   QStringLiteral("Начислено выплат"),
                                   QStringLiteral("Не относ. к расходам на прибыль"),
                                   QStringLiteral("Не облаг. (ст. 238)"),
                                   QStringLiteral("Гражд.-прав. и авт. договоры"),
                                   QStringLiteral("База ФБ"),
                                   QStringLiteral("База ФСС"),
                                   QStringLiteral("Льготы ст. 239"),
                                   QStringLiteral("Льготы ст. 245 п. 2"),
                                   QStringLiteral("База ФБ и ФОМС"),
                                   QStringLiteral("База ФСС"),
                                   QStringLiteral("Пособия за счет ФСС"),
                                   QStringLiteral("Аванс. ФБ"),
                                   QStringLiteral("Аванс. ФФОМС"),
                                   QStringLiteral("Аванс. ТФОМС"),
                                   QStringLiteral("Аванс. ФСС"),
                                   QStringLiteral("Пенс. взносы страх. часть"),
                                   QStringLiteral("Пенс. взносы накоп. часть")};
    page->Table(heads, card.Rows, 146, 53, kRowHeight * 4);
    sheets.push_back(std::move(page));
    return sheets;
}

// Lends the sheets to the report run without giving up ownership. Callers may pass a builder's
// result directly, as a temporary lives until the full call expression ends.
bool RunSheets(const std::vector<std::unique_ptr<TPrForm>>& sheets, bool preview)
{
    std::vector<TPrForm*> forms;
    for (const auto& sheet : sheets)
        forms.push_back(sheet.get());
    return RunFormReportsAsOne(forms, preview);
}

} // namespace

bool PrintIncCard(int cardKey, bool preview)
{
    TIncCardPages pages;
    // Only the reading is guarded here; the outcome of the report run comes back as the return
    // value of RunSheets.
    try {
        const TSqlTStrings* pars = CurrentEnterprisePars();
        // Thrown rather than returned, so that missing parameters reach the user by the same route
        // as a failed query.
        if (!pars)
            throw Exception(QStringLiteral("Параметры предприятия не загружены"));
        pages = ReadIncCardPages(cardKey, *pars);
    } catch (const Exception& error) {
        ShowQueryError(error);
        return false;
    }
    return RunSheets(IncCardSheets(pages), preview);
}

// Works like PrintIncCard, but its reader needs no enterprise parameters.
bool PrintEsnCard(int cardKey, bool preview)
{
    TEsnCardPage page;
    try {
        page = ReadEsnCardPage(cardKey);
    } catch (const Exception& error) {
        ShowQueryError(error);
        return false;
    }
    return RunSheets(EsnCardSheets(page), preview);
}

} // namespace davoruz
