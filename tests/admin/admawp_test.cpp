/*
 * Checks module scripts, installation values, section links and user lists against a PostgreSQL
 * database. Each test starts from the small tree that SetUp inserts; the functions under test work
 * through the query qa, while the admin connection prepares rows and reads back what was stored.
 * The script test closes the circle: it builds a script from the rows, removes some of them, runs
 * the script and compares the rows again. A query left open on qa is closed before qa is used
 * again.
 */
#include "admin/admawp.h"

#include "libmain/util/sqlbatches.h"
#include "libmain/util/sqltext.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

// A hostile text: quotes, a backslash, a statement end, a comment and
// Cyrillic.
const QString kHostile = QStringLiteral("O'Нил \\ ; -- «тест»");

// The module "Wagebook" (key 1) with its installations "БУХ" and "КАДРЫ",
// the module "Одинокий" (key 4) without sections; the sections "Печать"
// (two values) and "Пусто" (none), both used by Wagebook.
class Workstations : public TwoConnections {
protected:
    // Path holds the names above a row: '\' is the top level and '\Wagebook\' lies under that
    // module. IsGrp '*' marks a module or a section, a blank marks an installation or a value. A
    // CmpIni row with FlgApp 1 links a module to a section by their names, not by keys.
    void SetUp() override
    {
        TwoConnections::SetUp();
        // Explicit keys do not advance the identity sequence, so setval moves it past them. The
        // next row inserted without a key gets 11 and cannot collide with keys 1 to 4.
        admin.Exec(QStringLiteral(
            "INSERT INTO DefCmp (CmpKey, Name, Descr, Path, IsGrp) OVERRIDING SYSTEM VALUE VALUES"
            " (1, 'Wagebook', 'Расчёт O''Brien', '\\', '*'), (2, 'БУХ', 'Бухгалтерия', '\\Wagebook\\', ' '),"
            " (3, 'КАДРЫ', 'Кадры', '\\Wagebook\\', ' '), (4, 'Одинокий', NULL, '\\', '*');"
            "SELECT setval(pg_get_serial_sequence('defcmp','cmpkey'), 10);"
            "INSERT INTO DefIni (Name, LongName, Descr, DefVal, ValCng, Path, IsGrp) VALUES"
            " ('Печать', 'Настройки печати', 'Принтер и поля', NULL, 1, '\\', '*'),"
            " ('Пусто', 'Пустой раздел', 'Без значений', NULL, 0, '\\', '*'),"
            " ('Принтер', 'Имя принтера', 'Куда печатать', 'HP', 2, '\\Печать\\', ' '),"
            " ('Поля', 'Поля страницы', 'В миллиметрах', '10', 0, '\\Печать\\', ' ');"
            "INSERT INTO CmpIni (FlgApp, AwpName, SctName) VALUES (1, 'Wagebook', 'Печать'), (1, 'Wagebook', "
            "'Пусто')"));
    }
    QStringList Script(int key)
    {
        QStringList lines;
        EXPECT_TRUE(BuildAwpScript(*qa, key, QStringLiteral("сервер"), QStringLiteral("база"), lines));
        return lines;
    }
    // Runs the script as the console does: batch by batch at "GO", each
    // statement apart.
    void RunScript(const QStringList& lines)
    {
        // "GO" is a separator for the console and no SQL, so it has to be cut out before the
        // server sees the text.
        for (const QStringList& batch : SplitSqlBatches(lines))
            for (const QString& statement : SplitSqlStatements(batch.join(u'\n')))
                admin.Exec(statement);
    }
    QString Text(const QString& sql) { return admin.Exec(sql).TextAt(0, 0); }
    int Count(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0).toInt(); }
    // What a module's sections and values hold, one line a row.
    QString Rows()
    {
        // The ORDER BY inside each aggregate makes the result independent of the order of
        // insertion. CmpKey is left out because a rebuilt module gets a new key. concat_ws drops
        // nulls, so COALESCE keeps the place of a missing DefVal; a null and an empty default
        // therefore look alike here.
        return Text(QStringLiteral(
                   "SELECT string_agg(concat_ws('|', Name, Descr, Path, IsGrp), ';' ORDER BY Path, Name) FROM DefCmp"
                   " WHERE IsGrp='*'"))
               + u'#'
               + Text(QStringLiteral(
                   "SELECT string_agg(concat_ws('|', Name, LongName, Descr, COALESCE(DefVal, ''), ValCng, Path, "
                   "IsGrp), ';' ORDER BY Path, Name) FROM DefIni"))
               + u'#'
               + Text(QStringLiteral("SELECT string_agg(concat_ws('|', FlgApp, AwpName, SctName), ';' ORDER BY "
                                     "SctName) FROM CmpIni"));
    }
};

TEST_F(Workstations, a_module_without_sections_gives_the_header_the_session_and_the_module_block_only)
{
    const QStringList lines = Script(4);
    EXPECT_EQ(lines.at(0), QStringLiteral("/* Скрипт AWP создан программой Gatehouse                    */"));
    EXPECT_EQ(lines.at(0).size(), 63);
    EXPECT_EQ(lines.at(1).size(), 63);
    EXPECT_EQ(lines.at(2),
              QStringLiteral("/* Сервер ") + QStringLiteral("сервер").leftJustified(50) + QStringLiteral(" */"));
    EXPECT_EQ(lines.at(3).size(), 63);
    EXPECT_TRUE(lines.contains(QStringLiteral("/* Метка Арма */")));
    // The missing description must come out as a bare NULL; in quotes it would be stored as text.
    EXPECT_TRUE(lines.contains(QStringLiteral("  SELECT 'Одинокий',NULL,'\\','*'")));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("DefIni")));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("CmpIni")));
}

TEST_F(Workstations, without_values_the_script_has_no_value_marks)
{
    // Only the link goes. The section and its values stay in DefIni, so this shows that the script
    // follows the module's links. "Пусто" is still linked, which keeps the block of sections in
    // the script.
    admin.Exec(QStringLiteral("DELETE FROM CmpIni WHERE SctName='Печать'"));
    const QString text = Script(1).join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("/* Разделы настройки комплекса и зависимости*/")));
    EXPECT_FALSE(text.contains(QStringLiteral("/* Метки настройки комплекса */")));
    EXPECT_FALSE(text.contains(QStringLiteral("'Принтер'")));
}

TEST_F(Workstations, an_apostrophe_of_a_description_is_doubled_in_the_script)
{
    const QStringList lines = Script(1);
    // The doubled apostrophe in SetUp is SQL quoting, and the stored text is "O'Brien". The
    // doubling seen here therefore comes from the script builder.
    EXPECT_TRUE(lines.contains(QStringLiteral("  SELECT 'Wagebook','Расчёт O''Brien','\\','*'")))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("/* Метки настройки комплекса */")));
}

TEST_F(Workstations, only_a_module_makes_a_script)
{
    QStringList lines;
    // Key 2 is the installation "БУХ"; 0 and 999 belong to no row.
    EXPECT_FALSE(BuildAwpScript(*qa, 2, QString(), QString(), lines));
    EXPECT_FALSE(BuildAwpScript(*qa, 0, QString(), QString(), lines));
    EXPECT_FALSE(BuildAwpScript(*qa, 999, QString(), QString(), lines));
}

TEST_F(Workstations, the_script_rebuilds_the_module_and_run_twice_adds_nothing_more)
{
    // The text goes into two columns, so its apostrophe, semicolon and "--" have to survive the
    // quoting and both splitters: a cut at the inner ";" would break the statement.
    admin.Exec(QStringLiteral("UPDATE DefIni SET Descr=") + SqlQuoteStr(kHostile) + QStringLiteral(", DefVal=")
               + SqlQuoteStr(kHostile) + QStringLiteral(" WHERE Name='Принтер'"));
    // Taken after the update, so the comparison at the end covers the hostile text as well.
    const QString before = Rows();
    const QStringList lines = Script(1);
    // Another database: the module and its sections gone, a default changed.
    admin.Exec(QStringLiteral("DELETE FROM DefCmp WHERE CmpKey IN (1,2,3); DELETE FROM CmpIni;"
                              "DELETE FROM DefIni WHERE Name IN ('Пусто','Поля');"
                              "UPDATE DefIni SET DefVal='другое' WHERE Name='Принтер'"));
    // The first run meets a mixed state: the section "Печать" is there, "Пусто" and "Поля" are
    // missing and "Принтер" has another default. The second run finds all the rows in place and
    // must not double them.
    RunScript(lines);
    RunScript(lines);
    // The installations are not the script's; the rest is as it was.
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM DefCmp WHERE IsGrp<>'*'")), 0);
    // Two sections and two values, each once.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM DefIni")), 4);
    // An existing row is brought back to the script's default and not merely skipped; "другое" is
    // gone.
    EXPECT_EQ(Text(QStringLiteral("SELECT DefVal FROM DefIni WHERE Name='Принтер'")), kHostile);
}

TEST_F(Workstations, an_installations_value_overrides_the_default_through_the_server_procedure)
{
    // Gives "default/value/section's long name" for one value of "БУХ", or an empty string when
    // the list lacks that name. The query is closed on the way out, as qa serves the next call
    // too.
    const auto valueOf = [this](const QString& name) {
        RunQueryLines(qa.get(), true, IniValuesSql(QStringLiteral("Wagebook"), QStringLiteral("БУХ")));
        QString found;
        for (qa->First(); !qa->Eof(); qa->Next())
            if (qa->FieldByName(QStringLiteral("ValName")).AsString() == name)
                found = qa->FieldByName(QStringLiteral("DefVal")).AsString() + u'/'
                        + qa->FieldByName(QStringLiteral("Value")).AsString() + u'/'
                        + qa->FieldByName(QStringLiteral("SclLName")).AsString();
        qa->Close();
        return found;
    };
    // With nothing stored for the installation, its value falls back to the default, so 10 appears
    // twice.
    EXPECT_EQ(valueOf(QStringLiteral("Поля")), QStringLiteral("10/10/Настройки печати"));
    WriteIniValue(*qa, QStringLiteral("Wagebook"), QStringLiteral("БУХ"), QStringLiteral("Печать"),
                  QStringLiteral("Поля"), kHostile);
    // Only the second part changes: the default in DefIni is left alone.
    EXPECT_EQ(valueOf(QStringLiteral("Поля")), QStringLiteral("10/") + kHostile + QStringLiteral("/Настройки печати"));
    // The default itself is stored as well, in the same row.
    WriteIniValue(*qa, QStringLiteral("Wagebook"), QStringLiteral("БУХ"), QStringLiteral("Печать"),
                  QStringLiteral("Поля"), QStringLiteral("10"));
    // Rows with FlgApp 2 hold the installations' own values. One row with '10' and one row in all
    // mean that the second write replaced the hostile text instead of adding a row.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM CmpIni WHERE FlgApp=2 AND Value='10'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM CmpIni WHERE FlgApp=2")), 1);
    // Another installation keeps the default.
    RunQueryLines(qa.get(), true, IniValuesSql(QStringLiteral("Wagebook"), QStringLiteral("КАДРЫ")));
    // Both values of "Печать"; the linked section "Пусто" has none to add.
    EXPECT_EQ(qa->RecordCount(), 2);
    qa->Close();
    // An installation of another module is refused.
    EXPECT_THROW(WriteIniValue(*qa, QStringLiteral("Одинокий"), QStringLiteral("БУХ"), QStringLiteral("Печать"),
                               QStringLiteral("Поля"), QStringLiteral("1")),
                 EQueryException);
}

TEST_F(Workstations, names_with_an_apostrophe_keep_the_values_list_whole)
{
    // The apostrophe stands in the module's name, in the installation's name and in the Path
    // between them, so each place where the query uses a name is tried.
    admin.Exec(QStringLiteral("INSERT INTO DefCmp (Name, Descr, Path, IsGrp) VALUES"
                              " ('O''Мод', 'x', '\\', '*'), ('Д''Арт', 'y', '\\O''Мод\\', ' ');"
                              "INSERT INTO CmpIni (FlgApp, AwpName, SctName) VALUES (1, 'O''Мод', 'Печать')"));
    RunQueryLines(qa.get(), true, IniValuesSql(QStringLiteral("O'Мод"), QStringLiteral("Д'Арт")));
    EXPECT_EQ(qa->RecordCount(), 2);
    EXPECT_EQ(qa->FieldByName(QStringLiteral("CmpName")).AsString(), QStringLiteral("O'Мод"));
    qa->Close();
    // Names that match nothing must still give a valid query with an empty result, not a syntax
    // error.
    RunQueryLines(qa.get(), true, IniValuesSql(kHostile, kHostile));
    EXPECT_EQ(qa->RecordCount(), 0);
    qa->Close();
}

TEST_F(Workstations, linking_and_unlinking_match_names_without_their_blanks)
{
    // The blanks round the name must not make a second link: both calls together leave one row.
    LinkSection(*qa, QStringLiteral("Одинокий"), QStringLiteral(" Печать "));
    LinkSection(*qa, QStringLiteral("Одинокий"), QStringLiteral("Печать"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM CmpIni WHERE AwpName='Одинокий' AND FlgApp=1")), 1);
    // Now the stored name carries the blanks, so unlinking has to trim the column's side of the
    // comparison too.
    admin.Exec(QStringLiteral("UPDATE CmpIni SET AwpName=' Одинокий  ' WHERE AwpName='Одинокий'"));
    UnlinkSection(*qa, QStringLiteral("Одинокий"), QStringLiteral("Печать"));
    // The two links of Wagebook remain; only the one of "Одинокий" was removed.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM CmpIni WHERE FlgApp=1")), 2);
    // A hostile name links as it stands and harms nothing.
    LinkSection(*qa, QStringLiteral("Одинокий"), kHostile);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM CmpIni WHERE SctName=") + SqlQuoteStr(kHostile.trimmed())), 1);
    RunQueryLines(qa.get(), true, LinkGridSql(true, true, QStringLiteral("Одинокий")));
    EXPECT_EQ(qa->RecordCount(), 0); // no section of that name exists
    qa->Close();
}

TEST_F(Workstations, the_users_of_an_installation_are_replaced_as_a_whole)
{
    // One user for each case: 701 is free, 702 already belongs to the installation with key 2, 703
    // is marked deleted and 704 is a group. The last two must not be offered. The second row of
    // petrov differs from his first only in SprCode.
    admin.Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del) VALUES"
                              " (701, 'ivanov', 'ivanov', 0, 0), (702, 'petrov', 'petrov', 0, 0),"
                              " (703, 'gone', 'gone', 0, 1), (704, 'group', 'group', 1, 0);"
                              "INSERT INTO UsrSet (UsrName, AtrCode, SprCode) VALUES ('petrov', 2, 100),"
                              " ('petrov', 2, 229)"));
    QList<TCmpUser> users = ReadCmpUsers(*qa, 2);
    QStringList shown;
    for (const TCmpUser& user : users)
        shown << user.ShrName + (user.Member ? QStringLiteral("+") : QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("petrov+")));
    EXPECT_TRUE(shown.contains(QStringLiteral("ivanov")));
    EXPECT_FALSE(shown.contains(QStringLiteral("gone")));
    EXPECT_FALSE(shown.contains(QStringLiteral("group")));
    // The list given is the whole new membership: petrov is not in it and loses his row, ivanov
    // gains one that also carries his code.
    WriteCmpUsers(*qa, 2, {701});
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(UsrName || ':' || UsrCode, ',') FROM UsrSet WHERE SprCode=100")),
              QStringLiteral("ivanov:701"));
    // Rows of other books stay.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM UsrSet WHERE SprCode=229")), 1);
}

} // namespace
