/*
 * Supplies a list window over table doc together with the fixture that creates the table, fills it
 * and opens the window. SetUp prepares the database and the user settings, then a test calls Open,
 * which lets the test adjust the window before it executes. The fixture keeps ownership of the
 * window and destroys it first in TearDown.
 */
#pragma once

#include "libmain/comp/lwdbgrid.h"
#include "libmain/forms/gridtools.h"
#include "libmain/settings/lwinifile.h"
#include "tests/libmain/db/twoconnections.h"

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The standard list window over table doc (id, name, summa) of session A.
class TDocTools : public TGridTools {
    Q_OBJECT
public:
    TDocTools()
    {
        setObjectName(QStringLiteral("DocTools"));
        setWindowTitle(QStringLiteral("Документы"));
        resize(600, 400);
        qSelect()->SetDatabaseName(QStringLiteral("A"));
        TableName = QStringLiteral("doc");
        SetKeyFieldName(QStringLiteral("id"));
        IsChild = true;
    }
    void PrepareQuery() override
    {
        // The order by id fixes the rows: with the fixture's five documents, zero-based row 1 is
        // the document with id 2.
        qSelect()->SetSqlText(QStringLiteral("SELECT * FROM doc ORDER BY id"));
        TGridTools::PrepareQuery();
    }
    void GetColumnDefs(QStringList& lines) override { lines = ColumnDefs; }
    QStringList ColumnDefs{QStringLiteral("Код;id;6"), QStringLiteral("Название;name;20"),
                           QStringLiteral("Сумма;summa;10")};
    // Gives 0 when there is no row; the fixture's ids start at 1, so 0 cannot be taken for a
    // document.
    int CurrentId() const { return HasRows() ? GetDataSet()->FieldValue(QStringLiteral("id")).toInt() : 0; }
};

// A fresh database with five documents, user settings in a temporary file
// and the window opened as a free window.
class DocToolsTest : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        admin.Exec(QStringLiteral("CREATE TABLE doc (id integer PRIMARY KEY, name varchar(30), summa numeric(19,4))"));
        admin.Exec(QStringLiteral("INSERT INTO doc VALUES (1, 'Приказ', 10.5), (2, 'Счёт', 2), (3, 'Акт', 0.25), "
                                  "(4, 'Накладная', 100), (5, 'Приход', 7)"));
    }
    void TearDown() override
    {
        // The window is destroyed while the user settings and the database are still in place.
        list.reset();
        SetUserSettings(nullptr);
        TwoConnections::TearDown();
    }

    // The setup callback runs between construction and Execute, so it can still change ColumnDefs.
    // A second call replaces the window of the first, and pointers to the old one then dangle.
    TDocTools* Open(const std::function<void(TDocTools&)>& setup = nullptr)
    {
        list = std::make_unique<TDocTools>();
        if (setup)
            setup(*list);
        list->Execute();
        QApplication::processEvents();
        list->Grid()->setFocus();
        return list.get();
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<TDocTools> list;
};
