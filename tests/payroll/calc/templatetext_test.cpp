/*
 * Checks the expansion of <#...> tags by comparing whole output strings. ExpandText hands OnText
 * the tag's name, its arguments and a value to fill in, and puts that value where the tag stood.
 * Execute does the same for text taken from lines or from a file, and setting one of these sources
 * empties the other.
 */
#include "payroll/calc/templatetext.h"

#include "platform/codepage.h"
#include "platform/exception.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every tag shows as "[name|arg|arg…]", so the cases show both how the tag
// was split and what stayed around it.
QString Expand(const QString& text)
{
    TTemplateText t;
    t.OnText = [](TTemplateText&, const QString& name, QString& value, const QStringList& params) {
        value = u'[' + QStringList(QStringList{name} + params).join(u'|') + u']';
    };
    return t.ExpandText(text);
}

} // namespace

TEST(TemplateText, tags_are_replaced_and_everything_else_kept)
{
    struct Case {
        const char* text;
        const char* expanded;
    };
    // Blanks between < and # belong to the tag, and they are lost even when no # follows, so "x <
    // 5" becomes "x <5". Two spaces between arguments give an empty one, while a line break
    // followed by a space separates only once. An unclosed tag runs to the end of the text.
    const Case cases[] = {
        {"SELECT * FROM ZpRez\nWHERE CalcMY BETWEEN <#MinMY> AND <#MaxMY>\n  AND 1=1",
         "SELECT * FROM ZpRez\nWHERE CalcMY BETWEEN [MinMY] AND [MaxMY]\n  AND 1=1"},
        {"x < 5", "x <5"},
        {"a<# COU >b", "a[COU]b"},
        {"<#Name a  b>", "[Name|a||b]"},
        {"<#Name\n a b>;", "[Name|a|b];"},
        {"WHERE Place=<#Place", "WHERE Place=[Place]"},
        {"<  #Кодировка Рубли>", "[Кодировка|Рубли]"},
        {"  lead\ttab ", "  lead\ttab "},
        {"a<<#b>", "a<<#b>"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded)) << c.text;
}

TEST(TemplateText, without_a_handler_tags_vanish_and_the_base_writes_them_back_bare)
{
    TTemplateText window;
    EXPECT_EQ(window.ExpandText(QStringLiteral("a<#Name x y>b")), QStringLiteral("ab"));
    TCustomTemplateText base;
    EXPECT_EQ(base.ExpandText(QStringLiteral("a<#Name x y>b")), QStringLiteral("a<#Name>b"));
}

TEST(TemplateText, the_file_wins_over_the_lines_and_is_read_in_code_page_1251)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.sql"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ToCp1251(QStringLiteral("-- Расчет\nSELECT <#Год>")));
    // Closing writes out buffered bytes, so Execute, which is given only the path, finds the whole
    // text.
    file.close();

    TTemplateText t;
    t.OnText = [](TTemplateText&, const QString& name, QString& value, const QStringList&) {
        value = name == QStringLiteral("Год") ? QStringLiteral("2024") : QString();
    };
    EXPECT_EQ(t.Execute(), QString());
    t.SetTextDoc({QStringLiteral("SELECT"), QStringLiteral("<#Год>")});
    EXPECT_EQ(t.Execute(), QStringLiteral("SELECT\n2024"));
    t.SetTextFile(path);
    EXPECT_TRUE(t.TextDoc.isEmpty());
    EXPECT_EQ(t.Execute(), QStringLiteral("-- Расчет\nSELECT 2024"));
    t.SetTextDoc({QStringLiteral("x")});
    EXPECT_TRUE(t.TextFile.isEmpty());

    // Naming a missing file must not throw by itself; the error belongs to Execute, when the text
    // is needed.
    t.SetTextFile(dir.filePath(QStringLiteral("нет.sql")));
    EXPECT_THROW(t.Execute(), Exception);
}
