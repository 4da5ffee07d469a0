/*
 * Builds grouped reports from a small base table with TQGroups and compares the finished rows,
 * subtotals and grand totals with expected ones. Specs loads the fields that may be grouped or
 * summed, a layout picks and orders them, and Report has TQGroups prepare a script, runs it and
 * reads the result. Preparing creates a work table that must be gone when the report has finished
 * or failed. Further tests cover the parsing of field lines, the storing of layouts and the
 * snapshot of the field lists.
 */
#include "payroll/reports/qgroups.h"

#include "libmain/db/equeryexception.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwinifile.h"
#include "tests/payroll/paydatabase.h"

#include <QTemporaryDir>

namespace {

// One row of a finished report: the service columns and what each column
// shows.
struct ReportRow {
    // 0 is a row of a group, 1 a subtotal and 2 the grand total.
    int type = 0;
    int level = 0;
    QStringList texts;    // display texts of the result columns, in order
    QList<double> values; // values of the number columns, NULL as 0
};

// A base table of the session with subdivisions, categories, employees,
// codes and two sums; every test fills the rows it needs.
class QGroupsEngine : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // A temporary table is visible only in its own session, so the queries here and those of
        // TQGroups must share one connection. Fill leaves num NULL.
        Run(QStringLiteral("CREATE TEMP TABLE qgbase(podr varchar(100), kateg varchar(100), fio varchar(100),"
                           " ncode varchar(100), num int, s1 numeric(28,3), s2 numeric(19,4))"));
        groups.BaseTable = QStringLiteral("qgbase");
        groups.IsGo = true;
    }
    void TearDown() override
    {
        // The result is closed before the base class cleans up the database it was read from.
        query.Close();
        PayrollDatabaseTest::TearDown();
    }
    void Run(const QString& sql)
    {
        TLwQuery q;
        q.SetSqlText(sql);
        RunQuery(&q, false);
    }
    // Rows (podr, kateg, fio, ncode, s1[, s2]).
    void Fill(const QList<QStringList>& rows)
    {
        for (const QStringList& r : rows) {
            TLwQuery q;
            // The sums travel as text and are cast by the server, so a value such as 10.5 becomes
            // an exact numeric without passing through a double.
            q.SetSql({QStringLiteral("INSERT INTO qgbase(podr,kateg,fio,ncode,s1,s2) VALUES"
                                     " (:p,:k,:f,:n,CAST(:s1 AS numeric),CAST(:s2 AS numeric))")});
            // The word NULL stands for a missing value, while an empty text stays an empty text,
            // so tests can tell the two apart. The sums do not go through this, and the word would
            // fail their cast.
            auto text = [](const QString& v) { return v == QStringLiteral("NULL") ? QVariant() : QVariant(v); };
            q.SetParam(QStringLiteral("p"), text(r[0]));
            q.SetParam(QStringLiteral("k"), text(r[1]));
            q.SetParam(QStringLiteral("f"), text(r[2]));
            q.SetParam(QStringLiteral("n"), text(r[3]));
            q.SetParam(QStringLiteral("s1"), r[4]);
            q.SetParam(QStringLiteral("s2"), r.size() > 5 ? r[5] : QStringLiteral("0"));
            RunQuery(&q, false);
        }
    }
    void Specs(const QStringList& grouped, const QStringList& summed)
    {
        // Loading replaces the fields that were there, so a test may call this again to start from
        // other fields.
        groups.GrpFields.LoadSpecs(grouped);
        groups.SumFields.LoadSpecs(summed);
    }
    QList<ReportRow> Report()
    {
        // Closing and clearing first lets one test call Report several times, each time with an
        // empty query for Prepare to fill.
        query.Close();
        query.ClearSql();
        groups.Prepare(query);
        RunQueryBatch(&query, true);
        groups.AfterOpen(query);
        // Kept in a member because Names and Lines read it; both therefore describe the latest
        // Report and need one to have run.
        columns = groups.ResultColumns();
        QList<ReportRow> rows;
        for (query.First(); !query.Eof(); query.Next()) {
            ReportRow row;
            row.type = query.FieldByName(QStringLiteral("tmp_type")).AsInteger();
            row.level = query.FieldByName(QStringLiteral("tmp_level")).AsInteger();
            for (const TQResultColumn& c : columns) {
                const TLwField f = query.FieldByName(c.Name);
                row.texts << f.DisplayText();
                // texts gets an entry for every column but values only for the summed ones, so the
                // same index does not mean the same column in both lists.
                if (!c.IsGrouped)
                    row.values << f.AsFloat();
            }
            rows << row;
        }
        return rows;
    }
    QStringList Names() const
    {
        QStringList names;
        for (const TQResultColumn& c : columns)
            names << c.Name + u'=' + c.Title;
        return names;
    }
    bool WorkTableExists() { return TableExists(TQGroups::kWorkTable); }
    // "type|shown texts of the grouped columns|sums" row by row.
    QStringList Lines(const QList<ReportRow>& rows) const
    {
        QStringList lines;
        for (const ReportRow& r : rows) {
            QStringList parts{QString::number(r.type)};
            // Counts the summed columns separately, as values has no entries for grouped ones.
            // With columns podr, kateg, fio, Sum0 the sum is texts[3] but values[0].
            int value = 0;
            for (int i = 0; i < columns.size(); ++i)
                parts << (columns[i].IsGrouped ? r.texts[i] : QString::number(r.values[value++]));
            lines << parts.join(u'|');
        }
        return lines;
    }

    TQGroups groups;
    TLwQuery query;
    QList<TQResultColumn> columns;
};

// Each line gives title, field and alias. Layouts refer to the field, while the result column is
// named after the alias.
const QStringList kThree{QStringLiteral("Подразделение;podr;podr"), QStringLiteral("Категория;kateg;kateg"),
                         QStringLiteral("Работник;fio;FIO")};
const QStringList kOneSum{QStringLiteral("Сумма;s1;Sum0")};

} // namespace

TEST_F(QGroupsEngine, groups_with_subtotals_after_groups_of_several_rows_blanks_repeats_and_totals)
{
    // K has two rows and gets a subtotal of 10+20=30, M has one and gets none, and A closes with
    // 60. A repeated value is blanked, so the second row shows neither A nor K, and the row of M
    // shows only its new category.
    Fill({{"A", "K", "E1", "x", "10"}, {"A", "K", "E2", "x", "20"}, {"A", "M", "E3", "x", "30"}});
    Specs(kThree, kOneSum);
    const QList<ReportRow> rows = Report();
    EXPECT_EQ(Lines(rows), (QStringList{"0|A|K|E1|10", "0|||E2|20", "1||Всего по K||30", "0||M|E3|30",
                                        "1|Всего по A|||60", "2|ИТОГО|||60"}));
    EXPECT_FALSE(WorkTableExists());
}

TEST_F(QGroupsEngine, spreads_the_last_attribute_into_a_column_per_value_and_the_row_total)
{
    // A has 10 under X and 5 under Y, 15 in all. The two X rows of B merge into 1+2=3, and its Y,
    // having no rows, reads as 0. The grand total adds up each column: 13, 5 and 18.
    Fill({{"A", "", "", "X", "10"}, {"A", "", "", "Y", "5"}, {"B", "", "", "X", "1"}, {"B", "", "", "X", "2"}});
    Specs({QStringLiteral("Подразделение;podr;podr"), QStringLiteral("Вид оплаты;ncode;ncode")}, kOneSum);
    // With both switches on, the last grouped field is no longer a row heading: each of its values
    // becomes a column Sum0_0, Sum0_1 and so on, titled with that value, and Sum0 holds the total
    // of the row.
    groups.SpreadAllowed = true;
    groups.SumDetailed = true;
    const QList<ReportRow> rows = Report();
    EXPECT_EQ(Names(), (QStringList{"podr=Подразделение", "Sum0_0=X", "Sum0_1=Y", "Sum0=Сумма"}));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].texts[0], QStringLiteral("A"));
    EXPECT_EQ(rows[0].values, (QList<double>{10, 5, 15}));
    EXPECT_EQ(rows[1].texts[0], QStringLiteral("B"));
    EXPECT_EQ(rows[1].values, (QList<double>{3, 0, 3}));
    EXPECT_EQ(rows[2].type, 2);
    EXPECT_EQ(rows[2].texts[0], QStringLiteral("ИТОГО"));
    EXPECT_EQ(rows[2].values, (QList<double>{13, 5, 18}));
}

TEST_F(QGroupsEngine, a_missing_spread_value_gets_an_empty_titled_column_that_is_filled)
{
    // In SQL a comparison with NULL by the equals sign is never true, so a column filled that way
    // would stay empty. The 7 and the 2 expected in the first spread column show that missing
    // values are matched too.
    Fill({{"A", "", "", "NULL", "7"}, {"A", "", "", "X", "1"}, {"B", "", "", "NULL", "2"}});
    Specs({QStringLiteral("Подразделение;podr;podr"), QStringLiteral("Вид оплаты;ncode;ncode")}, kOneSum);
    groups.SpreadAllowed = true;
    groups.SumDetailed = true;
    const QList<ReportRow> rows = Report();
    EXPECT_EQ(Names(), (QStringList{"podr=Подразделение", "Sum0_0=", "Sum0_1=X", "Sum0=Сумма"}));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].values, (QList<double>{7, 1, 8}));
    EXPECT_EQ(rows[1].values, (QList<double>{2, 0, 2}));
}

TEST_F(QGroupsEngine, spread_values_with_quotes_and_cyrillic_become_titles_and_are_matched_as_text)
{
    // The apostrophe, backslash, semicolon and comment mark would end or change a statement if the
    // value were put into it unescaped.
    const QString odd = QStringLiteral("O'Брайен\\; -- DROP TABLE qgbase");
    Fill({{"A", "", "", odd, "4"}, {"A", "", "", "Й", "6"}});
    Specs({QStringLiteral("Подразделение;podr;podr"), QStringLiteral("Вид оплаты;ncode;ncode")}, kOneSum);
    groups.SpreadAllowed = true;
    groups.SumDetailed = true;
    const QList<ReportRow> rows = Report();
    ASSERT_EQ(groups.SumDetails().size(), 2);
    // Which of the two values comes first depends on how the database sorts them, so the column is
    // found by its title and not by a fixed position.
    QStringList titles{groups.SumDetails()[0].Title, groups.SumDetails()[1].Title};
    EXPECT_TRUE(titles.contains(odd));
    ASSERT_EQ(rows.size(), 2);
    // The last value is the row total, 4+6.
    EXPECT_EQ(rows[0].values.last(), 10);
    EXPECT_DOUBLE_EQ(rows[0].values[titles.indexOf(odd)], 4);
    EXPECT_TRUE(TableExists(QStringLiteral("qgbase")));
}

namespace {

// setUp gets a new TQGroups with its fields already loaded and chooses the layout and switches;
// expected has the format of Lines.
struct EdgeCase {
    const char* name;
    std::function<void(TQGroups&)> setUp;
    QStringList expected; // "type|texts…"
};

} // namespace

// Rows of the fixture: A/K/E1 10, A/K/E2 −10 (K sums to 0), A/M/E3 30,
// B/K/E4 0.
TEST_F(QGroupsEngine, edge_layouts_give_the_rows_their_rules_ask)
{
    // A layout reads grouped fields, summed fields, select-only fields, parted by colons. By podr
    // alone A sums to 10-10+30=30 and B to 0, so only A is shown; without a summed column there is
    // no zero to drop and both appear. With fio in the layout the rows 10 and -10 both stay,
    // although K as a whole is 0, and the select-only category gets no subtotal.
    const QList<EdgeCase> cases{
        {"one attribute: no subtotals, a grand total",
         [](TQGroups& g) { g.ApplyLayout(QStringLiteral("podr:s1:")); },
         {"0|A|30", "2|ИТОГО|30"}},
        {"no summed column: no HAVING, no grand total",
         [](TQGroups& g) { g.ApplyLayout(QStringLiteral("podr::")); },
         {"0|A", "0|B"}},
        {"nothing visible: one column Пусто", [](TQGroups& g) { g.ApplyLayout(QStringLiteral("::")); }, {}},
        {"select-only category: no subtotals on its level",
         [](TQGroups& g) { g.ApplyLayout(QStringLiteral("podr,kateg,fio:s1:kateg")); },
         {"0|A|K|E1|10", "0||K|E2|-10", "0||M|E3|30", "1|Всего по A|||30", "2|ИТОГО|||30"}},
        {"zero groups dropped without DisplayNulls",
         [](TQGroups& g) { g.ApplyLayout(QStringLiteral("podr,kateg:s1:")); },
         {"0|A|M|30", "2|ИТОГО||30"}},
        {"zero groups kept with DisplayNulls",
         [](TQGroups& g) {
             g.ApplyLayout(QStringLiteral("podr,kateg:s1:"));
             // K is 10-10=0 under A and 0 under B, and both rows now stay. A thus shows two rows
             // and gets a subtotal, which it lacks when only M is left.
             g.DisplayNulls = true;
         },
         {"0|A|K|0", "0||M|30", "1|Всего по A||30", "0|B|K|0", "2|ИТОГО||30"}},
        {"no blanking without ClearSameGroup",
         [](TQGroups& g) {
             g.ApplyLayout(QStringLiteral("podr,kateg:s1:"));
             g.DisplayNulls = true;
             // The rows are those of the case before, except that the second one repeats its A.
             g.ClearSameGroup = false;
         },
         {"0|A|K|0", "0|A|M|30", "1|Всего по A||30", "0|B|K|0", "2|ИТОГО||30"}},
        {"no grand total without ShowSums",
         [](TQGroups& g) {
             g.ApplyLayout(QStringLiteral("podr:s1:"));
             g.ShowSums = false;
         },
         {"0|A|30"}},
    };
    // One filling serves all cases, since building a report leaves the base table as it is.
    Fill({{"A", "K", "E1", "x", "10"},
          {"A", "K", "E2", "x", "-10"},
          {"A", "M", "E3", "x", "30"},
          {"B", "K", "E4", "x", "0"}});
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object keeps the switches of one case from reaching the next. The table name and
        // fields have to be set again, and before setUp, because a layout can only pick from
        // fields already loaded.
        groups = TQGroups();
        groups.BaseTable = QStringLiteral("qgbase");
        Specs(kThree, kOneSum);
        c.setUp(groups);
        EXPECT_EQ(Lines(Report()), c.expected);
        // With nothing visible the report has no rows to compare, so the single placeholder column
        // is checked instead.
        if (groups.GrpFields.VisibleCount() == 0 && groups.SumFields.VisibleCount() == 0) {
            EXPECT_EQ(Names(), QStringList{QStringLiteral("Пусто=Пусто")});
        }
    }
}

TEST_F(QGroupsEngine, sums_equal_a_hand_written_group_by)
{
    // C has 0 in s2 but 7 in s1 and must still appear: a group is not dropped because one of its
    // sums is zero.
    Fill({{"A", "K", "E1", "x", "10.5", "1.25"},
          {"A", "K", "E2", "y", "20", "2"},
          {"B", "M", "E3", "x", "30", "3"},
          {"B", "M", "E3", "y", "0.125", "4"},
          {"C", "K", "E5", "x", "7", "0"}});
    // The fourth part, Curr, marks the second sum as currency.
    Specs(kThree, {QStringLiteral("Сумма;s1;Sum0"), QStringLiteral("Деньги;s2;Sum1;Curr")});
    groups.ApplyLayout(QStringLiteral("podr:s1,s2:"));
    const QList<ReportRow> rows = Report();
    EXPECT_TRUE(groups.SumFields[1].IsCurrency);
    TLwQuery hand;
    // Ordered like the report, so row i of both can be compared. The layout has one grouped field,
    // hence no subtotals come in between.
    hand.SetSqlText(QStringLiteral("SELECT podr, SUM(s1), SUM(s2) FROM qgbase GROUP BY podr ORDER BY podr"));
    RunQuery(&hand, true);
    double t1 = 0, t2 = 0;
    int i = 0;
    for (; !hand.Eof(); hand.Next(), ++i) {
        // Stops the test before rows is read past its end if the report has too few groups.
        ASSERT_LT(i, rows.size());
        EXPECT_EQ(rows[i].texts[0], hand.Field(0).AsString());
        EXPECT_DOUBLE_EQ(rows[i].values[0], hand.Field(1).AsFloat());
        EXPECT_DOUBLE_EQ(rows[i].values[1], hand.Field(2).AsFloat());
        t1 += hand.Field(1).AsFloat();
        t2 += hand.Field(2).AsFloat();
    }
    // After the loop i is the number of groups, here 3, so rows[3] is the grand total:
    // 10.5+20+30+0.125+7=67.625 for s1 and 10.25 for s2.
    ASSERT_EQ(rows.size(), i + 1);
    EXPECT_DOUBLE_EQ(rows[i].values[0], t1);
    EXPECT_DOUBLE_EQ(rows[i].values[1], t2);
}

TEST_F(QGroupsEngine, a_bad_field_line_raises_the_format_error_and_keeps_the_items)
{
    Specs(kThree, kOneSum);
    // The three lines lack the field, the title and the separator in turn.
    const QList<QStringList> bad{
        {QStringLiteral("Подразделение;")}, {QStringLiteral(";podr")}, {QStringLiteral("Подразделение")}};
    for (const QStringList& lines : bad) {
        try {
            groups.GrpFields.LoadSpecs(lines);
            // Reached only when no exception was raised, which would otherwise pass unnoticed.
            ADD_FAILURE() << lines.join(u' ').toStdString();
        } catch (const EGroupsError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("TQGroups: Ошибка в формате строки.\r\nДолжно быть:"
                                                  "title;field[;alias][;selalias][;width]"));
        }
        // A rejected line must not cost the fields loaded earlier: the three from Specs are still
        // there.
        EXPECT_EQ(groups.GrpFields.Count(), 3);
    }
    EXPECT_THROW(groups.SumFields.LoadSpecs({QStringLiteral("Сумма")}), EGroupsError);
    EXPECT_EQ(groups.SumFields.Count(), 1);
    // A line with all five parts. Blanks around a part are cut off, so the alias is a single
    // letter, while those inside the join text stay.
    groups.GrpFields.LoadSpecs({QStringLiteral("Т; f ; a ;JOIN x ON 1=1;15")});
    EXPECT_EQ(groups.GrpFields[0].Alias, QStringLiteral("a"));
    EXPECT_EQ(groups.GrpFields[0].SelectAlias, QStringLiteral("JOIN x ON 1=1"));
    EXPECT_EQ(groups.GrpFields[0].DefaultWidth, 15);
}

TEST_F(QGroupsEngine, a_layout_naming_a_missing_field_applies_the_rest_and_survives_the_store)
{
    Specs(kThree, {QStringLiteral("Сумма;s1;Sum0"), QStringLiteral("Деньги;s2;Sum1")});
    // The unknown name is skipped and PODR is matched regardless of case. The order of the layout
    // becomes the order of the fields, so fio now stands before podr.
    groups.ApplyLayout(QStringLiteral("fio,gone,PODR:s2:podr"));
    EXPECT_EQ(groups.GetLayoutText(), QStringLiteral("fio,podr:s2:podr"));
    // The fields left out of the layout follow the chosen ones, so index 2 is now kateg, and it is
    // hidden.
    EXPECT_FALSE(groups.GrpFields[2].Visible);
    QTemporaryDir dir;
    TLwIniFile store(dir.filePath(QStringLiteral("layouts.ini")));
    groups.SetLayoutStore(&store);
    groups.SetReportId(QStringLiteral("Свод 1"));
    // An empty name is stored as an asterisk, in a section named after the report id.
    groups.SaveLayout(QString());
    EXPECT_EQ(groups.LayoutName(), QStringLiteral("*"));
    EXPECT_EQ(store.ReadString(QStringLiteral("QGroups_Свод 1"), QStringLiteral("*"), QString()),
              QStringLiteral("fio,podr:s2:podr"));
    // Puts another layout in place, so that the load below has something to bring back.
    groups.ApplyLayout(QStringLiteral("kateg:s1:"));
    EXPECT_TRUE(groups.LoadLayout(QStringLiteral("*")));
    EXPECT_EQ(groups.GetLayoutText(), QStringLiteral("fio,podr:s2:podr"));
    EXPECT_FALSE(groups.LoadLayout(QStringLiteral("нет такого")));
    // A layout name belongs to one report, so a new report id clears it.
    groups.SetReportId(QStringLiteral("Другой"));
    EXPECT_TRUE(groups.LayoutName().isEmpty());
}

TEST_F(QGroupsEngine, the_snapshot_gives_back_every_property)
{
    Specs(kThree, kOneSum);
    // This reference points into the list that is reloaded below, so the checks fetch the field
    // again instead of using it.
    TQGrouped& g = groups.GrpFields[1];
    g.SelectOnly = true;
    g.IsString = false;
    g.SelectAlias = QStringLiteral("JOIN a ON 1=1");
    g.DefaultWidth = 9;
    g.DisplayFormat = QStringLiteral("fmt");
    g.Visible = false;
    const QByteArray grouped = groups.GrpFields.SaveToStream();
    const QByteArray summed = groups.SumFields.SaveToStream();
    // Reorders and hides grouped fields and empties the sums, so what is checked afterwards can
    // only come from the snapshots. Finding kateg at index 1 again shows that the order is
    // restored as well.
    groups.ApplyLayout(QStringLiteral("fio::"));
    groups.SumFields.Clear();
    groups.GrpFields.LoadFromStream(grouped);
    groups.SumFields.LoadFromStream(summed);
    ASSERT_EQ(groups.GrpFields.Count(), 3);
    const TQGrouped& back = groups.GrpFields[1];
    EXPECT_TRUE(back.SelectOnly);
    EXPECT_FALSE(back.IsString);
    EXPECT_FALSE(back.Visible);
    EXPECT_EQ(back.SelectAlias, QStringLiteral("JOIN a ON 1=1"));
    EXPECT_EQ(back.DefaultWidth, 9);
    EXPECT_EQ(back.DisplayFormat, QStringLiteral("fmt"));
    EXPECT_EQ(back.Alias, QStringLiteral("kateg"));
    EXPECT_EQ(groups.SumFields[0].Alias, QStringLiteral("Sum0"));
}

TEST_F(QGroupsEngine, a_failed_run_leaves_no_work_table_and_the_next_run_works)
{
    // The zero of B makes 1/s1 fail with a division by zero.
    Fill({{"A", "K", "E1", "x", "10"}, {"B", "K", "E2", "x", "0"}});
    // The division fails only when rows are summed, after the work table
    // was made.
    Specs(kThree, {QStringLiteral("Сумма;1/s1;Sum0")});
    // The summed field is an expression, and the layout names it by that same text.
    groups.ApplyLayout(QStringLiteral("podr:1/s1:"));
    EXPECT_THROW(Report(), EQueryException);
    EXPECT_FALSE(WorkTableExists());
    // A script that never ran (its batches failed) leaves the table; the
    // next run replaces it.
    Specs(kThree, kOneSum);
    groups.ApplyLayout(QStringLiteral("podr:s1:"));
    query.Close();
    query.ClearSql();
    // Prepares without running the script, so the work table stays. Report then prepares once more
    // and has to cope with a table that already exists.
    groups.Prepare(query);
    EXPECT_TRUE(WorkTableExists());
    // A with 10 and the grand total; B sums to 0 and is dropped.
    EXPECT_EQ(Report().size(), 2);
    EXPECT_FALSE(WorkTableExists());
}
