/*
 * Checks the queries behind the lists of program starts, versions and events. The functions under
 * test return SQL lines built from flags, a filter and an order. Rows runs them and turns the
 * chosen columns of each record into one text, so a whole result is compared with a list of
 * strings. The tests insert their own log rows first, partly with fixed ids, so that order and
 * ties can be foretold.
 */
#include "admin/admlogs.h"

#include "tests/libmain/db/twoconnections.h"

namespace {

class Logs : public TwoConnections {
protected:
    QStringList Rows(const QStringList& sql, const QStringList& columns)
    {
        TLwQuery q;
        RunQueryLines(&q, true, sql);
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            // Blanks around a value are cut off, so padding of a column does not count as a
            // difference.
            for (const QString& c : columns)
                cells << q.FieldByName(c).AsString().trimmed();
            rows << cells.join(u'|');
        }
        return rows;
    }
};

TEST_F(Logs, the_last_starts_are_one_row_per_program_executable_and_computer)
{
    // The log is emptied first, so that the five rows below are the whole of it. The ids are fixed
    // because they decide between rows 2 and 3, which have the same date.
    admin.Exec(QStringLiteral(
        "DELETE FROM LwProgramLog;"
        "INSERT INTO LwProgramLog (ID, LastDate, ProgID, ProgName, CompName, UsrName, VerName) OVERRIDING SYSTEM VALUE "
        "VALUES (1, '2024-03-01 10:00', 'Wagebook', 'wagebook', 'БУХ-1', 'ivanov', '1.0.0.1'),"
        " (2, '2024-03-02 09:00', 'Wagebook', 'wagebook', 'БУХ-1', 'petrov', '1.0.0.2'),"
        " (3, '2024-03-02 09:00', 'Wagebook', 'wagebook', 'БУХ-1', 'sidorov', '1.0.0.3'),"
        " (4, '2024-03-01 08:00', 'Wagebook', 'wagebook', 'БУХ-2', 'ivanov', '1.0.0.1'),"
        " (5, '2024-03-05 08:00', 'Davoruz', 'davoruz', 'БУХ-1', 'ivanov', '2.0.0.1')"));
    const QStringList columns{QStringLiteral("ID"), QStringLiteral("UsrName"), QStringLiteral("VerName")};
    // Rows 1, 2 and 3 share program, executable and computer. Row 1 is older, and of 2 and 3 the
    // larger ID wins, so one row stands for the three. Row 4 stays because its computer differs,
    // and row 5 because its program does.
    EXPECT_EQ(Rows(LwProgramsSql(true, true, QString(), QStringLiteral("ORDER BY ID")), columns),
              (QStringList{QStringLiteral("3|sidorov|1.0.0.3"), QStringLiteral("4|ivanov|1.0.0.1"),
                           QStringLiteral("5|ivanov|2.0.0.1")}));
    // With the first flag off nothing is grouped, and all five starts are listed.
    EXPECT_EQ(Rows(LwProgramsSql(false, false, QString(), QStringLiteral("ORDER BY ID")), columns).size(), 5);
    // The filter chooses among the starts before the last of each is taken.
    EXPECT_EQ(Rows(LwProgramsSql(true, false, QStringLiteral("WHERE UsrName='ivanov'"), QStringLiteral("ORDER BY ID")),
                   columns),
              (QStringList{QStringLiteral("1|ivanov|1.0.0.1"), QStringLiteral("4|ivanov|1.0.0.1"),
                           QStringLiteral("5|ivanov|2.0.0.1")}));
}

TEST_F(Logs, a_version_shows_its_four_parts_whole)
{
    // The second version has parts of up to five digits. They must come out as 1.12.1000.20345,
    // neither cut nor rounded.
    admin.Exec(QStringLiteral("INSERT INTO LwVersionLog (ProgID, MajorVersion, MinorVersion, Release, Build, CheckP)"
                              " VALUES ('Wagebook', 2, 0, 0, 151, 1), ('Davoruz', 1, 12, 1000, 20345, 0)"));
    // With the flag on, CheckP is shown as a mark: 1 gives an asterisk and 0 gives a blank.
    EXPECT_EQ(Rows(LwVersionsSql(true, QString(), QStringLiteral("ORDER BY ID")),
                   {QStringLiteral("ProgID"), QStringLiteral("VerStr"), QStringLiteral("CheckP")}),
              (QStringList{QStringLiteral("Wagebook|2.0.0.151|*"), QStringLiteral("Davoruz|1.12.1000.20345|")}));
    // With the flag off the column is still there but blank in both rows, so a reader that asks
    // for CheckP by name works either way.
    EXPECT_EQ(Rows(LwVersionsSql(false, QString(), QStringLiteral("ORDER BY ID")), {QStringLiteral("CheckP")}),
              (QStringList{QString(), QString()}));
}

TEST_F(Logs, events_read_every_column_of_the_log)
{
    admin.Exec(QStringLiteral("INSERT INTO LwEventLog (LogID, TblName, EventDate, Comm, Usr, UsrName)"
                              " VALUES ('СКРИПТ', 'ZpEmp', '2024-03-01', 'Обновление', 1, 'ivanov')"));
    // An empty filter and an empty order must still make a valid statement.
    EXPECT_EQ(Rows(LwEventsSql(QString(), QString()), {QStringLiteral("LogID"), QStringLiteral("TblName"),
                                                       QStringLiteral("Comm"), QStringLiteral("UsrName")}),
              QStringList{QStringLiteral("СКРИПТ|ZpEmp|Обновление|ivanov")});
}

} // namespace
