/*
 * Writes and reads scripts in a temporary folder and compares the raw bytes as well as the text.
 * The flag after the text chooses the DOS form, which uses code page 866 and CR LF line ends;
 * without it the encoding is found on reading and handed back for writing.
 */
#include "libmain/sqlexec/sqlfiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SqlScriptFiles, a_dos_file_written_and_read_again_gives_the_same_text_in_code_page_866)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("q.sql"));
    const QString text = QStringLiteral("SELECT 'Привет, №1' AS Ф\nGO\n\nSELECT 2");
    ASSERT_TRUE(WriteSqlFile(name, text, true));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, ToOem866(QStringLiteral("SELECT 'Привет, №1' AS Ф\r\nGO\r\n\r\nSELECT 2")));
    QString back;
    ASSERT_TRUE(ReadSqlFile(name, true, back));
    EXPECT_EQ(back, text);
}

TEST(SqlScriptFiles, a_plain_file_is_read_as_utf8_or_1251_and_written_back_in_its_encoding)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("old.sql"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // In code page 1251 "Я" is the byte DF, which would start a two-byte UTF-8 character, but
        // a quote follows. The bytes are therefore not valid UTF-8.
        f.write(ToCp1251(QStringLiteral("SELECT 'Я'\r\n")));
    }
    QString text;
    // Starts at the other value, so Cp1251 below must have been set by the read.
    TextEncoding encoding = TextEncoding::Utf8;
    ASSERT_TRUE(ReadSqlFile(name, false, text, &encoding));
    EXPECT_EQ(text, QStringLiteral("SELECT 'Я'\n"));
    EXPECT_EQ(encoding, TextEncoding::Cp1251);
    ASSERT_TRUE(WriteSqlFile(name, text, false, encoding));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The text came back with LF alone, and a plain write leaves it so, unlike the DOS form.
    EXPECT_EQ(f.readAll(), ToCp1251(QStringLiteral("SELECT 'Я'\n")));
}

TEST(SqlScriptFiles, a_missing_file_or_folder_fails_and_leaves_the_text)
{
    QTemporaryDir dir;
    QString text = QStringLiteral("keep");
    EXPECT_FALSE(ReadSqlFile(dir.filePath(QStringLiteral("none.sql")), false, text));
    EXPECT_EQ(text, QStringLiteral("keep"));
    EXPECT_FALSE(WriteSqlFile(dir.filePath(QStringLiteral("no/such/folder/x.sql")), text, true));
}
