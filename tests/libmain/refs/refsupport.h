#pragma once

#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/refclass.h"
#include "libmain/refs/refrec.h"
#include "libmain/refs/sprref.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/ownedtables.h"
#include "tests/support/testrole.h"

#include <QList>

// A small book in the shared table, as the plain books of the system are.
class TTestSprRef : public TRefClass {
public:
    using TRefClass::TRefClass;
    TTableRec* CreateRec() override { return new TRefRec(GetDatabaseName()); }
    void SetupColumns() override
    {
        for (const char* role : {"shifr", "name", "del", "type"})
            MapColumn(QString::fromLatin1(role), QString::fromLatin1(role));
        Alias = QStringLiteral("Ref");
    }
};

// A book with groups in its own table: rows carry a group path such as
// \A\B\ and groups are marked "*".
class TTestGrpRef : public TRefClass {
public:
    using TRefClass::TRefClass;
    TTableRec* CreateRec() override
    {
        return new TTableRec(GetDatabaseName(), QStringLiteral("grpbook"), QStringLiteral("code"),
                             QStringLiteral("code"));
    }
    void SetupColumns() override
    {
        for (const char* role : {"shifr", "name", "del", "path", "flggrp"})
            MapColumn(QString::fromLatin1(role), QString::fromLatin1(role));
        Alias = QStringLiteral("G");
    }
    bool HasGroups() const override { return true; }
    QString GetRootPath() const override { return QStringLiteral("\\"); }
};

// A grouped book of the framework's group class over table grpbook
// (code, shifr, name, del, path, flggrp).
class TTestGroupBook : public TGrpRefClass {
public:
    using TGrpRefClass::TGrpRefClass;
    TTableRec* CreateRec() override
    {
        return new TTableRec(GetDatabaseName(), QStringLiteral("grpbook"), QStringLiteral("code"),
                             QStringLiteral("code"));
    }
    void SetupColumns() override
    {
        TGrpRefClass::SetupColumns();
        for (const char* role : {"shifr", "name", "del"})
            MapColumn(QString::fromLatin1(role), QString::fromLatin1(role));
        Alias = QStringLiteral("G");
    }
};

// The statement that makes table grpbook.
inline QString GroupBookTable()
{
    return QStringLiteral("CREATE TABLE grpbook (code int PRIMARY KEY, shifr varchar(20) COLLATE ci,"
                          " name varchar(60) COLLATE ci, del smallint, path varchar(100) COLLATE ci,"
                          " flggrp char(1) COLLATE ci)");
}

// Rows of grpbook in two levels of groups: A (\) holds B and X2, B holds X1;
// C holds X3; X9 lies at the root.
inline QString GroupBookRows()
{
    return QStringLiteral("INSERT INTO grpbook VALUES"
                          " (1,'A','Группа A',0,'\\','*'),"
                          " (2,'B','Группа B',0,'\\A\\','*'),"
                          " (3,'X1','Изделие один',0,'\\A\\B\\',' '),"
                          " (4,'X2','Изделие два',0,'\\A\\',' '),"
                          " (5,'C','Группа C',0,'\\','*'),"
                          " (6,'X3','Изделие три',0,'\\C\\',' '),"
                          " (7,'X9','Изделие девять',0,'\\',' ')");
}

// Rows of grpbook for the selection filters: group A holds A1 and group B,
// B holds B1; C lies at the root.
inline QString GroupBookFilterRows()
{
    return QStringLiteral("INSERT INTO grpbook VALUES"
                          " (1, 'A', 'Группа А', 0, '\\', '*'), (2, 'A1', 'Первый', 0, '\\A\\', ' '),"
                          " (3, 'B', 'Группа Б', 0, '\\A\\', '*'), (4, 'B1', 'Второй', 0, '\\A\\B\\', ' '),"
                          " (5, 'C', 'Третий', 0, '\\', ' ')");
}

// Tables that use the cities of book "Cities": orders (id, city) and, for
// addresses of kind 1, addresses (id, kind, city), as LwDepend lists them;
// rows (statements) fill them before the list names them. The tables then
// belong to the schema's owner, as tables a schema file made do.
inline QString CityUseTables(const QString& rows)
{
    return TablesOwnedAsSchemaFileTables(QStringLiteral("CREATE TABLE orders (id int, city int);"
                                                        "CREATE TABLE addresses (id int, kind int, city int);")
                                         + rows)
           + QStringLiteral("INSERT INTO LwDepend VALUES ('reference', 'code', 'orders', 'city', NULL),"
                            " ('reference', 'code', 'addresses', 'city', 'kind=1')");
}

// The consolidation audit rows, oldest first, as
// "<SrcTBL>:<SrcCode>-><DstTBL>:<DstCode> by <UserID>", with " now" when
// written within the last minute and " guid" when the duplicate's SrcID is
// set.
inline QStringList AuditLines(PgConnection& admin)
{
    const PgResult audit = admin.Exec(
        QStringLiteral("SELECT SrcTBL || ':' || SrcCode || '->' || DstTBL || ':' || DstCode || ' by ' || UserID"
                       " || CASE WHEN RegDate > now() - interval '1 minute' THEN ' now' ELSE '' END"
                       " || CASE WHEN SrcID IS NULL THEN '' ELSE ' guid' END FROM LwTablesLink ORDER BY ID"));
    QStringList lines;
    for (int row = 0; row < audit.RowCount(); ++row)
        lines << audit.ValueAt(row, 0).toString();
    return lines;
}

// Two sessions with the choice window replaced by a recorder: each call is
// kept, and the window answers from chooseCode (blank: closed without a choice).
// Made with kProcessChoiceWindow, the choice goes to the window the process
// has instead, and nothing is recorded.
class RefsTest : public TwoConnections {
protected:
    struct WindowCall {
        QVariant code;
        QString shifrText;
        QString nameText;
        bool full = false;
        bool selection = false;
    };
    enum TChoiceWindow { kRecordedChoiceWindow, kProcessChoiceWindow };

    explicit RefsTest(TChoiceWindow choiceWindow = kRecordedChoiceWindow) : choiceWindow_(choiceWindow) {}

    void SetUp() override
    {
        TwoConnections::SetUp();
        if (choiceWindow_ == kProcessChoiceWindow)
            return;
        previousWindow = SetRefSelectWindow([this](TRefSelectRequest& r) {
            windowCalls.append({r.code, r.shifrText, r.nameText, r.full, r.selection != nullptr});
            if (!chooseCode.isValid())
                return false;
            r.code = chooseCode;
            r.book.LocateCode(chooseCode);
            r.shifrText = r.book.FieldByRole(QStringLiteral("shifr"))->GetAsString();
            r.nameText = r.book.GetRecName();
            return true;
        });
    }
    void TearDown() override
    {
        if (choiceWindow_ == kRecordedChoiceWindow)
            SetRefSelectWindow(previousWindow);
        TwoConnections::TearDown();
        // The logins go after their sessions.
        if (clerkA) {
            a.reset();
            b.reset();
            clerkB.reset();
            clerkA.reset();
        }
    }

    // Sessions A and B as two ordinary users of the suite (logins of their
    // own in the users' group role) in place of the administrator; the
    // test's own tables are given to that role as the schema gives its own.
    void ReopenAsClerks(const QStringList& tables)
    {
        for (const QString& table : tables)
            admin.Exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO lw_users").arg(table));
        clerkA = std::make_unique<TestRole>(admin, QStringLiteral("clerka"));
        clerkB = std::make_unique<TestRole>(admin, QStringLiteral("clerkb"));
        qa.reset();
        qb.reset();
        a.reset();
        b.reset();
        a = Open(QStringLiteral("A"), clerkA->Name());
        b = Open(QStringLiteral("B"), clerkB->Name());
        SetCurDatabase(a.get());
        qa = std::make_unique<TLwQuery>(QStringLiteral("A"));
        qb = std::make_unique<TLwQuery>(QStringLiteral("B"));
    }
    std::unique_ptr<TestRole> clerkA;
    std::unique_ptr<TestRole> clerkB;

    void AddRow(int code, const QString& type, const QString& shifr, const QString& name, int del = 0)
    {
        admin.ExecParams(QStringLiteral("INSERT INTO reference (code, type, shifr, name, del) VALUES ($1,$2,$3,$4,$5)"),
                         {code, type, shifr, name, del});
    }

    // Cities 1..count of book "Cities": shifr C<n>, name "Город <n>".
    void AddCities(int count)
    {
        for (int code = 1; code <= count; ++code)
            AddRow(code, QStringLiteral("Cities"), QStringLiteral("C%1").arg(code),
                   QStringLiteral("Город %1").arg(code));
    }

    QList<WindowCall> windowCalls;
    QVariant chooseCode;

private:
    TChoiceWindow choiceWindow_;
    TRefSelectWindow previousWindow;
};
