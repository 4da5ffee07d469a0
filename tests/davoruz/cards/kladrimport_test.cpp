/*
 * Runs the address classifier import against a test database, fed by small DBF files written to a
 * temporary folder. A test changes the rows held in files_, writes them with WriteInto, calls
 * Import and reads LwKlAdr and LwKlAdrHome back by SQL; the counters and the error text are read
 * from import_. The failure tests take a Snapshot before the import and expect the same text after
 * it, so a half-done import shows up as a difference. One test holds a table lock on a second
 * connection to check that the import waits, and the last one checks the level of a code without
 * any database.
 */
#include "davoruz/cards/kladrimport.h"

#include "tests/davoruz/cards/kladrfiles.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/payroll/lockwait.h"

#include <QFile>
#include <QTemporaryDir>

#include <thread>

namespace {

// Googletest builds a new fixture object for each test, so rows changed in files_ and files left
// in dir_ do not reach the next test.
class KladrImportTest : public IncDatabaseTest {
protected:
    // Writes no files itself: WriteInto has to run first, with the same main name, or the paths
    // set here lead to nothing or to the files of an earlier call.
    bool Import(const QString& mainName = QStringLiteral("KLADR.DBF"))
    {
        // A second import in one test starts from a new object, so the counters and the error
        // checked afterwards belong to the last run alone.
        import_ = TKladrImport();
        import_.MainFile = dir_.filePath(mainName);
        import_.StreetFile = dir_.filePath(QStringLiteral("STREET.DBF"));
        import_.HomeFile = dir_.filePath(QStringLiteral("DOMA.DBF"));
        return import_.Run();
    }
    QString Id(const QString& code)
    {
        return Scalar(QStringLiteral("SELECT Id FROM LwKlAdr WHERE Code='%1'").arg(code));
    }
    // "column=name of the parent" for each parent column that is set.
    QString Parents(const QString& code)
    {
        // In SQL 'Region=' || NULL is NULL, and concat_ws skips NULLs, so a parent that is not set
        // drops out together with its label. The left joins keep the object's own row when some
        // parents are missing: a city directly in a region gives just "Region=...".
        return Scalar(QStringLiteral("SELECT concat_ws(',', 'Region=' || r.Name, 'Raion=' || d.Name, 'City=' || c.Name,"
                                     " 'Point=' || p.Name) FROM LwKlAdr k LEFT JOIN LwKlAdr r ON r.Id=k.Region"
                                     " LEFT JOIN LwKlAdr d ON d.Id=k.Raion LEFT JOIN LwKlAdr c ON c.Id=k.City"
                                     " LEFT JOIN LwKlAdr p ON p.Id=k.Point WHERE k.Code='%1'")
                          .arg(code));
    }
    QString Snapshot()
    {
        // A digest of the objects in code order followed by the houses in plain text. The COALESCE
        // calls matter, since one NULL column would turn the whole row into NULL and string_agg
        // would skip it. At least one house must be stored, or the joined result is NULL.
        return Scalar(
            QStringLiteral("SELECT md5(string_agg(Id::text || Type::text || Name || Code || COALESCE(PostIndex,'') ||"
                           " COALESCE(GNINMB,'') || COALESCE(Region::text,'') || COALESCE(Raion::text,''),"
                           " ',' ORDER BY Code)) || (SELECT string_agg(Number || StrCode::text, ',' ORDER BY Number)"
                           " FROM LwKlAdrHome) FROM LwKlAdr"));
    }

    QTemporaryDir dir_;
    KladrFiles files_;
    TKladrImport import_;
};

TEST_F(KladrImportTest, the_objects_come_in_force_with_their_parents_and_the_houses_of_known_streets)
{
    files_.WriteInto(QDir(dir_.path()));
    ASSERT_TRUE(Import()) << import_.Error.toStdString();
    // Eight rows go in and six come out: the codes ending in 51 and 99 are left out, those ending
    // in 00 are kept. A street's code begins with its parent's 13 digits, so ordering by code puts
    // it right after its city or settlement.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Type || ':' || Name, ',' ORDER BY Code) FROM LwKlAdr")),
              QStringLiteral("1:Новосибирская обл,3:Новосибирск г,5:Ленина ул,2:Баганский р-н,4:Вознесенка с,"
                             "5:Школьная ул"));
    EXPECT_EQ(Parents(QStringLiteral("5400100000000")), QStringLiteral("Region=Новосибирская обл"));
    EXPECT_EQ(Parents(QStringLiteral("5400000100000")), QStringLiteral("Region=Новосибирская обл"));
    EXPECT_EQ(Parents(QStringLiteral("5400100000200")), QStringLiteral("Region=Новосибирская обл,Raion=Баганский р-н"));
    EXPECT_EQ(Parents(QStringLiteral("54000001000000100")),
              QStringLiteral("Region=Новосибирская обл,City=Новосибирск г"));
    EXPECT_EQ(Parents(QStringLiteral("54001000002000200")),
              QStringLiteral("Region=Новосибирская обл,Raion=Баганский р-н,Point=Вознесенка с"));
    // The region's 5400 is stored as 54, while the district below keeps all four digits, 5451.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GNINMB FROM LwKlAdr WHERE Type=1")), QStringLiteral("54"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GNINMB || '/' || PostIndex FROM LwKlAdr WHERE Type=2")),
              QStringLiteral("5451/632770"));
    // A house finds its street by the first 15 digits of its code: 540000010000001 plus 00 is the
    // code of the city's street. The third house row points to 540000010009999, which has no
    // street, so two of three rows remain.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(h.Number || '/' || COALESCE(h.Korp,'') || '/' || s.Name, ','"
                                    " ORDER BY h.Number) FROM LwKlAdrHome h JOIN LwKlAdr s ON s.Id=h.StrCode")),
              QStringLiteral("1,3,5/2/Ленина ул,Ч(2-20)//Школьная ул"));
    EXPECT_EQ(import_.Added, 6);
    EXPECT_EQ(import_.Houses, 2);
}

TEST_F(KladrImportTest, a_second_import_keeps_every_id_updates_names_indexes_tax_offices_and_replaces_the_houses)
{
    files_.WriteInto(QDir(dir_.path()));
    ASSERT_TRUE(Import()) << import_.Error.toStdString();
    const QString ids = Scalar(QStringLiteral("SELECT string_agg(Code || '=' || Id, ',' ORDER BY Code) FROM LwKlAdr"));
    // Row 1 is the district, and columns 0, 3 and 4 are its name, index and tax office. The code
    // in column 2 stays as it was, because the second import has to find the same object by it.
    files_.objects[1][0] = QStringLiteral("Баганский новый");
    files_.objects[1][3] = QStringLiteral("632779");
    files_.objects[1][4] = QStringLiteral("5452");
    files_.houses = {files_.houses[0]};
    files_.houses[0][0] = QStringLiteral("9");
    files_.WriteInto(QDir(dir_.path()));
    ASSERT_TRUE(Import()) << import_.Error.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Code || '=' || Id, ',' ORDER BY Code) FROM LwKlAdr")), ids);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name || '/' || PostIndex || '/' || GNINMB FROM LwKlAdr WHERE Type=2")),
              QStringLiteral("Баганский новый р-н/632779/5452"));
    // The houses are replaced as a set, not merged: neither house of the first import is left
    // beside the new one.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Number, ',') FROM LwKlAdrHome")), QStringLiteral("9"));
    EXPECT_EQ(import_.Added, 0);
    // Six, although only the district's row differs: the counter covers the objects found again,
    // not just those whose values changed.
    EXPECT_EQ(import_.Updated, 6);
}

TEST_F(KladrImportTest, several_regions_in_one_file_keep_their_own_region)
{
    files_.objects.append({QStringLiteral("Омская"), QStringLiteral("обл"), QStringLiteral("5500000000000"),
                           QStringLiteral("644000"), QStringLiteral("5500")});
    // District 001 now exists in both regions, 54 and 55. A parent looked up without the region's
    // digits could attach this one to the wrong region.
    files_.objects.append({QStringLiteral("Азовский"), QStringLiteral("р-н"), QStringLiteral("5500100000000"),
                           QStringLiteral("646880"), QStringLiteral("5501")});
    files_.WriteInto(QDir(dir_.path()));
    ASSERT_TRUE(Import()) << import_.Error.toStdString();
    EXPECT_EQ(Parents(QStringLiteral("5500100000000")), QStringLiteral("Region=Омская обл"));
    EXPECT_EQ(Parents(QStringLiteral("5400100000000")), QStringLiteral("Region=Новосибирская обл"));
    EXPECT_NE(Id(QStringLiteral("5500000000000")), Id(QStringLiteral("5400000000000")));
}

TEST_F(KladrImportTest, names_in_code_page_1251_and_with_quotes_reach_the_classifier_as_written)
{
    files_.encoding = TDbfTable::Encoding::Windows1251;
    // The apostrophe, backslash, semicolon and dashes would change the meaning of an SQL text if
    // they were pasted in raw. The angle quotes exist in code page 1251 but not in 866, so they
    // also prove which encoding was used for reading.
    files_.streets[0][0] = QStringLiteral("О'Нила \\ ; -- «Ёлка»");
    // The mixed-case extension checks that the test for dbf files ignores case.
    files_.WriteInto(QDir(dir_.path()), QStringLiteral("kladr.Dbf"));
    ASSERT_TRUE(Import(QStringLiteral("kladr.Dbf"))) << import_.Error.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM LwKlAdr WHERE Code='54000001000000100'")),
              QStringLiteral("О'Нила \\ ; -- «Ёлка» ул"));
}

TEST_F(KladrImportTest, a_refused_or_broken_file_leaves_the_classifier_as_it_was_and_says_why)
{
    files_.WriteInto(QDir(dir_.path()));
    ASSERT_TRUE(Import()) << import_.Error.toStdString();
    const QString before = Snapshot();
    struct Case {
        const char* what;
        // Damages the rows or the files and must also write them into the folder, since the loop
        // below goes straight on to the import.
        std::function<void(KladrFiles&, const QDir&)> spoil;
        QString mainName;
        QStringList says;
    };
    const QDir dir(dir_.path());
    const Case cases[] = {
        {"a main file that is no dbf",
         [](KladrFiles& f, const QDir& d) { f.WriteInto(d, QStringLiteral("KLADR.TXT")); },
         QStringLiteral("KLADR.TXT"),
         {QStringLiteral("Выбирайте, пожалуйста только файлы dbf!")}},
        {"a file without the tax office field",
         [](KladrFiles& f, const QDir& d) {
             // Writes a full sound set first and then replaces STREET.DBF alone, so the missing
             // field is the one reason for refusal.
             f.WriteInto(d);
             TDbfWriter writer;
             writer.AddField(QStringLiteral("NAME"), 'C', 40);
             writer.AddField(QStringLiteral("SOCR"), 'C', 10);
             writer.AddField(QStringLiteral("CODE"), 'C', 17);
             writer.AddField(QStringLiteral("INDEX"), 'C', 6);
             writer.AddRecord({QStringLiteral("Ленина"), QStringLiteral("ул"), QStringLiteral("54000001000000100")});
             writer.Save(d.filePath(QStringLiteral("STREET.DBF")), QDate(2026, 1, 15));
         },
         QStringLiteral("KLADR.DBF"),
         {QStringLiteral("Не та структура файла!"), QStringLiteral("GNINMB")}},
        {"a houses file cut short",
         [](KladrFiles& f, const QDir& d) {
             // A changed house number would show in the snapshot if the sound first rows were
             // stored before the damage was noticed.
             f.houses[0][0] = QStringLiteral("11");
             f.WriteInto(d);
             QFile file(d.filePath(QStringLiteral("DOMA.DBF")));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // A houses record takes 90 bytes: a flag byte and fields of 40, 10, 19, 6, 4 and 10.
             // Cutting 40 bytes breaks the last record, while the header still counts it.
             file.resize(file.size() - 40);
         },
         QStringLiteral("KLADR.DBF"),
         {QStringLiteral("DOMA.DBF"), QStringLiteral("поврежден")}},
        {"a malformed code",
         [](KladrFiles& f, const QDir& d) {
             // This rename is valid and sits in the main file, so it would reach the snapshot if
             // objects were kept before the bad street code is met.
             f.objects[1][0] = QStringLiteral("Новое имя");
             // A letter stands among the digits of the second street, hence "запись 2" in the
             // expected text: records are counted from one.
             f.streets[1][2] = QStringLiteral("5400100000200A200");
             f.WriteInto(d);
         },
         QStringLiteral("KLADR.DBF"),
         {QStringLiteral("Неверный код"), QStringLiteral("STREET.DBF, запись 2")}},
    };
    for (const Case& c : cases) {
        // Fresh rows for each case keep the damage of one from adding to the next. The folder is
        // shared, but each case writes its files anew.
        KladrFiles files;
        c.spoil(files, dir);
        EXPECT_FALSE(Import(c.mainName)) << c.what;
        for (const QString& text : c.says)
            EXPECT_TRUE(import_.Error.contains(text)) << c.what << ": " << import_.Error.toStdString();
        EXPECT_EQ(Snapshot(), before) << c.what;
    }
}

TEST_F(KladrImportTest, a_failure_at_the_last_statement_keeps_the_old_houses_and_adds_no_object)
{
    files_.WriteInto(QDir(dir_.path()));
    ASSERT_TRUE(Import()) << import_.Error.toStdString();
    const QString before = Snapshot();
    // The trigger fails on the first house inserted. The region added below must then vanish too,
    // which holds only if objects and houses are written in one transaction.
    Exec(QStringLiteral("CREATE FUNCTION KlFail() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN RAISE EXCEPTION 'сбой записи домов'; END$$;"
                        " CREATE TRIGGER KlFail BEFORE INSERT ON LwKlAdrHome FOR EACH ROW EXECUTE FUNCTION KlFail()"));
    files_.objects.append({QStringLiteral("Омская"), QStringLiteral("обл"), QStringLiteral("5500000000000"),
                           QStringLiteral("644000"), QStringLiteral("5500")});
    files_.WriteInto(QDir(dir_.path()));
    EXPECT_FALSE(Import());
    EXPECT_TRUE(import_.Error.contains(QStringLiteral("сбой записи домов"))) << import_.Error.toStdString();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(KladrImportTest, an_import_started_while_another_runs_waits_and_matches_the_others_objects)
{
    files_.WriteInto(QDir(dir_.path()));
    PgConnection other;
    other.Open(db_.Params());
    PgConnection watcher;
    watcher.Open(db_.Params());
    other.Exec(QStringLiteral("BEGIN"));
    // This mode conflicts with itself and with row writes but lets plain reads through, so an
    // import that merely read the table would not wait.
    other.Exec(QStringLiteral("LOCK TABLE LwKlAdr IN SHARE ROW EXCLUSIVE MODE"));
    // The row stays invisible to the import until the commit. An import that looked for existing
    // codes before getting its turn would miss it and add the region twice.
    other.Exec(
        QStringLiteral("INSERT INTO LwKlAdr (Type, Name, Code) VALUES (1, 'Новосибирская обл', '5400000000000')"));
    const QString pid = database_.Connection().Exec(QStringLiteral("SELECT pg_backend_pid()")).TextAt(0, 0);
    // Import blocks the main thread, so the commit has to come from another one, and only once the
    // watcher sees that backend waiting.
    std::thread commit([&] {
        WaitUntilBlocked(watcher, pid.toInt());
        other.Exec(QStringLiteral("COMMIT"));
    });
    // The result is kept and asserted after join: an assertion that returned earlier would destroy
    // a running std::thread, which ends the program.
    const bool ok = Import();
    commit.join();
    ASSERT_TRUE(ok) << import_.Error.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LwKlAdr WHERE Code='5400000000000'")), QStringLiteral("1"));
    EXPECT_EQ(Parents(QStringLiteral("5400100000000")), QStringLiteral("Region=Новосибирская обл"));
    other.Close();
    watcher.Close();
}

TEST(KladrCodeLevel, the_level_is_the_deepest_part_that_is_not_zeros)
{
    struct Case {
        const char* code;
        bool street;
        int level;
    };
    // A code splits into 2, 3, 3 and 3 digits, and 4 more for a street. 54 001 000 002 ends in a
    // settlement, so 4; a street code whose last four digits are zeros falls back to its city, 3;
    // all zeros give 255.
    const Case cases[] = {
        {"54000000000", false, 1},    {"54001000000", false, 2},   {"54000001000", false, 3},
        {"54001000002", false, 4},    {"00000000000", false, 255}, {"540000010000001", true, 5},
        {"540000010000000", true, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TKladrImport::CodeLevel(QString::fromLatin1(c.code), c.street), c.level) << c.code;
}

} // namespace
