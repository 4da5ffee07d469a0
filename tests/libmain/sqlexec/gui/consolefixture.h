/*
 * Builds the surroundings a console window needs and gives tests short ways to type a script, run
 * it and read the outcome. SetUp puts the settings, alias file, alias resolver and modal runner in
 * place through global setters, and TearDown takes them out again once the window is gone. Open
 * has to come before Type, Execute and the reading helpers, because they all work on the window it
 * creates. A dialog that reaches the modal runner is handed to the callback in drive.
 */
#pragma once

#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlexec/gui/gridquery.h"
#include "libmain/sqlexec/sqlexecdata.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// The SQL console over a fresh database of the test server: the program's
// current database A opened through the alias "Good", an alias file with
// "Good" and "Bad" (a database that does not exist), settings files of the
// test, and every modal dialog driven by the test (drive) or cancelled.
class SqlConsoleTest : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("p.ini")));
        SetProgramSettings(settings.get());
        userSettings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("p.usr")));
        SetUserSettings(userSettings.get());
        QFile aliases(dir.filePath(QStringLiteral("Aliases.ini")));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write(AliasFileText().toUtf8());
        // Closed before its path is handed on, so the buffered text is on disk for whoever reads
        // the file.
        aliases.close();
        UseAliasFile(aliases.fileName());
        const PgParams good = db.Params();
        // Holds its own copy of the parameters. Case is ignored: "GOOD" gets them unchanged, "bad"
        // gets them with another dbname, and any other alias throws.
        previousResolver = SetAliasResolver([good](const QString& alias, int& commandTimeout, int& connectTimeout) {
            commandTimeout = 300;
            connectTimeout = 5;
            PgParams p = good;
            if (alias.compare(QStringLiteral("Bad"), Qt::CaseInsensitive) == 0)
                p[QStringLiteral("dbname")] = QStringLiteral("no_such_database_here");
            else if (alias.compare(QStringLiteral("Good"), Qt::CaseInsensitive) != 0)
                throw Exception(QStringLiteral("Алиас \"%1\" не найден").arg(alias));
            return p;
        });
        // The alias is set while A is closed and after the resolver is installed, so the reopening
        // can find it.
        a->Close();
        a->SetAliasName(QStringLiteral("Good"));
        a->Open();
        admin.Exec(QStringLiteral("CREATE TABLE person (id int PRIMARY KEY, name varchar(30), photo bytea)"));
        admin.Exec(
            QStringLiteral("INSERT INTO person VALUES (1, 'Иванов', '\\x01'), (2, NULL, NULL), (3, 'Петров', NULL)"));
        admin.Exec(QStringLiteral("CREATE TABLE dept (code int PRIMARY KEY, title varchar(40) NOT NULL)"));
        admin.Exec(QStringLiteral("INSERT INTO dept VALUES (10, 'Бухгалтерия')"));
        // Shows the dialog without a loop of its own, so the test never blocks. With no drive set
        // the result stays 0, which is QDialog::Rejected.
        previousRunner = SetModalRunner([this](QDialog& d) {
            d.show();
            QApplication::processEvents();
            if (drive) {
                // Runs a copy, so a step may assign the next step to drive without destroying the
                // function being executed.
                auto step = drive;
                step(d);
            }
            return d.result();
        });
        SqlExecData().Clear();
    }
    void TearDown() override
    {
        // Goes first: as a member it would otherwise outlive TearDown and be destroyed with the
        // settings already detached.
        window.reset();
        SqlExecData().Clear();
        if (SqlExecDatabase()->Connected())
            SqlExecDatabase()->Close();
        SetModalRunner(previousRunner);
        SetAliasResolver(previousResolver);
        UseAliasFile(QString());
        SetProgramSettings(nullptr);
        SetUserSettings(nullptr);
        TwoConnections::TearDown();
    }
    // Called from SetUp, not from a constructor, so an override in a derived fixture takes effect.
    virtual QString AliasFileText() const { return QStringLiteral("[Good]\nServer=x\n[Bad]\nServer=x\n"); }

    // The console as ShowSqlConsole makes it, shown as a free window.
    TformSqlExec* Open(bool aliasChoice = false)
    {
        // The fixture keeps ownership; the returned pointer is good until the next Open or until
        // window is reset.
        window = std::make_unique<TformSqlExec>();
        window->SetAliasChoice(aliasChoice);
        window->SetDatabase(QString());
        window->show();
        QApplication::processEvents();
        return window.get();
    }
    // Replaces the whole text through key events. "a\nb" becomes a, Return, b; a trailing newline
    // ends with a Return.
    void Type(const QString& text)
    {
        window->eSql()->setFocus();
        window->eSql()->selectAll();
        QTest::keyClick(window->eSql(), Qt::Key_Delete);
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(window->eSql(), Qt::Key_Return);
            TypeText(window->eSql(), lines[i]);
        }
    }
    // Back in the console (as after a click on it once a dialog has gone), Ctrl+E.
    void Execute()
    {
        window->activateWindow();
        QApplication::processEvents();
        QTest::keyClick(window->eSql(), Qt::Key_E, Qt::ControlModifier);
    }
    // A missing name is recorded as a non-fatal failure and null is returned, so the caller still
    // has to check the pointer.
    QAction* MenuItem(const char* name) const
    {
        auto* action = window->MainMenu()->findChild<QAction*>(QString::fromLatin1(name));
        if (!action)
            ADD_FAILURE() << name;
        return action;
    }
    int Page() const { return window->Pages()->currentIndex(); }
    QString Result() const { return window->eRes()->toPlainText(); }
    QStringList QueryLines() const
    {
        QStringList lines;
        for (int i = 0; i < window->eQuerys()->count(); ++i)
            lines << window->eQuerys()->itemText(i);
        return lines;
    }

    // Declared before the settings objects and so destroyed after them: the directory outlasts the
    // objects whose files lie in it.
    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> settings;
    std::unique_ptr<TLwIniFile> userSettings;
    std::unique_ptr<TformSqlExec> window;
    std::function<void(QDialog&)> drive;
    TModalRunner previousRunner;
    TAliasResolver previousResolver;
};
