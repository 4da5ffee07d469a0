#include "payroll/exchange/periodimport.h"

#include "payroll/exchange/exchangereader.h"
#include "payroll/exchange/periodexport.h"
#include "tests/payroll/exchange/exchangefixture.h"
#include "tests/support/killsession.h"
#include "tests/support/otherclerk.h"

#include <QBuffer>
#include <QTemporaryDir>

// The period of March 2023 with sheets and a tax card besides the results and
// tasks of the fixture.
class PeriodImport : public ExchangePeriod {
protected:
    void SetUp() override
    {
        ExchangePeriod::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO LSHPVed (VedKey, VedNum, VedPer, Place) VALUES (500, '1', '2023-03-01', 1);"
            "INSERT INTO LSLPVed (iKey, VedCode, EmpCode, PaySum) VALUES (600, 500, 1, 10.5), (601, 500, 2, 20);"
            "INSERT INTO IncCards (CardKey, iYear, MainSpr, MainCode, iFamily) VALUES (900, 2023, 3, 7, 'O''Brien');"
            "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId) VALUES (5, 900, 3, 100.5, 1),"
            " (5, 900, 2, 70, 1)"));
    }

    QString File(const QString& name) const { return dir_.filePath(name); }

    void ExportMarch(const QString& path)
    {
        TExportParams p;
        p.FileName = path;
        p.Prefix = QStringLiteral("A");
        p.Comm = QStringLiteral("Филиал");
        p.Date = Day(2023, 4, 1);
        p.MinMY = Day(2023, 3, 1);
        p.MaxMY = Day(2023, 3, 1);
        TPeriodExport().Run(p);
    }

    // Every row of the table, in one text, ordered.
    QString Rows(const QString& table)
    {
        return Scalar(QStringLiteral("SELECT COALESCE(string_agg(t::text, E'\\n' ORDER BY t::text), '') FROM ") + table
                      + QStringLiteral(" t"));
    }

    QMap<QString, QString> Snapshot()
    {
        QMap<QString, QString> rows;
        for (const QString& table : kTables)
            rows[table] = Rows(table);
        return rows;
    }

    void DeleteMarch()
    {
        Exec(QStringLiteral("DELETE FROM ZpRez WHERE CalcMY='2023-03-01'; DELETE FROM ZpZdn WHERE CalcMY='2023-03-01';"
                            "DELETE FROM ZpClcEmp WHERE CalcMY='2023-03-01'; DELETE FROM LSLPVed WHERE VedCode=500;"
                            "DELETE FROM LSHPVed WHERE VedKey=500; DELETE FROM IncLst WHERE iMonth=3"));
    }

    bool Import(const QString& path, bool clear = false)
    {
        TImportParams params;
        params.FileName = path;
        params.Clear = clear;
        TPeriodImport import;
        return import.Run(params);
    }

    const QStringList kTables = {"ZpRez",    "ZpZdn",  "ZpClcEmp", "LSHPVed",  "LSLPVed",
                                 "IncCards", "IncLst", "ZpEmp",    "Employee", "subdivision",
                                 "ZpPlace",  "ZpCorr", "ZpBank",   "Flat",     "Firm"};
    QTemporaryDir dir_;
};

TEST_F(PeriodImport, a_period_exported_and_imported_into_a_copy_without_it_comes_back_row_for_row)
{
    const QMap<QString, QString> before = Snapshot();
    ExportMarch(File("march.dat"));
    DeleteMarch();
    ASSERT_NE(Rows("ZpRez"), before["ZpRez"]);

    ASSERT_TRUE(Import(File("march.dat")));
    for (const QString& table : kTables)
        EXPECT_EQ(Rows(table), before[table]) << table.toStdString();

    // The same file again changes nothing.
    ASSERT_TRUE(Import(File("march.dat")));
    for (const QString& table : kTables)
        EXPECT_EQ(Rows(table), before[table]) << table.toStdString();

    // The keys handed out afterwards are fresh ones.
    Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, CalcMY) VALUES (1, '2023-04-01');"
                        "INSERT INTO LSHPVed (VedNum) VALUES ('2'); INSERT INTO LSLPVed (VedCode) VALUES (1)"));
    EXPECT_EQ(Scalar("SELECT count(*) FROM ZpRez WHERE CalcMY='2023-04-01'"), "1");
}

TEST_F(PeriodImport, rows_of_the_period_that_the_file_no_longer_holds_go_and_other_months_stay)
{
    ExportMarch(File("march.dat"));
    // The receiver has a result of March the sender no longer has, one of
    // February, and a February tax-card sum; a subdivision nobody exported.
    Exec(QStringLiteral("INSERT INTO ZpRez (KeyRez, EmpCode, CalcMY, Rez) VALUES (7000, 2, '2023-03-01', 5),"
                        " (7001, 2, '2023-02-01', 6);"
                        "INSERT INTO subdivision (KeySbd, Shifr, Name) VALUES (12, '12', 'Гараж')"));
    ASSERT_TRUE(Import(File("march.dat")));
    EXPECT_EQ(Scalar("SELECT count(*) FROM ZpRez WHERE KeyRez=7000"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM ZpRez WHERE KeyRez=7001"), "1");
    EXPECT_EQ(Scalar("SELECT count(*) FROM ZpRez WHERE CalcMY='2023-02-01'"), "2");
    EXPECT_EQ(Scalar("SELECT count(*) FROM IncLst WHERE iMonth=2"), "1");
    EXPECT_EQ(Scalar("SELECT count(*) FROM subdivision WHERE KeySbd=12"), "1");
}

TEST_F(PeriodImport, the_plan_counts_per_table_and_a_refusal_changes_nothing)
{
    ExportMarch(File("march.dat"));
    Exec(QStringLiteral("INSERT INTO ZpRez (KeyRez, EmpCode, CalcMY, Rez) VALUES (7000, 2, '2023-03-01', 5);"
                        "DELETE FROM ZpRez WHERE EmpCode=2 AND CalcMY='2023-03-01' AND KeyRez<>7000"));
    const QMap<QString, QString> before = Snapshot();
    TImportParams params;
    params.FileName = File("march.dat");
    TPeriodImport import;
    QList<TImportChange> seen;
    import.OnConfirm = [&](const QList<TImportChange>& plan) { seen = plan;
    return false;
};
EXPECT_FALSE(import.Run(params));
EXPECT_EQ(Snapshot(), before);
TImportChange rez;
for (const TImportChange& c : seen)
    if (c.Table.compare(QLatin1String("ZpRez"), Qt::CaseInsensitive) == 0)
        rez = c;
// Result 7000 goes, the employee 1's result is replaced, employee 2's
// comes back.
EXPECT_EQ(rez.Delete, 1);
EXPECT_EQ(rez.Replace, 1);
EXPECT_EQ(rez.Add, 1);
}

TEST_F(PeriodImport, a_file_column_the_receiver_lacks_is_dropped_and_a_missing_one_gets_its_default)
{
    WriteExchangeFile(File("cols.dat"), {"#ZpRez", "KeyRez,NoSuchColumn,EmpCode,CalcMY,Rez",
                                         "8000,'x',1,'03/01/2023',12.5", "8001,NULL,2,'03/01/2023 00:00:00.000',NULL"});
    ASSERT_TRUE(Import(File("cols.dat")));
    EXPECT_EQ(Scalar("SELECT EmpCode || ' ' || CalcMY || ' ' || Rez FROM ZpRez WHERE KeyRez=8000"),
              "1 2023-03-01 12.5000");
    // The period's results the file does not name are gone; others stay.
    EXPECT_EQ(Scalar("SELECT count(*) FROM ZpRez WHERE CalcMY='2023-03-01'"), "2");
    EXPECT_EQ(Scalar("SELECT count(*) FROM ZpRez WHERE CalcMY='2023-02-01'"), "1");
}

TEST_F(PeriodImport, values_that_look_like_sql_arrive_as_data)
{
    WriteExchangeFile(File("evil.dat"), {"#subdivision", "ikey,KeySbd,Shifr,Name",
                                         "13,13,'1);DROP TABLE x;--','O''Brien \\ ; -- '+NCHAR(1232)+' Ж'"});
    ASSERT_TRUE(Import(File("evil.dat")));
    EXPECT_EQ(Scalar("SELECT Shifr FROM subdivision WHERE KeySbd=13"), "1);DROP TABLE x;--");
    EXPECT_EQ(Scalar("SELECT Name FROM subdivision WHERE KeySbd=13"), QStringLiteral("O'Brien \\ ; -- Ӑ Ж"));
    // A value list that ends a statement is a row whose values are wrong.
    WriteExchangeFile(File("evil2.dat"), {"#ZpRez", "KeyRez,EmpCode", "1);DROP TABLE ZpRez;--"});
    EXPECT_THROW(Import(File("evil2.dat")), EExchangeError);
    EXPECT_EQ(Scalar("SELECT count(*) FROM ZpRez"), "3");
}

// Broken files: each refused with the file and the place named, and nothing
// of it loaded.
struct BrokenFile {
    const char* Name;
    QStringList Strings;
    bool Cut;
    const char* Message; // a part of the message
};

class PeriodImportBroken : public PeriodImport, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(PeriodImportBroken, is_refused_by_name_and_place_and_nothing_is_loaded)
{
    const BrokenFile& b = GetParam();
    const QMap<QString, QString> before = Snapshot();
    const QString path = File(QStringLiteral("broken.dat"));
    WriteExchangeFile(path, b.Strings, 0, b.Cut);
    QString message;
    try {
        Import(path);
    } catch (const Exception& e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.contains(QString::fromUtf8(b.Message))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("broken.dat"))) << message.toStdString();
    EXPECT_EQ(Snapshot(), before);
}

const QStringList kGoodStart = {"#subdivision", "ikey,KeySbd,Shifr,Name", "14,14,'14','Новое'"};

INSTANTIATE_TEST_SUITE_P(
    Files, PeriodImportBroken,
    ::testing::Values(BrokenFile{"cut_short", kGoodStart + QStringList{"#ZpRez", "KeyRez,EmpCode", "9000,1"}, true,
                                 "поврежден"},
                      BrokenFile{"unknown_table", kGoodStart + QStringList{"#NoSuchTable", "a", "1"}, false,
                                 "таблица NoSuchTable: таблицы нет в базе данных"},
                      BrokenFile{"malformed_number", kGoodStart + QStringList{"#ZpRez", "KeyRez,Rez", "9000,12,5.1"},
                                 false, "таблица ZpRez, строка 1: значений 3"},
                      BrokenFile{"bad_number", kGoodStart + QStringList{"#ZpRez", "KeyRez,Rez", "9000,1.2.3"}, false,
                                 "поле rez: неправильное число"},
                      BrokenFile{"bad_date", kGoodStart + QStringList{"#ZpRez", "KeyRez,CalcMY", "9000,'02/30/2023'"},
                                 false, "строка 1: поле calcmy: неправильная дата"},
                      BrokenFile{"field_too_long",
                                 QStringList{"#subdivision", "ikey,KeySbd,Shifr", "15,15,'" + QString(30, u'Ж') + "'"},
                                 false, "поле shifr: слишком длинное значение"},
                      BrokenFile{"open_quote", kGoodStart + QStringList{"#ZpNu", "Code,Name", "101,'abc"}, false,
                                 "не закрыта кавычка"}),
    [](const ::testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.Name); });

TEST_F(PeriodImport, a_file_in_another_code_page_is_refused)
{
    // The same strings as UTF-8 bytes: what a wrong writer would produce.
    QByteArray body;
    {
        QBuffer out(&body);
        out.open(QIODevice::WriteOnly);
        WriteLenString(QByteArrayLiteral("#subdivision"), out);
        WriteLenString(QByteArrayLiteral("ikey,KeySbd,Name"), out);
        WriteLenString(QStringLiteral("17,17,'Склад'").toUtf8(), out);
    }
    QFile file(File("utf8.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    TExchangeHeader header;
    header.MinMY = Day(2023, 3, 1);
    header.MaxMY = Day(2023, 3, 31);
    WriteExchangeHeader(header, file);
    QBuffer in(&body);
    in.open(QIODevice::ReadOnly);
    LzhPack(in, file);
    file.close();
    try {
        Import(File("utf8.dat"));
        FAIL() << "imported";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Windows-1251"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("таблица subdivision, строка 1")));
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM subdivision WHERE KeySbd=17"), "0");
}

TEST_F(PeriodImport, a_failing_last_statement_leaves_nothing_behind)
{
    ExportMarch(File("march.dat"));
    DeleteMarch();
    // The staff book is merged last (additions run from the end of the
    // list): its insert is the import's last change, and it fails.
    Exec(QStringLiteral("DELETE FROM Employee WHERE KeyEmp=7;"
                        "CREATE FUNCTION lw_test_refuse() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RAISE EXCEPTION 'отказ'; END $$;"
                        "CREATE TRIGGER lw_test_refuse BEFORE INSERT ON Employee FOR EACH ROW"
                        " EXECUTE FUNCTION lw_test_refuse()"));
    const QMap<QString, QString> before = Snapshot();
    EXPECT_THROW(Import(File("march.dat")), Exception);
    QMap<QString, QString> after = Snapshot();
    EXPECT_EQ(after, before);
}

// The import's session dies at every step of its work inside its
// transaction, as when the program is killed or the network drops: each
// time the kill lands (the server ends the process) and the period stays as
// it was.
TEST_F(PeriodImport, a_session_killed_at_any_step_of_an_import_leaves_the_period_as_it_was)
{
    ExportMarch(File("march.dat"));
    DeleteMarch();
    TImportParams params;
    params.FileName = File("march.dat");
    QStringList steps;
    {
        TPeriodImport counting;
        counting.OnStatus = [&](const QString& status) { steps << status; };
        ASSERT_TRUE(counting.Run(params));
    }
    // Unpacking comes before the transaction; every later step is in it.
    ASSERT_EQ(steps.value(0), QStringLiteral("Распаковываем"));
    ASSERT_GE(steps.size(), 10) << steps.join(u'|').toStdString();
    DeleteMarch();
    const QMap<QString, QString> before = Snapshot();
    for (int moment = 1; moment < steps.size(); ++moment) {
        SCOPED_TRACE(steps.at(moment).toStdString());
        const int pid = database_.Spid;
        int step = 0;
        bool landed = false;
        TPeriodImport killed;
        killed.OnStatus = [&](const QString&) {
            if (step++ == moment)
                landed = KillSession(db_.Connection(), pid);
        };
        EXPECT_ANY_THROW(killed.Run(params)) << "killed at step " << moment;
        EXPECT_TRUE(landed) << "no kill at step " << moment;
        EXPECT_EQ(Snapshot(), before) << "killed at step " << moment;
        database_.Close();
        database_.Open();
    }
    // The same file still imports whole afterwards.
    EXPECT_TRUE(Import(File("march.dat")));
    EXPECT_NE(Scalar(QStringLiteral("SELECT count(*) FROM ZpRez WHERE CalcMY='2023-03-01'")), QStringLiteral("0"));
}

// Another clerk's import holds the lock while its plan is shown: the second
// is told who he is as every refusal of a lock names its holder, by the
// name the users' book knows him by and his workstation (the income
// program's refusals and the card locks name him so too).
TEST_F(PeriodImport, a_second_import_meanwhile_is_refused_with_the_holders_name)
{
    ExportMarch(File("march.dat"));
    OtherClerk ivanova(db_.Connection(), db_.Params(), 501, QStringLiteral("Иванова"),
                       QStringLiteral("Иванова Анна Петровна"));
    // She may import: she holds the right.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, 501, Kind, 'Да'"
                       " FROM DefRights WHERE Path='Вагебук' AND Name='Восстановление системных настр'"));
    PgConnection& other = ivanova.Connection();
    other.Exec(QStringLiteral("SELECT LwRegisterSession('1', localtimestamp, 'БУХ-2')"));
    other.Exec(QStringLiteral("BEGIN"));
    TakeExchangeLock(other);
    try {
        Import(File("march.dat"));
        FAIL() << "imported";
    } catch (const Exception& e) {
        // Named as the server names the holder of a lock: her name in the
        // users' book, not her login, and her workstation.
        EXPECT_EQ(e.Message(), QStringLiteral("Импорт данных уже выполняет пользователь Иванова Анна Петровна (БУХ-2)."
                                              " Повторите, когда он закончит."));
    }
    other.Exec(QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(Import(File("march.dat")));
}

// Bytes after the packed body were never packed by the sender: the file is
// damaged, however whole its body reads.
TEST_F(PeriodImport, a_file_with_bytes_after_its_packed_body_is_refused_as_damaged)
{
    ExportMarch(File("march.dat"));
    DeleteMarch();
    QFile file(File("march.dat"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("EXTRA");
    file.close();
    const QMap<QString, QString> before = Snapshot();
    try {
        Import(File("march.dat"));
        FAIL() << "imported";
    } catch (const EExchangeError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Файл \"march.dat\" поврежден: после сжатых данных лишние байты"));
    }
    EXPECT_EQ(Snapshot(), before);
}

// A header that is not ours names the file, as a damaged body does.
TEST_F(PeriodImport, a_header_error_names_the_file)
{
    const struct {
        const char* name;
        QByteArray bytes;
        const char16_t* message;
    } cases[] = {
        {"zip", QByteArray("PK\x03\x04 not an exchange file"), u"Чужой файл"},
        {"no_end", QByteArray("BegHeader\x08\0\0\0Type=Dat", 21), u"Неправильный заголовок"},
        {"entry_without_equals", QByteArray("BegHeader\x03\0\0\0abc", 16), u"Неправильные данные"},
        {"other_type", QByteArray("BegHeader\x09\0\0\0Type=Keys\x09\0\0\0EndHeader", 35), u"Неизвестный тип данных"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name) + QStringLiteral(".dat");
        QFile file(File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        try {
            Import(File(name));
            ADD_FAILURE() << "imported";
        } catch (const EExchangeError& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Файл \"") + name + QStringLiteral("\": ") + QString::fromUtf16(c.message));
        }
    }
}

// The branch import: the file goes into the staging tables of branch 5.
class BranchImport : public PeriodImport {
protected:
    void SetUp() override
    {
        PeriodImport::SetUp();
        Exec(QStringLiteral("INSERT INTO RefWithC (Code, Shifr, Name, Type) VALUES (5, 'G1', 'Группа', 'zpgroups'),"
                            " (6, 'G2', 'Другое имя', 'zpgroups');"
                            "INSERT INTO subdivision (KeySbd, Shifr, Name) VALUES (20, '20', 'Склад')"));
        WriteExchangeFile(File("branch.dat"),
                          {"#ZpRez", "KeyRez,EmpCode,CalcMY,Rez", "1,1,'03/01/2023',100", "2,2,'03/01/2023',200",
                           "#RefWithC", "Code,Shifr,Name,Type", "50,'G1','Другое имя','zpgroups'", "#subdivision",
                           "ikey,KeySbd,Shifr,Name", "3,3,'99','Склад'", "4,4,'10','Бухгалтерия'", "#Flat",
                           "KeyCnt,Family,Name", "300,'Сидоров','Пётр'", "#ZpCorr", "KeyCorr,Name,MainSpr,MainCode",
                           "400,'Получатель Б',2,300"},
                          5);
    }

    bool ImportBranch()
    {
        TImportParams params;
        params.FileName = File("branch.dat");
        params.BranchMode = true;
        params.Cou = 5;
        TPeriodImport import;
        return import.Run(params);
    }
};

TEST_F(BranchImport, stages_the_rows_with_their_branch_once_however_often_the_file_comes)
{
    const QString centralRez = Rows("ZpRez");
    ASSERT_TRUE(ImportBranch());
    ASSERT_TRUE(ImportBranch());
    EXPECT_EQ(Scalar("SELECT string_agg(KeyRez || ':' || Rez || ':' || Cou || ':' || COALESCE(NewCouId, 0), ' '"
                     " ORDER BY KeyRez) FROM CouZpRez"),
              "1:100.0000:5:0 2:200.0000:5:0");
    EXPECT_EQ(Rows("ZpRez"), centralRez) << "the central results stay as they were";
}

TEST_F(BranchImport, matches_reference_entries_without_merging_namesakes)
{
    ASSERT_TRUE(ImportBranch());
    // The group by its code, not by the name another group has.
    EXPECT_EQ(Scalar("SELECT NewCouId FROM CouRefWithC WHERE Code=50 AND Cou=5"), "5");
    // A subdivision of the same name and another code is another one.
    EXPECT_EQ(Scalar("SELECT COALESCE(NewCouId,0) FROM Cousubdivision WHERE KeySbd=3"), "0");
    EXPECT_EQ(Scalar("SELECT NewCouId FROM Cousubdivision WHERE KeySbd=4"), "10");
    // A new person becomes a central entry and the recipient points to it.
    const QString flat = Scalar("SELECT NewCouId FROM CouFlat WHERE KeyCnt=300");
    EXPECT_EQ(Scalar("SELECT Family || ' ' || Name || ' ' || Path FROM Flat WHERE KeyCnt=" + flat),
              QStringLiteral("Сидоров Пётр \\"));
    const QString corr = Scalar("SELECT NewCouId FROM CouZpCorr WHERE KeyCorr=400");
    EXPECT_EQ(Scalar("SELECT MainSpr || ':' || MainCode FROM ZpCorr WHERE KeyCorr=" + corr), "2:" + flat);
    // A second import finds them matched and adds nothing.
    const QString flats = Scalar("SELECT count(*) FROM Flat");
    ASSERT_TRUE(ImportBranch());
    EXPECT_EQ(Scalar("SELECT count(*) FROM Flat"), flats);
}
