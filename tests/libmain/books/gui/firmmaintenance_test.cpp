/*
 * Exercises the utilities of the firm list: the usage check, the clean-up of unused firms and the
 * transfer of firms to individuals. LwDepend rows tell the program which columns refer to a firm,
 * and the fixture creates those tables with known references. A test marks firms, queues the
 * answer to the confirmation and triggers the menu item, in that order, as the item asks at once.
 * It then compares messages, progress lines, deletion marks, payments and the audit rows in
 * LwTablesLink. Two tests call the counting and the condition parsing directly, without a window.
 */
#include "libmain/books/firmusage.h"
#include "libmain/books/gui/firmwindows.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/util/progress.h"
#include "platform/exception.h"
#include "tests/libmain/books/gui/commonbooksupport.h"
#include "tests/libmain/refs/gui/recordingprogress.h"
#include "tests/support/modalrunnerfor.h"

#include <QPlainTextEdit>

namespace {

// Firm 1 is a private person paid as a firm (payments of kind 1) and
// receipted; firm 2 also has a contract, a column that holds firms only;
// firms 3 and 4 are referenced nowhere. Payments and receipts may refer to
// individuals too: kind 2 with the note 'a and b' marks a payment to an
// individual. A dependency on a missing table is ignored.
class FirmMaintenance : public CommonBookWindows {
protected:
    void SetUp() override
    {
        CommonBookWindows::SetUp();
        // The recording view takes the place of the current one, which is kept so that TearDown
        // can put it back.
        previousView = SetProgressView(&progress);
        // An LwDepend row holds the source table and its key, the referring table and column, and
        // an optional condition. Payments and receipts are listed for both Firm and Flat,
        // contracts for Firm alone. del is set to 0 because Firms() concatenates it, and a NULL
        // there would drop the firm from the text. The tables are created through admin, so
        // lw_users needs the grant to work with them.
        admin.Exec(QStringLiteral(
            "INSERT INTO Firm (code, shifr, name, Address) VALUES"
            " (1, 'F1', 'Иванов Иван Иванович', 'ул. Ленина, 1'), (2, 'F2', 'Ромашка', NULL),"
            " (3, 'F3', 'Лютик', NULL), (4, 'F4', 'Петров Петр', NULL);"
            "SELECT setval(pg_get_serial_sequence('firm','code'), 4);"
            "UPDATE Firm SET del=0;"
            "CREATE TABLE payments (id int, payee int, kind int, note varchar(20));"
            "INSERT INTO payments VALUES (1, 1, 1, NULL), (2, 1, 1, NULL), (3, 2, 1, NULL), (4, 1, 2, 'a and b');"
            "CREATE TABLE receipts (id int, payer int);"
            "INSERT INTO receipts VALUES (1, 1);"
            "CREATE TABLE contracts (id int, firm int);"
            "INSERT INTO contracts VALUES (1, 2);"
            "INSERT INTO LwDepend VALUES ('Firm', 'code', 'payments', 'payee', 'kind=1'),"
            " ('Flat', 'KeyCnt', 'payments', 'payee', 'kind = 2 AND note = ''a and b'''),"
            " ('Firm', 'code', 'receipts', 'payer', NULL), ('Flat', 'KeyCnt', 'receipts', 'payer', NULL),"
            " ('Firm', 'code', 'contracts', 'firm', NULL), ('Firm', 'code', 'ghosts', 'firm', NULL);"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON payments, receipts, contracts TO lw_users"));
    }
    void TearDown() override
    {
        // The runner goes first, since it may hold a lambda that refers to locals of the finished
        // test. The progress window is freed while the recording view is still set, and the view
        // is exchanged before the progress member is destroyed.
        SetModalRunner(nullptr);
        FreeProgressWindow();
        SetProgressView(previousView);
        CommonBookWindows::TearDown();
    }
    TGridFirm* OpenFirms()
    {
        auto made = std::make_unique<TGridFirm>();
        // The plain pointer is taken before ownership moves into OpenList; it gives the tests the
        // firm list under its own type.
        auto* firms = made.get();
        OpenList(BookNo(1), nullptr, std::move(made));
        return firms;
    }
    // Marks rows as a user does: the click makes the row current and Space then acts on the
    // current row.
    static void Mark(TGridSpr* l, const QStringList& shifrs)
    {
        for (const QString& shifr : shifrs) {
            ClickRow(l, shifr);
            QTest::keyClick(l->Grid(), Qt::Key_Space);
        }
    }
    static QAction* Item(TGridFirm* l, const char* name)
    {
        for (QAction* a : l->NUtils()->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        // An unknown name is recorded as a test failure and returned as null, which Run checks
        // before it uses the action.
        ADD_FAILURE() << name;
        return nullptr;
    }
    // Runs a "Утилиты" item as the menu offers it.
    static void Run(TGridFirm* l, const char* name)
    {
        // Visibility and enabling depend on the state of the list, so they are refreshed before
        // being checked. The check matters because triggering a disabled QAction does nothing, and
        // the test would then fail later for a less obvious reason. A failing ASSERT leaves only
        // this function, not the calling test.
        l->UpdateMenus();
        QAction* item = Item(l, name);
        ASSERT_TRUE(item && item->isVisible() && item->isEnabled()) << name;
        item->trigger();
        QApplication::processEvents();
    }
    // Gives each firm as code and deletion mark in key order, for example 'F1:0,F3:2', where 0 is
    // a firm in use and 2 one that was cleaned up or transferred.
    QString Firms()
    {
        return Scalar(QStringLiteral("SELECT string_agg(shifr || ':' || del, ',' ORDER BY code) FROM Firm")).toString();
    }
    QString Payments()
    {
        // One payment reads payee/kind/note, so the third one is '2/1/-'. Without COALESCE a
        // payment with no note would become NULL and vanish from the text.
        return Scalar(QStringLiteral("SELECT string_agg(payee || '/' || kind || '/' || COALESCE(note, '-'), ','"
                                     " ORDER BY id) FROM payments"))
            .toString();
    }
    QString Audit()
    {
        // A transfer reads 'Firm:1>Flat:' and the new key. A clean-up has no destination key,
        // which the dash stands for. With no audit rows the result is empty.
        return Scalar(QStringLiteral("SELECT string_agg(SrcTBL || ':' || SrcCode || '>' || DstTBL || ':' ||"
                                     " COALESCE(DstCode, '-'), ',' ORDER BY ID) FROM LwTablesLink"))
            .toString();
    }

    RecordingProgress progress;
    TProgressView* previousView = nullptr;
};

} // namespace

// --- usage check ---

TEST_F(FirmMaintenance, the_usage_check_reports_each_used_firm_with_its_tables_and_counts)
{
    TGridFirm* l = OpenFirms();
    // Marked in reverse on purpose: the report below still begins with F1.
    Mark(l, {QStringLiteral("F2"), QStringLiteral("F1")});
    dialogs.AnswerMessage(mrYes);
    QString caption;
    QStringList shown;
    ModalSteps user;
    // The report opens in a modal text window, so its contents are copied out here and Escape
    // closes it to let the menu item finish.
    user.Then(QStringLiteral("FormEditStrings"), [&](QWidget* w) {
        caption = w->windowTitle();
        shown = w->findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText().split(u'\n');
        QTest::keyClick(w, Qt::Key_Escape);
    });
    user.Start();
    Run(l, "NCheckUse");
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Начать проверку используемости 2 юр.лиц(а)?")});
    EXPECT_EQ(caption, QStringLiteral("Задействованно 2 юр.лиц(а)"));
    const QString dashes(42, u'-');
    // Firm 1 has three payments with its key as payee, but the fourth is of kind 2 and belongs to
    // an individual, so the condition kind=1 leaves 2. Tables without a hit are not listed, and
    // the missing table does not appear at all.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("Иванов Иван Иванович"), dashes,
                           QStringLiteral("Таблица: payments Поле: payee Встречается: 2 раз(а)"),
                           QStringLiteral("Таблица: receipts Поле: payer Встречается: 1 раз(а)"), dashes, QString(),
                           QStringLiteral("Ромашка"), dashes,
                           QStringLiteral("Таблица: contracts Поле: firm Встречается: 1 раз(а)"),
                           QStringLiteral("Таблица: payments Поле: payee Встречается: 1 раз(а)"), dashes, QString()}));
    EXPECT_EQ(Firms(), QStringLiteral("F1:0,F2:0,F3:0,F4:0"));
}

TEST_F(FirmMaintenance, the_check_and_the_search_for_unused_firms_say_when_there_is_nothing_to_show)
{
    struct Case {
        const char* item;
        QStringList marks;
        bool withoutDependencies;
        QString said;
    };
    // The order of the cases matters, because the dependencies deleted for the third one stay
    // deleted. F3 is referenced nowhere, so the check finds nothing used; F1 and F2 are both
    // referenced, so there is nothing to clean.
    const QList<Case> cases{
        {"NCheckUse", {QStringLiteral("F3")}, false, QStringLiteral("Нет задействованных юр.лиц")},
        {"NClearUnused", {QStringLiteral("F1"), QStringLiteral("F2")}, false, QStringLiteral("Нет юр.лиц для очистки")},
        // From here on the firms have no dependencies.
        {"NCheckUse", {QStringLiteral("F1")}, true, QStringLiteral("Нет критериев для оценки задействованности")},
        {"NClearUnused", {QStringLiteral("F3")}, true, QStringLiteral("Нет критериев для оценки задействованности")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item + (u' ' + c.said).toStdString());
        if (c.withoutDependencies)
            admin.Exec(QStringLiteral("DELETE FROM LwDepend WHERE SrcTbl='Firm'"));
        // Messages of the previous case are dropped, so that index 0 is again the confirmation and
        // index 1 the answer under test.
        dialogs.Clear();
        TGridFirm* l = OpenFirms();
        Mark(l, c.marks);
        dialogs.AnswerMessage(mrYes);
        Run(l, c.item);
        // value(1) gives an empty string when there is no second message, so a missing one shows
        // up as a failed comparison and not as an index out of range.
        EXPECT_EQ(dialogs.MessageTexts().value(1), c.said);
        EXPECT_EQ(dialogs.MessageTexts().size(), 2);
        EXPECT_EQ(Firms(), QStringLiteral("F1:0,F2:0,F3:0,F4:0"));
        EXPECT_TRUE(Audit().isEmpty());
    }
}

TEST_F(FirmMaintenance, two_hundred_fifty_firms_are_counted_each_with_its_own_references)
{
    // Adds firms 101 to 350 with a pattern that can be computed from the key: a payment unless it
    // divides by 3, a contract if it divides by 5. Firm 105 thus has a contract only, 110 has both
    // and 102 neither, so counts credited to the wrong firm would show.
    admin.Exec(
        QStringLiteral("INSERT INTO Firm (code, shifr, name, del) SELECT n, 'M' || n, 'Фирма ' || n, 0"
                       " FROM generate_series(101, 350) n;"
                       "INSERT INTO payments SELECT 100 + n, n, 1, NULL FROM generate_series(101, 350) n"
                       " WHERE n % 3 <> 0;"
                       "INSERT INTO contracts SELECT 100 + n, n FROM generate_series(101, 350) n WHERE n % 5 = 0"));
    QList<int> codes;
    for (int code = 101; code <= 350; ++code)
        codes.append(code);
    const QList<TDependItem> dependencies = ExistingDependencies(*BookNo(1));
    ASSERT_EQ(dependencies.size(), 3); // contracts, payments, receipts: the ghost left out
    const QList<TFirmUsage> usage = CountFirmUsage(*BookNo(1), dependencies, codes);
    ASSERT_EQ(usage.size(), 250);
    for (const TFirmUsage& firm : usage) {
        const int contracts = firm.Code % 5 == 0 ? 1 : 0;
        const int payments = firm.Code % 3 != 0 ? 1 : 0;
        // Counts runs parallel to the list of dependencies, here contracts, payments, receipts. A
        // table without a reference keeps its place with 0, and a firm with no references at all
        // is still returned.
        EXPECT_EQ(firm.Counts, (QList<int>{contracts, payments, 0})) << firm.Code;
        EXPECT_EQ(firm.Total, contracts + payments) << firm.Code;
        EXPECT_EQ(firm.Name, QStringLiteral("Фирма ") + QString::number(firm.Code));
    }
}

// --- clean-up ---

TEST_F(FirmMaintenance, a_firm_referenced_after_the_clean_up_list_was_made_is_not_purged)
{
    TGridFirm* l = OpenFirms();
    Mark(l, {QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4")});
    dialogs.AnswerMessage(mrYes);
    QStringList offered;
    bool checkHidden = false;
    // Stands in for the modal run of the clean-up list: it shows the window, works in it, hides it
    // and returns a dialog result. It is set before NClearUnused is triggered, because the list
    // opens inside that call.
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& shown) {
        auto& cleanup = static_cast<TGridFirm&>(shown);
        shown.show();
        QApplication::processEvents();
        offered = Shown(&cleanup);
        // The clean-up list is a firm list as well, but it must not offer the search and the check
        // a second time.
        checkHidden = !Item(&cleanup, "NCheckUse")->isVisible() && !Item(&cleanup, "NClearUnused")->isVisible();
        Mark(&cleanup, {QStringLiteral("F3"), QStringLiteral("F4")});
        // Another user refers to F4 while the clean-up list is open.
        admin.Exec(QStringLiteral("INSERT INTO payments VALUES (9, 4, 1, NULL)"));
        // Queued only now, as this confirmation belongs to the clean-up started from inside the
        // open list; the answer given earlier was used up by the search.
        dialogs.AnswerMessage(mrYes);
        Run(&cleanup, "NClearSelected");
        // F4 was free when the list was made and is kept because of the payment added since, so
        // the references are counted again at the moment of purging. F3 was purged and has left
        // the list.
        EXPECT_EQ(Shown(&cleanup), QStringList{QStringLiteral("F4")});
        shown.hide();
        return int(QDialog::Rejected);
    });
    Run(l, "NClearUnused");
    EXPECT_EQ(offered, (QStringList{QStringLiteral("F3"), QStringLiteral("F4")}));
    EXPECT_TRUE(checkHidden);
    // The numbers follow the narrowing: 3 firms marked, 2 found unused because F2 is referenced, 2
    // marked for purging. The last message names the one that was held back.
    EXPECT_EQ(dialogs.MessageTexts(), (QStringList{QStringLiteral("Начать проверку для очистки 3 юр.лиц(а)?"),
                                                   QStringLiteral("Найдено 2 юр.лиц(а) подходящих для очистки"),
                                                   QStringLiteral("Начать очистку 2 юр.лиц(а)?"),
                                                   QStringLiteral("Используются и не очищены:\r\nПетров Петр")}));
    EXPECT_EQ(Firms(), QStringLiteral("F1:0,F2:0,F3:2,F4:0"));
    EXPECT_EQ(Audit(), QStringLiteral("Firm:3>Удален:-"));
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F4")}));
}

TEST_F(FirmMaintenance, a_firm_group_with_members_is_kept_by_the_clean_up_and_an_empty_group_goes)
{
    // The asterisk in flggrp makes a row a group. Firm 3 is moved below G1 by its path, which is
    // the root followed by the group's code and a closing backslash.
    admin.Exec(QStringLiteral("INSERT INTO Firm (code, shifr, name, del, path, flggrp) VALUES"
                              " (5, 'G1', 'Поставщики', 0, '\\', '*'), (6, 'G2', 'Пустая', 0, '\\', '*');"
                              "UPDATE Firm SET path = '\\G1\\' WHERE code = 3"));
    TGridFirm* l = OpenFirms();
    Mark(l, {QStringLiteral("G1"), QStringLiteral("G2")});
    dialogs.AnswerMessage(mrYes);
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& shown) {
        auto& cleanup = static_cast<TGridFirm&>(shown);
        shown.show();
        QApplication::processEvents();
        Mark(&cleanup, {QStringLiteral("G1"), QStringLiteral("G2")});
        dialogs.AnswerMessage(mrYes);
        Run(&cleanup, "NClearSelected");
        shown.hide();
        return int(QDialog::Rejected);
    });
    Run(l, "NClearUnused");
    // No dependency table refers to either group, so G1 is kept only because of the member in its
    // path. G2 has none and gets the mark 2.
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Используются и не очищены:\r\nПоставщики"));
    EXPECT_EQ(Firms(), QStringLiteral("F1:0,F2:0,F3:0,F4:0,G1:0,G2:2"));
}

// --- transfer to individuals ---

TEST_F(FirmMaintenance, a_firm_with_individual_counterparts_becomes_an_individual_and_a_firm_only_one_stays)
{
    TGridFirm* l = OpenFirms();
    Mark(l, {QStringLiteral("F1"), QStringLiteral("F2")});
    dialogs.AnswerMessage(mrYes);
    Run(l, "NToFlat");
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Начать пререброску 2 юр.лиц(а) в физические лица?")});
    // The key is generated on insertion, so it is read back and built into the expected payments,
    // receipts and audit texts.
    const QString person = Scalar(QStringLiteral("SELECT KeyCnt FROM Flat WHERE NumCnt='F1'")).toString();
    ASSERT_FALSE(person.isEmpty());
    // The firm's single name is split into family name, name and patronymic, and the address is
    // copied. The expected text ends with the root path, an empty group flag and del 0. A NULL in
    // a column not wrapped in COALESCE would make the whole text NULL.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Family || '|' || Name || '|' || Patronymic || '|' || Address || '|' ||"
                                    " Path || '|' || COALESCE(FlgGrp, '') || '|' || del FROM Flat WHERE NumCnt='F1'"))
                  .toString(),
              QStringLiteral("Иванов|Иван|Иванович|ул. Ленина, 1|\\||0"));
    // The payments to firm 1 now go to the person, marked as an individual's
    // with both values of the condition; the payment to individual 1 and
    // the one to firm 2 are as they were.
    EXPECT_EQ(Payments(),
              person + QStringLiteral("/2/a and b,") + person + QStringLiteral("/2/a and b,2/1/-,1/2/a and b"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT payer FROM receipts")).toString(), person);
    EXPECT_EQ(Firms(), QStringLiteral("F1:2,F2:0,F3:0,F4:0"));
    EXPECT_EQ(Audit(), QStringLiteral("Firm:1>Flat:") + person);
    EXPECT_EQ(progress.caption, QStringLiteral("Переброска юр.лиц в физические лица"));
    const QString dashes(42, u'-');
    // Firm 2 is checked and given up at the contract, because contracts has no matching Flat
    // dependency to move the reference to. That does not stop the run: the closing line still
    // counts the one firm transferred.
    EXPECT_EQ(
        progress.Lines(),
        (QStringList{QStringLiteral("Подготовка"), dashes, QStringLiteral("Иванов Иван Иванович"),
                     QStringLiteral("Проверка"), QStringLiteral("Проверка завершена"), QStringLiteral("Переброска"),
                     QStringLiteral("Переброска завершена"), dashes, QStringLiteral("Ромашка"),
                     QStringLiteral("Проверка"), QStringLiteral("Таблица: contracts Поле: firm Встречается: 1 раз(а)"),
                     QStringLiteral("Замена  невозможна"), dashes, QStringLiteral("1 записей успешно переброшено")}));
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4")}));
}

TEST_F(FirmMaintenance, a_transfer_failing_half_way_leaves_nothing_changed)
{
    // Receipts refuse every change after the payments were re-pointed.
    admin.Exec(QStringLiteral(
        "CREATE FUNCTION receipts_locked() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'receipts are closed'; END$$;"
        "CREATE TRIGGER receipts_locked BEFORE UPDATE ON receipts FOR EACH ROW EXECUTE FUNCTION receipts_locked()"));
    // Taken before the transfer, so the comparison afterwards shows that the payments already
    // re-pointed were rolled back.
    const QString payments = Payments();
    TGridFirm* l = OpenFirms();
    Mark(l, {QStringLiteral("F1")});
    dialogs.AnswerMessage(mrYes);
    Run(l, "NToFlat");
    // The new person has to be undone along with the references; otherwise an individual would
    // remain beside a firm that is still in use.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Flat")).toInt(), 0);
    EXPECT_EQ(Payments(), payments);
    EXPECT_EQ(Firms(), QStringLiteral("F1:0,F2:0,F3:0,F4:0"));
    EXPECT_TRUE(Audit().isEmpty());
    // Guards the index below, which reads the last line but one: the error comes there and the
    // summary after it.
    ASSERT_GE(progress.Lines().size(), 2);
    EXPECT_TRUE(progress.Lines()[progress.Lines().size() - 2].contains(QStringLiteral("receipts are closed")))
        << progress.Lines().join(u'|').toStdString();
    EXPECT_EQ(progress.Lines().last(), QStringLiteral("Нет юр.лиц для переброски"));
}

TEST_F(FirmMaintenance, only_a_conjunction_of_column_equalities_becomes_assignments)
{
    struct Case {
        QString condition;
        QList<QPair<QString, QString>> assignments; // empty with refused
        bool refused;
    };
    // An empty condition is valid and yields no assignments, which is different from a refusal. An
    // AND inside quotes is part of the value, while a lower-case and outside them separates two
    // equalities. Values keep their quotes, ready to be put into SQL. What names no single value
    // for a column, such as OR, IN or <>, is refused, and so is a column that payments does not
    // have.
    const QList<Case> cases{
        {QString(), {}, false},
        {QStringLiteral("kind=2"), {{QStringLiteral("kind"), QStringLiteral("2")}}, false},
        {QStringLiteral("kind = 2 and note = 'x AND y'"),
         {{QStringLiteral("kind"), QStringLiteral("2")}, {QStringLiteral("note"), QStringLiteral("'x AND y'")}},
         false},
        {QStringLiteral("kind=2 OR kind=3"), {}, true},
        {QStringLiteral("kind IN (2,3)"), {}, true},
        {QStringLiteral("kind<>1"), {}, true},
        {QStringLiteral("nosuch=1"), {}, true},
        {QStringLiteral("kind=2 AND (note='a' OR note='b')"), {}, true},
    };
    // The parser is given the database and the table besides the condition, as it has to know
    // which columns exist in order to refuse nosuch.
    const QString database = BookNo(1)->GetDatabaseName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        if (c.refused) {
            // A refusal is an exception and not an empty list, so a caller cannot mistake a
            // condition it is unable to fulfil for one that needs no assignment.
            EXPECT_THROW(ConditionAssignments(database, QStringLiteral("payments"), c.condition), Exception);
            continue;
        }
        EXPECT_EQ(ConditionAssignments(database, QStringLiteral("payments"), c.condition), c.assignments);
    }
}
