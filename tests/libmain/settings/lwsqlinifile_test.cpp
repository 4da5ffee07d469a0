/*
 * Checks an ini file that keeps its values both in a local file and in the PostgreSQL table
 * LwSqlIniFile. The tests build a settings object with Station, may put keys straight into the
 * local file through the IniFile base, and then call SetActive(true), which ties the object to the
 * table. Results are read in three ways: through the object, through the IniFile base for the
 * local file alone, and by SQL for the table alone. The object finds its database by name, so the
 * fixture opens SettingsDb before an object is activated.
 */
#include "libmain/settings/lwsqlinifile.h"

#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabase.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LwSqlIniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(dir_.isValid());
        database_.SetDatabaseName(QStringLiteral("SettingsDb"));
        database_.UsrExist = false;
        database_.ErrOnNoUsr = false;
        database_.SetConnectParams(db_.Params());
        database_.Open();
    }

    // A settings object of a workstation over its own local file.
    std::unique_ptr<TLwSqlIniFile> Station(const QString& key, const QString& file = QStringLiteral("prog.ini"))
    {
        // The station key is part of the file name. Two stations get separate local files in one
        // folder, while two objects with the same key work on the same file, such as ws1_prog.ini.
        auto ini = std::make_unique<TLwSqlIniFile>(dir_.filePath(key + u'_' + file));
        ini->SetStationKey(key);
        // The common sections have to be known before SetActive, because activation already sorts
        // the copied keys into shared rows (FileId 0) and rows of the station's own FileId.
        ini->CommonSections = QStringList{QStringLiteral("Общая")};
        ini->SetDatabaseName(QStringLiteral("SettingsDb"));
        return ini;
    }

    // Takes the first column of the first row. A count(*) query returns a row even when nothing
    // matches, so it suits this helper. The query runs on the connection of db_, not on the one
    // database_ opened, and therefore sees only what the settings object has committed.
    QString Scalar(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }

    // Members are destroyed in reverse order, so database_ goes before the test database it is
    // connected to, and scoped_ goes before the dialogs_ it refers to. Keep this order when adding
    // fields.
    TestDatabase db_;
    TLwDatabase database_;
    QTemporaryDir dir_;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
};

TEST_F(LwSqlIniFileTest, first_activation_copies_the_file_and_the_next_loads_the_table_over_hand_edits)
{
    {
        // The object lives only inside this block. The second half of the test then starts from
        // the stored table and file alone, as a later program start does.
        auto ini = Station(QStringLiteral("host_10.0.0.1_00-11-22-33-44-55"));
        // The qualified IniFile:: call skips the table and changes the local file only, here
        // before the station has any rows.
        ini->IniFile::WriteString(QStringLiteral("Вид"), QStringLiteral("Шрифт"), QStringLiteral("Arial"));
        ini->IniFile::WriteString(QStringLiteral("Общая"), QStringLiteral("Отчёт"), QStringLiteral("общий"));
        ini->IniFile::WriteString(QStringLiteral("Aliases"), QStringLiteral("Alias"), QStringLiteral("Локальный"));
        ini->SetActive(true);
        ASSERT_TRUE(ini->SqlReady());
        EXPECT_GT(ini->FileId(), 0);
        // The section was written as "Общая" and is looked up in capitals, and the key below in
        // small letters, so both queries rely on the table comparing names without regard to case.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT FileId FROM LwSqlIniFile WHERE Kind=2 AND Section='ОБЩАЯ'")),
                  QStringLiteral("0"));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM LwSqlIniFile WHERE Kind=2 AND Ident='шрифт'")),
                  QStringLiteral("Arial"));
        // a local-only key never goes into the table on the copy
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwSqlIniFile WHERE Section='Aliases'")),
                  QStringLiteral("0"));
        ini->WriteString(QStringLiteral("Вид"), QStringLiteral("Шрифт"), QStringLiteral("Courier"));
        ini->WriteString(QStringLiteral("Aliases"), QStringLiteral("Alias"), QStringLiteral("Из таблицы"));
    }
    auto again = Station(QStringLiteral("host_10.0.0.1_00-11-22-33-44-55"));
    // The same key gives the same path, so this overwrites the Courier that the first object left
    // in the file. Activation has to put Courier back from the table.
    again->IniFile::WriteString(QStringLiteral("Вид"), QStringLiteral("Шрифт"), QStringLiteral("руками"));
    again->IniFile::WriteString(QStringLiteral("Aliases"), QStringLiteral("Alias"), QStringLiteral("Локальный"));
    again->SetActive(true);
    ASSERT_TRUE(again->SqlReady());
    EXPECT_EQ(again->ReadString(QStringLiteral("Вид"), QStringLiteral("Шрифт"), {}), QStringLiteral("Courier"));
    EXPECT_EQ(again->IniFile::ReadString(QStringLiteral("Вид"), QStringLiteral("Шрифт"), {}),
              QStringLiteral("Courier"));
    // Aliases is the opposite case to the font: the first object wrote another value through
    // WriteString, yet the text put into the file by hand is the one that counts.
    EXPECT_EQ(again->ReadString(QStringLiteral("Aliases"), QStringLiteral("Alias"), {}), QStringLiteral("Локальный"));
}

TEST_F(LwSqlIniFileTest, a_setting_of_one_workstation_is_not_seen_by_another_but_a_common_one_is)
{
    auto a = Station(QStringLiteral("host_10.0.0.1_00-11-22-33-44-55"));
    auto b = Station(QStringLiteral("host_10.0.0.1_66-77-88-99-AA-BB")); // same host, another adapter
    a->SetActive(true);
    b->SetActive(true);
    ASSERT_TRUE(a->SqlReady() && b->SqlReady());
    // The keys have the same host and address and differ only in the last part, so unequal ids
    // show that the whole key tells stations apart.
    EXPECT_NE(a->FileId(), b->FileId());

    a->WriteString(QStringLiteral("Вид"), QStringLiteral("Шрифт"), QStringLiteral("Arial"));
    a->WriteString(QStringLiteral("Общая"), QStringLiteral("Период"), QStringLiteral("2024"));
    // Written past the table while b is active: the file now holds "старое" and the shared row
    // still holds the "2024" written by a.
    b->IniFile::WriteString(QStringLiteral("Общая"), QStringLiteral("Период"), QStringLiteral("старое"));

    auto b2 = Station(QStringLiteral("host_10.0.0.1_66-77-88-99-AA-BB"));
    b2->SetActive(true);
    // b2 works on the file of b, so getting the default back shows that the font of a reached
    // neither the rows of this station nor its file.
    EXPECT_EQ(b2->ReadString(QStringLiteral("Вид"), QStringLiteral("Шрифт"), QStringLiteral("нет")),
              QStringLiteral("нет"));
    // the common value comes from the table even though the local file differs
    EXPECT_EQ(b->ReadString(QStringLiteral("общая"), QStringLiteral("период"), {}), QStringLiteral("2024"));
}

TEST_F(LwSqlIniFileTest, writing_the_default_removes_the_key_from_the_table_and_the_file)
{
    auto ini = Station(QStringLiteral("ws1"));
    ini->SetActive(true);
    // The last argument is the default. 5 against 7 is stored as a row, while 5 against 5 further
    // down removes it again.
    ini->WriteIntegerDef(QStringLiteral("Опции"), QStringLiteral("Шаг"), 5, 7);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwSqlIniFile WHERE Kind=2 AND Ident='Шаг'")),
              QStringLiteral("1"));
    ini->WriteStringDef(QStringLiteral("Опции"), QStringLiteral("Вид"), QStringLiteral("Сетка"), QStringLiteral("x"));
    // "Сетка" and the default "СЕТКА" differ only in case and count as equal, so this call deletes
    // the row that the previous call made.
    ini->WriteStringDef(QStringLiteral("Опции"), QStringLiteral("Вид"), QStringLiteral("Сетка"),
                        QStringLiteral("СЕТКА"));
    ini->WriteIntegerDef(QStringLiteral("Опции"), QStringLiteral("Шаг"), 5, 5);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwSqlIniFile WHERE Kind=2")), QStringLiteral("0"));
    EXPECT_FALSE(ini->IniFile::ValueExists(QStringLiteral("Опции"), QStringLiteral("Шаг")));
    ini->WriteString(QStringLiteral("Опции"), QStringLiteral("A"), QStringLiteral("1"));
    ini->EraseSection(QStringLiteral("Опции"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwSqlIniFile WHERE Kind=2")), QStringLiteral("0"));
}

TEST_F(LwSqlIniFileTest, a_failing_write_keeps_the_old_value_in_the_table_and_the_file)
{
    auto ini = Station(QStringLiteral("ws1"));
    ini->SetActive(true);
    ini->WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("старое"));
    // The server will refuse exactly this one value. The row already stored passes the check,
    // otherwise ALTER TABLE itself would fail.
    db_.Connection().Exec(
        QStringLiteral("ALTER TABLE LwSqlIniFile ADD CONSTRAINT refuse_bad CHECK (Value <> 'плохое')"));
    EXPECT_THROW(ini->WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("плохое")), EQueryException);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM LwSqlIniFile WHERE Kind=2 AND Ident='K'")),
              QStringLiteral("старое"));
    // The file must not run ahead of the table: when the server refuses the new value, the file
    // still has the old one.
    EXPECT_EQ(ini->IniFile::ReadString(QStringLiteral("S"), QStringLiteral("K"), {}), QStringLiteral("старое"));
}

TEST_F(LwSqlIniFileTest, long_values_are_kept_whole)
{
    auto ini = Station(QStringLiteral("ws1"));
    ini->SetActive(true);
    // 6000 letters of two bytes each make 12000 bytes in UTF-8, so a limit in characters or in
    // bytes below that would show.
    const QString value = QString(6000, u'Я');
    ini->WriteString(QStringLiteral("Общая"), QStringLiteral("Длинное"), value);
    EXPECT_EQ(ini->ReadString(QStringLiteral("Общая"), QStringLiteral("Длинное"), {}), value);
}

TEST_F(LwSqlIniFileTest, sections_and_keys_wider_than_their_columns_are_cut_in_the_table)
{
    const QString section = QString(300, u'С');
    const QString ident = QString(1100, u'К');
    {
        auto ini = Station(QStringLiteral("ws1"));
        // Already in the local file when the workstation first comes to the table.
        ini->IniFile::WriteString(section, QStringLiteral("a"), QStringLiteral("1"));
        ini->SetActive(true);
        ASSERT_TRUE(ini->SqlReady());
        ini->WriteString(QStringLiteral("S"), ident, QStringLiteral("2"));
        // The second write must find the row by the cut key and replace its value. Searching by
        // the full 1100 letters would match nothing and add a second row.
        ini->WriteString(QStringLiteral("S"), ident, QStringLiteral("3"));
        EXPECT_EQ(ini->ReadString(QStringLiteral("S"), ident, {}), QStringLiteral("3"));
    }
    // Each row reads as section length, key length and value. The section of 300 letters became
    // 255 with the value 1, and the key of 1100 became 1024 with the last value, 3.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(length(Section) || ':' || length(Ident) || '=' || Value, ','"
                                    " ORDER BY Id) FROM LwSqlIniFile WHERE Kind=2")),
              QStringLiteral("255:1=1,1:1024=3"));
    auto ini = Station(QStringLiteral("ws1"));
    ini->SetActive(true);
    // Deleting takes the full names too, so they have to be cut in the same way as on writing, or
    // the rows would stay behind.
    ini->DeleteKey(QStringLiteral("S"), ident);
    ini->EraseSection(section);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwSqlIniFile WHERE Kind=2")), QStringLiteral("0"));
}

TEST_F(LwSqlIniFileTest, without_the_table_or_a_connection_it_stays_a_plain_file)
{
    auto unbound = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("x.ini")));
    // No open database has this name. Activation must end quietly with SqlReady() false instead of
    // throwing.
    unbound->SetDatabaseName(QStringLiteral("NoSuchDb"));
    unbound->SetActive(true);
    EXPECT_FALSE(unbound->SqlReady());

    // The other half of the case: SettingsDb is open and is found by name, but the table is gone.
    // The object then reads and writes its local file.
    db_.Connection().Exec(QStringLiteral("DROP TABLE LwSqlIniFile"));
    auto ini = Station(QStringLiteral("ws1"));
    ini->SetActive(true);
    EXPECT_FALSE(ini->SqlReady());
    ini->WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("S"), QStringLiteral("K"), {}), QStringLiteral("v"));
    // Falling back to the plain file is silent in both cases, so no dialog may have been shown.
    EXPECT_TRUE(dialogs_.Calls().isEmpty());
}

} // namespace
