/*
 * Formats small in-memory tables as text and checks the lines one by one: header, dashes, a line
 * per row, a blank, the row count and a closing blank. Widths, marks for nulls and blobs, nameless
 * columns and the column limit are covered.
 */
#include "libmain/sqlexec/sqlresulttext.h"

#include "libmain/memtable/mtable.h"
#include "platform/variant.h"
#include "tests/libmain/sqlexec/rowstable.h"

#include <gtest/gtest.h>

TEST(SqlResultText, nulls_and_blobs_show_their_marks_and_columns_are_as_wide_as_their_widest_text)
{
    TMTable t;
    FillRowsTable(
        t, {{QStringLiteral("name"), ftString}, {QStringLiteral("pic"), ftBlob}, {QStringLiteral("n"), ftInteger}},
        {{QStringLiteral("Иванов"), QByteArray("\x01\x02"), 7}, {VarNull(), VarNull(), VarNull()}});
    // "Иванов", "(BLOB)" and "(null)" are each six characters, so the three columns come out six
    // wide. The last column is padded too, which leaves blanks at the line ends.
    EXPECT_EQ(FormatResultTable(t), (QStringList{
                                        QStringLiteral("name   pic    n     "),
                                        QStringLiteral("------ ------ ------"),
                                        QStringLiteral("Иванов (BLOB) 7     "),
                                        QStringLiteral("(null) (blob) (null)"),
                                        QString(),
                                        QStringLiteral("(2 row(s) affected)"),
                                        QString(),
                                    }));
}

TEST(SqlResultText, a_column_without_a_name_has_a_blank_header)
{
    // "?column?" is the name PostgreSQL gives an expression without an alias.
    for (const QString& unnamed : {QStringLiteral("COLUMN1"), QStringLiteral("?column?")}) {
        TMTable t;
        FillRowsTable(t, {{unnamed, ftInteger}}, {{12}});
        const QStringList lines = FormatResultTable(t);
        // The width comes from the value 12, two characters, and not from the hidden name, which
        // has seven or eight.
        EXPECT_EQ(lines.value(0), QStringLiteral("  ")) << unnamed.toStdString();
        EXPECT_EQ(lines.value(1), QStringLiteral("--"));
        EXPECT_EQ(lines.value(2), QStringLiteral("12"));
    }
}

TEST(SqlResultText, only_the_first_256_columns_are_shown)
{
    TMTable t;
    QList<QPair<QString, TFieldType>> fields;
    for (int i = 0; i < 300; ++i)
        fields.append({QStringLiteral("c%1").arg(i), ftInteger});
    FillRowsTable(t, fields, {});
    const QStringList lines = FormatResultTable(t);
    // Names such as c0 hold no blanks, so splitting the header at blanks counts the columns shown
    // out of the 300.
    EXPECT_EQ(lines.value(0).split(u' ', Qt::SkipEmptyParts).size(), kSqlTextMaxColumns);
    // Without rows the count follows header, dashes and blank, at index 3.
    EXPECT_EQ(lines.value(3), QStringLiteral("(0 row(s) affected)"));
}
