/*
 * Checks the loading of a branch's staff workbook into the payroll database, from the text of
 * single cells up to a whole load. The cell tests call the readers directly, while the load tests
 * write a workbook into a temporary folder, let Open read and check it, and let Run write staged
 * rows (the cou tables) and match them to central ones through newcouid. Refusals come in two
 * forms, a false result with Message or an exception, and the tests pin down which one is used.
 * Where a load must change nothing, the tables are taken as text before and after and compared.
 */
#include "payroll/exchange/staffload.h"

#include "libmain/util/dates.h"
#include "platform/exception.h"
#include "tests/payroll/exchange/staffbook.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/fixedtoday.h"

#include <QTemporaryDir>

#include <functional>

class StaffCells : public ::testing::Test {};

TEST_F(StaffCells, numbers_and_dates_of_the_cells_are_read_day_first)
{
    // Int is what CellInt must give for the text and Digits what CellDigitsInt must give for the
    // same text.
    struct IntCase {
        const char* Text;
        int Int;
        int Digits;
    };
    // The readers part on "-3": CellInt keeps the sign, while CellDigitsInt takes the digits and
    // gives 3. Outer spaces are dropped, and an empty cell is 0 for both rather than an error.
    const IntCase ints[] = {{"0", 0, 0}, {" 17 ", 17, 17}, {"", 0, 0}, {"-3", -3, 3}};
    for (const IntCase& c : ints) {
        EXPECT_EQ(CellInt(QString::fromUtf8(c.Text)), c.Int) << c.Text;
        EXPECT_EQ(CellDigitsInt(QString::fromUtf8(c.Text)), c.Digits) << c.Text;
    }
    // A whole number or nothing: anything else is refused, never read as 0.
    const auto refused = [](const std::function<int(const QString&)>& read, const char* text) {
        try {
            read(QString::fromUtf8(text));
            // Reached when the reader returned instead of throwing. The failure is not fatal, so
            // the remaining texts are still tried.
            ADD_FAILURE() << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Недопустимое число: ") + QString::fromUtf8(text));
        }
    };
    // 99999999999 consists of digits but does not fit an int. The space inside "1 000" is refused
    // although the spaces around " 17 " are not.
    for (const char* text : {"abc", "012а", "-", "1.5", "99999999999", "1 000"})
        refused(CellInt, text);
    // The digits of a code are its number ("012а" is 12); a text without any
    // is refused.
    EXPECT_EQ(CellDigitsInt(QStringLiteral("012а")), 12);
    for (const char* text : {"abc", "-", "нет"})
        refused(CellDigitsInt, text);
    // A two-digit year is taken in this century, so 5.3.10 is 5 March 2010, with or without
    // leading zeros.
    for (const char* text : {"5.3.10", "05.03.2010", " 5.03.2010 "})
        EXPECT_EQ(ParseCellDate(QString::fromLatin1(text)), TDateTime::FromDate(2010, 3, 5)) << text;
    // An empty cell is a zero date and not an error, just as an empty number is 0.
    EXPECT_TRUE(ParseCellDate(QString()).IsZero());
    // In turn: year first, a day that February lacks, no year, letters, and slashes instead of
    // dots.
    for (const char* text : {"2010-03-05", "31.02.2010", "5.3", "а.б.в", "3/5/2010"}) {
        try {
            ParseCellDate(QString::fromUtf8(text));
            ADD_FAILURE() << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Недопустимая дата: ") + QString::fromUtf8(text));
        }
    }
}

// The central office of a real database loads branch 100's workbook.
class StaffLoad : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        // The base opens the database and makes the missing tables, so it must run before the
        // inserts below.
        PayrollDatabaseTest::SetUp();
        // The settings fix what the tests expect later: rows of organisation DARU, region Но
        // written as 54, and January 2013 as the month. Employee 500 agrees with the workbook's
        // Иванов in number, name and branch 100, while 501 belongs to branch 7.
        Exec(QStringLiteral(
            "INSERT INTO ZpIniFile (Section, Name, Value) VALUES"
            " ('ЗагрузкаУВО', 'ПрефиксОрганизации', 'DARU'), ('ЗагрузкаУВО', 'КодыРегионов', 'Но=54;Ал=22'),"
            " ('ЗагрузкаУВО', 'ШифрБанка', '08047'), ('ЗагрузкаУВО', 'ШифрМеста', 'АТТ'),"
            " ('ЗагрузкаУВО', 'НаименованиеМеста', 'Аттестованный состав'),"
            " ('ЗагрузкаУВО', 'МесяцЗагрузки', '01.01.2013');"
            "INSERT INTO ZpHClnd (ID, Shifr, Name) VALUES (1, '5ДН', 'Пятидневка');"
            // A central employee of the branch already known by number and
            // name, and two central subdivisions that share a name.
            "INSERT INTO Employee (KeyEmp, TabNum, Family, Name, Patronymic, Reg) VALUES"
            " (500, '1001', 'Иванов', 'Иван', 'Петрович', 100), (501, '1002', 'Сидоров', 'Олег', 'Петрович', 7);"
            "INSERT INTO subdivision (ikey, KeySbd, Shifr, Name) VALUES (60, 60, '60', 'Охрана'),"
            " (61, 61, '61', 'Охрана'), (62, 62, '62', 'Склад')"));
    }

    // Books written under the default name share one path, so a test that needs a second file
    // passes a name of its own.
    QString Book(const QList<StaffRow>& rows, const QString& name = QStringLiteral("staff.xlsx"))
    {
        const QString path = dir_.filePath(name);
        WriteStaffBook(path, rows);
        return path;
    }

    bool Load(const QString& path)
    {
        // A fresh object, so no rows or message of an earlier load in the same test remain.
        load_ = TUvoLoad();
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(load_.Open(path)) << load_.Message().toStdString();
        return load_.Run();
    }

    // Gives the query's rows as PostgreSQL prints them, such as (2023,Но), one per line and sorted
    // as text, so the result doesn't depend on storage order. A null prints as nothing between the
    // commas, and a value with spaces gets quotes. No rows give an empty string instead of null.
    QString Rows(const QString& sql)
    {
        return Scalar(QStringLiteral("SELECT COALESCE(string_agg(t::text, E'\\n' ORDER BY t::text), '') FROM (") + sql
                      + QStringLiteral(") t"));
    }

    // Everything a load writes, to see that a refused one wrote nothing.
    QString Everything()
    {
        QString all;
        // The staging tables may not exist before a load, and selecting from a missing one would
        // fail, hence to_regclass. An existing table adds its "|" even when empty, so a table that
        // a refused load left behind also changes the text.
        for (const char* table :
             {"couemployee", "couzpemp", "couinccards", "couzpplace", "couzpbank", "cousubdivision", "courefwithc"})
            if (Scalar(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(QLatin1String(table)))
                == QLatin1String("t"))
                all += Rows(QStringLiteral("SELECT * FROM ") + QLatin1String(table)) + u'|';
        // The central tables come from the test's setup, so they are read without asking whether
        // they exist.
        return all + Rows(QStringLiteral("SELECT * FROM Employee")) + Rows(QStringLiteral("SELECT * FROM ZpBank"))
               + Rows(QStringLiteral("SELECT * FROM ZpPlace")) + Rows(QStringLiteral("SELECT * FROM RefWithC"));
    }

    QTemporaryDir dir_;
    TUvoLoad load_;
    // Fixes the current date, which decides the month when the settings name none: 10 April 2023
    // gives 2023-04-01.
    FixedToday today_{TDateTime::FromDate(2023, 4, 10)};
};

TEST_F(StaffLoad, the_header_must_read_cardnum_in_any_case)
{
    for (const char* a1 : {"cardnum", "CARDNUM", " CardNum "}) {
        const QString path = dir_.filePath(QStringLiteral("a.xlsx"));
        WriteStaffBook(path, {StaffPerson("1", "1001", "Иванов", "Иван")}, QString::fromLatin1(a1));
        TUvoLoad load;
        EXPECT_TRUE(load.Open(path)) << a1;
        // The header row is not counted.
        EXPECT_EQ(load.RowCount(), 1);
    }
    const QString path = dir_.filePath(QStringLiteral("b.xlsx"));
    WriteStaffBook(path, {StaffPerson("1", "1001", "Иванов", "Иван")}, QStringLiteral("Фамилия"));
    TUvoLoad load;
    // A wrong header is an ordinary refusal, false with a message. A bad cell under a right header
    // throws instead.
    EXPECT_FALSE(load.Open(path));
    EXPECT_EQ(load.Message(), QStringLiteral("Файл не является списком работников"));
}

TEST_F(StaffLoad, the_people_of_the_organisation_become_staged_employees_cards_and_matches)
{
    // The apostrophe, backslash, semicolon and dashes would break or cut short an SQL text built
    // without quoting. The name must arrive unchanged in both the staged and the central table.
    StaffRow odd = StaffPerson("3", "1003", "O'Брайен\\; --", "Анна");
    // Column 7 is the sex: Ж must come out as 2 on the tax card, where the first person has 1.
    odd[7] = QStringLiteral("Ж");
    odd[12] = QStringLiteral("5.3.10");
    // The third person's organisation lacks the DARU prefix, and the last one stands below an
    // empty row, so neither may be staged.
    const QString path = Book({StaffPerson("1", "1001", "Иванов", "Иван"), odd,
                               StaffPerson("2", "1002", "Чужой", "Пётр", QStringLiteral("Другая организация")),
                               StaffRow(), StaffPerson("9", "1009", "После пустой", "Строки")});
    ASSERT_TRUE(Load(path)) << load_.Message().toStdString();
    // The other organisation's row still counts here, since it is sifted out later than the
    // reading.
    EXPECT_EQ(load_.RowCount(), 3); // the empty row ends the sheet

    // The other organisation's row is nowhere; the people keep their sheet numbers.
    EXPECT_EQ(Rows("SELECT keyemp, tabnum, family, sbdcode, cou FROM couemployee"),
              QStringLiteral("(1,1001,Иванов,12,100)\n(2,1003,\"O'Брайен\\\\; --\",12,100)"));
    // One place of the branch for January 2013, one bank, one budget.
    EXPECT_EQ(Rows("SELECT keyplc, shifr, name, calcmy, reg FROM couzpplace WHERE cou=100"),
              QStringLiteral("(1,АТТ,\"Аттестованный состав\",2013-01-01,100)"));
    EXPECT_EQ(Rows("SELECT id, shifr, name FROM couzpbank WHERE cou=100"),
              QStringLiteral("(1,08047,\"Банк филиала\")"));
    // A tax card a person, numbered after the person, for 2013, in Russia;
    // dates day first everywhere, the region by its code, the house from the address.
    // The passport is the book's document type of shifr 21.
    const QString passport = Scalar("SELECT IncKey FROM IncTypes WHERE Kind=20 AND Shifr='21'");
    // With an empty key the expected card rows would end in an empty field, which is also how a
    // null refcode prints, and a missing match would pass unnoticed.
    ASSERT_FALSE(passport.isEmpty());
    EXPECT_EQ(Rows("SELECT cardkey, cardnum, maincode, iyear, countrycode, postdate, regcode, bldnum, sex, refcode"
                   " FROM couinccards WHERE cou=100"),
              QStringLiteral("(1,5501,1,2013,643,2011-01-02,54,15/,1,%1)\n(2,5502,2,2013,643,2010-03-05,54,15/,2,%1)")
                  .arg(passport));
    EXPECT_TRUE(Scalar("SELECT Passport FROM couemployee WHERE keyemp=1").endsWith(QStringLiteral(" 45 01 123456")));
    EXPECT_EQ(Rows("SELECT keyemp, begdate, birthday, podr FROM couzpemp WHERE cou=100"),
              QStringLiteral("(1,2010-03-05,1980-03-05,12)\n(2,2010-03-05,1980-03-05,12)"));

    // Matches: the known employee by number, whole name and branch; the
    // other person becomes a central staff entry; the subdivision's name is
    // shared by two central ones, so the clerk decides.
    EXPECT_EQ(Scalar("SELECT newcouid FROM couemployee WHERE keyemp=1"), QStringLiteral("500"));
    // The new central key isn't known beforehand, so it is read from the match and followed to the
    // Employee row.
    const QString added = Scalar("SELECT newcouid FROM couemployee WHERE keyemp=2");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT family || '/' || reg FROM Employee WHERE keyemp=") + added),
              QStringLiteral("O'Брайен\\; --/100"));
    EXPECT_EQ(Scalar("SELECT COALESCE(newcouid,0) FROM cousubdivision WHERE cou=100"), QStringLiteral("0"));
    // The bank, the place and the post are made centrally.
    EXPECT_EQ(Rows("SELECT Src.shifr, Src.name FROM couzpbank Dst JOIN ZpBank Src ON Src.id=Dst.newcouid"),
              QStringLiteral("(08047,\"Банк филиала\")"));
    // The join goes through newcouid, so a place left unmatched gives no row and fails the
    // comparison.
    EXPECT_EQ(Rows("SELECT Src.shifr, Src.reg FROM couzpplace Dst JOIN ZpPlace Src ON Src.keyplc=Dst.newcouid"),
              QStringLiteral("(АТТ,100)"));
    EXPECT_EQ(Rows("SELECT Src.name, Src.type FROM courefwithc Dst JOIN RefWithC Src ON Src.code=Dst.newcouid"),
              QStringLiteral("(Инспектор,IncPost)"));
    EXPECT_EQ(Scalar("SELECT newcouid FROM couinctypes WHERE cou=100"), passport);
    // The load's work table must be gone. pg_tables lists the tables of every schema, so one left
    // in the loading session would be seen from this connection too.
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_tables WHERE lower(tablename)='tmpzpuvo'"), QStringLiteral("0"));
}

TEST_F(StaffLoad, without_settings_every_row_is_kept_in_the_current_month)
{
    Exec(QStringLiteral("DELETE FROM ZpIniFile WHERE Section='ЗагрузкаУВО'"));
    // With no prefix set, a person of any organisation is taken.
    ASSERT_TRUE(Load(Book({StaffPerson("1", "1001", "Иванов", "Иван", QStringLiteral("Любая"))})));
    EXPECT_EQ(Rows("SELECT calcmy FROM couzpplace WHERE cou=100"), QStringLiteral("(2023-04-01)"));
    // Without the region list the letters of the address stay as they are, where the settings
    // above gave 54. The year follows the current month.
    EXPECT_EQ(Rows("SELECT iyear, regcode FROM couinccards WHERE cou=100"), QStringLiteral("(2023,Но)"));
}

TEST_F(StaffLoad, a_second_load_after_matches_is_refused_and_changes_nothing)
{
    ASSERT_TRUE(Load(Book({StaffPerson("1", "1001", "Иванов", "Иван")})));
    // Taken after the first load, whose Иванов is matched to employee 500; that match is what bars
    // the second load.
    const QString before = Everything();
    // The second book also brings a new person, so a load that merely skipped the known ones would
    // show up in the comparison.
    EXPECT_FALSE(Load(Book({StaffPerson("1", "1001", "Иванов", "Иван"), StaffPerson("2", "1004", "Новый", "Пётр")},
                           QStringLiteral("second.xlsx"))));
    EXPECT_EQ(load_.Message(), QStringLiteral("Для УВО картотека уже загружена"));
    EXPECT_EQ(Everything(), before);
}

TEST_F(StaffLoad, a_failure_at_the_last_statement_leaves_nothing_behind)
{
    // Nobody matches: the load may run again; the tax cards come last.
    Exec(QStringLiteral("DELETE FROM Employee"));
    // The staged card table is made beforehand with a trigger that raises on insert, so the load
    // fails after it has written the people, places and central rows. The two added columns are
    // those the load expects in a staged table.
    Exec(QStringLiteral("CREATE TABLE couinccards (LIKE inccards INCLUDING DEFAULTS);"
                        "ALTER TABLE couinccards ADD COLUMN cou smallint, ADD COLUMN newcouid integer;"
                        "CREATE FUNCTION refuse_card() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN RAISE EXCEPTION 'карточка отвергнута'; END$$;"
                        "CREATE TRIGGER refuse_card BEFORE INSERT ON couinccards"
                        " FOR EACH ROW EXECUTE FUNCTION refuse_card()"));
    // Taken once the card table exists, so that table is in both texts and only the load's own
    // changes can differ.
    const QString before = Everything();
    TUvoLoad load;
    ASSERT_TRUE(load.Open(Book({StaffPerson("1", "1001", "Иванов", "Иван")})));
    EXPECT_THROW(load.Run(), Exception);
    EXPECT_EQ(Everything(), before);
    // The central employee made for the unmatched person must be rolled back as well.
    EXPECT_EQ(Scalar("SELECT count(*) FROM Employee"), QStringLiteral("0"));
}

TEST_F(StaffLoad, a_second_clerk_meanwhile_is_refused_with_the_first_ones_name)
{
    const QString before = Everything();
    // The transaction stays open and keeps the work lock for this connection until the ROLLBACK
    // below.
    db_.Connection().Exec(QStringLiteral("BEGIN; SELECT LwWorkLock('ZpDataImport')"));
    TUvoLoad load;
    // Opening succeeds while the other clerk holds the lock; it is Run that is refused.
    ASSERT_TRUE(load.Open(Book({StaffPerson("1", "1001", "Иванов", "Иван")})));
    try {
        load.Run();
        ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.Message().contains(QStringLiteral("Импорт данных уже выполняет пользователь ") + db_.Connection().User()))
            << e.Message().toStdString();
    }
    db_.Connection().Exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(Everything(), before);
    // The refused object can run again without being reopened, once the lock is released.
    EXPECT_TRUE(load.Run());
}

TEST_F(StaffLoad, a_bad_cell_is_refused_with_the_file_and_the_place_before_anything_is_written)
{
    // Column counts from 1 as the sheet does: 4 is D, and 40 is AN (26 + 14). Place is the part of
    // the message that must name the row, the column and the trouble.
    struct Case {
        int Column;
        const char* Text;
        const char* Place;
    };
    const Case cases[] = {
        {4, "2010-03-05", "строка 3, колонка D (BegDate): Недопустимая дата: 2010-03-05"},
        {12, "31.02.2011", "строка 3, колонка L (PostDate): Недопустимая дата: 31.02.2011"},
        {8, "Оченьдлиннаяфамилиякотораяневлезает", "строка 3, колонка H (Family): текст"},
        {11, "abc", "строка 3, колонка K (PostCode): Недопустимое число: abc"},
        {13, "нет", "строка 3, колонка M (Podr): Недопустимое число: нет"},
        {21, "21а", "строка 3, колонка U (DocShifr): Недопустимое число: 21а"},
        {40, "1,5", "строка 3, колонка AN (StanDdc): Недопустимое число: 1,5"},
        {44, "двое", "строка 3, колонка AR (ChildCnt): Недопустимое число: двое"},
        {50, "да", "строка 3, колонка AX (FlgMain): Недопустимое число: да"},
    };
    const QString before = Everything();
    // The good person stands in row 2 under the header and the bad one in row 3, which is why each
    // expected place says row 3.
    for (const Case& c : cases) {
        StaffRow bad = StaffPerson("2", "1002", "Петров", "Пётр");
        bad[c.Column] = QString::fromUtf8(c.Text);
        const QString path = Book({StaffPerson("1", "1001", "Иванов", "Иван"), bad}, QStringLiteral("плохой.xlsx"));
        TUvoLoad load;
        try {
            // Open alone must throw: the cells are checked while reading, before Run could write.
            load.Open(path);
            ADD_FAILURE() << c.Text;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("плохой.xlsx"))
                        && e.Message().contains(QString::fromUtf8(c.Place)))
                << e.Message().toStdString();
        }
    }
    EXPECT_EQ(Everything(), before);
}
