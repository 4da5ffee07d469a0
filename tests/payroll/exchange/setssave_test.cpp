/*
 * Copies the settings tables of a seeded database into a folder with TSetsSave, changes the
 * database, restores the copy and compares what is there afterwards. The fixture supplies the rows
 * and keeps the copy in a temporary folder. Save must come before a restore that is meant to
 * succeed, because Restore finds its tables through the SetsSave.xml index that Save leaves there.
 * The refusal tests replace that index, spoil a data file or hold a lock from another connection,
 * then check that the pay code's name shows the expected outcome.
 */
#include "payroll/exchange/setssave.h"

#include "platform/codepage.h"
#include "platform/exception.h"
#include "tests/payroll/paydatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// The settings of a real database copied into a folder and back: a pay
// code, characteristic values, three employees with results.
class SetsSave : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // RecCode 0 marks a value of the books, while 1 and 3 are employee keys. Employee 2 has
        // neither a result nor a value, so rows that appear for him later come from the test
        // itself. The quote, semicolon and dashes in the pay code's name must survive the way out
        // and back.
        Exec(QStringLiteral(
            "INSERT INTO ZpNu (Code, Name) VALUES (100, 'Оклад O''Brien; --');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio) VALUES (1, '1001', 'Первый'), (2, '1002', 'Второй'),"
            " (3, '1003', 'Третий');"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, Rez) VALUES (1, 100, '2023-03-01', 100),"
            " (3, 100, '2023-03-01', 300);"
            "INSERT INTO ZpValPrz (RecCode, Spr, IntVal) VALUES (0, 1, 11), (1, 3, 31), (3, 3, 33)"));
    }

    // Takes a query rather than a table name, so a test can compare chosen columns. Rows are
    // sorted as text, which makes the result independent of the order they were inserted in; no
    // rows give an empty string.
    QString Rows(const QString& sql)
    {
        return Scalar(QStringLiteral("SELECT COALESCE(string_agg(t::text, E'\\n' ORDER BY t::text), '') FROM (") + sql
                      + QStringLiteral(") t"));
    }

    QString Folder() const { return dir_.filePath(QStringLiteral("копия")); }

    void Save(const QList<int>& keys = {})
    {
        // The keys go in twice: as the list handed to Save, and as text in the info, where {1, 3}
        // would become "1,3". With no keys EmpCodes is an empty string.
        TSetsSaveInfo info;
        info.UserName = QStringLiteral("clerk Кассирова");
        info.Date = QStringLiteral("02.04.2023 10:15:00");
        info.DatabaseName = QStringLiteral("PayDb");
        QStringList texts;
        for (int k : keys)
            texts << QString::number(k);
        info.EmpCodes = texts.join(u',');
        TSetsSave().Save(Folder(), keys, info);
    }

    // The index as python's XML reader sees it: the info, then a line a table.
    QString ReadIndex()
    {
        QProcess python;
        // A separate XML reader shows that the index is well formed for other programs too. An
        // element that is not found makes the script stop with an error, which the exit code check
        // reports.
        python.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                            "root = ET.parse(sys.argv[1]).getroot()\n"
                            "print(root.tag, root.find('Info/UserName').text, root.find('Info/EmpCodes').text)\n"
                            "for t in root.find('Tables'):\n"
                            "    print(t.tag, t.find('FileName').text, t.find('RecordCount').text)\n"),
             QDir(Folder()).filePath(QStringLiteral("SetsSave.xml"))});
        // EXPECT is used since ASSERT cannot return from a method that has a result.
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return QString::fromUtf8(python.readAllStandardOutput());
    }

    QTemporaryDir dir_;
};

TEST_F(SetsSave, a_save_writes_every_table_and_an_index_in_1251_that_others_read)
{
    // Emptied before the save, so that its record count in the index is sure to be 0.
    Exec(QStringLiteral("DELETE FROM ZpRange"));
    Save();
    QFile index(QDir(Folder()).filePath(QStringLiteral("SetsSave.xml")));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QByteArray bytes = index.readAll();
    // Compared as bytes, because an XML parser would hide the line ends and the encoding.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<ZpSetsSave>\r\n"));
    EXPECT_TRUE(bytes.contains(ToCp1251(QStringLiteral("<UserName>clerk Кассирова</UserName>\r\n"))));
    const QStringList lines = ReadIndex().split(u'\n', Qt::SkipEmptyParts);
    // One info line and 32 tables. The check stops the test before the indexing below could run
    // past the end.
    ASSERT_EQ(lines.size(), 33);
    // python prints None for the text of an empty element, here EmpCodes.
    EXPECT_EQ(lines[0], QStringLiteral("ZpSetsSave clerk Кассирова None"));
    EXPECT_EQ(lines[1], QStringLiteral("reference _reference.xml ") + Scalar("SELECT count(*) FROM reference"));
    // Empty tables are listed too: a restore empties them in the target.
    EXPECT_TRUE(lines.contains(QStringLiteral("ZpRange _ZpRange.xml 0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ZpNu _ZpNu.xml 1")));
    // Without chosen employees only the values of the books travel.
    EXPECT_TRUE(lines.contains(QStringLiteral("ZpValPrz _ZpValPrz.xml 1")));
    EXPECT_EQ(lines.last(), QStringLiteral("IncPay _IncPay.xml ") + Scalar("SELECT count(*) FROM IncPay"));
    // The second word of a line is the file name: "ZpNu _ZpNu.xml 1" gives "_ZpNu.xml".
    for (const QString& line : lines.mid(1))
        EXPECT_TRUE(QFile::exists(QDir(Folder()).filePath(line.section(u' ', 1, 1)))) << line.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(Folder()).filePath(QStringLiteral("_ZpEmp.xml"))));
}

TEST_F(SetsSave, a_restore_refuses_a_folder_without_a_proper_index)
{
    struct Case {
        const char* Index; // nullptr: no index at all
        const char* Message;
    };
    const QString path = QDir::toNativeSeparators(QDir(Folder()).filePath(QStringLiteral("SetsSave.xml")));
    // The last case spells the root in small letters and still gets as far as the complaint about
    // the missing Tables, so the root's name is matched without regard to case.
    const Case cases[] = {
        {nullptr, "Не найден файл импорта \"%1\""},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Other><Tables/></Other>\r\n",
         "Файл \"%1\" не является файлом импорта"},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<zpsetssave><Info/></zpsetssave>\r\n",
         "Отсутсвует секция файлов"},
    };
    // Nothing is saved in this test, so the folder has to be made by hand.
    QDir().mkpath(Folder());
    const QString before = Rows("SELECT * FROM ZpNu");
    for (const Case& c : cases) {
        // Clears the index of the case before; with a null Index none is written again.
        QFile::remove(path);
        if (c.Index) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Index);
        }
        TSetsSave sets;
        // These refusals come back as false with a Message, not as an exception.
        EXPECT_FALSE(sets.Restore(Folder()));
        EXPECT_EQ(sets.Message(), QString::fromUtf8(c.Message).replace(QStringLiteral("%1"), path));
    }
    EXPECT_EQ(Rows("SELECT * FROM ZpNu"), before);
}

TEST_F(SetsSave, a_restore_brings_the_saved_settings_back_and_empties_what_was_empty)
{
    Exec(QStringLiteral("DELETE FROM ZpHClnd"));
    Save();
    const QString nu = Rows("SELECT * FROM ZpNu");
    const QString values = Rows("SELECT reccode, spr, intval FROM ZpValPrz");
    // The added book value (0, 2, 22) is not in the copy, so the restore has to delete it as well
    // as bring back the old ones.
    Exec(QStringLiteral("UPDATE ZpNu SET Name='Изменено'; INSERT INTO ZpNu (Code, Name) VALUES (101, 'Новый');"
                        "INSERT INTO ZpValPrz (RecCode, Spr, IntVal) VALUES (0, 2, 22)"));
    Exec(QStringLiteral("INSERT INTO ZpHClnd (ID, Shifr, Name) VALUES (9, 'K9', 'После копии')"));
    TSetsSave sets;
    ASSERT_TRUE(sets.Restore(Folder())) << sets.Message().toStdString();
    EXPECT_EQ(Rows("SELECT * FROM ZpNu"), nu);
    // The books' values come back; the employees' values were not in the copy and stay.
    EXPECT_EQ(Rows("SELECT reccode, spr, intval FROM ZpValPrz"), values);
    EXPECT_EQ(Scalar("SELECT count(*) FROM ZpHClnd"), QStringLiteral("0"));
    EXPECT_EQ(sets.Info().UserName, QStringLiteral("clerk Кассирова"));
}

TEST_F(SetsSave, a_restore_of_chosen_employees_replaces_only_their_rows)
{
    Save({1});
    // The book value of RecCode 0 and employee 1's own; employee 3's stays out.
    EXPECT_TRUE(ReadIndex().contains(QStringLiteral("ZpValPrz _ZpValPrz.xml 2")));
    // Meanwhile both the chosen employee and another one are paid again.
    Exec(QStringLiteral("UPDATE ZpRez SET Rez=Rez+1;"
                        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, Rez) VALUES (1, 100, '2023-04-01', 1),"
                        " (2, 100, '2023-04-01', 2);"
                        "UPDATE ZpEmp SET Fio=Fio || '*'"));
    TSetsSave sets;
    ASSERT_TRUE(sets.Restore(Folder())) << sets.Message().toStdString();
    // Employee 1 had 101 and an April row, and gets back his single 100. Employee 2 keeps his
    // April row and employee 3 the raised 301.
    EXPECT_EQ(Rows("SELECT empcode, calcmy, rez FROM ZpRez"),
              QStringLiteral("(1,2023-03-01,100.0000)\n(2,2023-04-01,2.0000)\n(3,2023-03-01,301.0000)"));
    EXPECT_EQ(Rows("SELECT keyemp, fio FROM ZpEmp"), QStringLiteral("(1,Первый)\n(2,Второй*)\n(3,Третий*)"));
    EXPECT_EQ(Rows("SELECT reccode, spr, intval FROM ZpValPrz"), QStringLiteral("(0,1,11)\n(1,3,31)\n(3,3,33)"));
}

TEST_F(SetsSave, a_table_that_fails_undoes_the_whole_restore_unless_the_clerk_goes_on)
{
    Save();
    Exec(QStringLiteral("UPDATE ZpNu SET Name='Изменено'"));
    // The last file of the copy is spoilt.
    QFile last(QDir(Folder()).filePath(QStringLiteral("_IncPay.xml")));
    ASSERT_TRUE(last.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Text stands where an integer is declared, and the XML breaks off before its tags are closed.
    last.write("<rowset><fields><field name=\"x\" type=\"integer\" size=\"0\"/></fields><rows><r><v>не число");
    last.close();

    TSetsSave refused;
    QStringList asked;
    // Returning false stops the restore with an exception; returning true, as below, skips the
    // failed table and keeps the others.
    refused.OnError = [&asked](const QString& name, const QString&) {
        asked << name;
        return false;
    };
    EXPECT_THROW(refused.Restore(Folder()), Exception);
    EXPECT_EQ(asked, QStringList{QStringLiteral("_IncPay.xml")});
    EXPECT_EQ(Scalar("SELECT Name FROM ZpNu"), QStringLiteral("Изменено"));

    TSetsSave goingOn;
    goingOn.OnError = [](const QString&, const QString&) { return true; };
    ASSERT_TRUE(goingOn.Restore(Folder()));
    EXPECT_EQ(Scalar("SELECT Name FROM ZpNu"), QStringLiteral("Оклад O'Brien; --"));
}

TEST_F(SetsSave, a_restore_while_another_clerk_exchanges_data_is_refused_with_the_name)
{
    Save();
    Exec(QStringLiteral("UPDATE ZpNu SET Name='Изменено'"));
    // The transaction is left open so that the lock is still held while Restore runs on its own
    // session.
    db_.Connection().Exec(QStringLiteral("BEGIN; SELECT LwWorkLock('ZpDataImport')"));
    try {
        TSetsSave().Restore(Folder());
        // ADD_FAILURE lets the test run on to the ROLLBACK, which FAIL would skip by returning.
        ADD_FAILURE() << "restored";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(db_.Connection().User())) << e.Message().toStdString();
    }
    db_.Connection().Exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(Scalar("SELECT Name FROM ZpNu"), QStringLiteral("Изменено"));
}

TEST_F(SetsSave, an_index_reaches_only_the_tables_of_the_copy_and_the_files_of_its_folder)
{
    Save();
    Exec(QStringLiteral("UPDATE ZpNu SET Name='Изменено'"));
    QFile index(QDir(Folder()).filePath(QStringLiteral("SetsSave.xml")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The first entry names a file outside the folder, the second a table that is not part of the
    // settings, though its file exists. Just the third may load.
    index.write("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<ZpSetsSave><Info/><Tables>"
                "<ZpIniFile><FileName>../_ZpNu.xml</FileName></ZpIniFile>"
                "<LwSqlIniFile><FileName>_ZpNu.xml</FileName></LwSqlIniFile>"
                "<ZpNu><FileName>_ZpNu.xml</FileName></ZpNu></Tables></ZpSetsSave>\r\n");
    index.close();
    TSetsSave sets;
    QStringList errors;
    // Going on after each error lets one restore reach all three entries. The name passed in is
    // the file's, not the table's.
    sets.OnError = [&errors](const QString& name, const QString& error) {
        errors << name + u' ' + error;
        return true;
    };
    ASSERT_TRUE(sets.Restore(Folder()));
    EXPECT_EQ(errors, (QStringList{QStringLiteral("../_ZpNu.xml Недопустимое имя файла \"../_ZpNu.xml\""),
                                   QStringLiteral("_ZpNu.xml Таблица LwSqlIniFile не входит в настройку")}));
    EXPECT_EQ(Scalar("SELECT Name FROM ZpNu"), QStringLiteral("Оклад O'Brien; --"));
}
