/*
 * Drives the consolidation of duplicate persons through the real windows against a database, from
 * the list's menu through the search criteria and the merge dialog to the rows that result. The
 * fixture seeds five persons with two dependent tables, and its helpers press the controls as a
 * user would. Modal windows block the call that opens them, so the answers are queued in
 * ModalSteps or dialogs before the press that needs them. Outcomes are compared mostly as one
 * string read back from the tables, which shows a partial write as readily as a missing one. Two
 * sessions, a and b, share the data in the tests of concurrent folding and locking.
 */
#include "libmain/books/flatref.h"
#include "libmain/books/gui/flatwindows.h"
#include "libmain/books/gui/formcorrectflat.h"
#include "libmain/forms/formdataset.h"
#include "libmain/util/progress.h"
#include "tests/libmain/books/gui/commonbooksupport.h"
#include "tests/libmain/refs/gui/correctrefsupport.h"
#include "tests/libmain/refs/gui/recordingprogress.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

const QString kNumCnt = QStringLiteral("numcnt");

// Persons 001..003 are one Петров Пётр Петрович written three times (002
// alone knows his phone, 003 has another document), 004 a namesake with
// another first name, 005 someone else. Salaries refer to persons, and so
// do deductions of kind 1 (LwDepend's condition): kind 2 keeps its person.
class FlatMerge : public CommonBookWindows {
protected:
    // The keys are written explicitly, so setval moves the sequence to 5 and the next person
    // inserted gets 6. The dependent tables are created by the admin connection, hence the GRANT
    // that lets the sessions' logins change them. A NULL condition in LwDepend means that every
    // row of salaries follows its person.
    void SetUp() override
    {
        CommonBookWindows::SetUp();
        admin.Exec(QStringLiteral(
            "INSERT INTO Flat (KeyCnt, NumCnt, Family, Name, Patronymic, del, Path, FlgGrp, Address, Passport, Phone)"
            " VALUES (1, '001', 'Петров', 'Пётр', 'Петрович', 0, '\\', ' ', 'ул. Ленина, 1', '5001 123456', NULL),"
            " (2, '002', 'Петров', 'Пётр', 'Петрович', 0, '\\', ' ', NULL, '5001 123456', '555'),"
            " (3, '003', 'Петров', 'Пётр', 'Петрович', 0, '\\', ' ', 'ул. Мира, 2', '5001 999999', NULL),"
            " (4, '004', 'Петров', 'Павел', 'Петрович', 0, '\\', ' ', NULL, '5001 123456', '777'),"
            " (5, '005', 'Иванов', 'Иван', 'Иванович', 0, '\\', ' ', NULL, NULL, NULL);"
            "SELECT setval(pg_get_serial_sequence('flat','keycnt'), 5);"
            "CREATE TABLE salaries (id int, person int);"
            "INSERT INTO salaries VALUES (1, 1), (2, 2), (3, 3), (4, 4), (5, 2);"
            "CREATE TABLE deductions (id int, payee int, kind int);"
            "INSERT INTO deductions VALUES (1, 2, 1), (2, 2, 2), (3, 3, 1);"
            "INSERT INTO LwDepend VALUES ('Flat', 'KeyCnt', 'salaries', 'person', NULL),"
            " ('Flat', 'KeyCnt', 'deductions', 'payee', 'kind = 1');"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON salaries, deductions TO lw_users"));
        // The former view is kept because progress belongs to the fixture and dies with it;
        // TearDown has to put the old one back.
        previousView = SetProgressView(&progress);
    }
    // The consolidation windows go first, while the books, the sessions and the progress view they
    // may use still exist. The base class is torn down last, the reverse of SetUp.
    void TearDown() override
    {
        windowB.reset();
        window.reset();
        FreeProgressWindow();
        SetProgressView(previousView);
        CommonBookWindows::TearDown();
    }
    TGridFlat* OpenPersons()
    {
        // The plain pointer is taken before the move, since OpenList takes over the unique_ptr and
        // leaves made empty.
        auto made = std::make_unique<TGridFlat>();
        auto* persons = made.get();
        OpenList(BookNo(kFlatRefNumber), nullptr, std::move(made));
        return persons;
    }
    // "Утилиты" / "Сведение справочника"; the modal windows that come up
    // are driven by the steps.
    static void RunMerge(TGridFlat* l, ModalSteps& steps)
    {
        // Relies on the merge being the first item of the utilities menu. A failed ASSERT_ leaves
        // only this helper, not the test, so callers also check how many steps were done.
        QAction* item = l->NUtils()->actions().first();
        ASSERT_EQ(item->objectName(), QStringLiteral("NMerge"));
        l->UpdateMenus();
        ASSERT_TRUE(item->isEnabled());
        // Has to precede the trigger, which does not return until the consolidation window has
        // been closed.
        steps.Start();
        item->trigger();
    }
    // The consolidation window of session A's (or B's) book over the codes.
    std::unique_ptr<TFormCorrectFlat> Open(TCustomRef* book, const QList<int>& codes)
    {
        // Mode, book and codes are all set before the window is shown. The codes are KeyCnt
        // values, so {1} opens it with person 001 as the source.
        auto w = std::make_unique<TFormCorrectFlat>();
        w->SetMode(kOpChange);
        w->SetRef(book);
        w->SetCodes(codes);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // "Поиск" with the criteria dialog answered by act.
    static void Search(TFormCorrectRef* w, const ModalSteps::Action& act)
    {
        // Exactly one criteria dialog must come up; the count catches a press that opens none, in
        // which case act would never have run and its checks would be silently skipped.
        ModalSteps user;
        user.Then(QStringLiteral("FormFindFlat"), act);
        user.Start();
        PressSearch(w);
        EXPECT_EQ(user.Done(), 1);
    }
    // Space toggles a check box, so ticking one that is already on turns it off. On a radio button
    // it selects that option.
    static void Tick(QAbstractButton* box)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
    // In the merge dialog, the receiver takes the field's value from the
    // band (1 the first duplicate).
    static void TakeFrom(QWidget* merge, const QString& caption, int band)
    {
        auto* grid = Child<QTableWidget>(merge, "Grid");
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, 0)->text() == caption) {
                grid->setFocus();
                // Column 0 holds the captions, so band 1 is column 2 and band 2 is column 3.
                grid->setCurrentCell(row, 1 + band);
                QTest::keyClick(grid->viewport(), Qt::Key_Space);
                return;
            }
        // Not fatal: the caller goes on to confirm the dialog, which keeps a missing caption from
        // leaving a modal window open.
        ADD_FAILURE() << caption.toStdString();
    }
    // "Объединить", the merge dialog driven by act and confirmed.
    int Consolidate(TFormCorrectRef* w, const ModalSteps::Action& act)
    {
        // Returns how many merge dialogs were driven: 1 when the dialog came up, 0 when the merge
        // was refused before it. The Yes is queued before the click, because the click returns
        // only after all the dialogs are over. The result says nothing about whether the merge
        // succeeded; State() or Consolidated() tells that.
        ModalSteps user;
        user.Then(QStringLiteral("FormMergeFlat"), [act](QWidget* d) {
            act(d);
            PressOk(d);
        });
        user.Start();
        dialogs.AnswerMessage(mrYes);
        QTest::mouseClick(w->BtnDo(), Qt::LeftButton);
        return user.Done();
    }
    // Who the salaries and deductions point at, the persons' deletion marks
    // and phones, and the audit rows.
    QString State()
    {
        // Four parts are joined by ' | '. With the seeded rows the first two are 1,2,3,4,2 and
        // 2,2,3, and a person reads as code:mark:phone, such as 002:0:555. COALESCE is needed
        // because a NULL phone would make the person's whole entry NULL, and string_agg would
        // leave it out.
        return Scalar(
                   QStringLiteral("SELECT (SELECT string_agg(person::text, ',' ORDER BY id) FROM salaries) || ' | ' ||"
                                  " (SELECT string_agg(payee::text, ',' ORDER BY id) FROM deductions) || ' | ' ||"
                                  " (SELECT string_agg(NumCnt || ':' || del || ':' || COALESCE(Phone, '-'), ','"
                                  " ORDER BY KeyCnt) FROM Flat) || ' | ' ||"
                                  " (SELECT count(*) FROM LwTablesLink)"))
            .toString();
    }

    RecordingProgress progress;
    TProgressView* previousView = nullptr;
    // The window of session A, and below it that of session B; both are released in TearDown if a
    // test has not done so.
    std::unique_ptr<TFormCorrectFlat> window;
    std::unique_ptr<TFormCorrectFlat> windowB;
};

// The book keeps one full-name column FIO in place of the three.
void ToOneNameLayout(PgConnection& admin)
{
    // The trigger is dropped first so that filling FIO cannot fire it, and FIO is filled before
    // the columns it is made of disappear. concat_ws skips NULL parts, so a missing patronymic
    // leaves no stray space. A session that may already hold the book must clear its RefList
    // afterwards to see the new layout.
    admin.Exec(QStringLiteral("DROP TRIGGER Flat_History ON Flat; ALTER TABLE Flat ADD COLUMN FIO varchar(100);"
                              "UPDATE Flat SET FIO = concat_ws(' ', Family, Name, Patronymic);"
                              "ALTER TABLE Flat DROP COLUMN Family CASCADE, DROP COLUMN Name, DROP COLUMN Patronymic"));
}

} // namespace

// The whole path from the menu. The three steps are nested rather than consecutive: the search and
// merge dialogs both open while the first step is still running inside the consolidation window.
TEST_F(FlatMerge, duplicates_found_by_their_names_fold_into_the_receiver_with_every_reference_and_the_chosen_phone)
{
    TGridFlat* l = OpenPersons();
    ClickRow(l, QStringLiteral("001"), kNumCnt); // nothing marked: the current person
    QStringList sources;
    QStringList candidates;
    QStringList offered;
    // Both flags start out opposite to the expected value, so a criteria dialog that never came up
    // fails the test.
    bool namePanel = false;
    bool fioPanel = true;
    ModalSteps user;
    user.Then(QStringLiteral("FormCorrectFlat"),
              [&](QWidget* w) {
                  auto* correct = static_cast<TFormCorrectFlat*>(w);
                  EXPECT_EQ(correct->windowTitle(), QStringLiteral("Сведение справочника"));
                  // The window's two lists are the individuals' own.
                  EXPECT_NE(dynamic_cast<TGridFlatSrc*>(correct->SourceList()), nullptr);
                  EXPECT_NE(dynamic_cast<TGridFlatDst*>(correct->DestList()), nullptr);
                  // The list inside the window hides its utilities menu, so a consolidation cannot
                  // be started from within another.
                  EXPECT_FALSE(static_cast<TGridFlat*>(correct->SourceList())->NUtils()->menuAction()->isVisible());
                  sources = Shown(correct->SourceList(), kNumCnt);
                  PressSearch(correct);
                  candidates = CandidatesOf(correct, kNumCnt);
                  SetReceiverByList(correct, kNumCnt, QStringLiteral("001"));
                  MarkCandidate(correct, kNumCnt, QStringLiteral("002"));
                  MarkCandidate(correct, kNumCnt, QStringLiteral("003"));
                  dialogs.AnswerMessage(mrYes);
                  QTest::mouseClick(correct->BtnDo(), Qt::LeftButton);
                  // Closes the consolidation window; without it the menu trigger in RunMerge would
                  // not return.
                  QTest::mouseClick(correct->BtnCancel(), Qt::LeftButton);
              })
        .Then(QStringLiteral("FormFindFlat"),
              [&](QWidget* w) {
                  auto* criteria = static_cast<TFormFindFlat*>(w);
                  // The criteria dialog is the one the firms' stands on too.
                  EXPECT_NE(dynamic_cast<TFormFindRef*>(w), nullptr);
                  EXPECT_EQ(w->windowTitle(), QStringLiteral("Критерии нахождения физ.лица"));
                  // Visibility is read while the dialog is open, because a closed dialog reports
                  // its panels as hidden.
                  namePanel = criteria->PName()->isVisible();
                  fioPanel = criteria->PFio()->isVisible();
                  // The family name is ticked already, so the two presses below make it three
                  // criteria. With the family name alone, 004 would be found as well.
                  EXPECT_TRUE(criteria->Criterion("Family")->isChecked()) << "the family name to begin with";
                  Tick(criteria->Criterion("Name"));
                  Tick(criteria->Criterion("Patronymic"));
                  PressOk(w);
              })
        .Then(QStringLiteral("FormMergeFlat"), [&](QWidget* w) {
            auto* grid = Child<QTableWidget>(w, "Grid");
            for (int row = 0; row < grid->rowCount(); ++row)
                offered << grid->item(row, 0)->text();
            TakeFrom(w, QStringLiteral("Телефон"), 1); // 002's
            PressOk(w);
        });
    RunMerge(l, user);
    EXPECT_EQ(user.Done(), 3);
    EXPECT_EQ(sources, QStringList{QStringLiteral("001")});
    EXPECT_TRUE(namePanel);
    EXPECT_FALSE(fioPanel);
    EXPECT_EQ(candidates, (QStringList{"001", "002", "003"})) << "004 has another first name";
    EXPECT_EQ(offered, (QStringList{"Фамилия", "Имя", "Отчество", "Адрес", "Документ", "Телефон", "Лиц.счет"}));
    // Salaries go from 1,2,3,4,2 to 1,1,1,4,1. Of the deductions 2,2,3 the middle one is of kind
    // 2, misses the condition and stays with 002, giving 1,2,1. The folded persons keep their rows
    // with del = 2, and each fold adds one audit row.
    EXPECT_EQ(State(), QStringLiteral("1,1,1,4,1 | 1,2,1 | 001:0:555,002:2:555,003:2:-,004:0:777,005:0:- | 2"));
    // Only the phone was taken from a duplicate, so the receiver keeps its own address although
    // 003 has another.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Address FROM Flat WHERE KeyCnt=1")).toString(),
              QStringLiteral("ул. Ленина, 1"));
    const QString user1 = QString::number(a->UserCode());
    EXPECT_EQ(AuditLines(admin), (QStringList{QStringLiteral("Flat:2->Flat:1 by ") + user1 + " now",
                                              QStringLiteral("Flat:3->Flat:1 by ") + user1 + " now"}));
    EXPECT_EQ(progress.Lines().last(), QStringLiteral("2 записей успешно объединено"));
    QStringList listed = Shown(l, kNumCnt);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"001", "004", "005"})) << "the list is read again";
}

// The ticked criteria must all hold. Family and document find 001, 002 and 004, while 003 has
// another document. An empty value matches only an empty one: with family, first name and phone
// ticked, 001 finds 003, which has no phone either, but not 002 with its 555.
TEST_F(FlatMerge, the_other_criteria_compare_address_document_and_phone_as_written)
{
    window = Open(BookNo(kFlatRefNumber), {1});
    struct Case {
        QStringList ticked;
        QStringList found;
    };
    // The source person 001 has an address and a document but no phone.
    for (const Case& c : {Case{{"Family", "Passport"}, {"001", "002", "004"}}, Case{{"Address"}, {"001"}},
                          Case{{"Family", "Name", "Phone"}, {"001", "003"}}, Case{{"Passport", "Phone"}, {"001"}}}) {
        Search(window.get(), [&](QWidget* w) {
            auto* criteria = static_cast<TFormFindFlat*>(w);
            // Tick toggles, so only the boxes whose state differs from the wanted one are pressed.
            // This holds whatever the dialog has ticked when it opens.
            for (const char* field : {"Family", "Name", "Patronymic", "Address", "Passport", "Phone"})
                if (criteria->Criterion(field)->isChecked() != c.ticked.contains(QLatin1String(field)))
                    Tick(criteria->Criterion(field));
            PressOk(w);
        });
        // Equality also proves that each search replaces the candidates of the one before: 002 and
        // 004 from the first case must be gone in the second.
        EXPECT_EQ(CandidatesOf(window.get(), kNumCnt), c.found) << c.ticked.join(u',').toStdString();
    }
}

TEST_F(FlatMerge, the_one_name_layout_matches_the_full_name_by_the_chosen_option_and_needs_a_criterion)
{
    ToOneNameLayout(admin);
    // Shapes the names so that the options tell them apart: 001 begins with the full name of 002,
    // 003 ends with it, and 004 does not contain it.
    admin.Exec(QStringLiteral("UPDATE Flat SET FIO = 'Петров Пётр' WHERE KeyCnt = 2;"
                              "UPDATE Flat SET FIO = 'Иван Петров Пётр' WHERE KeyCnt = 3"));
    // Drops the books the session has loaded, so that BookNo below builds this one from the
    // changed columns.
    a->RefList->Clear();
    window = Open(BookNo(kFlatRefNumber), {2});

    bool stays = false;
    bool focused = false;
    Search(window.get(), [&](QWidget* w) {
        auto* criteria = static_cast<TFormFindFlat*>(w);
        EXPECT_TRUE(criteria->PFio()->isVisible());
        EXPECT_FALSE(criteria->PName()->isVisible());
        EXPECT_TRUE(criteria->Criterion("FIO")->isChecked());
        EXPECT_TRUE(Child<QWidget>(w, "eFIOOpt")->isEnabled());
        // Unticking the only criterion also disables the match options. The OK that follows must
        // be refused with a message, leave the dialog open and put the focus back on FIO.
        Tick(criteria->Criterion("FIO"));
        EXPECT_FALSE(Child<QWidget>(w, "eFIOOpt")->isEnabled());
        PressOk(w);
        stays = w->isVisible();
        focused = w->focusWidget() == criteria->Criterion("FIO");
        // The dialog is still open after the refusal, so it has to be cancelled here or the search
        // would never return.
        QTest::keyClick(w, Qt::Key_F10);
    });
    EXPECT_TRUE(stays);
    EXPECT_TRUE(focused);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Необходимо задействовать один из критериев")});
    EXPECT_TRUE(CandidatesOf(window.get(), kNumCnt).isEmpty()) << "a cancelled search finds nothing";

    // The source person is "Петров Пётр".
    struct Case {
        int option;
        QStringList found;
    };
    // Option 0 takes names that begin with the source's, 1 those that end with it, 2 those that
    // contain it anywhere and 3 only an equal one. The source person is among the results each
    // time, since a name satisfies all four against itself.
    for (const Case& c :
         {Case{0, {"001", "002"}}, Case{1, {"002", "003"}}, Case{2, {"001", "002", "003"}}, Case{3, {"002"}}}) {
        // Counts on each new dialog opening with FIO ticked, although the cancelled one had it
        // off; a disabled option would ignore the key.
        Search(window.get(), [&](QWidget* w) {
            Tick(Child<QRadioButton>(w, QStringLiteral("eFIOOpt%1").arg(c.option).toLatin1().constData()));
            PressOk(w);
        });
        EXPECT_EQ(CandidatesOf(window.get(), kNumCnt), c.found) << c.option;
    }
}

// The error comes in the middle of the work: the salaries of 002 are moved to 001 first, then the
// trigger raises on the row of 003. The moves, the deletion marks, the phone and the audit rows
// must therefore all belong to one transaction.
TEST_F(FlatMerge, a_failure_half_way_leaves_every_reference_and_the_receivers_values_as_they_were)
{
    window = Open(BookNo(kFlatRefNumber), {1});
    Search(window.get(), [](QWidget* w) { PressOk(w); });
    SetReceiverByList(window.get(), kNumCnt, QStringLiteral("001"));
    MarkCandidate(window.get(), kNumCnt, QStringLiteral("002"));
    MarkCandidate(window.get(), kNumCnt, QStringLiteral("003"));
    // The salaries of 003 cannot move, after those of 002 have.
    admin.Exec(QStringLiteral(
        "CREATE FUNCTION refuse_third() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN IF OLD.person = 3 THEN RAISE EXCEPTION 'salaries of 003 are closed'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER refuse_third BEFORE UPDATE ON salaries FOR EACH ROW EXECUTE FUNCTION refuse_third()"));
    const QString before = State();
    // The 1 shows that the merge dialog was confirmed, so the failure arose while writing and not
    // from an earlier refusal.
    EXPECT_EQ(Consolidate(window.get(), [](QWidget* w) { TakeFrom(w, QStringLiteral("Телефон"), 1); }), 1);
    EXPECT_EQ(State(), before) << "neither the references, the removals nor the phone of 002";
    EXPECT_TRUE(errorWindow.join(u'|').contains(QStringLiteral("salaries of 003 are closed")))
        << errorWindow.join(u'|').toStdString();
    EXPECT_FALSE(progress.lines.join(u'|').contains(QStringLiteral("успешно")));
    EXPECT_FALSE(window->Consolidated());
    // The candidates stay listed after the failure, so the user can try again from the same
    // window.
    EXPECT_EQ(CandidatesOf(window.get(), kNumCnt), (QStringList{"001", "002", "003", "004"}));
}

// Both windows search before either merges, so B still lists 002 after A has folded it. The
// refusal therefore has to come from the state of the database at the time of B's merge, not from
// B's list.
TEST_F(FlatMerge, a_person_another_user_folded_first_is_refused_and_nothing_of_the_second_merge_is_written)
{
    TCustomRef* bookB = b->RefList->RefByNumber(kFlatRefNumber);
    ASSERT_NE(bookB, nullptr);
    window = Open(BookNo(kFlatRefNumber), {1});
    windowB = Open(bookB, {4});
    Search(window.get(), [](QWidget* w) { PressOk(w); });
    Search(windowB.get(), [](QWidget* w) { PressOk(w); });
    SetReceiverByList(window.get(), kNumCnt, QStringLiteral("001"));
    MarkCandidate(window.get(), kNumCnt, QStringLiteral("002"));
    SetReceiverByList(windowB.get(), kNumCnt, QStringLiteral("004"));
    // 003 is marked before 002, so B has a duplicate it could fold before it meets the one already
    // gone.
    MarkCandidate(windowB.get(), kNumCnt, QStringLiteral("003"));
    MarkCandidate(windowB.get(), kNumCnt, QStringLiteral("002"));

    // Nothing is chosen in A's dialog, so 001 stays without a phone and 555 remains on the folded
    // row of 002.
    EXPECT_EQ(Consolidate(window.get(), [](QWidget*) {}), 1);
    const QString afterA = State();
    EXPECT_EQ(afterA, QStringLiteral("1,1,3,4,1 | 1,2,3 | 001:0:-,002:2:555,003:0:-,004:0:777,005:0:- | 1"));
    // B takes 002's phone into 004 and folds 003 and 002 there.
    EXPECT_EQ(Consolidate(windowB.get(), [](QWidget* w) { TakeFrom(w, QStringLiteral("Телефон"), 2); }), 1);
    EXPECT_EQ(State(), afterA) << "B's fold of 003 and its phone are not kept without 002";
    EXPECT_TRUE(dialogs.Calls().last().text.contains(QStringLiteral("(Код: 2) уже удалена")))
        << dialogs.Calls().last().text.toStdString();
    EXPECT_FALSE(windowB->Consolidated());
    EXPECT_EQ(CandidatesOf(windowB.get(), kNumCnt), (QStringList{"001", "003", "004"})) << "B sees A's fold";
}

// A card open for editing holds a lock on its person. B's merge must stop at that lock, name its
// holder, and leave A free to save.
TEST_F(FlatMerge, a_person_whose_card_another_user_has_open_is_not_folded_until_the_card_is_closed)
{
    TCustomRef* bookB = b->RefList->RefByNumber(kFlatRefNumber);
    ASSERT_NE(bookB, nullptr);
    windowB = Open(bookB, {1});
    Search(windowB.get(), [](QWidget* w) { PressOk(w); });
    SetReceiverByList(windowB.get(), kNumCnt, QStringLiteral("001"));
    MarkCandidate(windowB.get(), kNumCnt, QStringLiteral("002"));
    const QString before = State();

    // User A edits 002 while B presses "Объединить".
    TGridFlat* l = OpenPersons();
    ClickRow(l, QStringLiteral("002"), kNumCnt);
    QString refusal;
    // Starts at -1 so that a card that never opened is not taken for the expected 0.
    int merges = -1;
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFlat"), [&](QWidget* w) {
        ModalSteps mergeB;
        // Runs only if the merge is wrongly let through; cancelling the dialog then makes the test
        // fail instead of hang.
        mergeB.Then(QStringLiteral("FormMergeFlat"), [](QWidget* d) { QTest::keyClick(d, Qt::Key_F10); });
        mergeB.Start();
        QTest::mouseClick(windowB->BtnDo(), Qt::LeftButton);
        merges = mergeB.Done();
        refusal = dialogs.Calls().isEmpty() ? QString() : dialogs.Calls().last().text;
        // A saves after B's refused attempt, which shows that the attempt did not take the lock
        // away from the open card.
        Type(Child<QLineEdit>(w, "EAddress"), QStringLiteral("ул. Мира, 7"));
        PressOk(w);
    });
    EXPECT_EQ(merges, 0) << "refused before the merge dialog";
    QString user;
    QString workstation;
    // The name is read from session A's record, as it is A's lock that B must be told about.
    CurrentLockIdentity(BookNo(kFlatRefNumber)->Rec.get(), user, workstation);
    EXPECT_TRUE(refusal.contains(QStringLiteral("(Код: 2)")) && refusal.contains(QStringLiteral("Запись заблокирована"))
                && refusal.contains(user))
        << refusal.toStdString();
    // Still equal although A has changed the address of 002, because State() does not include
    // addresses.
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Address FROM Flat WHERE KeyCnt=2")).toString(),
              QStringLiteral("ул. Мира, 7"));

    // Once the card is closed the fold goes through, and the rows are free
    // again afterwards.
    EXPECT_EQ(Consolidate(windowB.get(), [](QWidget*) {}), 1);
    EXPECT_TRUE(windowB->Consolidated());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT del FROM Flat WHERE KeyCnt=2")).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwDocLocks")).toInt(), 0);
}

// Insert in the candidate list opens the book as a choice list. It leaves out persons who are
// already candidates, so after a search that found 001 to 004 only 005 remains to be picked.
TEST_F(FlatMerge, a_person_added_by_hand_comes_from_a_list_without_a_consolidation_of_its_own)
{
    window = Open(BookNo(kFlatRefNumber), {1});
    Search(window.get(), [](QWidget* w) { PressOk(w); });
    ASSERT_EQ(CandidatesOf(window.get(), kNumCnt), (QStringList{"001", "002", "003", "004"}));
    bool utilities = true;
    QStringList offered;
    ModalSteps user;
    user.Then(QStringLiteral("GridFlat"), [&](QWidget* w) {
        auto* choice = static_cast<TGridFlat*>(w);
        utilities = choice->NUtils()->menuAction()->isVisible();
        offered = Shown(choice, kNumCnt);
        ClickRow(choice, QStringLiteral("005"), kNumCnt);
        QTest::keyClick(choice->Grid(), Qt::Key_Return);
    });
    user.Start();
    window->DestList()->Grid()->setFocus();
    QTest::keyClick(window->DestList()->Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_FALSE(utilities);
    EXPECT_EQ(offered, QStringList{QStringLiteral("005")}) << "the candidates are not offered again";
    EXPECT_EQ(CandidatesOf(window.get(), kNumCnt), (QStringList{"001", "002", "003", "004", "005"}));

    // Once the window is gone the book's lists offer it again.
    window.reset();
    // A new list is opened after the window has been destroyed, since the utilities menu was
    // hidden in the lists opened under it.
    TGridFlat* l = OpenPersons();
    EXPECT_TRUE(l->NUtils()->menuAction()->isVisible());
}
