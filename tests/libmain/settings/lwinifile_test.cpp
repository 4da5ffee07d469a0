/*
 * Checks an INI file class that stores only what differs from a default, along with helpers for
 * multi-line texts and window positions. The fixture gives each test a path in a temporary
 * directory, and tests read back through the same object, a second one or the raw bytes. The
 * FormSize tests need no file, since they turn a window's bounds, state and version into
 * comma-separated text and back.
 */
#include "libmain/settings/lwinifile.h"

#include "platform/codepage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LwIniFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path() const { return dir_.filePath(QStringLiteral("prog.ini")); }
    // Reads the file from disk while a TLwIniFile may still be open, so it sees only what has
    // already been written out.
    QByteArray Bytes() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

TEST_F(LwIniFileTest, writing_the_default_removes_the_key_in_every_kind)
{
    TLwIniFile ini(Path());
    // The default comes before the value in these calls. All four values differ from their
    // defaults here, so four keys appear.
    ini.WriteStringDef(QStringLiteral("Опции"), QStringLiteral("Вид"), QStringLiteral("Сетка"),
                       QStringLiteral("Дерево"));
    ini.WriteIntegerDef(QStringLiteral("Опции"), QStringLiteral("Шаг"), 5, 7);
    ini.WriteBoolDef(QStringLiteral("Опции"), QStringLiteral("Флаг"), false, true);
    ini.WriteFloatDef(QStringLiteral("Опции"), QStringLiteral("Дата"), TDateTime(), TDateTime::FromDate(2024, 3, 5));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Опции")).size(), 4);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Опции"), QStringLiteral("Дата"), {}), QStringLiteral("05.03.2024"));
    EXPECT_EQ(ini.ReadDate(QStringLiteral("Опции"), QStringLiteral("Дата"), TDateTime()),
              TDateTime::FromDate(2024, 3, 5));

    // Text is compared with its default regardless of case, so "СЕТКА" counts as "Сетка" and the
    // key goes. The next three calls pass equal values, which empties the section.
    ini.WriteStringDef(QStringLiteral("Опции"), QStringLiteral("Вид"), QStringLiteral("Сетка"),
                       QStringLiteral("СЕТКА"));
    ini.WriteIntegerDef(QStringLiteral("Опции"), QStringLiteral("Шаг"), 5, 5);
    ini.WriteBoolDef(QStringLiteral("Опции"), QStringLiteral("Флаг"), false, false);
    ini.WriteFloatDef(QStringLiteral("Опции"), QStringLiteral("Дата"), TDateTime(), TDateTime());
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("Опции")).isEmpty());
}

TEST_F(LwIniFileTest, cyrillic_values_are_stored_in_code_page_1251_and_read_back)
{
    TLwIniFile ini(Path());
    ini.WriteStringDef(QStringLiteral("Настройка"), QStringLiteral("Организация"), QString(),
                       QStringLiteral("ГБУ «Ёлка»"));
    EXPECT_TRUE(Bytes().contains(ToCp1251(QStringLiteral("Организация=ГБУ «Ёлка»"))));
    // A second object has to load the file itself, so the value cannot come from the memory of the
    // first.
    TLwIniFile again(Path());
    EXPECT_EQ(again.ReadString(QStringLiteral("НАСТРОЙКА"), QStringLiteral("организация"), {}),
              QStringLiteral("ГБУ «Ёлка»"));
}

TEST_F(LwIniFileTest, values_longer_than_the_old_buffer_are_kept_whole)
{
    TLwIniFile ini(Path());
    const QString value = QString(5000, u'Ж');
    ini.WriteStringDef(QStringLiteral("S"), QStringLiteral("K"), QString(), value);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), {}), value);
}

TEST_F(LwIniFileTest, blank_section_and_ident_are_normalised)
{
    TLwIniFile ini(Path());
    // A blank section name is replaced by "No Section". An empty key, tried below, is replaced by
    // the current date and time, so the test can check only its format.
    ini.WriteStringDef(QStringLiteral("  "), QStringLiteral("K"), QString(), QStringLiteral("v"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("No Section"), QStringLiteral("K"), {}), QStringLiteral("v"));
    ini.WriteStringDef(QStringLiteral("S"), QString(), QString(), QStringLiteral("w"));
    const QStringList keys = ini.ReadSection(QStringLiteral("S"));
    // Must stop the test on failure, as keys[0] is used next.
    ASSERT_EQ(keys.size(), 1);
    EXPECT_TRUE(QDateTime::fromString(keys[0], QStringLiteral("dd'/'MM'/'yyyy hh:mm:ss")).isValid())
        << keys[0].toStdString();
}

TEST_F(LwIniFileTest, a_multi_line_text_round_trips_as_one_comma_text_value)
{
    TLwIniFile ini(Path());
    // Each line tries a separate hazard of comma text: spaces, a comma, quotes and an empty line.
    // All five must come back as separate lines.
    const QString text = QStringLiteral("первая строка\r\nвторая, с запятой\r\n\"в кавычках\"\r\n\r\nпосле пустой");
    IniWriteStringList(ini, QStringLiteral("S"), QStringLiteral("Text"), text);
    QStringList lines;
    IniReadStringList(ini, QStringLiteral("S"), QStringLiteral("Text"), lines, QString());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("первая строка"), QStringLiteral("вторая, с запятой"),
                                  QStringLiteral("\"в кавычках\""), QString(), QStringLiteral("после пустой")}));
    // The list still holds the five lines read before; the default replaces them and is itself
    // split at the line break.
    IniReadStringList(ini, QStringLiteral("S"), QStringLiteral("Missing"), lines, QStringLiteral("a\r\nb"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(FormSize, text_and_parse_round_trip_with_version)
{
    TFormSize size{QRect(10, 20, 300, 200), 2, 3};
    EXPECT_EQ(FormSizeText(size), QStringLiteral("10,20,300,200,2,3"));
    // The second argument is taken from the height and the third from the width: 200 - 5 = 195 and
    // 300 - 7 = 293.
    EXPECT_EQ(FormSizeText(size, 5, 7), QStringLiteral("10,20,293,195,2,3"));
    size.version = 0;
    // A version of 0 is left out, so the text ends with the state.
    EXPECT_EQ(FormSizeText(size), QStringLiteral("10,20,300,200,2"));

    const TFormSize start{QRect(1, 2, 30, 40), 0, 0};
    const TFormSize read = ParseFormSize(QStringLiteral("10,20,300,200,2,3"), start, 3);
    EXPECT_EQ(read.bounds, QRect(10, 20, 300, 200));
    EXPECT_EQ(read.state, 2);
}

TEST(FormSize, parse_keeps_the_start_for_old_versions_and_bad_parts)
{
    const TFormSize start{QRect(1, 2, 30, 40), 0, 0};
    // The text carries version 3 but 4 is asked for, so the whole text is ignored, not just the
    // last part.
    EXPECT_EQ(ParseFormSize(QStringLiteral("10,20,300,200,2,3"), start, 4).bounds, start.bounds);
    const TFormSize partial = ParseFormSize(QStringLiteral("x,-5,300,,1"), start, 0);
    // Each part is judged alone: "x" is no number and keeps the start's 1, -5 is raised to 0, 300
    // is taken, and the empty part keeps the start's 40.
    EXPECT_EQ(partial.bounds, QRect(1, 0, 300, 40));
    EXPECT_EQ(partial.state, 0); // a minimised window comes back normal
}

TEST(FormSize, key_drops_the_leading_t)
{
    EXPECT_EQ(FormSizeKey(QStringLiteral("TGridAlias"), QStringLiteral("1")), QStringLiteral("GridAlias_1"));
}

} // namespace
