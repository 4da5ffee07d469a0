/*
 * Checks how the recalculations stored for a tax card become display lines, and that they go when
 * the card does. Rows are written by plain SQL, and the keys it returns identify them in what
 * ReadReTaxLines gives back.
 */
#include "davoruz/cards/retax.h"

#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

namespace {

using ReTaxLinesTest = IncDatabaseTest;

TEST_F(ReTaxLinesTest, each_recalculation_shows_its_reflected_line_then_its_results_ordered_by_year_and_key)
{
    const int card = Int(QStringLiteral("INSERT INTO IncCards (iYear, CardNum) VALUES (2012, 1) RETURNING CardKey"));
    const int other = Int(QStringLiteral("INSERT INTO IncCards (iYear, CardNum) VALUES (2012, 2) RETURNING CardKey"));
    // The 2011 row goes in before the 2010 ones, so sorting by key alone would put it first; the
    // expected order needs the year compared before the key.
    const int y2011 = Int(QStringLiteral("INSERT INTO IncReTax (CardCode, iYear, Income, ReIncome, Exact, ReExact)"
                                         " VALUES (%1, 2011, 300, 330, 1, 2) RETURNING i_Key")
                              .arg(card));
    const int first2010 = Int(
        QStringLiteral("INSERT INTO IncReTax (CardCode, iYear, Tax, ReTax) VALUES (%1, 2010, 10.5, 12) RETURNING i_Key")
            .arg(card));
    const int second2010 =
        Int(QStringLiteral("INSERT INTO IncReTax (CardCode, iYear) VALUES (%1, 2010) RETURNING i_Key").arg(card));
    Exec(QStringLiteral("INSERT INTO IncReTax (CardCode, iYear, Income) VALUES (%1, 2010, 5)").arg(other));

    const QList<TReTaxLine> lines = ReadReTaxLines(card);
    // Three rows of this card give two lines each and the other card's row gives none: 3 * 2 = 6.
    // A wrong count stops the test here, before the indexing below.
    ASSERT_EQ(lines.size(), 6);
    const struct {
        int key, dir;
        // The Dir 0 label carries the year of the recalculation row, the Dir 1 label the year of
        // the card, 2012.
        const char* label;
    } expected[] = {
        {first2010, 0, "Отражено в налоговой карточке за 2010 год"},
        {first2010, 1, "Результаты перерасчета за 2012 год"},
        {second2010, 0, "Отражено в налоговой карточке за 2010 год"},
        {second2010, 1, "Результаты перерасчета за 2012 год"},
        {y2011, 0, "Отражено в налоговой карточке за 2011 год"},
        {y2011, 1, "Результаты перерасчета за 2012 год"},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(lines[i].Key, expected[i].key) << i;
        EXPECT_EQ(lines[i].Dir, expected[i].dir) << i;
        EXPECT_EQ(lines[i].Label, QString::fromUtf8(expected[i].label)) << i;
    }
    // The reflected figures on the first line, the results on the second.
    EXPECT_EQ(lines[0].Figures.value(4), Currency::FromDoubleRounded(10.5));
    EXPECT_EQ(lines[1].Figures.value(4), Currency::FromDoubleRounded(12));
    EXPECT_EQ(lines[4].Figures.value(0), Currency::FromDoubleRounded(300));
    EXPECT_EQ(lines[5].Figures.value(7), Currency::FromDoubleRounded(2));
}

TEST_F(ReTaxLinesTest, deleting_a_card_takes_its_recalculations_with_it)
{
    const int card = Int(QStringLiteral("INSERT INTO IncCards (iYear, CardNum) VALUES (2012, 1) RETURNING CardKey"));
    // The DELETE names only IncCards, so the recalculation can disappear only through the
    // database's own rule between the two tables.
    Exec(QStringLiteral("INSERT INTO IncReTax (CardCode, iYear) VALUES (%1, 2011); DELETE FROM IncCards").arg(card));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncReTax")), 0);
}

} // namespace
