#pragma once

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

#include <memory>

// A table of employees on a fresh database, and the ids of the rows that a
// filter's WHERE text selects there.
//
//  Id | FIO       | Prz  | Flag | Summa   | Dt         | Note
//   1 | Иванов    | 1    | 1    | 100.5   | 2026-12-10 | x
//   2 | ивашкин   | 4    | 0    | 200     | 2026-12-03 | NULL
//   3 | Петров    | 5    | NULL | 100.499 | 2026-12-02 | ''
//   4 | Сидоров_1 | 0    | 2    | 5       | 2026-12-11 | y
//   5 | ПЕТРЕНКО  | 2    | 1    | 9       | 2026-11-01 | NULL
//   6 | Си%доров  | NULL | 0    | 10      | NULL       | z
class FilterTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousDialogs = SetDialogs(&dialogs);
        database = std::make_unique<TLwDatabase>();
        database->SetDatabaseName(QStringLiteral("A"));
        database->ErrOnNoUsr = false;
        database->SetConnectParams(db.Params());
        database->Open();
        previousCur = SetCurDatabase(database.get());
        query = std::make_unique<TLwQuery>();
        RunQueryLines(query.get(), false,
                      {QStringLiteral("CREATE TABLE emp (Id int PRIMARY KEY, FIO varchar(40) COLLATE ci,"
                                      " Prz int, Flag smallint, Summa numeric(19,4), Dt date,"
                                      " Note varchar(10) COLLATE ci);"),
                       QStringLiteral("INSERT INTO emp VALUES"
                                      " (1, 'Иванов', 1, 1, 100.5, '2026-12-10', 'x'),"
                                      " (2, 'ивашкин', 4, 0, 200, '2026-12-03', NULL),"
                                      " (3, 'Петров', 5, NULL, 100.499, '2026-12-02', ''),"
                                      " (4, 'Сидоров_1', 0, 2, 5, '2026-12-11', 'y'),"
                                      " (5, 'ПЕТРЕНКО', 2, 1, 9, '2026-11-01', NULL),"
                                      " (6, 'Си%доров', NULL, 0, 10, NULL, 'z')")});
    }
    void TearDown() override
    {
        query.reset();
        SetCurDatabase(previousCur);
        database.reset();
        SetDialogs(previousDialogs);
    }

    // The ids of the rows the WHERE text selects (every row for an empty one).
    QList<int> Ids(const QString& where)
    {
        QString sql = QStringLiteral("SELECT Id FROM emp");
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where;
        RunQueryLines(query.get(), true, {sql + QStringLiteral(" ORDER BY Id")});
        QList<int> ids;
        for (query->First(); !query->Eof(); query->Next())
            ids << query->FieldByName(QStringLiteral("Id")).AsInteger();
        return ids;
    }
    QList<int> Ids(TDBFlt& filter) { return Ids(filter.GetSql()); }

    TestDatabase db;
    RecordingDialogs dialogs;
    std::unique_ptr<TLwDatabase> database;
    std::unique_ptr<TLwQuery> query;

private:
    IDialogs* previousDialogs = nullptr;
    TLwDatabase* previousCur = nullptr;
};
