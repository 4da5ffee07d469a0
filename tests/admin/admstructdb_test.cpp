/*
 * Tests for carrying the structure of one database to another and comparing the two there. A
 * description travels one way: PrepareStructDBOut fills StructDBOut in the reference database,
 * ExportStructDB writes it to an XML file, and ImportStructDB loads that file into StructDBIn of
 * A. The queries from ObjCompareSql and TblCompareSql then run in A and set the imported rows
 * against the objects A really has. The description is a snapshot, so a test creates its reference
 * objects before calling Describe.
 */
#include "admin/admstructdb.h"

#include "platform/exception.h"
#include "tests/libmain/db/twoconnections.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Two installations on the test server: "A" the one the administrator
// works on (the current database), "Ref" the reference one whose structure
// is described, exported and imported into A.
class StructDb : public TwoConnections {
protected:
    // The reference gets its own database object and query beside the base's connections, so both
    // ends of a transfer are open at once. A fatal failure here, such as an invalid temporary
    // directory, keeps the test body from running.
    void SetUp() override
    {
        TwoConnections::SetUp();
        ref = std::make_unique<TLwDatabase>();
        ref->SetDatabaseName(QStringLiteral("Ref"));
        ref->ErrOnNoUsr = false;
        ref->SetConnectParams(refDb.Params());
        ref->Open();
        qref = std::make_unique<TLwQuery>(ref.get());
        ASSERT_TRUE(dir.isValid());
    }
    // The query goes before the database object it was built on, and both before the base's own
    // teardown. The test database refDb is a member, so it outlives the connection closed here.
    void TearDown() override
    {
        qref.reset();
        ref.reset();
        TwoConnections::TearDown();
    }
    // The reference's description exported and imported into A.
    QString Describe(const QString& file = QStringLiteral("struct.xml"))
    {
        // The three calls depend on their order: the export reads what the preparation stored, and
        // the import reads the file. Whatever is created in the reference after this stays unknown
        // to A until the steps are repeated. The path is returned so that a test can import or
        // damage the same file.
        const QString path = dir.filePath(file);
        PrepareStructDBOut(*qref);
        ExportStructDB(*qref, path);
        ImportStructDB(*qa, path);
        return path;
    }
    // Turns each row into one string with its cells joined by a bar, so a trigger kt on the table
    // kboth reads "kt|kboth". Closing before and after lets the same query object serve one call
    // after another.
    QStringList Rows(TLwQuery& query, const QString& sql)
    {
        query.Close();
        query.SetSql({sql});
        query.Open();
        QStringList rows;
        for (query.First(); !query.Eof(); query.Next()) {
            QStringList cells;
            for (int c = 0; c < query.FieldCount(); ++c)
                cells << query.Field(c).AsString();
            rows << cells.join(u'|');
        }
        query.Close();
        return rows;
    }
    // Sorting by type, table and object name gives two descriptions the same order, so the lists
    // can be compared position by position. TblId, another column of StructDBOut, is left out of
    // the comparison.
    QStringList Described(TLwQuery& query, const QString& table)
    {
        return Rows(query, QStringLiteral("SELECT ObjType,ObjName,TblName,ColTypeName,ColLength FROM ") + table
                               + QStringLiteral(" ORDER BY 1,3,2"));
    }
    // The statement builders return lines; they are joined into one statement and run in A, where
    // the imported description lies.
    QStringList Compare(const QStringList& sql) { return Rows(*qa, sql.join(u'\n')); }

    // Declared first and therefore destroyed last, after the query and the database object that
    // use it.
    TestDatabase refDb;
    std::unique_ptr<TLwDatabase> ref;
    std::unique_ptr<TLwQuery> qref;
    QTemporaryDir dir;
};

} // namespace

TEST_F(StructDb, the_description_lists_columns_routines_triggers_with_their_tables_and_types)
{
    // The objects cover the described kinds: a domain, a table whose first column has that domain
    // as its type, a trigger function and a trigger.
    refDb.Connection().Exec(
        QStringLiteral("CREATE DOMAIN kcode AS varchar(6);"
                       "CREATE TABLE kladr (code kcode, name varchar(40) COLLATE ci, sum numeric(15,2), n int);"
                       "CREATE FUNCTION ktrg() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';"
                       "CREATE TRIGGER kins BEFORE INSERT ON kladr FOR EACH ROW EXECUTE FUNCTION ktrg();"));
    PrepareStructDBOut(*qref);
    // Concatenation with || gives NULL as soon as one part is NULL, so a row can match below only
    // if its unused cells hold a space. That is why the trigger is expected as "TR|kins|kladr|
    // |0".
    const QStringList rows =
        Rows(*qref, QStringLiteral("SELECT ObjType||'|'||ObjName||'|'||TblName||'|'||ColTypeName||'|'||"
                                   "ColLength FROM StructDBOut"));
    // The size follows the type: 40 is the declared length of the varchar, 15 the precision of
    // numeric(15,2) without its scale, 4 the bytes of an int, and a column typed by a domain has
    // the domain's name with 0. The rows are looked up one by one, so further rows in the
    // description do no harm.
    for (const char* expected : {"U|code|kladr|kcode|0", "U|name|kladr|varchar|40", "U|sum|kladr|numeric|15",
                                 "U|n|kladr|int|4", "TR|kins|kladr| |0", "P|ktrg| | |0", "UT|kcode| | |0"})
        EXPECT_TRUE(rows.contains(QString::fromLatin1(expected))) << expected << "\n" << rows.join(u'\n').toStdString();
}

TEST_F(StructDb, what_goes_out_comes_back_equal_and_twice_leaves_one_copy)
{
    // The table name has an apostrophe, a semicolon and a comment mark, and the column name is
    // Cyrillic; both must survive the SQL statements as well as the XML.
    refDb.Connection().Exec(QStringLiteral("CREATE TABLE \"O'Brien; --\" (\"Фамилия\" varchar(30) COLLATE ci)"));
    const QString path = Describe();
    const QStringList out = Described(*qref, QStringLiteral("StructDBOut"));
    EXPECT_TRUE(out.contains(QStringLiteral("U|Фамилия|O'Brien; --|varchar|30")));
    EXPECT_EQ(Described(*qa, QStringLiteral("StructDBIn")), out);
    // The second import of the same file returns the number of rows it brought. That A still
    // equals the reference afterwards shows that an import replaces the earlier rows instead of
    // adding to them.
    EXPECT_EQ(ImportStructDB(*qa, path), out.size());
    EXPECT_EQ(Described(*qa, QStringLiteral("StructDBIn")), out);

    // A reader we did not write takes the file as well-formed XML.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // The wait has no time limit. It returns false when the program could not be started, so a
    // machine without xmllint fails here and not on a meaningless exit code.
    ASSERT_TRUE(lint.waitForFinished(-1));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST_F(StructDb, the_binary_format_is_refused_and_nothing_is_written)
{
    // Both spellings are tried because the extension has to be recognised whatever its case.
    for (const char* name : {"struct.ADTG", "struct.adtg"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        try {
            // No description has been prepared at this point, yet the exception has to be about
            // the format and name the file.
            ExportStructDB(*qref, path);
            ADD_FAILURE() << name;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("двоичный формат"))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(path)));
        }
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(StructDb, a_broken_file_is_refused_by_name_and_the_previous_description_stays)
{
    const QString good = Describe();
    const QStringList before = Described(*qa, QStringLiteral("StructDBIn"));
    // With an empty description the comparisons at the end of the loop would hold without proving
    // anything.
    ASSERT_FALSE(before.isEmpty());
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    // The length is the distance from the opening to the closing tag plus 4, the length of "</r>"
    // itself, so the piece is a whole row.
    const QByteArray firstRow = text.mid(text.indexOf("<r>"), text.indexOf("</r>") - text.indexOf("<r>") + 4);
    ASSERT_FALSE(firstRow.isEmpty());
    QByteArray longName = firstRow;
    // The inner search finds the first <v> and the outer one starts just behind it, so the second
    // <v> of the row is hit. Seventy letters are put in front of its value, which makes it too
    // long for its column.
    longName.replace(longName.indexOf("<v>", longName.indexOf("<v>") + 1), 3, "<v>" + QByteArray(70, 'x'));
    // The fifth value of the first row is its size.
    QString numberText = QString::fromUtf8(text);
    // The lazy start stops at the first row, the group then passes four values, each either <v> or
    // the empty <n/>, and the fifth is replaced by "1x". Without the multiline option ^ matches
    // only at the start of the text, so one row is changed and no more.
    numberText.replace(QRegularExpression(QStringLiteral("^(.*?<r>\\s*(?:(?:<v>[^<]*</v>|<n/>)\\s*){4})<v>[^<]*</v>"),
                                          QRegularExpression::DotMatchesEverythingOption),
                       QStringLiteral("\\1<v>1x</v>"));
    const QByteArray badNumber = numberText.toUtf8();
    // Guards the preparation: if the pattern stopped matching the file's layout, the case would
    // import an undamaged file.
    ASSERT_TRUE(badNumber != text);
    QString otherText = QString::fromUtf8(text);
    // Renames the field in the file's header, so the reader finds no ObjType although the rows
    // themselves are intact.
    otherText.replace(QRegularExpression(QStringLiteral("name=\"objtype\""), QRegularExpression::CaseInsensitiveOption),
                      QStringLiteral("name=\"Kind\""));
    ASSERT_TRUE(otherText.toUtf8() != text);
    // Each case is the good file with one kind of damage and a fragment the message must contain.
    // In the cp1251 case the byte 0xCF opens a two-byte UTF-8 sequence that 0xF0 cannot continue,
    // so the text is not valid UTF-8.
    const struct {
        const char* name;
        QByteArray content;
        const char* says;
    } cases[] = {
        {"cut.xml", text.left(text.size() / 2), "обрывается"},
        {"cp1251.xml", QByteArray(text).replace("<rows>", "<rows>\xcf\xf0\xe8"), "UTF-8"},
        {"long.xml", QByteArray(text).replace(firstRow, longName), "не умещается"},
        {"number.xml", badNumber, "1x"},
        {"other.xml", otherText.toUtf8(), "нет поля \"ObjType\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile broken(path);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(c.content);
        broken.close();
        try {
            ImportStructDB(*qa, path);
            ADD_FAILURE() << "imported";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(path))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.says))) << e.Message().toStdString();
        }
        // Checked inside the loop, so the trace names the file that spoiled the description and
        // not merely the last one tried.
        EXPECT_TRUE(Described(*qa, QStringLiteral("StructDBIn")) == before);
    }
}

TEST_F(StructDb, the_databases_own_routine_adds_to_the_description)
{
    // PrepareStructDBOut picks up a routine of this name in the described database. The count of
    // one below means that it ran once and that its row was not wiped by the filling of the table.
    refDb.Connection().Exec(
        QStringLiteral("CREATE FUNCTION PrStructDBOut() RETURNS void LANGUAGE sql AS "
                       "$$INSERT INTO StructDBOut(ObjType,ObjName,TblName,ColTypeName,ColLength,TblId) "
                       "VALUES ('X','extra',' ',' ',0,0)$$"));
    PrepareStructDBOut(*qref);
    EXPECT_EQ(Rows(*qref, QStringLiteral("SELECT count(*) FROM StructDBOut WHERE ObjType='X'")),
              QStringList{QStringLiteral("1")});
}

TEST_F(StructDb, objects_missing_and_in_excess_are_listed_by_kind)
{
    // In the reference kboth and ktrg have counterparts in A, while kgone, kfn, kt and kdom do
    // not. The trigger kt2 sits on kgone, so it could only be reported along with a missing table.
    refDb.Connection().Exec(
        QStringLiteral("CREATE TABLE kgone (n int); CREATE TABLE kboth (n int);"
                       "CREATE FUNCTION kfn() RETURNS int LANGUAGE sql AS 'SELECT 1';"
                       "CREATE FUNCTION ktrg() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';"
                       "CREATE TRIGGER kt BEFORE INSERT ON kboth FOR EACH ROW EXECUTE FUNCTION ktrg();"
                       "CREATE TRIGGER kt2 BEFORE INSERT ON kgone FOR EACH ROW EXECUTE FUNCTION ktrg();"
                       "CREATE DOMAIN kdom AS int;"));
    // KNEW is written without quotes, so PostgreSQL folds it to knew, the spelling expected below.
    admin.Exec(QStringLiteral("CREATE TABLE kboth (n int); CREATE TABLE KNEW (n int);"
                              "CREATE FUNCTION ktrg() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';"
                              "CREATE TRIGGER kextra BEFORE INSERT ON kboth FOR EACH ROW EXECUTE FUNCTION ktrg();"
                              "CREATE TYPE kenum AS ENUM ('a')"));
    Describe();
    // Either database may hold objects other than those made here; the test's own names begin with
    // k, and a row starts with the object's name.
    const auto only = [](const QStringList& rows) { return rows.filter(QRegularExpression(QStringLiteral("^k"))); };
    const struct {
        TObjCompKind kind;
        // True asks for what is described but absent from A, false for what A has beyond the
        // description. Excess procedures come out empty because A's only routine with a k, ktrg,
        // is in the reference too.
        bool missing;
        QStringList rows;
    } cases[] = {
        {TObjCompKind::Tables, true, {"kgone"}},
        {TObjCompKind::Tables, false, {"knew"}},
        {TObjCompKind::Procedures, true, {"kfn"}},
        {TObjCompKind::Procedures, false, {}},
        // The trigger of the missing table is left to the table check.
        {TObjCompKind::Triggers, true, {"kt|kboth"}},
        {TObjCompKind::Triggers, false, {"kextra|kboth"}},
        {TObjCompKind::Types, true, {"kdom"}},
        {TObjCompKind::Types, false, {"kenum"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.missing);
        EXPECT_EQ(only(Compare(ObjCompareSql(c.kind, c.missing))), c.rows);
    }
}

TEST_F(StructDb, columns_missing_differing_and_in_excess_are_listed_with_both_types)
{
    // Compared with A's kladr, code is equal, name is longer, and sum and memo exist only here.
    refDb.Connection().Exec(QStringLiteral(
        "CREATE TABLE kladr (code int, name varchar(40) COLLATE ci, sum numeric(15,2), memo varchar(10));"
        "CREATE TABLE kgone (n int);"));
    admin.Exec(QStringLiteral("CREATE TABLE kladr (code int, name varchar(20) COLLATE ci, extra date)"));
    Describe();
    // Mode 0 lists missing columns, and an empty table name means all tables, hence the filter.
    const QStringList missing = Compare(TblCompareSql(0, QString())).filter(QStringLiteral("kladr|"));
    // The table missing as a whole is not among the missing columns.
    EXPECT_TRUE(Compare(TblCompareSql(0, QString())).filter(QStringLiteral("kgone")).isEmpty());
    // The rows come sorted by column name: memo stands before sum although it is declared after
    // it.
    EXPECT_EQ(missing, (QStringList{QStringLiteral("kladr|memo|varchar|10"), QStringLiteral("kladr|sum|numeric|15")}));
    // Mode 1 lists differing columns, with A's type and size first and the described ones after
    // them: 20 here, 40 in the reference. The table is found although its name is given in
    // capitals.
    EXPECT_EQ(Compare(TblCompareSql(1, QStringLiteral("KLADR"))),
              QStringList{QStringLiteral("kladr|name|varchar|20|varchar|40")});
    // Mode 2 lists the columns only A has; a date is given with its 4 bytes.
    EXPECT_EQ(Compare(TblCompareSql(2, QStringLiteral("kladr"))), QStringList{QStringLiteral("kladr|extra|date|4")});
    EXPECT_TRUE(TableInStructDB(*qa, QStringLiteral("Kladr")));
    // The name must be compared as a plain value. Pasted into the statement unquoted, its OR would
    // hold for every row and the answer would be true.
    EXPECT_FALSE(TableInStructDB(*qa, QStringLiteral("kladr' OR '1'='1")));
    EXPECT_TRUE(Compare(TblCompareSql(1, QStringLiteral("kladr'; DROP TABLE kladr; --"))).isEmpty());
}

TEST_F(StructDb, a_missing_column_is_added_of_the_described_type_and_size_and_numeric_is_refused)
{
    admin.Exec(QStringLiteral("CREATE TABLE \"Стол'\" (n int)"));
    // The type name carries a trailing space and still has to be recognised as varchar.
    AddMissingColumn(*qa, QStringLiteral("Стол'"), QStringLiteral("Имя; --"), QStringLiteral("varchar "), 25);
    // The server is asked for the real type. Inside the regclass literal the name needs both kinds
    // of quoting: double quotes for the identifier and a doubled apostrophe for the literal.
    EXPECT_EQ(admin
                  .Exec(QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                                       "'\"Стол''\"'::regclass AND attname = 'Имя; --'"))
                  .TextAt(0, 0),
              QStringLiteral("character varying(25)"));
    try {
        AddMissingColumn(*qa, QStringLiteral("Стол'"), QStringLiteral("sum"), QStringLiteral("numeric"), 15);
        ADD_FAILURE() << "added";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Извините Тип:numeric мы не обрабатываем!"));
    }
    // A second administrator adding the same column is refused by the server.
    UseB();
    // The column already exists, so the statement fails even though another type is asked for this
    // time.
    EXPECT_THROW(AddMissingColumn(*qb, QStringLiteral("Стол'"), QStringLiteral("Имя; --"), QStringLiteral("int"), 4),
                 std::exception);
}

TEST_F(StructDb, an_import_refused_by_the_server_after_rows_were_written_leaves_the_previous_description)
{
    const QString good = Describe();
    const QStringList before = Described(*qa, QStringLiteral("StructDBIn"));
    // The server refuses the rows of the last table, after the batches before them went in.
    refDb.Connection().Exec(QStringLiteral("CREATE TABLE zzz_last (n int)"));
    // The second description differs from the imported one by the new table and goes to a file of
    // its own.
    const QString next = dir.filePath(QStringLiteral("next.xml"));
    PrepareStructDBOut(*qref);
    ExportStructDB(*qref, next);
    // The trigger is created after the first import, which therefore passed. It lets other rows
    // through and raises an error only for those of zzz_last.
    admin.Exec(QStringLiteral(
        "CREATE FUNCTION refuse_last() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN IF NEW.TblName = 'zzz_last' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END$$;"
        "CREATE TRIGGER refuse_last BEFORE INSERT ON StructDBIn FOR EACH ROW EXECUTE FUNCTION refuse_last()"));
    EXPECT_THROW(ImportStructDB(*qa, next), std::exception);
    // Equality means two things at once: the rows written before the refusal are gone, and the
    // earlier ones the import was replacing are back.
    EXPECT_TRUE(Described(*qa, QStringLiteral("StructDBIn")) == before);
    EXPECT_FALSE(good.isEmpty());
}
