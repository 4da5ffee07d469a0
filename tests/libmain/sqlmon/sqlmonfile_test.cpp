/*
 * Checks the bytes that saved SQL records become and how they reach the disk. SqlItemsFile joins
 * several records and SqlItemFile takes one; both return encoded text with Windows line ends,
 * which WriteSqlFile stores, so the tests decode the bytes before they compare.
 */
#include "libmain/sqlmon/sqldata.h"
#include "libmain/sqlmon/sqlmonfile.h"
#include "platform/codepage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SqlFiles : public ::testing::Test {
protected:
    SqlFiles()
    {
        // This text ends with a line break and the next one does not; in the file both end with
        // exactly one.
        ok.Text = QStringLiteral("/* Запрос № 1 */\nSELECT 'строка'\n");
        failed.Text = QStringLiteral("UPDATE Фирма SET x=1");
        failed.ErrorText = QStringLiteral("ошибка: нет столбца\nстрока 1");
    }
    TSqlItem ok;
    TSqlItem failed;
};

TEST_F(SqlFiles, saving_all_with_go_writes_each_statement_after_an_empty_line)
{
    // The first flag adds a GO line after each record, the second chooses code page 866 instead of
    // 1251.
    const QByteArray bytes = SqlItemsFile({&ok, &failed}, true, false);
    EXPECT_EQ(FromCp1251(bytes), QStringLiteral("\r\n"
                                                "/* Запрос № 1 */\r\n"
                                                "SELECT 'строка'\r\n"
                                                "GO\r\n"
                                                "\r\n"
                                                "/*Ошибка\r\n"
                                                "ошибка: нет столбца\r\n"
                                                "строка 1\r\n"
                                                "*/\r\n"
                                                "UPDATE Фирма SET x=1\r\n"
                                                "GO\r\n"));
    EXPECT_FALSE(FromCp1251(SqlItemsFile({&ok}, false, false)).contains(QStringLiteral("GO")));
    // No records give no bytes at all, not even the empty line.
    EXPECT_TRUE(SqlItemsFile({}, true, false).isEmpty());
}

TEST_F(SqlFiles, one_record_starts_with_its_error)
{
    // A single record gets no empty line before it and no GO after it.
    EXPECT_EQ(FromCp1251(SqlItemFile(failed, false)),
              QStringLiteral("/*Ошибка\r\nошибка: нет столбца\r\nстрока 1\r\n*/\r\nUPDATE Фирма SET x=1\r\n"));
}

TEST_F(SqlFiles, the_dos_option_writes_code_page_866_that_reads_back_identical)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("all.sql"));
    QString error;
    ASSERT_TRUE(WriteSqlFile(path, SqlItemsFile({&ok, &failed}, true, true), error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // "Ф" is 0x94 in 866 and 0xD4 in 1251.
    EXPECT_TRUE(bytes.contains(char(0x94)));
    EXPECT_FALSE(bytes.contains(char(0xD4)));
    EXPECT_EQ(FromOem866(bytes), FromCp1251(SqlItemsFile({&ok, &failed}, true, false)));
}

TEST_F(SqlFiles, a_file_that_cannot_be_written_is_reported)
{
    QString error;
    // The folder does not exist, so the file cannot be created and error receives a text.
    EXPECT_FALSE(WriteSqlFile(QStringLiteral("/no/such/folder/x.sql"), "x", error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
