/*
 * Checks that a tax card stored in the test database comes out on the printed pages with the right
 * figures in the right cells. A test first adds income types, monthly sums, taxes or payment
 * orders through SQL helpers, then calls Pages(), which reloads the catalogue and reads the card
 * into a plain page structure. The tests look rows up in that structure by their printed caption,
 * so they depend on the captions' exact wording. Rows have to be written before Pages() is called,
 * because the structure is a snapshot and does not follow later changes. The last test covers text
 * helpers that need no database.
 */
#include "davoruz/cards/cardprints.h"

#include "davoruz/core/inccatalogue.h"
#include "tests/davoruz/certs/certfixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using davoruz::TIncCardPages;

// The certificate fixture's card of 2026 (Петрова, № 12) read as the pages
// of the printed income-tax card show it.
class CardPrintTest : public CertDatabaseTest {
protected:
    // Reloads the catalogue on each call, so types a test has just added are known when the card
    // is read. A failed load is recorded with EXPECT, as ASSERT cannot be used in a function that
    // returns a value.
    TIncCardPages Pages()
    {
        EXPECT_TRUE(LoadIncCatalogue());
        return davoruz::ReadIncCardPages(card_, pars_);
    }
    // Takes the first row with the caption. Non-breaking spaces become ordinary ones, so
    // expectations can be typed as "10 000,00". A cell past the end of the row reads as empty, but
    // an absent caption gives a notice text, so a check for an empty cell fails instead of passing
    // when the whole row is missing.
    static QString Row(const QList<davoruz::TCardPrintRow>& rows, const QString& caption, int cell)
    {
        for (const davoruz::TCardPrintRow& row : rows)
            if (row.Caption == caption)
                return row.Cells.value(cell).replace(QChar(0xA0), u' ');
        return QStringLiteral("<нет строки %1>").arg(caption);
    }
    static QStringList Captions(const QList<davoruz::TCardPrintRow>& rows)
    {
        QStringList captions;
        for (const davoruz::TCardPrintRow& row : rows)
            captions << row.Caption;
        return captions;
    }
    // n income types of a group with a sum in March each; their shifrs.
    QStringList AddTypesWithSums(int kind, const QString& group, const QString& prefix, int n)
    {
        QStringList shifrs;
        // The number is appended to the prefix: "PI" with n = 4 gives PI0 to PI3. The cases stay
        // at nine or fewer, so the shifrs have one digit and their text order is also their
        // numeric order.
        for (int i = 0; i < n; ++i) {
            const QString shifr = prefix + QString::number(i);
            const int key = AddType(kind, shifr);
            AddMember(GroupKey(group), key);
            AddLine(card_, key, 3, "100");
            shifrs << shifr;
        }
        return shifrs;
    }
};

TEST_F(CardPrintTest, the_title_and_the_person_are_those_of_the_card)
{
    const TIncCardPages pages = Pages();
    EXPECT_EQ(pages.Title,
              QStringLiteral("Налоговая карточка по учету доходов и налога на доходы физических лиц за 2026 год № 12"));
    // value() gives an empty pair for an index out of range, so a shortened list fails the
    // comparison instead of crashing the test. The indexes are positions on the form, and a
    // reordered person block has to be followed here.
    EXPECT_EQ(pages.Agent.value(0).second, QStringLiteral("7701234567/770101001"));
    EXPECT_EQ(pages.Person.value(2).second, QStringLiteral("Петрова Анна Сергеевна"));
    EXPECT_EQ(pages.Person.value(6).second, QStringLiteral("643"));
    EXPECT_EQ(pages.Person.value(5).second, QStringLiteral("15.04.1980"));
}

// Each of the form's limits: rows beyond them continue on further sheets in
// the catalogue's order, nothing is left off.
TEST_F(CardPrintTest, incomes_deductions_and_property_beyond_the_forms_rows_go_onto_further_sheets)
{
    struct Case {
        const char* name;
        int incomes, deductions, property;
        int incomeSheets, propertySheets;
    };
    // A sheet holds 4 incomes and 5 deductions, a property sheet 5 rows. Incomes and deductions
    // share their sheets, so the longer list decides: 1 income with 6 deductions needs 2 sheets,
    // and 9 incomes need 3 (4 + 4 + 1). With nothing to print there is still one sheet of each
    // sort, as the zero counts show.
    const Case cases[] = {
        {"what the form holds", 4, 5, 5, 1, 1},     {"a fifth income", 5, 0, 0, 2, 1},
        {"a sixth deduction", 1, 6, 0, 2, 1},       {"nine incomes", 9, 0, 0, 3, 1},
        {"a sixth property income", 0, 0, 6, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case added. The group memberships go before the types, because
        // their keys are found through the types' shifrs. The letter P limits the deletion to the
        // prefixes used below.
        Exec(QStringLiteral("DELETE FROM IncLst; DELETE FROM IncTypeLst WHERE Code IN (SELECT IncKey FROM IncTypes"
                            " WHERE Kind IN (0, 2) AND left(Shifr, 1)='P'); DELETE FROM IncTypes WHERE Kind IN (0, 2) "
                            "AND left(Shifr, 1)='P'"));
        const QStringList incomes =
            AddTypesWithSums(kIncKindIncome, QStringLiteral("SovIncSums"), QStringLiteral("PI"), c.incomes);
        const QStringList deductions =
            AddTypesWithSums(kIncKindDeduction, QStringLiteral("StDeduct__"), QStringLiteral("PD"), c.deductions);
        const QStringList property =
            AddTypesWithSums(kIncKindIncome, QStringLiteral("IncProp___"), QStringLiteral("PP"), c.property);
        const TIncCardPages pages = Pages();
        ASSERT_EQ(pages.IncomeSheets.size(), c.incomeSheets);
        QStringList printedIncomes, printedDeductions;
        for (const auto& sheet : pages.IncomeSheets) {
            int incomesHere = 0, deductionsHere = 0;
            for (const QString& caption : Captions(sheet)) {
                // Both prefixes are 11 characters long, so mid(11) leaves the bare shifr: "Доход,
                // код PI0" becomes "PI0". The comma joins the append and the count into one
                // statement, which keeps both under the if without braces.
                if (caption.startsWith(QStringLiteral("Доход, код ")))
                    printedIncomes << caption.mid(11), ++incomesHere;
                if (caption.startsWith(QStringLiteral("Вычет, код ")))
                    printedDeductions << caption.mid(11), ++deductionsHere;
            }
            EXPECT_LE(incomesHere, davoruz::kFormIncomeRows);
            EXPECT_LE(deductionsHere, davoruz::kFormDeductionRows);
        }
        // The sheets' rows joined together must equal the list in order of creation, which shows
        // that no row was lost, repeated or moved at a sheet break.
        EXPECT_EQ(printedIncomes, incomes);
        EXPECT_EQ(printedDeductions, deductions);
        ASSERT_EQ(pages.PropertySheets.size(), c.propertySheets);
        QStringList printedProperty;
        for (const auto& sheet : pages.PropertySheets) {
            // A property row has the bare shifr as its caption and there are no other rows on
            // these sheets, so the sheet's size is itself the number of incomes.
            EXPECT_LE(sheet.size(), davoruz::kFormPropertyRows);
            printedProperty << Captions(sheet);
        }
        EXPECT_EQ(printedProperty, property);
    }
}

TEST_F(CardPrintTest, every_marked_deduction_right_prints_under_the_cards_own_caption)
{
    struct Case {
        int ddcRights, childExp;
        QStringList marked;
    };
    // DdcRights is a sum of bits: 1 prints 3000, 2 prints 500 and 4 prints 400, so 3 marks 3000
    // and 500, while 5 marks 3000 and 400. ChildExp works likewise, with 1 for the 1000 and 2 for
    // the 2000 per child, and 3 for both.
    const Case cases[] = {
        {0, 0, {}},
        {4, 0, {QStringLiteral("400 рублей")}},
        {3, 0, {QStringLiteral("3000 рублей"), QStringLiteral("500 рублей")}},
        {0, 1, {QStringLiteral("на ребенка 1000 рублей")}},
        {0, 2, {QStringLiteral("на ребенка 2000 рублей")}},
        {5,
         3,
         {QStringLiteral("3000 рублей"), QStringLiteral("400 рублей"), QStringLiteral("на ребенка 1000 рублей"),
          QStringLiteral("на ребенка 2000 рублей")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ddcRights << "/" << c.childExp);
        Exec(QStringLiteral("UPDATE IncCards SET DdcRights=%1, ChildExp=%2").arg(c.ddcRights).arg(c.childExp));
        QStringList marked;
        // The loop's range is a member of the temporary that Pages() returns; binding to the
        // member keeps the whole temporary alive until the loop ends.
        for (const auto& [caption, on] : Pages().Rights)
            if (on)
                marked << caption;
        EXPECT_EQ(marked, c.marked);
    }
}

TEST_F(CardPrintTest, each_dividend_figure_stands_under_its_own_caption)
{
    // The four entered sums differ from each other, so a figure printed under a neighbour's
    // caption is noticed.
    AddLine(card_, FixedKey(QStringLiteral("1DvSum____")), 3, "10000");
    AddLine(card_, FixedKey(QStringLiteral("1DvTax____")), 3, "500");
    AddLine(card_, FixedKey(QStringLiteral("1DvExact__")), 3, "40");
    AddLine(card_, FixedKey(QStringLiteral("1DvReturn_")), 3, "7");
    const TIncCardPages pages = Pages();
    ASSERT_EQ(pages.Dividends.size(), 8);
    struct Case {
        const char* caption;
        const char* march;
    };
    // The calculated tax is 6 % of 10 000, that is 600. With 500 withheld the person owes 100, and
    // the agent's debt stays blank. The 40 handed over for collection and the 7 returned do not
    // change that debt.
    const Case cases[] = {
        {"Сумма дивидендов", "10 000,00"},
        {"Сумма дивидендов, облагаемая налогом", "10 000,00"},
        {"Налог исчисленный", "600,00"},
        {"Налог удержанный", "500,00"},
        {"Долг по налогу за налогоплательщиком", "100,00"},
        {"Долг по налогу за налоговым агентом", ""},
        {"Сумма налога, переданная на взыскание в налоговый орган", "40,00"},
        {"Возвращена налоговым агентом излишне удержанная сумма налога", "7,00"},
    };
    for (const Case& c : cases) {
        // Cells count from 0, so 2 is March, 12 the year and 1 February. March is the sole month
        // with sums, hence the year repeats it and February must be blank.
        EXPECT_EQ(Row(pages.Dividends, QString::fromUtf8(c.caption), 2), QString::fromUtf8(c.march)) << c.caption;
        EXPECT_EQ(Row(pages.Dividends, QString::fromUtf8(c.caption), 12), QString::fromUtf8(c.march))
            << c.caption << ": the year column";
        EXPECT_EQ(Row(pages.Dividends, QString::fromUtf8(c.caption), 1), QString()) << c.caption;
    }
}

TEST_F(CardPrintTest, the_months_taxes_orders_and_debts_of_section_three)
{
    // January's 10 000 gives a tax of 1 300, all of it withheld. By the end of February 2 600 is
    // due and 2 300 withheld, which leaves the 300 expected below.
    AddLine(card_, salary_, 1, "10000");
    AddLine(card_, salary_, 2, "10000");
    AddPaid(card_, 1, "1300");
    AddPaid(card_, 2, "1000");
    // A payment sheet of March paid the person without tax withheld in March.
    const int emp = Int(QStringLiteral("INSERT INTO ZpEmp (MainSpr, MainCode, Fio) SELECT MainSpr, MainCode, 'x'"
                                       " FROM IncCards WHERE CardKey=%1 RETURNING KeyEmp")
                            .arg(card_));
    const int sheet = Int(QStringLiteral("INSERT INTO LSHPVed (VedPer) VALUES (DATE '2026-03-01') RETURNING VedKey"));
    // arg() replaces each occurrence of the lowest marker at once, so the first call puts the
    // sheet's key in all three places of %1 and the second fills in the employee.
    Exec(QStringLiteral("INSERT INTO LSLPVed (VedCode, EmpCode) VALUES (%1, %2);"
                        "INSERT INTO LSLPlp (VedCode, Plp, DatePlp) VALUES (%1, '15', DATE '2026-03-10'),"
                        " (%1, '17', DATE '2026-03-12')")
             .arg(sheet)
             .arg(emp));
    const TIncCardPages pages = Pages();
    const auto& s = pages.Section3;
    EXPECT_EQ(Row(s, QStringLiteral("Налог исчисленный"), 0), QStringLiteral("1 300,00"));
    // The second row of the first sheet starts with January's date, the last day of the month.
    EXPECT_EQ(pages.IncomeSheets.value(0).value(1).Cells.value(0), QStringLiteral("31/01/26"));
    EXPECT_EQ(Row(s, QStringLiteral("Долг по налогу за налогоплательщиком"), 0), QString())
        << "equal year-to-date taxes leave both debt cells empty";
    EXPECT_EQ(Row(s, QStringLiteral("Долг по налогу за налоговым агентом"), 0), QString());
    EXPECT_EQ(Row(s, QStringLiteral("Долг по налогу за налогоплательщиком"), 1), QStringLiteral("300,00"));
    // Two orders of one month share a cell, joined by a comma. February below is the reverse case:
    // tax was withheld but there is no payment sheet, so no number is printed.
    EXPECT_EQ(Row(s, QStringLiteral("Налог перечислен в бюджет: № п/п"), 2), QStringLiteral("15,17"));
    EXPECT_EQ(Row(s, QStringLiteral("Сумма"), 2), QString()) << "orders without withheld tax";
    EXPECT_EQ(Row(s, QStringLiteral("Налог перечислен в бюджет: № п/п"), 1), QString());
}

TEST_F(CardPrintTest, every_recalculation_of_the_year_before_prints_both_its_rows)
{
    // The two rows of 2025 give two printed rows each, the income before and after recalculation.
    // The row of 2024 is there to be left out of a card of 2026, which prints just the year
    // before.
    Exec(QStringLiteral("INSERT INTO IncReTax (CardCode, iYear, Income, ReIncome) VALUES (%1, 2025, 100, 110),"
                        " (%1, 2025, 200, 220), (%1, 2024, 300, 330)")
             .arg(card_));
    const TIncCardPages pages = Pages();
    EXPECT_EQ(pages.RecalcYear, QStringLiteral("за 2025 год"));
    ASSERT_EQ(pages.Recalc.size(), 4);
    QStringList incomes;
    for (const auto& row : pages.Recalc)
        incomes << row.Cells.value(0);
    EXPECT_EQ(incomes, (QStringList{QStringLiteral("100,00"), QStringLiteral("110,00"), QStringLiteral("200,00"),
                                    QStringLiteral("220,00")}));
}

TEST(CardPrintTexts, citizenship_document_and_address_as_the_forms_print_them)
{
    // The first filled argument wins and a text of blanks counts as empty; with neither filled the
    // result is 643.
    EXPECT_EQ(davoruz::CardCitizenship(QString(), QString()), QStringLiteral("643"));
    EXPECT_EQ(davoruz::CardCitizenship(QStringLiteral("  "), QStringLiteral("112")), QStringLiteral("112"));
    EXPECT_EQ(davoruz::CardCitizenship(QStringLiteral("398"), QStringLiteral("112")), QStringLiteral("398"));

    using Split = QPair<QString, QString>;
    // A number without inner spaces has no series. Otherwise the ends are trimmed and the first
    // space divides it, so " 45 07 123456 " gives "45" and "07 123456".
    EXPECT_EQ(davoruz::SplitDocNum(QStringLiteral("123456")), Split(QString(), QStringLiteral("123456")));
    EXPECT_EQ(davoruz::SplitDocNum(QStringLiteral(" 45 07 123456 ")),
              Split(QStringLiteral("45"), QStringLiteral("07 123456")));

    struct Case {
        const char* street;
        const char* city;
        const char* expected;
    };
    // The type word moves from behind the name to the front and gets a full stop, except "пр-кт".
    // A street without a type is taken as "ул.", a city without one as "г.", and a capital "Г" is
    // recognised too. An empty city leaves no trace in the text.
    const Case cases[] = {
        {"Тверская ул", "Москва г", "Хамовники р-н г. Москва ул. Тверская д. 7 кв. 15"},
        {"Мира пр-кт", "Москва", "Хамовники р-н г. Москва пр-кт Мира д. 7 кв. 15"},
        {"Сивцев пер", "", "Хамовники р-н пер. Сивцев д. 7 кв. 15"},
        {"Арбат", "Москва Г", "Хамовники р-н г. Москва ул. Арбат д. 7 кв. 15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(davoruz::EsnCardAddress(QString(), QStringLiteral("Хамовники"), QString::fromUtf8(c.city), QString(),
                                          QString::fromUtf8(c.street), QStringLiteral("7"), QString(),
                                          QStringLiteral("15")),
                  QString::fromUtf8(c.expected))
            << c.street;
    // A ready address in the first argument is returned as it stands, and the district "x" is
    // ignored.
    EXPECT_EQ(davoruz::EsnCardAddress(QStringLiteral("ул. Ленина, 1"), QStringLiteral("x"), QString(), QString(),
                                      QString(), QString(), QString(), QString()),
              QStringLiteral("ул. Ленина, 1"));
}

} // namespace
