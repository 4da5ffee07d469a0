/*
 * Drives the DBF window against files written for each test: loading marked files into tables,
 * writing CREATE TABLE scripts and showing a file's records. The main window step clicks and
 * presses as a user would, and the field dialogs that a press brings up are answered by further
 * steps, run while that press is still waiting. A row named прежняя in a table tells whether a
 * load has replaced its contents. Two tests keep a second administrator's session beside the
 * program's to see when the lock of a load is taken, and on which table.
 */
#include "admin/gui/formdbftool.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/sqlexec/gui/formfieldstable.h"
#include "tests/admin/dbfsample.h"
#include "tests/admin/gui/admstart.h"
#include "tests/admin/suiteadmin.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

namespace {

// One numeric, one character and one memo field. The numeric one is four wide and is written from
// text, so a wrong number such as 6x fits into it.
const QList<DbfSampleField> kCodes{
    {QStringLiteral("CODE"), 'N', 4}, {QStringLiteral("NAME"), 'C', 30}, {QStringLiteral("NOTE"), 'M', 10}};

// The seam of the recording dialogs, noting how many files were still
// marked each time "Ok" was said.
class MarksAtOk final : public IDialogs {
public:
    // Only a reference is kept, so the inner dialogs have to outlive this object.
    MarksAtOk(RecordingDialogs& inner) : inner_(inner) {}
    // Null until the window's step sets it; an "Ok" said before that is passed on without being
    // counted.
    TFormDbfTool* Form = nullptr;
    QList<int> Marks;

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) override
    {
        // The marks are counted before the message is passed on, so the file just reported is
        // still among them if its mark goes only after the "Ok". Three marked files then give 3,
        // 2, 1; unmarking before the message would give 2, 1, 0.
        if (text == QLatin1String("Ok") && Form)
            Marks.append(static_cast<int>(Form->GridFiles()->Grid()->Marks().size()));
        // Passing the call on lets the inner dialogs record the text and give the queued answer
        // just as they would without this layer.
        return inner_.MessageDlg(text, type, buttons, caption);
    }
    int MessageDlgDetailed(const QString& text, const QString& detail, TMsgDlgType type, TMsgDlgButtons buttons,
                           const QString& caption) override
    {
        return inner_.MessageDlgDetailed(text, detail, type, buttons, caption);
    }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        return inner_.InputQuery(caption, prompt, value);
    }
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        return inner_.OpenFileName(caption, dir, filter);
    }
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        return inner_.SaveFileName(caption, dir, filter);
    }
    QString ChooseFolder(const QString& caption, const QString& dir) override
    {
        return inner_.ChooseFolder(caption, dir);
    }

private:
    RecordingDialogs& inner_;
};

// Gives each test an empty folder that the window opens on, and the helpers that work the grid and
// the field dialog. The second administrator exists only in tests that call
// WithAnotherAdministrator.
class DbfToolWindow : public AdmStartTest {
protected:
    void SetUp() override
    {
        AdmStartTest::SetUp();
        folder_ = dir_.filePath(QStringLiteral("dbf"));
        ASSERT_TRUE(QDir().mkpath(folder_));
        // Written before the program is opened, so the window comes up with this folder already in
        // its path field.
        ini_->WriteString(QStringLiteral("Dbf"), QStringLiteral("DbfPath"), folder_);
    }
    void TearDown() override
    {
        // The session goes before the administrator who opened it, and both go before the base
        // class takes down what they were made from. Where a test made neither, the resets do
        // nothing.
        otherSession_.reset();
        other_.reset();
        AdmStartTest::TearDown();
    }
    void WriteCodes(const QString& name, const QList<QStringList>& rows)
    {
        // The rows give values for CODE and NAME only, leaving NOTE without one. Writing a name a
        // second time replaces the file, which is how a test changes a file already in the list.
        WriteSample(QDir(folder_).filePath(name), DbfSampleBytes(kCodes, rows));
    }
    // Clicks the file's row, with Ctrl to mark it.
    void ClickFile(TFormDbfTool& form, int row, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        ASSERT_NE(qobject_cast<TGridDbfFiles*>(form.GridFiles()), nullptr);
        TLwDBGrid* grid = form.GridFiles()->Grid();
        // The row and the last column make up the cell to click. visualRect is in the viewport's
        // coordinates, so the click has to go to the viewport and not to the grid itself.
        const QModelIndex index = grid->model()->index(row, grid->model()->columnCount() - 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys, grid->visualRect(index).center());
        QApplication::processEvents();
    }
    void Press(TFormDbfTool& form, QAction* action)
    {
        // Clicks the button that the tool bar made for the action instead of triggering the
        // action, so the action has to be on that bar. The call comes back only after the dialogs
        // opened by the click are done.
        QTest::mouseClick(form.GridFiles()->ButtonBar()->widgetForAction(action), Qt::LeftButton);
        QApplication::processEvents();
    }
    // The user's answer to the choice of the fields each file's script
    // asks first: the table it offers noted, the fields kept as ticked.
    static void KeepFields(QStringList& offered, QWidget* window)
    {
        auto* fields = qobject_cast<TFormFieldsTable*>(window);
        ASSERT_NE(fields, nullptr);
        // The offered name is noted with its quotes, as in "codes_a", before F2 accepts the dialog
        // and it goes away.
        offered << fields->ETable()->text();
        QTest::keyClick(fields, Qt::Key_F2);
    }
    QStringList Names(const QString& table)
    {
        // The table name goes into the statement as it stands, so a name that needs quotes has to
        // bring them. The test's own connection sees a load's rows only once they are committed,
        // and the order by code keeps the result stable.
        const PgResult r = db_.Connection().Exec(QStringLiteral("SELECT name FROM %1 ORDER BY code").arg(table));
        QStringList names;
        for (int i = 0; i < r.RowCount(); ++i)
            names << r.TextAt(i, 0);
        return names;
    }

    // The user's answer to the choice of the fields: the table renamed as
    // typed over the offered name, the fields kept as ticked.
    static void RenameTarget(const QString& name, QWidget* window)
    {
        auto* fields = qobject_cast<TFormFieldsTable*>(window);
        ASSERT_NE(fields, nullptr);
        // Selecting everything first makes the typed name replace the offered one instead of being
        // added to it.
        QTest::keyClick(fields->ETable(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(fields->ETable(), name);
        QTest::keyClick(fields, Qt::Key_F2);
    }
    // Sessions of the test database other than the test's own that wait in
    // an open transaction.
    int WaitingTransactions()
    {
        // pg_backend_pid leaves out the session that asks. The % also takes in transactions that
        // have failed but are still open, whose state has "(aborted)" after the same words.
        return Scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                                     " AND pid <> pg_backend_pid() AND state LIKE 'idle in transaction%'"));
    }
    void MakeCodesTable(const char* name)
    {
        // The one %1 argument fills both places in the text. Row 99 is there to be lost: a load
        // clears the table first, so the row survives only where no load was completed.
        db_.Connection().Exec(QStringLiteral("CREATE TABLE %1 (code int, name varchar(30), note text);"
                                             "INSERT INTO %1 VALUES (99, 'прежняя', NULL)")
                                  .arg(QLatin1String(name)));
    }
    // The file codes_a.dbf beside the tables codes_a and codes_b, and
    // another administrator with a session of his own on the database.
    void WithAnotherAdministrator()
    {
        MakeCodesTable("codes_a");
        MakeCodesTable("codes_b");
        WriteCodes(QStringLiteral("codes_a.dbf"), {{QStringLiteral("1"), QStringLiteral("Новая")}});
        // A login of his own, so that a refusal can name him and not the test's user as the one
        // who is loading.
        other_ = std::make_unique<SuiteAdmin>(db_.Connection(), QStringLiteral("dbfadm"), QStringLiteral("DbfOther"),
                                              db_.Params());
        otherSession_ = other_->Open(QStringLiteral("DbfOtherLoad"), db_.Params());
    }
    // Another administrator's session in the middle of a load of the table
    // (its name as his load writes it) until the transaction ends.
    static void StartLoading(TLwDatabase& session, const QString& table)
    {
        // The lock lasts as long as this transaction, so the caller has to end it with Rollback.
        // The query object may go at the end of the function without letting the lock go.
        session.StartTransaction();
        TLwQuery query(&session);
        // An empty answer means the lock was taken; otherwise the answer names the one who holds
        // it.
        ASSERT_EQ(TakeTableLoadLock(query, table), QString());
    }

    QString folder_;
    std::unique_ptr<SuiteAdmin> other_;
    std::unique_ptr<TLwDatabase> otherSession_;
};

TEST_F(DbfToolWindow, insert_loads_the_three_marked_files_one_by_one_and_stops_at_a_broken_one)
{
    for (const char* t : {"codes_a", "codes_b", "codes_c"})
        db_.Connection().Exec(QStringLiteral("CREATE TABLE %1 (code int, name varchar(30), note text);"
                                             "INSERT INTO %1 VALUES (99, 'прежняя', NULL)")
                                  .arg(QLatin1String(t)));
    // The names hold a quote, a semicolon, dashes and a backslash, characters with a meaning in
    // SQL text. They have to arrive as plain data; the one with the backslash is compared at the
    // end.
    WriteCodes(QStringLiteral("codes_a.dbf"), {{QStringLiteral("1"), QStringLiteral("Анна O'Нил; --")}});
    WriteCodes(QStringLiteral("codes_b.dbf"), {{QStringLiteral("2"), QStringLiteral("Борис \\")}});
    WriteCodes(QStringLiteral("codes_c.dbf"), {{QStringLiteral("3"), QStringLiteral("Вера")}});
    Open();
    // The counting layer goes over the recording dialogs and is then put in place for the program.
    // Declared in this order, the replacement is undone before the layer it points to is
    // destroyed.
    MarksAtOk seam(dialogs_);
    ScopedDialogs scoped(seam);
    ModalSteps steps;
    steps.Then(QStringLiteral("FormDbfTool"), [&](QWidget* window) {
        auto* form = qobject_cast<TFormDbfTool*>(window);
        ASSERT_NE(form, nullptr);
        seam.Form = form;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("DBF"));
        EXPECT_EQ(form->BtnCancel()->text(), QStringLiteral("Закрыть"));
        EXPECT_EQ(form->EPath()->text(), folder_);
        ASSERT_EQ(form->GridFiles()->Files().RowCount(), 3);
        // A plain click does not mark the row, so the first file needs the later Ctrl click as
        // well to bring the marks to three.
        ClickFile(*form, 0);
        ClickFile(*form, 1, Qt::ControlModifier);
        ClickFile(*form, 2, Qt::ControlModifier);
        ClickFile(*form, 0, Qt::ControlModifier);
        ASSERT_EQ(form->GridFiles()->Grid()->Marks().size(), 3);
        // All three loads, with their field dialogs and messages, are over when this returns, so
        // the marks can be checked right away.
        Press(*form, form->GridFiles()->BtnInsert());
        EXPECT_TRUE(form->GridFiles()->Grid()->Marks().isEmpty());

        // The second file breaks: the first loads, the second stays marked,
        // the third is not reached, and the broken file's table keeps its rows.
        WriteCodes(QStringLiteral("codes_a.dbf"), {{QStringLiteral("5"), QStringLiteral("Снова")}});
        WriteCodes(QStringLiteral("codes_b.dbf"), {{QStringLiteral("6x"), QStringLiteral("Сломан")}});
        ClickFile(*form, 0, Qt::ControlModifier);
        ClickFile(*form, 1, Qt::ControlModifier);
        ClickFile(*form, 2, Qt::ControlModifier);
        Press(*form, form->GridFiles()->BtnInsert());
        // Left are the marks of the broken file and of the one after it; the first file's mark
        // went with its "Ok".
        EXPECT_EQ(form->GridFiles()->Grid()->Marks().size(), 2);
        form->resize(700, 420);
        Shot(*form, "gatehouse-dbftool-files");
        QTest::mouseClick(form->BtnCancel(), Qt::LeftButton);
    });
    // Each file's fields are asked before it loads: the three files, then
    // the first again (the second breaks on reading, before its fields).
    QStringList offered;
    // Three dialogs in the first press and one in the second. The broken file may not ask, as
    // there is no fifth step to answer it.
    for (int i = 0; i < 4; ++i)
        steps.Then(QStringLiteral("FormFieldsTable"), [&](QWidget* w) { KeepFields(offered, w); });
    steps.Start();
    // One Yes for each press, whatever the number of files, and an Ok for each of the three loads
    // of the first one. The last "Ok" and the error have no answer queued.
    dialogs_.AnswerMessage(mrYes);
    dialogs_.AnswerMessage(mrOk);
    dialogs_.AnswerMessage(mrOk);
    dialogs_.AnswerMessage(mrOk);
    dialogs_.AnswerMessage(mrYes);
    Choose("NDbf");
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("\"codes_a\""), QStringLiteral("\"codes_b\""),
                                    QStringLiteral("\"codes_c\""), QStringLiteral("\"codes_a\"")}));
    // The mark of a file goes once its "Ok" is said.
    EXPECT_EQ(seam.Marks, (QList<int>{3, 2, 1, 3}));
    const QStringList texts = dialogs_.MessageTexts();
    // The first press gives one question and three "Ok", the second one question, one "Ok" and the
    // error: 4 + 3 = 7. The checks by index below depend on it.
    ASSERT_EQ(texts.size(), 7);
    EXPECT_EQ(texts.mid(0, 4), (QStringList{QStringLiteral("Данные будут очищены и добавлены новые. Вы согласны?"),
                                            QStringLiteral("Ok"), QStringLiteral("Ok"), QStringLiteral("Ok")}));
    EXPECT_EQ(texts.at(5), QStringLiteral("Ok"));
    EXPECT_TRUE(texts.at(6).contains(QStringLiteral("запись 1, поле CODE: неверное число \"6x\"")))
        << texts.at(6).toStdString();
    // Only the row of the second load is there, since each load clears the table before it fills
    // it.
    EXPECT_EQ(Names(QStringLiteral("codes_a")), QStringList{QStringLiteral("Снова")});
    EXPECT_EQ(Names(QStringLiteral("codes_b")), QStringList{QStringLiteral("Борис \\")});
    EXPECT_EQ(Names(QStringLiteral("codes_c")), QStringList{QStringLiteral("Вера")});
}

TEST_F(DbfToolWindow, create_writes_the_table_with_memo_as_varchar_and_view_shows_the_records)
{
    WriteCodes(QStringLiteral("КОДЫ.DBF"),
               {{QStringLiteral("1"), QStringLiteral("Первый")}, {QStringLiteral("2"), QStringLiteral("Второй")}});
    WriteCodes(QStringLiteral("gone.dbf"), {});
    Open();
    ModalSteps steps;
    steps.Then(QStringLiteral("FormDbfTool"), [&](QWidget* window) {
        auto* form = qobject_cast<TFormDbfTool*>(window);
        ASSERT_NE(form, nullptr);
        // A file that went after the list was read.
        ASSERT_TRUE(QFile::remove(QDir(folder_).filePath(QStringLiteral("gone.dbf"))));
        ClickFile(*form, 0, Qt::NoModifier);
        Press(*form, form->GridFiles()->BtnCreate());
        // A file that cannot be found adds no script to the text.
        EXPECT_TRUE(form->EMemo()->toPlainText().isEmpty());
        ClickFile(*form, 0, Qt::ControlModifier);
        ClickFile(*form, 1);
        Press(*form, form->GridFiles()->BtnCreate());
        Press(*form, form->GridFiles()->BtnCreate());
        EXPECT_EQ(form->Pages()->currentIndex(), 1);
        const QString text = form->EMemo()->toPlainText();
        // Two presses, two statements: the second script is added after the first and does not
        // take its place. The table keeps the capitals of the file name, while the field NOTE
        // turns up in small letters below.
        EXPECT_EQ(text.count(QStringLiteral("CREATE TABLE \"КОДЫ\"(")), 2) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\"note\"        VARCHAR(4000)"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(")\nGO"))) << text.toStdString();
        // "Очистить" takes the selection away, not the text.
        form->EMemo()->selectAll();
        QTest::mouseClick(form->BtnClear(), Qt::LeftButton);
        EXPECT_EQ(form->EMemo()->toPlainText(), text);
        EXPECT_FALSE(form->EMemo()->textCursor().hasSelection());
        Shot(*form, "gatehouse-dbftool-text");
        // A double click shows the file's records.
        TLwDBGrid* grid = form->GridFiles()->Grid();
        // Row 1 is the file still on the disk; gone.dbf stands before it at row 0.
        const QModelIndex index = grid->model()->index(1, grid->model()->columnCount() - 1);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        QApplication::processEvents();
        EXPECT_EQ(form->Pages()->currentIndex(), 2);
        EXPECT_EQ(form->LTable()->text(),
                  QStringLiteral("2 - ")
                      + QDir::toNativeSeparators(QDir(folder_).filePath(QStringLiteral("КОДЫ.DBF"))));
        EXPECT_EQ(form->DbfData().RowCount(), 2);
        ASSERT_NE(qobject_cast<TGridDbfTable*>(form->GridTable()), nullptr);
        EXPECT_TRUE(form->GridTable()->isVisible());
        Shot(*form, "gatehouse-dbftool-table");
        QTest::mouseClick(form->BtnCancel(), Qt::LeftButton);
    });
    // The script of each table made asks its fields first.
    QStringList offered;
    // Two scripts get as far as the fields; the missing file is reported without asking for any.
    for (int i = 0; i < 2; ++i)
        steps.Then(QStringLiteral("FormFieldsTable"), [&](QWidget* w) { KeepFields(offered, w); });
    steps.Start();
    Choose("NDbf");
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("\"КОДЫ\""), QStringLiteral("\"КОДЫ\"")}));
    // This message gives the path with forward slashes as Qt keeps it, unlike the label above the
    // records, which shows the system's own separators.
    EXPECT_EQ(dialogs_.MessageTexts().value(0),
              QStringLiteral("Файл :%1 не существует!").arg(QDir(folder_).filePath(QStringLiteral("gone.dbf"))));
    // Nothing reached the server.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'КОДЫ'")), 0);
}

// The dialog may stay open for as long as the user likes, so a transaction or lock held meanwhile
// would block others for just as long. The check is made from inside the field step, at the moment
// the program is waiting for the answer.
TEST_F(DbfToolWindow, the_fields_are_chosen_before_the_load_opens_its_transaction_or_takes_its_lock)
{
    WithAnotherAdministrator();
    Open();
    ModalSteps steps;
    steps.Then(QStringLiteral("FormDbfTool"), [&](QWidget* window) {
        auto* form = qobject_cast<TFormDbfTool*>(window);
        ASSERT_NE(form, nullptr);
        ClickFile(*form, 0);
        Press(*form, form->GridFiles()->BtnInsert());
        QTest::mouseClick(form->BtnCancel(), Qt::LeftButton);
    });
    // These starting values differ from all the expected ones, so a step that did not run fails
    // the test instead of passing unnoticed.
    int waiting = -1;
    int waitingWithOther = -1;
    QString holderWhileAsked = QStringLiteral("not asked");
    steps.Then(QStringLiteral("FormFieldsTable"), [&](QWidget* window) {
        // While the user thinks, the program holds nothing on the server:
        // another administrator may take the table's load in the meantime.
        waiting = WaitingTransactions();
        otherSession_->StartTransaction();
        TLwQuery query(otherSession_.get());
        holderWhileAsked = TakeTableLoadLock(query, QStringLiteral("\"codes_a\""));
        // The count does see a load that holds its lock.
        waitingWithOther = WaitingTransactions();
        // The other session has to let go before F2, or the load that F2 starts would find the
        // table locked and be refused.
        otherSession_->Rollback();
        QTest::keyClick(window, Qt::Key_F2);
    });
    steps.Start();
    dialogs_.AnswerMessage(mrYes);
    dialogs_.AnswerMessage(mrOk);
    Choose("NDbf");
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(waiting, 0);
    EXPECT_EQ(holderWhileAsked, QString());
    EXPECT_EQ(waitingWithOther, 1);
    EXPECT_EQ(
        dialogs_.MessageTexts(),
        (QStringList{QStringLiteral("Данные будут очищены и добавлены новые. Вы согласны?"), QStringLiteral("Ok")}));
    EXPECT_EQ(Names(QStringLiteral("codes_a")), QStringList{QStringLiteral("Новая")});
    // The load has let go of its lock: the other administrator may load.
    EXPECT_EQ(WaitingTransactions(), 0);
    // Takes the same lock once more from the other session, which works only if the finished load
    // no longer holds it.
    StartLoading(*otherSession_, QStringLiteral("\"codes_a\""));
    otherSession_->Rollback();
}

// The file is codes_a.dbf, but the user sends it to codes_b, which somebody else is loading. A
// lock chosen by the file's name would miss that and clear a table in use, so the lock has to
// follow the name given in the dialog.
TEST_F(DbfToolWindow, a_target_renamed_in_the_fields_is_loaded_under_its_own_lock)
{
    WithAnotherAdministrator();
    // The other administrator is loading codes_b.dbf into its table.
    StartLoading(*otherSession_, DbfTableName(QStringLiteral("codes_b.dbf")));
    // Every way of naming that table in the dialog reaches his lock.
    const QStringList renamed{QStringLiteral("\"codes_b\""), QStringLiteral("codes_b"), QStringLiteral("CODES_B"),
                              QStringLiteral("public.codes_b")};
    QStringList before;
    Open();
    ModalSteps steps;
    steps.Then(QStringLiteral("FormDbfTool"), [&](QWidget* window) {
        auto* form = qobject_cast<TFormDbfTool*>(window);
        ASSERT_NE(form, nullptr);
        ClickFile(*form, 0);
        // Each press is one attempt with the next spelling, and all of them are refused while the
        // other session holds the table.
        for (qsizetype i = 0; i < renamed.size(); ++i)
            Press(*form, form->GridFiles()->BtnInsert());
        // Read before the other session lets go, so it shows the table as the refused attempts
        // left it.
        before = Names(QStringLiteral("codes_b"));
        // Once he is done, the renamed table takes the file's rows.
        otherSession_->Rollback();
        Press(*form, form->GridFiles()->BtnInsert());
        QTest::mouseClick(form->BtnCancel(), Qt::LeftButton);
    });
    // One step for each refused spelling, in the same order as the presses, and one more for the
    // load that goes through.
    for (const QString& name : renamed)
        steps.Then(QStringLiteral("FormFieldsTable"), [name](QWidget* w) { RenameTarget(name, w); });
    steps.Then(QStringLiteral("FormFieldsTable"), [](QWidget* w) { RenameTarget(QStringLiteral("\"codes_b\""), w); });
    steps.Start();
    QStringList expected;
    const QString confirm = QStringLiteral("Данные будут очищены и добавлены новые. Вы согласны?");
    const QString holder = QStringLiteral("%1 (%2)").arg(other_->Name(), QSysInfo::machineHostName());
    // A refused attempt costs two messages, the question and the refusal, and the refusal repeats
    // the table name as it was typed. Four attempts and the successful load make ten texts.
    for (const QString& name : renamed) {
        dialogs_.AnswerMessage(mrYes);
        dialogs_.AnswerMessage(mrOk);
        expected << confirm << QStringLiteral("Таблицу %1 сейчас загружает %2").arg(name, holder);
    }
    dialogs_.AnswerMessage(mrYes);
    dialogs_.AnswerMessage(mrOk);
    expected << confirm << QStringLiteral("Ok");
    Choose("NDbf");
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(dialogs_.MessageTexts(), expected);
    // Refused, nothing of the file reached the table; then all of it.
    EXPECT_EQ(before, QStringList{QStringLiteral("прежняя")});
    EXPECT_EQ(Names(QStringLiteral("codes_b")), QStringList{QStringLiteral("Новая")});
    // The table named after the file keeps its old row: renaming moves the whole load, the
    // clearing included.
    EXPECT_EQ(Names(QStringLiteral("codes_a")), QStringList{QStringLiteral("прежняя")});
}

} // namespace
