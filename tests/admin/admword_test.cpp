/*
 * Tests for agreement templates, their parameters in AgrDefPar and their queries in AgrBody. One
 * group builds a script from a template, runs it and compares the tables before and after; the
 * other reads a parameter, changes or deletes it and checks what became of its query. Writes take
 * the row as it was read earlier, which lets them notice a change made in between, and report the
 * outcome as a TWordWrite. Every test starts from the same two templates loaded by the fixture.
 */
#include "admin/admword.h"

#include "libmain/util/sqlbatches.h"
#include "libmain/util/sqltext.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

// The template 7 "Договор O'Neil" with a simple parameter, a table
// parameter with its own query, the template's common query, and the
// template 8 of another agreement.
class WordTemplates : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        // The quoting has two layers. The E string turns \n into a real line break, and the
        // doubled apostrophes collapse by half, so the stored query ends in n='O''Neil'. The
        // common query is the row of kind 0 with an empty ParName.
        admin.Exec(
            QStringLiteral("INSERT INTO AgrReg (Agr_ID, Name) VALUES (7, 'Договор O''Neil'), (8, 'Акт');"
                           "INSERT INTO AgrDefPar (AgrID, Kind, Name, FName, Comm, FFlg, MainName, pType, Path) VALUES"
                           " (7, 0, 'Сумма', 'Summa', 'Сумма договора', 1, NULL, 0, '\\Деньги\\'),"
                           " (7, 1, 'Строки', 'Rows', 'Строки акта', 0, NULL, 1, NULL),"
                           " (8, 0, 'Номер', 'Num', NULL, 0, NULL, 0, NULL);"
                           "INSERT INTO AgrBody (AgrID, Kind, ParName, Body) VALUES"
                           " (7, 1, 'Строки', E'SELECT *\\nFROM t WHERE n=''O''''Neil'''),"
                           " (7, 0, '', 'SELECT 1')"));
    }
    // Splits the script into batches and each batch into statements, which run one at a time. The
    // lines are joined with line breaks again, so a literal that spans several lines is restored.
    void RunScript(const QStringList& lines)
    {
        for (const QStringList& batch : SplitSqlBatches(lines))
            for (const QString& statement : SplitSqlStatements(batch.join(u'\n')))
                admin.Exec(statement);
    }
    QString Text(const QString& sql) { return admin.Exec(sql).TextAt(0, 0); }
    // Puts the three tables into one string in a fixed order. NULLIF makes an empty text NULL and
    // concat_ws skips NULL, so a script that writes '' where NULL stood still counts as equal.
    QString Snapshot()
    {
        return Text(QStringLiteral("SELECT string_agg(concat_ws('|', AgrID, Kind, Name, NULLIF(FName, ''), "
                                   "NULLIF(Comm, ''), FFlg, NULLIF(MainName, ''),"
                                   " pType, NULLIF(Path, '')), ';' ORDER BY AgrID, Kind, Name) FROM AgrDefPar"))
               + u'#'
               + Text(QStringLiteral("SELECT string_agg(concat_ws('|', AgrID, Kind, ParName, Body), ';' ORDER BY "
                                     "AgrID, Kind, ParName) FROM AgrBody"))
               + u'#' + Text(QStringLiteral("SELECT string_agg(Agr_ID || Name, ';' ORDER BY Agr_ID) FROM AgrReg"));
    }
    // Reads from template 7 only. The check is an EXPECT because the function returns a value.
    TWordParam Read(int kind, const QString& name)
    {
        TWordParam param;
        EXPECT_TRUE(ReadWordParam(*qa, 7, kind, name, param));
        return param;
    }
    TWordColumns columns;
};

TEST_F(WordTemplates, the_script_doubles_apostrophes_and_keeps_line_breaks_inside_the_literal)
{
    const QStringList lines = BuildWordScript(*qa, 7, QStringLiteral("Договор O'Neil"), QStringLiteral("сервер"),
                                              QStringLiteral("база"), columns);
    EXPECT_EQ(lines.at(0).size(), 81);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("/* Скрипт \"Договор O'Neil\" создан программой Gatehouse")));
    EXPECT_TRUE(lines.contains(QStringLiteral("INSERT INTO AgrReg(Agr_ID,Name) VALUES(7,'Договор O''Neil');")));
    // The literal is broken where the query has its line break, so the call covers two lines of
    // the script and is looked up by its first.
    const int call = int(lines.indexOf(QStringLiteral("SELECT AgrWriteBody(7,1,'SELECT *")));
    ASSERT_GE(call, 0) << lines.join(u'\n').toStdString();
    // The stored 'O''Neil' has every apostrophe doubled once more, which gives ''O''''Neil''; the
    // third apostrophe at the end closes the literal.
    EXPECT_EQ(lines.at(call + 1), QStringLiteral("FROM t WHERE n=''O''''Neil''', 'Строки');"));
    EXPECT_TRUE(lines.contains(QStringLiteral("/* Основной запрос */")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SELECT AgrWriteBody(7,0,'SELECT 1');")));
}

TEST_F(WordTemplates, the_script_replaces_the_template_in_another_database_and_may_run_twice)
{
    const QString before = Snapshot();
    const QStringList lines = BuildWordScript(*qa, 7, QStringLiteral("Договор O'Neil"), QString(), QString(), columns);
    // Damages the template in each way the script has to repair: queries and name gone, comments
    // altered, and one parameter too many, which inserting alone would not remove.
    admin.Exec(QStringLiteral("DELETE FROM AgrBody WHERE AgrID=7; DELETE FROM AgrReg WHERE Agr_ID=7;"
                              "UPDATE AgrDefPar SET Comm='чужое' WHERE AgrID=7;"
                              "INSERT INTO AgrDefPar (AgrID, Kind, Name) VALUES (7, 0, 'Лишний')"));
    RunScript(lines);
    // The second run meets the rows written by the first and must neither fail nor double them.
    RunScript(lines);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(WordTemplates, a_template_without_queries_keeps_only_the_deletion_of_its_queries)
{
    const QStringList lines = BuildWordScript(*qa, 8, QStringLiteral("Акт"), QString(), QString(), columns);
    const QString text = lines.join(u'\n');
    // The deletion stays so that queries left in the target database from before do not outlive
    // the script.
    EXPECT_TRUE(text.contains(QStringLiteral("DELETE FROM AgrBody WHERE AgrId=8;")));
    EXPECT_FALSE(text.contains(QStringLiteral("AgrWriteBody")));
    // The NULL comment of this parameter is written as an empty string.
    EXPECT_TRUE(text.contains(QStringLiteral("  8,0,'','Номер','Num','',0,'',0);")));
}

TEST_F(WordTemplates, a_duplicate_is_a_name_of_the_same_kind_or_of_kind_zero)
{
    EXPECT_TRUE(WordParamExists(*qa, 7, 0, QStringLiteral("сумма")));
    // No parameter of kind 3 exists; the name is taken because kind 0 already has it. Строки has
    // kind 1, so it remains free for kind 2.
    EXPECT_TRUE(WordParamExists(*qa, 7, 3, QStringLiteral("Сумма")));
    EXPECT_TRUE(WordParamExists(*qa, 7, 1, QStringLiteral("Строки")));
    EXPECT_FALSE(WordParamExists(*qa, 7, 2, QStringLiteral("Строки")));
    EXPECT_FALSE(WordParamExists(*qa, 8, 0, QStringLiteral("Сумма")));
    EXPECT_FALSE(WordParamExists(*qa, 7, 0, QStringLiteral("O'Нил \\ ; --")));
}

TEST_F(WordTemplates, renaming_a_table_parameter_takes_its_query_along_and_a_simple_one_leaves_the_common_query)
{
    TWordParam old = Read(1, QStringLiteral("Строки"));
    TWordParam renamed = old;
    renamed.Name = QStringLiteral("O'Строки \\ ; --");
    EXPECT_EQ(UpdateWordParam(*qa, old, renamed, columns), TWordWrite::Done);
    // The list starts with a comma because the common query's empty name sorts first. The table
    // parameter's query must appear under the new name only.
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(ParName, ',' ORDER BY ParName) FROM AgrBody WHERE AgrID=7")),
              QStringLiteral(",O'Строки \\ ; --"));
    old = Read(0, QStringLiteral("Сумма"));
    renamed = old;
    renamed.Name = QStringLiteral("Итог");
    EXPECT_EQ(UpdateWordParam(*qa, old, renamed, columns), TWordWrite::Done);
    // The common query has kind 0 like the renamed parameter, so renaming by kind alone would have
    // moved it.
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM AgrBody WHERE AgrID=7 AND ParName=''")), QStringLiteral("1"));
}

TEST_F(WordTemplates, a_parameter_another_administrator_changed_meanwhile_is_not_overwritten)
{
    const TWordParam old = Read(0, QStringLiteral("Сумма"));
    admin.Exec(QStringLiteral("UPDATE AgrDefPar SET Comm='Сумма с НДС' WHERE AgrID=7 AND Name='Сумма'"));
    TWordParam mine = old;
    mine.FName = QStringLiteral("Total");
    // The stored comment no longer equals the one in old, so the update is refused although only
    // FName was to change.
    EXPECT_EQ(UpdateWordParam(*qa, old, mine, columns), TWordWrite::Changed);
    // Neither side is lost or mixed: FName keeps its old value and the other administrator's
    // comment stays.
    EXPECT_EQ(Text(QStringLiteral("SELECT FName || '|' || Comm FROM AgrDefPar WHERE AgrID=7 AND Name='Сумма'")),
              QStringLiteral("Summa|Сумма с НДС"));
    // A second one adding the same name is told so.
    TWordParam twin = old;
    twin.Name = QStringLiteral("Сумма");
    EXPECT_EQ(InsertWordParam(*qa, twin, columns), TWordWrite::Duplicate);
}

TEST_F(WordTemplates, deleting_a_table_parameter_deletes_its_query_and_a_blank_query_is_deleted_on_saving)
{
    EXPECT_EQ(DeleteWordParam(*qa, Read(1, QStringLiteral("Строки")), columns), TWordWrite::Done);
    // Only the common query is left.
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM AgrBody WHERE AgrID=7")), QStringLiteral("1"));
    // Spaces and line breaks alone count as no query, so the row is removed instead of being
    // stored blank.
    SaveWordBody(*qa, 7, 0, QString(), QStringLiteral("  \n "), columns);
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM AgrBody WHERE AgrID=7")), QStringLiteral("0"));
    SaveWordBody(*qa, 7, 0, QStringLiteral("Итог"), QStringLiteral("SELECT 'O''Нил'"), columns);
    // The doubled apostrophes belong to the query's text and must come back unchanged, neither
    // halved nor doubled again.
    EXPECT_EQ(ReadWordBody(*qa, 7, 0, QStringLiteral("Итог"), columns), QStringLiteral("SELECT 'O''Нил'"));
}

} // namespace
