/*
 * Checks the way of a DBF file into the database: the folder is listed, a file is read into the
 * row set in memory, and the rows are sent to the table that bears the file's name. The tests
 * write their sample files into a temporary folder. Load joins the two halves, first LoadDbfFile
 * into rows and then LoadDbfIntoDatabase on session A. The table is read back on the separate
 * admin connection, which sees committed rows only. Failures must be all or nothing: a bad file
 * leaves no rows in memory, and a failed load leaves the old rows in the table.
 */
#include "admin/admdbftool.h"

#include "libmain/memtable/mtable.h"
#include "libmain/sqlexec/datascript.h"
#include "libmain/util/sqltext.h"
#include "platform/datetime.h"
#include "platform/variant.h"
#include "tests/admin/dbfsample.h"
#include "tests/libmain/db/twoconnections.h"

#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>

namespace {

// One or more fields of the types C, N, D, L and M. The order matters: sample records give their
// values by position, and the tests read columns by number, such as 5 for NOTE. A record may give
// fewer values than there are fields.
const QList<DbfSampleField> kPeople{{QStringLiteral("NAME"), 'C', 20},     {QStringLiteral("TABNUM"), 'N', 6},
                                    {QStringLiteral("SUMMA"), 'N', 12, 2}, {QStringLiteral("BORN"), 'D', 8},
                                    {QStringLiteral("ACTIVE"), 'L', 1},    {QStringLiteral("NOTE"), 'M', 10}};

class DbfTool : public TwoConnections {
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        WriteSample(path, bytes);
        return path;
    }
    // The table starts with one old row, so a load that replaces can be told from one that adds,
    // and a refused load from one that emptied the table.
    void MakePeopleTable()
    {
        admin.Exec(QStringLiteral("CREATE TABLE people (name varchar(20), tabnum int, summa numeric(12,2), born date, "
                                  "active boolean, note varchar(4000));"
                                  "INSERT INTO people (name) VALUES ('старая строка')"));
    }
    // Loads the file into its table as the window does.
    bool Load(const QString& path)
    {
        // The file is read in full before the database is touched. The result carries what the row
        // set does not, such as the file's record number for each row, which a later error needs
        // to name the record.
        TDbfLoaded loaded = LoadDbfFile(path, rows);
        TScriptTable script;
        // The script holds a pointer to the row set, so rows must be filled by now and stay in
        // place until the load ends.
        script.DataSet = &rows;
        script.TableName = DbfTableName(path);
        script.WithSetOptions = true;
        // Emptying the table belongs to the same transaction as the inserts; otherwise the old
        // rows could not come back when a later insert fails.
        script.WithTruncate = true;
        script.QuoteStyle = 3;
        TLwQuery query(a.get());
        // False means that another session is loading this table and the user was told so; a
        // failing statement throws instead.
        return LoadDbfIntoDatabase(script, query, loaded);
    }
    QStringList PeopleNames()
    {
        // The old row has no tabnum, so NULLS FIRST gives it a fixed place ahead of numbered rows.
        const PgResult r = admin.Exec(QStringLiteral("SELECT name FROM people ORDER BY tabnum NULLS FIRST, name"));
        QStringList names;
        for (int i = 0; i < r.RowCount(); ++i)
            names << r.TextAt(i, 0);
        return names;
    }

    // The folder and the files in it are removed with the fixture.
    QTemporaryDir dir;
    // One row set serves several loads within a test, so a load must replace what an earlier one
    // left there.
    TMTable rows;
};

TEST_F(DbfTool, the_folder_lists_its_dbf_files_of_any_case_sorted_without_subfolders)
{
    // c.txt is given valid DBF bytes as well, so it is the extension and not the contents that
    // keeps it out of the list.
    for (const char* name : {"b.DBF", "a.dbf", "c.txt", "Ж.dbf"})
        Write(QString::fromUtf8(name), DbfSampleBytes(kPeople, {}));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    WriteSample(dir.filePath(QStringLiteral("sub/d.dbf")), DbfSampleBytes(kPeople, {}));
    EXPECT_EQ(DbfFileNames(dir.path()),
              (QStringList{QStringLiteral("a.dbf"), QStringLiteral("b.DBF"), QStringLiteral("Ж.dbf")}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(DbfFileNames(dir.filePath(QStringLiteral("sub/none"))).isEmpty());
    // The Latin letters of KLADR are lowered, while the Cyrillic capital in the next name stays.
    // The result is already quoted as an SQL identifier, with a quote inside the name doubled, so
    // it can be put into a statement as it is.
    EXPECT_EQ(DbfTableName(QStringLiteral("/x/KLADR.DBF")), QStringLiteral("\"kladr\""));
    EXPECT_EQ(DbfTableName(QStringLiteral("Люди \"1\".dbf")), QStringLiteral("\"Люди \"\"1\"\"\""));
}

TEST_F(DbfTool, a_file_is_read_with_its_types_its_code_page_and_its_memo_texts_leaving_deleted_records_out)
{
    struct Case {
        quint8 page;
    };
    for (const Case c : {Case{0x26}, Case{0xC9}, Case{0x00}}) {
        SCOPED_TRACE(c.page);
        const QString path =
            Write(QStringLiteral("people.dbf"),
                  DbfSampleBytes(
                      kPeople,
                      {{QStringLiteral("Иванов"), QStringLiteral("7"), QStringLiteral("1234567.89"),
                        QStringLiteral("19800229"), QStringLiteral("T"), QStringLiteral("1")},
                       {QStringLiteral("Удалённый"), QStringLiteral("8")},
                       {QStringLiteral("Петрова"), QString(), QString(), QString(), QStringLiteral("?"), QString()}},
                      c.page, {1}));
        // The memo file is named PEOPLE.DBT beside people.dbf, so it must be found whatever the
        // case of its name. The 1 in the first record's NOTE leads to its first text.
        WriteSample(dir.filePath(QStringLiteral("PEOPLE.DBT")), DbtSampleBytes({QStringLiteral("Примечание")}));
        const TDbfLoaded loaded = LoadDbfFile(path, rows);
        // The list {1} marks the second record, counted from zero, as deleted. Three records go in
        // and two rows come out. Records keeps the places 1 and 3, counted from one with the
        // deleted record included, so an error names the record as it stands in the file.
        ASSERT_EQ(rows.RowCount(), 2);
        EXPECT_EQ(loaded.Records, (QList<int>{1, 3}));
        // The name is lowered to fit the table's column, while the label keeps the file's
        // spelling, which is the one shown in errors.
        EXPECT_EQ(rows.FieldName(0), QStringLiteral("name"));
        EXPECT_EQ(rows.FieldLabel(0), QStringLiteral("NAME"));
        // The texts depend on the code page and are compared for the other two pages. Numbers,
        // dates and logical marks are plain ASCII, so they are checked for all three.
        if (c.page != 0xC9) {
            EXPECT_EQ(rows.RowValue(0, 0).toString(), QStringLiteral("Иванов"));
        }
        EXPECT_EQ(rows.RowValue(0, 1).toLongLong(), 7);
        EXPECT_DOUBLE_EQ(rows.RowValue(0, 2).toDouble(), 1234567.89);
        EXPECT_EQ(rows.RowValue(0, 3).value<TDateTime>().ToQDate(), QDate(1980, 2, 29));
        EXPECT_TRUE(rows.RowValue(0, 4).toBool());
        if (c.page != 0xC9) {
            EXPECT_EQ(rows.RowValue(0, 5).toString(), QStringLiteral("Примечание"));
        }
        // A blank number, a blank date and the logical mark ? must be read as no value. Reading
        // them as 0 or false would put data into the table that the file does not hold.
        EXPECT_TRUE(VarIsEmptyOrNull(rows.RowValue(1, 1)));
        EXPECT_TRUE(VarIsEmptyOrNull(rows.RowValue(1, 3)));
        EXPECT_TRUE(VarIsEmptyOrNull(rows.RowValue(1, 4)));
    }
}

TEST_F(DbfTool, a_broken_file_is_refused_naming_the_file_and_the_place_and_nothing_is_read)
{
    const QByteArray good = DbfSampleBytes(
        kPeople, {{QStringLiteral("Иванов"), QStringLiteral("1")}, {QStringLiteral("Петров"), QStringLiteral("2")}});
    struct Case {
        const char* what;
        QByteArray bytes;
        const char16_t* says;
    };
    QByteArray otherPage = good;
    // Byte 29 of a DBF header marks the code page of the texts. The rest of the file stays good,
    // so the refusal can come from this byte alone.
    otherPage[29] = char(0x03);
    // A record takes 58 bytes: one for the deletion mark and 20+6+12+8+1+10 for the fields.
    // Cutting 40 bytes from the end therefore breaks record 2 and leaves record 1 whole. Twenty
    // bytes do not even make the 32 of the fixed header part. In the other cases the bad value
    // stands in one named field, so the message can be checked for both the record and the field.
    const QList<Case> cases{
        {"cut short", good.left(good.size() - 40), u"запись 2 из 2 не дописана"},
        {"header cut", good.left(20), u"заголовок неполон"},
        {"other code page", otherPage, u"кодовая страница файла (байт 03) не поддерживается"},
        {"bad number",
         DbfSampleBytes(kPeople,
                        {{QStringLiteral("А"), QStringLiteral("1")}, {QStringLiteral("Б"), QStringLiteral("1x")}}),
         u"запись 2, поле TABNUM: неверное число \"1x\""},
        {"bad date", DbfSampleBytes(kPeople, {{QStringLiteral("А"), {}, {}, QStringLiteral("20231301")}}),
         u"запись 1, поле BORN: неверная дата \"20231301\""},
        {"bad logical", DbfSampleBytes(kPeople, {{QStringLiteral("А"), {}, {}, {}, QStringLiteral("X")}}),
         u"запись 1, поле ACTIVE: неверное логическое значение \"X\""},
        {"memo without its file", DbfSampleBytes(kPeople, {{QStringLiteral("А"), {}, {}, {}, {}, QStringLiteral("3")}}),
         u"запись 1, поле NOTE: нет файла примечаний (.dbt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write(QStringLiteral("broken.dbf"), c.bytes);
        try {
            LoadDbfFile(path, rows);
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf16(c.says))) << e.Message().toStdString();
            // The message shows the path with the separators of the system, so the expected path
            // is converted the same way.
            EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(path))) << e.Message().toStdString();
        }
        // In the bad number case record 1 is good and record 2 fails, and still no row may stay: a
        // caller must not find half a file in the row set.
        EXPECT_EQ(rows.RowCount(), 0);
    }
}

TEST_F(DbfTool, loading_replaces_the_tables_rows_with_the_files_in_one_transaction_quoting_every_text)
{
    MakePeopleTable();
    // The quote, the backslash, the semicolon and the comment mark would each upset a statement
    // built without proper quoting. The blank at the end is lost, because DBF pads character
    // fields with blanks and the padding is cut off on reading.
    const QString tricky = QStringLiteral("O'Хара \\ ; -- ");
    const QString path = Write(QStringLiteral("people.dbf"),
                               DbfSampleBytes(kPeople, {{tricky, QStringLiteral("1"), QStringLiteral("-12.5"),
                                                         QStringLiteral("20240131"), QStringLiteral("F")},
                                                        {QStringLiteral("Сидоров"), QStringLiteral("2")}}));
    ASSERT_TRUE(Load(path));
    // The old row is missing from the list, so the load replaced the rows and did not add to them.
    EXPECT_EQ(PeopleNames(), (QStringList{QStringLiteral("O'Хара \\ ; --"), QStringLiteral("Сидоров")}));
    const PgResult first =
        admin.Exec(QStringLiteral("SELECT summa::text, born::text, active::text FROM people WHERE tabnum = 1"));
    // The file's -12.5 gains a digit because the column is numeric(12,2).
    EXPECT_EQ(first.TextAt(0, 0), QStringLiteral("-12.50"));
    EXPECT_EQ(first.TextAt(0, 1), QStringLiteral("2024-01-31"));
    EXPECT_EQ(first.TextAt(0, 2), QStringLiteral("false"));
}

TEST_F(DbfTool, a_load_that_fails_anywhere_keeps_the_old_rows_and_names_the_record_too_long)
{
    MakePeopleTable();
    // Thirteen is exactly the length of 'старая строка', so the old row still fits, while the 17
    // characters of the second record's name do not.
    admin.Exec(QStringLiteral("ALTER TABLE people ALTER COLUMN name TYPE varchar(13)"));
    const QString tooLong =
        Write(QStringLiteral("people.dbf"), DbfSampleBytes(kPeople,
                                                           {{QStringLiteral("Ок"), QStringLiteral("1")},
                                                            {QStringLiteral("Очень длинное имя"), QStringLiteral("2")}},
                                                           0x26, {}));
    try {
        Load(tooLong);
        ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
        // The record number is the file's and the field name is the file's spelling, so the user
        // can find the value in the file itself.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("запись 2, поле NAME: значение длиннее поля таблицы people")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(PeopleNames(), QStringList{QStringLiteral("старая строка")});

    // The last row's statement fails: the rows before it go too.
    admin.Exec(QStringLiteral("ALTER TABLE people ALTER COLUMN name TYPE varchar(20);"
                              "ALTER TABLE people ADD CONSTRAINT positive CHECK (tabnum > 0)"));
    // The first two records satisfy the new check, and -3 in the third breaks it after the table
    // was emptied.
    const QString lastBad = Write(QStringLiteral("people.dbf"),
                                  DbfSampleBytes(kPeople, {{QStringLiteral("Первый"), QStringLiteral("1")},
                                                           {QStringLiteral("Второй"), QStringLiteral("2")},
                                                           {QStringLiteral("Последний"), QStringLiteral("-3")}}));
    EXPECT_THROW(Load(lastBad), Exception);
    EXPECT_EQ(PeopleNames(), QStringList{QStringLiteral("старая строка")});
    // The failed transaction must be ended as well, or PostgreSQL would refuse the next statement
    // on this session.
    EXPECT_FALSE(a->Connection().InTransaction());
}

TEST_F(DbfTool, a_second_administrator_loading_the_same_table_is_refused_with_the_holders_name)
{
    MakePeopleTable();
    const QString path =
        Write(QStringLiteral("people.dbf"), DbfSampleBytes(kPeople, {{QStringLiteral("Новый"), QStringLiteral("1")}}));
    // B is in the middle of loading the table.
    UseB();
    // The load lock lasts as long as the transaction it was taken in. B therefore opens one first,
    // and the rollback further down is what frees the table for A.
    b->StartTransaction();
    // An empty answer means that B got the lock.
    ASSERT_EQ(TakeTableLoadLock(*qb, DbfTableName(path)), QString());
    EXPECT_FALSE(Load(path));
    // Named as every refusal of a lock names its holder: his login and the
    // workstation his program registered.
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Таблицу \"people\" сейчас загружает %1 (%2)")
                                                      .arg(b->Connection().User(), QSysInfo::machineHostName())});
    EXPECT_EQ(PeopleNames(), QStringList{QStringLiteral("старая строка")});
    b->Rollback();
    // Once B is done, A loads.
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(PeopleNames(), QStringList{QStringLiteral("Новый")});
}

} // namespace
