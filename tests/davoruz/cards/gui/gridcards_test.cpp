/*
 * Works the list of tax cards as a clerk does, with keys, clicks and menu items, and checks the
 * list, the messages and the database after each step. The fixture stores a small set of cards,
 * starts the program and offers helpers that open the list, stand on a card by its key, run a menu
 * item and collect what was said. Since cards and command windows are modal, a driver is always in
 * place before the key or click that opens them. The tests go from showing and editing cards
 * through locks, numbering, checks, mass changes, certificates and filters to printing, for which
 * a derived fixture swaps in a recording printer.
 */
#include "davoruz/cards/gui/gridcards.h"

#include "davoruz/cards/gui/cardform.h"
#include "davoruz/certs/gui/formcreatedoc.h"
#include "davoruz/certs/gui/formincardchg.h"
#include "davoruz/core/gui/monform.h"
#include "davoruz/core/inccatalogue.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltselect.h"
#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/printunits.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpfilters.h"
#include "tests/davoruz/certs/certfixture.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/previewpages.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/otherclerk.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include "platform/codepage.h"
#include "tests/libmain/forms/programwindows.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The payroll place 1 (March 2026) with the cards of 2026: Петров (№ 1) with
// an income of 1 234 567,89 in January and 160 000 withheld, and Сидоров
// (№ 2) without lines; a card of another place and one of 2025 that the
// list does not show. The enterprise parameters give the country 643.
class GridCardsTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        // Stored before Open, so the program starts with the income type, the cards and the
        // enterprise parameters already there. Type 8001 is tied to the group SovIncSums, which
        // the tests rely on for the income of card 901.
        Exec(QStringLiteral(
            "INSERT INTO IncTypes (IncKey, Kind, Shifr, Name) VALUES (8001, 0, '2000', 'Оплата труда');"
            "INSERT INTO IncTypeLst (HdrCode, Code) SELECT g.IncKey, 8001 FROM IncTypes g"
            " WHERE g.Kind=18 AND g.Shifr='SovIncSums';"
            "INSERT INTO IncCards (CardKey, iYear, Place, MainSpr, MainCode, CardNum, TabNum, iFamily, iName,"
            " iPatronymic, Sex) VALUES"
            " (901, 2026, 1, 3, 10, 1, '17', 'Петров', 'Петр', 'Ильич', 1),"
            " (902, 2026, 1, 3, 11, 2, '18', 'Сидоров', 'Олег', 'Олегович', 2),"
            " (903, 2026, 3, 3, 12, 3, '19', 'Чужой', 'Иван', 'Иванович', 1),"
            " (904, 2025, 1, 3, 10, 1, '17', 'Петров', 'Петр', 'Ильич', 1);"
            "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) VALUES (8001, 901, 1, 1234567.89, 0, "
            "1);"
            "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) SELECT IncKey, 901, 1, 160000, 0, 1"
            " FROM IncTypes WHERE Kind=4 AND Shifr='0BasTax___';"
            "INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
            " ('Параметры предприятия', 'Гражданство (код страны) по умолчанию', '643', 1)"));
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
        // The rights are shared by the whole program; they are set after Open so that these levels
        // are the ones in force, whatever the start left there.
        IncRights().CardsLevel = 2;
        IncRights().ZpChangeLevel = 1;
    }
    void TearDown() override
    {
        // The remembered source is static and outlives a card, so it is put back to 0 lest a
        // choice made in one test carry over into the next.
        TCardForm::RememberedSource() = 0;
        IncStartTest::TearDown();
    }
    // Opens the list from the program's menu and gives its grid the focus, since the tests send
    // keys straight to it. Returns null after a recorded failure when no list appeared, so callers
    // assert on the result before using it.
    TGridCards* OpenList()
    {
        form_->Item(QStringLiteral("nCards"))->trigger();
        QApplication::processEvents();
        auto* list = qobject_cast<TGridCards*>(form_->findChild<TGridCards*>());
        EXPECT_TRUE(list);
        if (list) {
            list->activateWindow();
            list->Grid()->setFocus();
        }
        return list;
    }
    // Finds the column by its heading, so a test doesn't depend on the column order. Non-breaking
    // spaces become plain ones, which lets a figure be compared as "160 494,00". A heading that
    // isn't there yields a marker text instead of an empty string, so a check for a blank cell
    // can't pass by mistake.
    static QString Cell(TGridCards* list, int row, const QString& title)
    {
        QAbstractItemModel* model = list->Grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == title)
                return model->data(model->index(row, c)).toString().replace(QChar(0xA0), u' ');
        return QStringLiteral("<нет колонки %1>").arg(title);
    }
    // Clicks the list's menu item as the clerk does; the messages it showed.
    // The windows it opens, but the program's error and protocol windows,
    // go to other.
    QStringList RunItem(TGridCards* list, const char* item, ModalDriver::Drive other = nullptr)
    {
        // Earlier messages are dropped, so the result holds what this one command said: first the
        // message boxes, then the texts of the error and protocol windows.
        dialogs_.Clear();
        ProgramWindowsReader clerk(std::move(other));
        QAction* action = list->MenuItem(QString::fromLatin1(item));
        EXPECT_TRUE(action && action->isEnabled()) << item;
        // EXPECT_TRUE records a failure and goes on, so a missing action has to be stepped over
        // here.
        if (action)
            action->trigger();
        QApplication::processEvents();
        return dialogs_.MessageTexts() + clerk.Texts();
    }
    // Makes the card with this key the current row by a real click. The row is the key's position
    // in AllKeys, which follows the order of the list. The assertion leaves this helper alone; the
    // calling test goes on after a missing key.
    static void GoTo(TGridCards* list, int key)
    {
        const int row = list->AllKeys().indexOf(key);
        ASSERT_GE(row, 0);
        TLwDBGrid* grid = list->Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(row, 2)).center());
    }
    // Replaces the text of a named field key by key: the old text is selected and deleted, the new
    // one typed, and Tab leaves the field. A missing field fails with its name and ends the
    // helper, not the test.
    static void Retype(QDialog& dialog, const char* name, const QString& text)
    {
        auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_TRUE(edit) << name;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
};

TEST_F(GridCardsTest, the_list_shows_the_places_cards_of_the_year_with_their_figures)
{
    TGridCards* list = OpenList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle().left(18), QStringLiteral("Налоговые карточки"));
    // Card 903 belongs to place 3 and card 904 to 2025, so neither may appear.
    ASSERT_EQ(list->AllKeys(), (QList<int>{901, 902}));
    EXPECT_EQ(Cell(list, 0, QStringLiteral("ФИО")), QStringLiteral("Петров Петр Ильич"));
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Пол")), QStringLiteral("М"));
    EXPECT_EQ(Cell(list, 1, QStringLiteral("Пол")), QStringLiteral("Ж"));
    // 13% of 1 234 567,89 is 160 493,83, rounded to whole roubles. With 160 000,00 withheld, the
    // difference shown below is 494,00.
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Исчислено")), QStringLiteral("160 494,00"));
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Удержано")), QStringLiteral("160 000,00"));
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Расхождение ПН")), QStringLiteral("494,00"));
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Место")), QStringLiteral("Главная касса"));
    for (const char* empty : {"Исчислено", "Удержано", "Расхождение ПН", "Проверьте"})
        EXPECT_EQ(Cell(list, 1, QString::fromUtf8(empty)), QString()) << empty;
    Shot(*list, "gridcards");

    // "Исчислено<>Удержано": the card without lines reads as 0 against 0.
    list->FltDiffTax()->SetRowText(0, QStringLiteral("Нет"));
    list->FltDiffTax()->SetIsOn(true);
    // A changed filter is applied when the list is opened again, so each choice is followed by a
    // Reopen.
    list->Reopen();
    EXPECT_EQ(list->AllKeys(), QList<int>{902});
    list->FltDiffTax()->SetRowText(0, QStringLiteral("Да"));
    list->Reopen();
    EXPECT_EQ(list->AllKeys(), QList<int>{901});
}

TEST_F(GridCardsTest, enter_opens_the_card_and_what_the_clerk_saves_reaches_the_list_and_the_database)
{
    TGridCards* list = OpenList();
    ASSERT_TRUE(list);
    GoTo(list, 902);
    QString family;
    // The driver has to exist before Return is sent, because the key press doesn't come back until
    // the card is closed.
    ModalDriver clerk([&](QDialog& dialog) {
        auto* card = qobject_cast<TCardForm*>(&dialog);
        ASSERT_TRUE(card);
        family = dialog.findChild<QLineEdit*>(QStringLiteral("EFamily"))->text();
        // The apostrophe checks that a quote in a name gets into the database and back unharmed.
        Retype(dialog, "EFamily", QStringLiteral("Сидоров-Д'Арк"));
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    QTest::keyClick(list->Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(clerk.Runs(), 1);
    EXPECT_EQ(family, QStringLiteral("Сидоров"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily FROM IncCards WHERE CardKey=902")),
              QStringLiteral("Сидоров-Д'Арк"));
    // The row is looked up by key after the save, because a changed surname may alter the card's
    // place in the list.
    const int row = list->AllKeys().indexOf(902);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell(list, row, QStringLiteral("ФИО")), QStringLiteral("Сидоров-Д'Арк Олег Олегович"));
}

// Two clerks on one card: the second, opening for a change the card the
// first has open, is told who holds it as the users' book names her, with
// her workstation, never by her login; the card opens only for viewing and
// the lock stays hers.
TEST_F(GridCardsTest, a_card_another_clerk_holds_is_refused_naming_her_as_the_users_book_does)
{
    OtherClerk petrova(db_.Connection(), db_.Params(), 502, QStringLiteral("petrova"),
                       QStringLiteral("Петрова Мария Ивановна"));
    // The lock is taken before the list is opened, so the clerk's Return on card 902 meets it at
    // once.
    ASSERT_TRUE(petrova.OpensForChange(QStringLiteral("IncCards"), QStringLiteral("902"), QStringLiteral("КАДР-3")));
    TGridCards* list = OpenList();
    ASSERT_TRUE(list);
    GoTo(list, 902);
    // Stays -1 if no card opens, so the check below can't mistake that for view mode.
    int mode = -1;
    ModalDriver clerk([&mode](QDialog& dialog) {
        auto* card = qobject_cast<TCardForm*>(&dialog);
        ASSERT_TRUE(card);
        mode = card->Mode();
        dialog.reject();
    });
    dialogs_.Clear();
    QTest::keyClick(list->Grid(), Qt::Key_Return);
    QApplication::processEvents();
    // Told, he sees the card, but only to view it.
    EXPECT_EQ(clerk.Runs(), 1);
    EXPECT_EQ(mode, kOpView) << "the card opened for a change";
    // Exactly one message: the refusal is told once, and the card then opens without another
    // question.
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1) << dialogs_.MessageTexts().join(u'|').toStdString();
    const QString said = dialogs_.MessageTexts().first();
    // Date and time are matched by shape, as they depend on when the test runs. The anchors
    // require the text to begin a line of the message and to end it, so nothing may follow the
    // workstation.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("(^|\\r\\n)Запись заблокирована \\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d"
                                          " \\(Петрова Мария Ивановна КАДР-3\\)$"))
            .match(said)
            .hasMatch())
        << said.toStdString();
    EXPECT_FALSE(said.contains(petrova.Login())) << said.toStdString();
    // The lock row still names her and her workstation after the second clerk has come and gone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UsrID || ' ' || ArmID FROM LwDocLocks"
                                    " WHERE TableName = 'IncCards' AND DocId = '902'")),
              QStringLiteral("Петрова Мария Ивановна КАДР-3"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily FROM IncCards WHERE CardKey = 902")), QStringLiteral("Сидоров"));
}

TEST_F(GridCardsTest, a_new_card_of_a_year_without_cards_is_number_one_with_the_default_country)
{
    // The card of 2025 stays and has number 1 itself, so a new number 1 shows that the numbering
    // starts over with the year.
    Exec(QStringLiteral("DELETE FROM IncCards WHERE iYear=2026"));
    TGridCards* list = OpenList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->AllKeys().isEmpty());
    QString number;
    ModalDriver clerk([&](QDialog& dialog) {
        auto* card = qobject_cast<TCardForm*>(&dialog);
        ASSERT_TRUE(card);
        // Read before anything is typed: this is the number the card proposes.
        number = dialog.findChild<QLineEdit*>(QStringLiteral("ECardNum"))->text();
        Retype(dialog, "ETabNum", QStringLiteral("55"));
        Retype(dialog, "EFamily", QStringLiteral("Новикова"));
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_EQ(number, QStringLiteral("1"));
    // Year and place are those the program was opened with, and both country fields come from the
    // enterprise parameter 643. The clerk typed neither these nor the number.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CardNum||'/'||iYear||'/'||Place||'/'||CountryCode||'/'||CntrCode||'/'||"
                                    "MainSpr||'/'||Status FROM IncCards WHERE iFamily='Новикова'")),
              QStringLiteral("1/2026/1/643/643/3/1"));
    EXPECT_EQ(list->AllKeys().size(), 1);
}

TEST_F(GridCardsTest, two_clerks_adding_cards_at_once_never_get_the_same_number)
{
    TGridCards* list = OpenList();
    ASSERT_TRUE(list);
    // The other clerk's new card takes the proposed number before this
    // clerk's card is written.
    list->OnInitCard = [this](TFormDataSet*, int code, bool&) {
        // The hook runs while the new card is being prepared. The highest number of 2026 is 3,
        // held by a card of another place, so 4 would come next; the row inserted here takes it
        // and the clerk must get 5.
        if (code == kOpAdd)
            Exec(QStringLiteral("INSERT INTO IncCards (iYear, Place, CardNum, iFamily) VALUES (2026, 1, 4, 'Другой')"));
        return true;
    };
    QString shown;
    QString othersNext;
    ModalDriver clerk([&](QDialog& dialog) {
        auto* card = qobject_cast<TCardForm*>(&dialog);
        ASSERT_TRUE(card);
        shown = dialog.findChild<QLineEdit*>(QStringLiteral("ECardNum"))->text();
        // A third clerk asks for a number while this card is open.
        othersNext = Scalar(QStringLiteral("SELECT MAX(CardNum)+1 FROM IncCards WHERE iYear=2026"));
        Retype(dialog, "ETabNum", QStringLiteral("56"));
        Retype(dialog, "EFamily", QStringLiteral("Первая"));
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    // 4 went to the inserted card, so the clerk sees 5 from the start instead of a number that
    // changes on saving.
    EXPECT_EQ(shown, QStringLiteral("5")) << "the number another card took is not given twice";
    EXPECT_EQ(othersNext, QStringLiteral("6"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iFamily||':'||CardNum, ' ' ORDER BY CardNum) FROM IncCards"
                                    " WHERE iYear=2026 AND CardNum>=4")),
              QStringLiteral("Другой:4 Первая:5"));
}

TEST_F(GridCardsTest, the_checks_of_the_utilities_menu_go_over_the_listed_cards)
{
    // Both cards live on a street the classifier knows with its index.
    Exec(QStringLiteral("INSERT INTO LwKlAdr (Id, Type, GNINMB, Name) VALUES"
                        " ('30000000-0000-0000-0000-000000000001', 1, '77', 'Москва');"
                        "INSERT INTO LwKlAdr (Type, Name, Region, PostIndex) VALUES"
                        " (5, 'Тверская', '30000000-0000-0000-0000-000000000001', '125009');"
                        "UPDATE IncCards SET RegCode='77', Street='Тверская', Ind='125009'"));
    TGridCards* list = OpenList();
    ASSERT_TRUE(list);
    // Card 902 is the second row, so a check that moved the list to its first row would be noticed
    // further down.
    GoTo(list, 902);
    const auto run = [&](const char* item) { return RunItem(list, item); };
    EXPECT_EQ(run("nCheckPassport"),
              QStringList{QStringLiteral("\"Номер и серия\" паспорта гражданина РФ - ошибок не найдено")});
    EXPECT_EQ(run("nCheckNegative"), QStringList{QStringLiteral("Отрицательных сумм в доходах не найдено")});
    EXPECT_EQ(run("nCheckIndex"), QStringList{QStringLiteral("Неверных почтовых индексов не найдено")});
    // Gives card 902 a negative income, so the check that has just found nothing now has one card
    // to report.
    Exec(QStringLiteral(
        "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) VALUES (8001, 902, 2, -5, 0, 1)"));
    const QStringList protocol = run("nCheckNegative");
    ASSERT_EQ(protocol.size(), 1);
    EXPECT_TRUE(protocol.first().startsWith(QStringLiteral(
        "Налоговая карточка: №2 Таб.№18 Сидоров Олег Олегович за 2026 год\r\nОтрицательные суммы : -5,00")))
        << protocol.first().toStdString();
    const TLwDataSet* rows = list->GetDataSet();
    // The check goes over the listed cards, 901 among them, yet the current row must still be the
    // one clicked before.
    EXPECT_EQ(list->AllKeys().value(rows->CurrentRow()), 902) << "the list stays on its row";

    Exec(QStringLiteral("INSERT INTO LwKlAdr (Type, GNINMB, Name) VALUES (3, NULL, 'Москва');"
                        "UPDATE IncCards SET City='москва' WHERE CardKey=902"));
    // The classifier spells the city with a capital, the card without. Card 902 is the one that
    // was given a city to correct, hence a count of one.
    EXPECT_EQ(run("nSpellKladr"), QStringList{QStringLiteral("Обновлено 1 записей")});
    EXPECT_EQ(Cell(list, list->AllKeys().indexOf(902), QStringLiteral("Город")), QStringLiteral("Москва"));
}

// "Создать справки по выделенным" with nothing marked says so; "Изменение"
// then changes the card the clerk stands on, and after a change of the marked
// cards none stays marked, so the certificates want them marked again.
TEST_F(GridCardsTest, a_command_on_the_marked_cards_with_none_marked_says_so_and_the_change_takes_the_current_card)
{
    Exec(CertReadyCardsSql(QStringLiteral("901, 902")));
    StoreCertRequisites(db_.Connection(), 1);
    // The requisites have just been written to the database, so the settings are loaded again for
    // the program to see them.
    ASSERT_TRUE(LoadIncSettings());
    TGridCards* list = OpenList();
    ASSERT_TRUE(list);
    GoTo(list, 902);
    QStringList windows;
    // The clerk answers the mass change with a country code of his own, and
    // the certificates' parameters as offered.
    QString country;
    QString made;
    // Serves the windows of both commands, telling them apart by type, and notes the name of each
    // in the order they open. A window it doesn't know is recorded as a failure and rejected,
    // since leaving it open would hold up the command and the test with it.
    const ModalDriver::Drive clerk = [&](QDialog& dialog) {
        windows << dialog.objectName();
        if (qobject_cast<TFormIncCardChg*>(&dialog)) {
            auto* tick = dialog.findChild<QCheckBox*>(QStringLiteral("cbCountryCode"));
            // The click lands four pixels from the left edge at half the height, on the box
            // itself; the middle of a wide check box may lie beyond its caption.
            QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(4, tick->height() / 2));
            ModalDriver::Retype(dialog.findChild<QLineEdit*>(QStringLiteral("eCountryCode")), country);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        } else if (auto* create = qobject_cast<TCreateDocForm*>(&dialog)) {
            QTest::mouseClick(create->BtnOk(), Qt::LeftButton);
        } else if (auto* monitor = qobject_cast<TMonForm*>(&dialog)) {
            // The run goes on in the window; the clerk reads its counts once
            // it has ended and leaves.
            EXPECT_TRUE(QTest::qWaitFor([monitor] { return monitor->Finished(); }, 60000));
            // Joins the label and the count of the first row, giving for example "Сформировано
            // справок=2".
            made = monitor->Grid()->item(0, 1)->text().trimmed() + u'=' + monitor->Grid()->item(0, 2)->text();
            QTest::mouseClick(monitor->BtnCancel(), Qt::LeftButton);
        } else {
            ADD_FAILURE() << dialog.objectName().toStdString();
            dialog.reject();
        }
    };
    const auto run = [&](const char* item) { return RunItem(list, item, clerk); };
    const auto markAll = [&] {
        list->findChild<QAction*>(QStringLiteral("NSelAll"))->trigger();
        QApplication::processEvents();
    };
    // The keys of the cards with this country code in ascending order, as in "901 902". With no
    // such card string_agg gives NULL, which the tests read as an empty string.
    const auto withCountry = [this](const char* code) {
        return Scalar(QStringLiteral("SELECT string_agg(CardKey::text, ' ' ORDER BY CardKey) FROM IncCards"
                                     " WHERE CountryCode='%1'")
                          .arg(QString::fromLatin1(code)));
    };
    const auto certified = [this] {
        return Scalar(QStringLiteral("SELECT string_agg(CardCode::text, ' ' ORDER BY CardCode) FROM IncDocs"));
    };
    const QString noneMarked =
        QStringLiteral("Нет отмеченных карточек: отметьте их пробелом или \"Выделение\" > \"Выделить все\".");
    // Nothing is marked yet: the command must answer with the message and open no window, which
    // the empty list of windows confirms.
    EXPECT_EQ(run("nCertMarked"), QStringList{noneMarked});
    EXPECT_TRUE(windows.isEmpty()) << windows.join(u'|').toStdString();
    // The driver reads this variable when the window opens, so it is set before the command is
    // run.
    country = QStringLiteral("112");
    run("nChange");
    EXPECT_EQ(windows, QStringList{QStringLiteral("FormIncCardChg")});
    // With no marks the change touches the current card 902 and leaves 901 as it was.
    EXPECT_EQ(withCountry("112"), QStringLiteral("902"));

    markAll();
    country = QStringLiteral("051");
    run("nChange");
    // Now both cards are marked, so both get the new code, although the clerk still stands on one
    // of them.
    EXPECT_EQ(withCountry("051"), QStringLiteral("901 902"));
    EXPECT_TRUE(list->Grid()->Marks().isEmpty());
    windows.clear();
    // The same command again gives the message it gave at the start, which shows that the marks
    // were really dropped by the change.
    EXPECT_EQ(run("nCertMarked"), QStringList{noneMarked});
    EXPECT_TRUE(windows.isEmpty()) << windows.join(u'|').toStdString();
    EXPECT_EQ(certified(), QString());
    markAll();
    const QStringList told = run("nCertMarked");
    // Both windows come in this order: first the parameters, then the monitor that carries out the
    // run.
    EXPECT_EQ(windows, (QStringList{QStringLiteral("CreateDocForm"), QStringLiteral("MonForm")}));
    EXPECT_EQ(made, QStringLiteral("Сформировано справок=2")) << told.join(u'|').toStdString();
    EXPECT_EQ(certified(), QStringLiteral("901 902"));
}

// "Создать справку" makes the certificate of the card the clerk stands on,
// not of the list's first.
TEST_F(GridCardsTest, the_certificate_of_the_list_is_made_of_the_card_the_clerk_stands_on)
{
    Exec(CertReadyCardsSql(QStringLiteral("901, 902")));
    StoreCertRequisites(db_.Connection(), 1);
    ASSERT_TRUE(LoadIncSettings());
    TGridCards* list = OpenList();
    ASSERT_TRUE(list);
    // Makes sure the card chosen below isn't the first, or a command that took the first row would
    // pass too.
    ASSERT_EQ(list->AllKeys().value(0), 901);
    GoTo(list, 902);
    QStringList windows;
    // Accepts the parameters as offered. Program windows are read and closed; whatever else opens
    // is rejected so that the command can end.
    const ModalDriver clerk([&windows](QDialog& dialog) {
        windows << dialog.objectName();
        if (auto* create = qobject_cast<TCreateDocForm*>(&dialog))
            QTest::mouseClick(create->BtnOk(), Qt::LeftButton);
        else if (!ReadProgramWindow(dialog))
            dialog.reject();
    });
    QAction* create = list->findChild<QAction*>(QStringLiteral("BtnCert"));
    ASSERT_TRUE(create && create->isEnabled());
    create->trigger();
    QApplication::processEvents();
    EXPECT_EQ(windows.value(0), QStringLiteral("CreateDocForm"));
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Операция выполнена успешно."))
        << windows.join(u'|').toStdString();
    // One row in all: the certificate of card 902 with its surname and year. A certificate for 901
    // would add a second entry to the string.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', CardCode, iFamily, iYear), ' ') FROM IncDocs")),
              QStringLiteral("902|Сидоров|2026"));
}

TEST_F(GridCardsTest, the_tax_offices_file_updates_the_listed_cards_and_an_equal_address_changes_nothing)
{
    // Both cards get the same document number and index. The file names the person of card 901, so
    // the unchanged card 902 at the end shows that the document number alone doesn't make a match.
    Exec(QStringLiteral("UPDATE IncCards SET DocNum='45 07 123456', Ind='125009', City='Москва'"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ifns.xml"));
    // Writes the file anew with the given index. The text is encoded in code page 1251 to agree
    // with the encoding its XML header declares, and Truncate removes the earlier contents.
    const auto write = [&](const QString& index) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ToCp1251(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Файл><Документ>"
                                           "<ПолучДох><ФИО Фамилия=\"Петров\" Имя=\"Петр\" Отчество=\"Ильич\"/>"
                                           "<УдЛичнФЛ СерНомДок=\"45 07 123456\"/><АдрМЖРФ Индекс=\"%1\"/>"
                                           "</ПолучДох></Документ></Файл>\r\n")
                                .arg(index)));
    };
    TGridCards* list = OpenList();
    ASSERT_TRUE(list);
    write(QStringLiteral("125009"));
    dialogs_.Clear();
    // The file answer is queued before the command, which asks for the file as it runs.
    dialogs_.AnswerFile(path);
    list->MenuItem(QStringLiteral("nAddrFromFile"))->trigger();
    QApplication::processEvents();
    // The file holds the index the card already has, so the match is found but there is nothing to
    // update.
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Изменения не найдены")});

    write(QStringLiteral("101000"));
    dialogs_.Clear();
    dialogs_.AnswerFile(path);
    ProgramWindowsReader clerk;
    list->MenuItem(QStringLiteral("nAddrFromFile"))->trigger();
    QApplication::processEvents();
    // The first line of the protocol is enough here: it names the person whose card changed.
    EXPECT_EQ(clerk.Texts().value(0).section(QStringLiteral("\r\n"), 0, 0),
              QStringLiteral("г-н(ка) Петров Петр Ильич - изменения найдены"));
    EXPECT_EQ(Cell(list, list->AllKeys().indexOf(901), QStringLiteral("Индекс")), QStringLiteral("101000"));
    EXPECT_EQ(Cell(list, list->AllKeys().indexOf(902), QStringLiteral("Индекс")), QStringLiteral("125009"));
}

TEST_F(GridCardsTest, only_the_head_branch_may_choose_another_place)
{
    const struct {
        int cou;
        bool editable;
    } cases[] = {{1, false}, {GetHeadCouCode(), true}};
    for (const auto& c : cases) {
        SetCurCou(c.cou);
        // A list is built for each case after the branch is set, so its filter is made under that
        // branch.
        TGridCards list;
        EXPECT_EQ(list.FltPlace()->UsrEdit(), c.editable) << c.cou;
        // Whether or not the clerk may change it, the place filter is on and restricts the query.
        EXPECT_TRUE(list.FltPlace()->IsOn());
        EXPECT_EQ(list.FltPlace()->GetSql().contains(QStringLiteral("Card.Place")), true);
    }
}

TEST_F(GridCardsTest, the_subdivision_keeps_the_cards_whose_person_has_an_account_there)
{
    // The person of card 902 has two accounts: subdivision 6 at place 1 and subdivision 5 at place
    // 2. The person of card 901 has one, in subdivision 5 at place 1.
    Exec(QStringLiteral("INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (5, '05', 'Бухгалтерия', '\\'),"
                        " (6, '06', 'Склад', '\\');"
                        "INSERT INTO ZpEmp (MainSpr, MainCode, Fio, Podr, Place) VALUES (3, 10, 'Петров', 5, 1),"
                        " (3, 11, 'Сидоров', 6, 1), (3, 11, 'Сидоров', 5, 2)"));
    TGridCards* list = OpenList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->FltPodr());
    EXPECT_EQ(list->FltPodr()->Name(), QStringLiteral("FltPodr"));
    // While the filter is off it adds no condition at all, so persons without an account aren't
    // lost from the list.
    EXPECT_FALSE(list->CardWhere().contains(QStringLiteral("Podr")));
    const struct {
        int podr;
        // Subdivision 5 keeps card 902 through its account at place 2, so the account's place
        // doesn't count. Subdivision 7 has no accounts and leaves the list empty.
        QList<int> cards;
    } cases[] = {{5, {901, 902}}, {6, {902}}, {7, {}}};
    for (const auto& c : cases) {
        list->FltPodr()->SetValue(c.podr);
        list->FltPodr()->SetIsOn(true);
        list->Reopen();
        EXPECT_EQ(list->AllKeys(), c.cards) << c.podr;
    }
    list->FltPodr()->SetIsOn(false);
    list->Reopen();
    EXPECT_EQ(list->AllKeys(), (QList<int>{901, 902}));
    // The computed figures are back as they were before filtering, not multiplied by the accounts
    // joined in.
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Исчислено")), QStringLiteral("160 494,00"));
}

// The list's print menu with a printer that records (the machine has none):
// the clerk reads the pages of the program's preview, saves them with its
// "В PDF" and closes it.
class CardPrintFromListTest : public GridCardsTest {
protected:
    void SetUp() override
    {
        GridCardsTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        printer_.names = {QStringLiteral("Бухгалтерия")};
        // The printer is set for the whole program, so the one in force before is kept for
        // TearDown to restore.
        previous_ = SetPlatformPrinter(&printer_);
        // Lives as long as the test and serves each preview that opens. The pages are added to
        // previews_ before the file name is made, so the first preview is saved as number 1 and
        // the second as number 2, the numbers PdfText is later asked for.
        clerk_ = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            auto* preview = qobject_cast<TPreviewForm*>(&dialog);
            if (!preview) {
                ADD_FAILURE() << dialog.objectName().toStdString();
                dialog.reject();
                return;
            }
            previews_ << ReadPreviewPages(*preview);
            dialogs_.AnswerFile(Pdf(int(previews_.size())));
            ClickPreviewButton(*preview, "NToPdf");
            ClickPreviewButton(*preview, "BtnClose");
        });
    }
    void TearDown() override
    {
        // The driver goes first, as it uses members of this fixture. The preview is freed and the
        // former printer put back while printer_ still exists, and the program is closed after
        // that.
        clerk_.reset();
        FreeTakenPrinterPreview();
        SetPlatformPrinter(previous_);
        GridCardsTest::TearDown();
    }
    // The file the n-th preview was saved to.
    QString Pdf(int n) const { return dir_.filePath(QStringLiteral("Карточка%1.pdf").arg(n)); }
    // The n-th preview's PDF file read back by pdftotext, blanks made one.
    QString PdfText(int n) const
    {
        // Needs pdftotext on the search path; the dash sends the text to standard output. Runs of
        // blanks and line breaks become single spaces, so a phrase that wraps on the page is still
        // found by a plain search.
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {Pdf(n), QStringLiteral("-")});
        EXPECT_TRUE(process.waitForFinished(60000));
        return QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0xA0), u' ').simplified();
    }

    QTemporaryDir dir_;
    FakePrinter printer_;
    TPlatformPrinter* previous_ = nullptr;
    std::unique_ptr<ModalDriver> clerk_;
    QList<PreviewPages> previews_;
};

TEST_F(CardPrintFromListTest, the_income_tax_card_printed_from_the_list_reads_back_from_its_pdf)
{
    // Five incomes: the form holds four, the fifth goes onto a further sheet.
    for (int i = 1; i <= 4; ++i)
        Exec(QStringLiteral("INSERT INTO IncTypes (IncKey, Kind, Shifr, Name) VALUES (%1, 0, '%2', 'Доход');"
                            "INSERT INTO IncTypeLst (HdrCode, Code) SELECT g.IncKey, %1 FROM IncTypes g"
                            " WHERE g.Kind=18 AND g.Shifr='SovIncSums';"
                            "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) VALUES (%1, 901, 2,"
                            " 1000, 0, 1)")
                 .arg(8010 + i)
                 .arg(2500 + i));
    // The values reappear on paper: number 7 in the title, right 4 as the ticked 400 roubles, and
    // the document number, which the social tax card prints as series 4507 and number 123456.
    Exec(QStringLiteral("UPDATE IncCards SET CardNum=7, DdcRights=4, DocNum='4507 123456' WHERE CardKey=901"));
    // The four income types were added after the program had started, so the catalogue is loaded
    // again before the card is printed.
    ASSERT_TRUE(LoadIncCatalogue());
    TGridCards* list = OpenList();
    ASSERT_TRUE(list);
    GoTo(list, 901);
    // The prints, and "Создать справку" below, take the card the clerk
    // stands on.
    list->MenuItem(QStringLiteral("nPrintCard"))->trigger();
    QApplication::processEvents();
    // The contents are read from the first preview, so without one the test stops here and shows
    // the messages instead.
    ASSERT_EQ(previews_.size(), 1) << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(previews_.first().Count(), 6) << "pages 1 to 5 and the second sheet of section 3";
    // The text is taken from the saved PDF, not from the preview, so the check covers the export
    // too. Code 2504 is the last of the added incomes, and the year 2025 is the one before the
    // card's.
    const QString text = PdfText(1);
    for (const char* expected :
         {"Налоговая карточка по учету доходов и налога на доходы физических лиц за 2026 год № 7", "Форма 1-НДФЛ",
          "Петров Петр Ильич", "643", "1 234 567,89", "160 000,00", "Доход, код 2000", "Доход, код 2504",
          "Раздел 3 (продолжение, лист 2)", "400 рублей [X]", "на ребенка 2000 рублей [ ]", "Раздел 4.",
          "Сумма дивидендов, облагаемая налогом",
          "Раздел 8. Результаты перерасчета налога за "
          "предшествующие годы за 2025 год"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // Height and width are swapped because the page lies on its side; both are cut to a quarter,
    // matching the painter's scale of 0.25.
    QImage page(kPageHeightPortrait / 4, kPageWidthPortrait / 4, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.scale(0.25, 0.25);
    // The page count above is checked without stopping the test, so a shorter print must not be
    // indexed past its end.
    if (previews_.first().Count() > 1)
        PlayPicture(painter, 0, 0, previews_.first().pages.at(1));
    // Painting is ended before the image is handed on, so that the picture is complete.
    painter.end();
    Shot(page, QStringLiteral("incomecard"));

    // The individual card of the unified social tax from the same list.
    list->MenuItem(QStringLiteral("nPrintEsnCard"))->trigger();
    QApplication::processEvents();
    // The driver has served a second preview and saved it under number 2, which is the file read
    // next.
    ASSERT_EQ(previews_.size(), 2);
    const QString esn = PdfText(2);
    for (const char* expected :
         {"Индивидуальная карточка", "за 2026 год", "Петров Петр Ильич", "4507", "123456", "Январь: с начала года"})
        EXPECT_TRUE(esn.contains(QString::fromUtf8(expected))) << expected << "\n" << esn.toStdString();
}

} // namespace
