#include "libmain/util/sqltext.h"

#include "tests/libmain/db/twoconnections.h"

#include <QStringList>

namespace {

class LikeTail : public TwoConnections {
protected:
    // The codes of the table that a pattern's condition finds, in order.
    QStringList Found(const QString& tail)
    {
        const PgResult r = admin.Exec(QStringLiteral("SELECT Code FROM Codes WHERE Code") + tail
                                      + QStringLiteral(" ORDER BY Code COLLATE \"C\""));
        QStringList codes;
        for (int i = 0; i < r.RowCount(); ++i)
            codes << r.ValueAt(i, 0).toString();
        return codes;
    }
};

} // namespace

// The byte-for-byte match of a pattern without cased characters must find
// exactly what the case-blind one finds, over values in any case, with
// letters that fold onto others and the escaped wildcards.
TEST_F(LikeTail, a_caseless_pattern_finds_the_same_values_byte_for_byte)
{
    admin.Exec(QStringLiteral("CREATE TABLE Codes (Code varchar(20) COLLATE ci)"));
    const QStringList values = {"101",     "101.1", "101.1.7", "101.a",  "101.A",   "1010",    "K101.",
                                "İ01.",    "ı01.",  "Ⅰ01.",    "401.20", "4_1%!.x", "4x1%!.y", "КБК.101",
                                "кбк.101", "К.1",   "",        "101. ",  "1 01.",   "١٠١."};
    for (const QString& v : values)
        admin.Exec(QStringLiteral("INSERT INTO Codes VALUES (") + SqlStr(v) + u')');
    struct Case {
        QString pattern;
        bool bytewise;
    };
    const Case cases[] = {
        {SqlEscapeLike(QStringLiteral("101")) + QStringLiteral(".%"), true},
        {SqlEscapeLike(QStringLiteral("4_1%!")) + QStringLiteral(".%"), true},
        {QStringLiteral("_01.%"), true},
        {QStringLiteral("%.1%"), true},
        {QStringLiteral("%"), true},
        {QStringLiteral("101.a"), false},
        {QStringLiteral("кбк.%"), false},
        {QStringLiteral("К.%"), false},
    };
    for (const Case& c : cases) {
        const QString fast = SqlLikeTailCaseless(c.pattern);
        EXPECT_EQ(fast.contains(QStringLiteral("ILIKE")), !c.bytewise) << c.pattern.toStdString();
        EXPECT_EQ(Found(fast), Found(SqlLikeTail(c.pattern))) << c.pattern.toStdString();
    }
    EXPECT_EQ(Found(SqlLikeTailCaseless(QStringLiteral("101.%"))),
              (QStringList{QStringLiteral("101. "), QStringLiteral("101.1"), QStringLiteral("101.1.7"),
                           QStringLiteral("101.A"), QStringLiteral("101.a")}));
}
