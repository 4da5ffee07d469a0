/*
 * Plays the clerk at the certificate list and its dialogs, then compares the screen, the messages
 * and the tables with what is expected. A test inserts rows, sets step_ and queues answers in
 * dialogs_, and then runs a menu command or calls a creation function. Modal windows reach step_
 * through the driver while that call is still waiting, whereas message boxes and file choices are
 * answered from dialogs_, which also keeps their texts. Rights and the clerk's places are session
 * state: they are set before a list is opened and cleared after it is destroyed.
 */
#include "davoruz/certs/certgen.h"
#include "davoruz/certs/gui/certcommands.h"
#include "davoruz/certs/gui/formcreatedoc.h"
#include "davoruz/certs/gui/griddocs.h"
#include "davoruz/certs/newdocsparams.h"
#include "davoruz/core/gui/formgetrenum.h"
#include "davoruz/core/gui/monform.h"
#include "davoruz/core/incrights.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltfield.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/formlog.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/util/protocol.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zpplace.h"
#include "tests/davoruz/certs/certfixture.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// The certificates of place 7 in 2026 as the clerk sees them, and the
// dialogs the clerk answers: each modal window of a test is played by
// step, or closed when there is none.
class CertWindowsTest : public CertDatabaseTest {
protected:
    void SetUp() override
    {
        CertDatabaseTest::SetUp();
        IncMainParams().Year = 2026;
        IncRights().DocsLevel = 3;
        // The clerk's places: the current one and another.
        GrantPlaces({7, 8});
        // The lambda looks at step_ each time a dialog comes up, so a test may replace step_
        // between two commands without a new driver. With no step the dialog is rejected, so an
        // unexpected window cannot leave the test waiting, and its name still stands in opened_.
        driver_ = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            opened_.append(dialog.objectName());
            if (step_)
                step_(dialog);
            else
                dialog.reject();
        });
    }
    void TearDown() override
    {
        // The list goes first, while the driver, the rights and the database fixture it was opened
        // under are still in place.
        list_.reset();
        driver_.reset();
        ResetCertificateParams();
        IncRights() = TIncRights();
        // What the branch filter and the place choice read once per session.
        ResetCouNames();
        ResetCouRights();
        ResetUserPlaces();
        CertDatabaseTest::TearDown();
    }
    // Inserts an outgoing certificate of place 7 and returns its DocKey. The tax sums are passed
    // as text, so "1301.01" reaches the database with no detour through a double. DutyMen and
    // DutyOrg start at 5 and 7, not zero, so a test can tell a row whose duties were cleared from
    // one that was left alone.
    int AddDoc(int numReg, const char* taxCalc, const char* tax, const QString& family = QStringLiteral("Петрова"))
    {
        return Int(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg, DateReg, Place, iFamily, iName,"
                                  " iPatronymic, BasicInc, BasicTaxBase, TaxCalc, Tax, DutyMen, DutyOrg) VALUES"
                                  " (0, 2026, %1, DATE '2027-02-01', 7, %2, 'Анна', 'Сергеевна', 1234567.89, 10000,"
                                  " %3, %4, 5, 7) RETURNING DocKey")
                       .arg(numReg)
                       .arg(SqlQuoteStr(family))
                       .arg(QString::fromLatin1(taxCalc), QString::fromLatin1(tax)));
    }
    // The list of the direction: of place 7, or the page of the card.
    davoruz::TGridDocs* Open(int direction = 0, int card = 0)
    {
        // The assignment builds the new list before it destroys the old one, so a test that wants
        // the first list gone beforehand calls list_.reset() itself. Direction and place or card
        // are set before Execute(), and the returned pointer stays owned by list_.
        list_ = std::make_unique<davoruz::TGridDocs>();
        list_->IsChild = true;
        list_->SetDirection(direction);
        if (card != 0)
            list_->SetCard(card);
        else
            list_->SetPlace(7);
        list_->Execute();
        list_->show();
        QApplication::processEvents();
        return list_.get();
    }
    QList<int> Shown() { return list_->AllKeys(); }
    // Relies on AllKeys() having the order of the grid's rows. The click makes the row current,
    // and the marking then applies to that current row. A key that is not shown gives row -1; the
    // assertion records the failure but leaves just this helper, not the calling test.
    void Mark(int key)
    {
        const int row = Shown().indexOf(key);
        ASSERT_GE(row, 0);
        TLwDBGrid* grid = list_->Grid();
        const QModelIndex index = grid->model()->index(row, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        grid->SetCurrentRowMarked(true);
    }
    // Windows opened by the command are answered while trigger() runs, so step_ and the answers in
    // dialogs_ must be ready before this call.
    void Run(const char* item)
    {
        QAction* action = list_->MenuItem(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        QApplication::processEvents();
    }
    // Finds the column by its header, so the tests do not depend on column order. An unknown title
    // returns a text naming it, which makes the failed comparison say which column is missing.
    QString CellText(int row, const QString& title)
    {
        QAbstractItemModel* model = list_->Grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == title)
                return model->data(model->index(row, c)).toString();
        return QStringLiteral("<нет колонки %1>").arg(title);
    }
    static void Press(QDialog& dialog, const char* button)
    {
        auto* b = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }
    static QLineEdit* Edit(QDialog& dialog, const char* name)
    {
        return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    std::unique_ptr<ModalDriver> driver_;
    std::function<void(QDialog&)> step_;
    QStringList opened_;
    std::unique_ptr<davoruz::TGridDocs> list_;
    QTemporaryDir dir_;
};

TEST_F(CertWindowsTest, the_list_shows_the_places_certificates_as_accountants_read_them_and_adds_only_on_a_card)
{
    AddDoc(2, "1300", "1300");
    // One row for each condition of the list: the first has the right place but the wrong
    // direction, the second the right direction but the wrong place. Their numbers matter further
    // down, where the new certificate gets its own.
    Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg, Place, iFamily) VALUES"
                        " (1, 2026, 9, 7, 'Входящая'), (0, 2026, 3, 8, 'Чужое место')"));
    Open();
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("Справки о доходах - исходящие"));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(CellText(0, QStringLiteral("ФИО")), QStringLiteral("Петрова Анна Сергеевна"));
    EXPECT_EQ(CellText(0, QStringLiteral("Дата")), QStringLiteral("01.02.2027"));
    // The thousands may be separated by no-break spaces, which look the same but compare as
    // different, so they are turned into plain ones first.
    EXPECT_EQ(CellText(0, QStringLiteral("Доход")).replace(QChar(0xA0), u' '), QStringLiteral("1 234 567,89"));
    EXPECT_TRUE(list_->MenuItem(QStringLiteral("nTaxEqual"))->isVisible());
    Shot(*list_, QStringLiteral("griddocs"));
    QAction* add = list_->Button(QStringLiteral("BtnAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled()) << "the main window's list adds nothing";

    // On the card's page the clerk adds a certificate of the card.
    list_.reset();
    Open(0, card_);
    EXPECT_TRUE(Shown().isEmpty());
    add = list_->Button(QStringLiteral("BtnAdd"));
    ASSERT_TRUE(add->isEnabled());
    // Clicks the real tool button instead of triggering the action, so the button has to be
    // present on the bar and enabled.
    QTest::mouseClick(list_->ButtonBar()->widgetForAction(add), Qt::LeftButton);
    QApplication::processEvents();
    // The number 4 follows the highest outgoing number, 3, although that certificate belongs to
    // place 8. The incoming number 9 does not count; if it did, the new number would be 10.
    EXPECT_EQ(Doc(QStringLiteral("concat_ws('|', NumReg, FlgDir, iYear, iFamily, EmpInn, CardCode)"),
                  QStringLiteral("CardCode IS NOT NULL")),
              QStringLiteral("4|0|2026|Петрова|770512345678|%1").arg(card_));
    EXPECT_EQ(Shown().size(), 1);
}

TEST_F(CertWindowsTest, the_list_shows_the_certificates_of_the_place_its_filter_names_among_the_clerks_places)
{
    Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Type) VALUES (8, '08', 'Другое место', 'DAVORUZ')"));
    const int own = AddDoc(1, "0", "0");
    const int other = AddDoc(2, "0", "0", QStringLiteral("Сидорова"));
    const int foreign = AddDoc(3, "0", "0", QStringLiteral("Чужая"));
    // AddDoc() writes place 7, so two of the three rows are moved afterwards. Place 8 is among
    // those granted in SetUp, place 9 is not, and that difference is what the "every place" case
    // below depends on.
    Exec(QStringLiteral("UPDATE IncDocs SET Place=8 WHERE DocKey=%1; UPDATE IncDocs SET Place=9 WHERE DocKey=%2")
             .arg(other)
             .arg(foreign));
    Open();
    TFltZpPlaces* place = list_->FltPlace();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->objectName(), QStringLiteral("FltPlace"));
    EXPECT_TRUE(place->IsOn());
    EXPECT_EQ(Shown(), QList<int>{own}) << "the current place";

    // Another of the clerk's places, as the packet list hands it over.
    list_->SetPlace(8);
    list_->Reopen();
    EXPECT_EQ(place->SelectedName(), QStringLiteral("(08) Другое место"));
    EXPECT_EQ(Shown(), QList<int>{other});

    // Every place: the clerk's places only, never place 9.
    list_->SetPlace(0);
    list_->Reopen();
    EXPECT_FALSE(place->IsOn());
    EXPECT_EQ(Shown(), (QList<int>{own, other}));

    // The whole list's deletion deletes what the list shows.
    list_->SetPlace(8);
    list_->Reopen();
    // The answer is set before the command, so a question about deleting is confirmed.
    dialogs_.SetDefaultMessageAnswer(mrYes);
    Run("nDelAll");
    // Doc() gives the remaining keys separated by a space. The rows of places 7 and 9 survive, so
    // the deletion kept to the rows on show and did not empty the table.
    EXPECT_EQ(Doc(QStringLiteral("DocKey")), QStringLiteral("%1 %2").arg(own).arg(foreign));
}

TEST_F(CertWindowsTest, at_a_payroll_place_the_certificate_counts_at_its_cards_place)
{
    // Written at a payroll place: no place of its own, its card's is 7.
    const int doc = AddDoc(1, "0", "0");
    Exec(QStringLiteral("UPDATE IncDocs SET Place=0, CardCode=%1 WHERE DocKey=%2").arg(card_).arg(doc));
    Open();
    EXPECT_TRUE(Shown().isEmpty()) << "outside the payroll the certificate's own place counts";
    // The current place becomes a payroll place while the list is open.
    IncMainParams().IsZpPlace = true;
    // It is the same list object as before, so the place condition must be worked out again on
    // each Reopen() and not fixed when the list is built. The row itself has not changed between
    // the two checks.
    list_->Reopen();
    EXPECT_EQ(Shown(), QList<int>{doc});
}

TEST_F(CertWindowsTest, the_cards_page_lists_the_cards_certificates_whatever_their_place)
{
    const int elsewhere = AddDoc(1, "0", "0");
    AddDoc(2, "0", "0", QStringLiteral("Чужая"));
    // The first certificate gets the card and a place the clerk has no right to, while the second
    // stays at place 7 without a card. The page must therefore select by card alone: a place
    // condition would lose the first, a missing card condition would add the second.
    Exec(QStringLiteral("UPDATE IncDocs SET Place=9, CardCode=%1 WHERE DocKey=%2").arg(card_).arg(elsewhere));
    Open(0, card_);
    EXPECT_EQ(Shown(), QList<int>{elsewhere});
    EXPECT_FALSE(list_->FltPlace()->Visible()) << "no place to choose on the card's page";
}

TEST_F(CertWindowsTest, a_command_on_the_marked_certificates_with_nothing_marked_says_so_and_changes_nothing)
{
    const int a = AddDoc(1, "0", "0");
    const int b = AddDoc(2, "0", "0");
    // A line of the first certificate, there to show at the end that deleting a certificate
    // removes its lines too.
    Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, iMonth, LstSum) VALUES (%1, 0, 1, 100)").arg(a));
    Open();
    // With "yes" as the standing answer, a command that went ahead with nothing marked would
    // really delete or renumber, and the checks below would notice.
    dialogs_.SetDefaultMessageAnswer(mrYes);
    const QString numbers = Scalar(QStringLiteral("SELECT string_agg(NumReg::text, ',' ORDER BY DocKey) FROM IncDocs"));
    for (const char* command : {"nDelSel", "nRenumSel"}) {
        // Drops the texts of the previous command, so the comparison sees the messages of this one
        // alone.
        dialogs_.Clear();
        Run(command);
        EXPECT_EQ(dialogs_.MessageTexts(),
                  QStringList{QStringLiteral(
                      "Нет отмеченных справок: отметьте их пробелом или \"Выделение\" > \"Выделить все\".")})
            << command;
    }
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NumReg::text, ',' ORDER BY DocKey) FROM IncDocs")), numbers);
    Mark(a);
    Run("nDelSel");
    EXPECT_EQ(Doc(QStringLiteral("DocKey")), QString::number(b));
    EXPECT_EQ(Count(QStringLiteral("IncDocLst")), 0);
    EXPECT_EQ(Shown(), QList<int>{b});
}

TEST_F(CertWindowsTest, equalising_asks_about_a_one_rouble_difference_and_reports_the_larger_ones)
{
    // The two rows sit on either side of the limit. 1301 - 1300 is exactly 1 and leads to a
    // question; 1301.01 - 1300 is 1.01 and goes to the report instead.
    AddDoc(1, "1300", "1301");
    AddDoc(2, "1300", "1301.01");
    Open();
    dialogs_.AnswerMessage(mrYes);
    // Starts at -1 so that a report that never came, or had no grid, differs from a report with no
    // rows.
    int reportRows = -1;
    QString reportTitle;
    // Stands in for the modal loop of the report window: it shows the window, reads the title and
    // row count, and returns Rejected, so nobody has to close it.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
        window.show();
        QApplication::processEvents();
        reportTitle = window.windowTitle();
        if (auto* grid = window.findChild<TLwDBGrid*>())
            reportRows = grid->model()->rowCount();
        Shot(window, QStringLiteral("taxreport"));
        return int(QDialog::Rejected);
    });
    Run("nTaxEqual");
    // Put back before the first ASSERT, which could otherwise leave the test with a runner still
    // holding references to its local variables.
    SetModalRunner(previous);
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    EXPECT_TRUE(dialogs_.Calls().first().text.contains(QStringLiteral("Справка №1 Петрова Анна Сергеевна: начислено")));
    EXPECT_TRUE(reportTitle.contains(QStringLiteral("Список справок, по которым разница по начисленному и удержанному"
                                                    " налогу больше 1 р")))
        << reportTitle.toStdString();
    EXPECT_EQ(reportRows, 1);
    // The confirmed row takes the calculated tax of 1300 and loses its duties of 5 and 7. The
    // reported row keeps its tax of 1301.01 and both duties.
    EXPECT_EQ(Doc(QStringLiteral("concat_ws('|', Tax, DutyMen, DutyOrg)")),
              QStringLiteral("1300.0000|0.0000|0.0000 1301.0100|5.0000|7.0000"));
}

TEST_F(CertWindowsTest, negative_sums_come_in_the_protocol_window_under_one_header)
{
    const int a = AddDoc(1, "0", "0");
    // Both negative lines belong to one certificate, so the protocol must group them: one header,
    // then March and May beneath it.
    Exec(
        QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, iMonth, LstSum) VALUES (%1, 0, 3, -100), (%1, 0, 5, -50)")
            .arg(a));
    Open();
    QString shown;
    step_ = [&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormLog*>(&dialog), nullptr);
        shown = dialog.findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText();
        Shot(dialog, QStringLiteral("protocol"));
        Press(dialog, "BtnCancel");
    };
    Run("nNegSums");
    EXPECT_EQ(opened_, QStringList{QStringLiteral("_TFormLog")});
    EXPECT_EQ(shown.count(QStringLiteral("Справка о доходах: №1")), 1) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Март : -100,00\nМай : -50,00"))) << shown.toStdString();
}

TEST_F(CertWindowsTest, renumbering_refuses_a_number_that_is_not_one_and_numbers_in_list_order)
{
    const int a = AddDoc(5, "0", "0");
    const int b = AddDoc(6, "0", "0");
    Open();
    QStringList shownValues;
    int refusals = 0;
    step_ = [&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormGetRenum*>(&dialog), nullptr);
        shownValues << Edit(dialog, "eStart")->text() << Edit(dialog, "eStep")->text();
        ModalDriver::Retype(Edit(dialog, "eStart"), QStringLiteral("1о"));
        Press(dialog, "BtnOk");
        // Counted between the two attempts, so it holds the messages caused by the bad number and
        // none from the accepted one.
        refusals = dialogs_.MessageTexts().size();
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        ModalDriver::Retype(Edit(dialog, "eStart"), QStringLiteral("10"));
        ModalDriver::Retype(Edit(dialog, "eStep"), QStringLiteral("5"));
        Shot(dialog, QStringLiteral("renumber"));
        Press(dialog, "BtnOk");
    };
    Run("nRenumAll");
    EXPECT_EQ(shownValues, (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(refusals, 1);
    // Start 10 and step 5 give 10 to the first row of the list and 10 + 5 = 15 to the second.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DocKey || ':' || NumReg, ' ' ORDER BY NumReg) FROM IncDocs")),
              QStringLiteral("%1:10 %2:15").arg(a).arg(b));
    // Asked with numbers below 1, the dialog proposes 1 and 1.
    shownValues.clear();
    step_ = [&](QDialog& dialog) {
        shownValues << Edit(dialog, "eStart")->text() << Edit(dialog, "eStep")->text();
        dialog.reject();
    };
    // Both are passed by reference. The dialog shows 1 and 1 in place of 0 and -5, but after a
    // cancel start must still be 0, so the proposal must not leak into the caller's variable.
    int start = 0, stepBy = -5;
    EXPECT_FALSE(AskRenumbering(start, stepBy));
    EXPECT_EQ(shownValues, (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(start, 0);
}

TEST_F(CertWindowsTest, the_marked_certificate_goes_to_the_file_where_the_clerk_saves_it)
{
    AddLine(card_, salary_, 1, "1000");
    TNewDocsParams params;
    params.DateReg = TDateTime::FromDate(2027, 2, 1);
    params.NumReg = 1;
    params.Year = 2026;
    ASSERT_TRUE(CreateCertificatesForCards(QList<TCardRuz>{{card_, 0}}, params, pars_).Ok);
    // The list opens for place 7, so the new certificate is moved there to be shown.
    Exec(QStringLiteral("UPDATE IncDocs SET Place=7"));
    Open();
    ASSERT_EQ(Shown().size(), 1);
    // The list reads the parameters of the session; the test gives them.
    StoreCertRequisites(db_.Connection(), ZpCurrent().CurPlaceReg);
    // Comes after the requisites are stored and before the export, which works with the loaded
    // settings and not with the table.
    ASSERT_TRUE(LoadIncSettings());
    const QString path = dir_.filePath(QStringLiteral("2ndfl.xml"));
    dialogs_.AnswerFile(path);
    Run("nFileSel");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Экспорт произведен")});
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(CertWindowsTest, a_card_certificate_is_made_through_the_dialog_and_a_bad_number_keeps_it_open)
{
    AddLine(card_, salary_, 1, "1234.50");
    // Writes one row per parameter, all with the current place's registration in IntVal. The rows
    // have no effect until LoadIncSettings() has read them.
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) SELECT 'Параметры предприятия', n, v, %1"
                        " FROM (VALUES ('Инн','7701234567'),('Код причины постановки на учет','770101001'),"
                        " ('Название полное','Школа'),('Код ГНИ','7701'),('Код региона','77'),"
                        " ('ФИО отправителя документов в ГНИ','Сидорова'),"
                        " ('Гражданство (код страны) по умолчанию','643'),('Код ОКТМО','45382000'),('КБК','182'))"
                        " AS p (n, v)")
             .arg(ZpCurrent().CurPlaceReg));
    ASSERT_TRUE(LoadIncSettings());
    QString proposed;
    bool badShown = false;
    step_ = [&](QDialog& dialog) {
        proposed = Edit(dialog, "eNumReg")->text();
        // The split by branches is offered in the run over places, not for a single card.
        EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("cbDelByReg"))->isVisible());
        ModalDriver::Retype(Edit(dialog, "eNumReg"), QStringLiteral("7а"));
        Press(dialog, "BtnOk");
        // Taken straight after the refused attempt: the dialog must still be open and a message
        // must have come. Later the dialog is closed and the condition could no longer be seen.
        badShown = dialog.isVisible() && !dialogs_.MessageTexts().isEmpty();
        ModalDriver::Retype(Edit(dialog, "eNumReg"), QStringLiteral("7"));
        Shot(dialog, QStringLiteral("createdoc"));
        Press(dialog, "BtnOk");
    };
    CreateCertificateForCard(card_, 2026);
    EXPECT_EQ(proposed, QStringLiteral("1"));
    EXPECT_TRUE(badShown);
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Операция выполнена успешно."));
    // The tax is 13% of 1234.50, that is 160.485, brought to whole roubles: 160.
    EXPECT_EQ(Doc(QStringLiteral("concat_ws('|', NumReg, BasicTaxBase, TaxCalc)")),
              QStringLiteral("7|1234.5000|160.0000"));

    // Without the KBK the protocol says why and nothing is written.
    Exec(QStringLiteral("DELETE FROM IncDocs; UPDATE ZpIniFile SET Value='' WHERE Name='КБК'"));
    // Changing the table is not enough, since the run uses the settings already loaded; without
    // this call the old KBK would still be in force.
    ASSERT_TRUE(LoadIncSettings());
    QString protocol;
    // Two windows come one after the other, the creation dialog and then the protocol. The Memo
    // field tells them apart, as the creation dialog has none.
    step_ = [&](QDialog& dialog) {
        if (auto* memo = dialog.findChild<QPlainTextEdit*>(QStringLiteral("Memo"))) {
            protocol = memo->toPlainText();
            dialog.accept();
        } else {
            Press(dialog, "BtnOk");
        }
    };
    CreateCertificateForCard(card_, 2026);
    EXPECT_TRUE(protocol.contains(QStringLiteral("необходимо заполнить поле \"КБК\" в параметрах предприятия")));
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Произошла ошибка. Попробуйте повторить операцию."));
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 0);
}

TEST_F(CertWindowsTest, the_batch_dialog_wants_a_place_outside_the_head_branch_and_no_filter_on_income_places)
{
    Exec(QStringLiteral(
        "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Type, Reg) VALUES (7, '07', 'Доходы', 'DAVORUZ', 2)"));
    // A user of another branch must choose the place.
    SetCurCou(GetHeadCouCode() == 5 ? 6 : 5);
    {
        // The form is shown without a modal loop and CheckAll() is called directly, so the
        // driver's step is not involved here.
        TCreateDocForm form(true);
        TNewDocsParams params;
        params.Year = 2026;
        params.DateReg = TDateTime::FromDate(2027, 2, 1);
        form.ShowParams(params);
        form.show();
        EXPECT_FALSE(form.CheckAll());
        EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Обязательный ввод!\nРасчетное место"));
        Shot(form, QStringLiteral("createdoc-batch"));
    }
    SetCurCou(GetHeadCouCode());
    TCreateDocForm form(true);
    TNewDocsParams params;
    params.Year = 2026;
    params.DateReg = TDateTime::FromDate(2027, 2, 1);
    form.ShowParams(params);
    // Place 7 was inserted with the type DAVORUZ, so it is an income place and not a payroll one.
    // That is what makes the filter field switched on below inadmissible.
    form.FltPlace()->SetRowText(0, QStringLiteral("7"));
    form.FltPlace()->SetIsOn(true);
    auto* tabNum = form.Filter()->FindFieldByName(QStringLiteral("FltTabNum"), QStringLiteral("TFltString"));
    ASSERT_NE(tabNum, nullptr);
    tabNum->SetRowText(0, QStringLiteral("0042"));
    tabNum->SetIsOn(true);
    EXPECT_FALSE(form.CheckAll());
    EXPECT_EQ(dialogs_.MessageTexts().last(),
              QStringLiteral("Задействованы не зарплатные расч.места. Фильтр должен быть выключен."));
    // The text 0042 stays in the field, yet the check now passes and ReadParams() returns an empty
    // filter. What counts is whether the field is on, not whether it holds a value.
    tabNum->SetIsOn(false);
    EXPECT_TRUE(form.CheckAll());
    const TNewDocsParams read = form.ReadParams(params);
    EXPECT_EQ(read.Filter, QString());
    EXPECT_EQ(read.Year, 2026);
}

TEST_F(CertWindowsTest, the_places_run_splits_by_branches_and_gives_the_packet_the_clerk_confirmed)
{
    // A place of the clerk's own branch, which the branch choice proposes.
    Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Type, Reg) VALUES (7, '07', 'Школы', 'ВАГЕБУК', %2);"
                        "INSERT INTO UsrSet (SprCode, AtrCode, UsrCode, UsrName) VALUES (229, 7, %1, 'buh');"
                        "INSERT INTO IncDocs (FlgDir, iYear, NumReg, Packet) VALUES (0, 2026, 4, 2)")
             .arg(CurDatabase()->UserCode())
             .arg(CurCou()));
    // The last argument is the branch, so the card has 1000 in branch 3 and 2000 in branch 5,
    // enough for the split to yield two certificates.
    AddLine(card_, salary_, 1, "1000", 3);
    AddLine(card_, salary_, 2, "2000", 5);
    StoreCertRequisites(db_.Connection(), ZpCurrent().CurPlaceReg);
    ASSERT_TRUE(LoadIncSettings());
    QStringList proposed;
    step_ = [&](QDialog& dialog) {
        // Other windows of the run are turned away, so the fields below are looked up in the
        // creation dialog alone.
        if (dialog.objectName() != QStringLiteral("CreateDocForm")) {
            dialog.reject();
            return;
        }
        proposed << Edit(dialog, "eNumReg")->text() << Edit(dialog, "ePacket")->text();
        auto* split = dialog.findChild<QCheckBox*>(QStringLiteral("cbDelByReg"));
        ASSERT_TRUE(split->isVisible());
        // A check box reacts on its box and label, not across its full width, so the click goes to
        // the left edge at half height; the centre of a wide one could miss.
        QTest::mouseClick(split, Qt::LeftButton, {}, QPoint(4, split->height() / 2));
        Press(dialog, "BtnOk");
    };
    int packet = 0;
    EXPECT_TRUE(CreateCertificatesForPlaces(packet, 2026));
    // One above what the table holds: number 4 + 1 = 5 and packet 2 + 1 = 3.
    EXPECT_EQ(proposed, (QStringList{QStringLiteral("5"), QStringLiteral("3")}));
    EXPECT_EQ(packet, 3);
    // One certificate per branch with consecutive numbers in the same packet: number 5 for branch
    // 3 with 1000, number 6 for branch 5 with 2000.
    EXPECT_EQ(
        Doc(QStringLiteral("concat_ws(':', NumReg, Packet, Reg, BasicInc)"), QStringLiteral("CardCode IS NOT NULL")),
        QStringLiteral("5:3:3:1000.0000 6:3:5:2000.0000"));
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Операция выполнена успешно."));
}

TEST_F(CertWindowsTest, the_check_and_the_whole_list_to_file_show_the_gaps_and_write_nothing)
{
    // AddDoc() leaves out fields such as the INN, so both certificates have gaps for the check to
    // report.
    const int a = AddDoc(1, "0", "0");
    AddDoc(2, "0", "0");
    StoreCertRequisites(db_.Connection(), ZpCurrent().CurPlaceReg);
    ASSERT_TRUE(LoadIncSettings());
    Open();
    QStringList protocols;
    // Appends and does not overwrite, so the size of the list tells how many protocols have come
    // up after each command.
    step_ = [&](QDialog& dialog) {
        protocols << dialog.findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText();
        Press(dialog, "BtnCancel");
    };
    Mark(a);
    Run("nCheckSel");
    ASSERT_EQ(protocols.size(), 1);
    EXPECT_TRUE(protocols.first().startsWith(QStringLiteral("1 ИНН  Петрова Анна Сергеевна за 2026 год\nНе заполнен")))
        << protocols.first().toStdString();
    EXPECT_FALSE(protocols.first().contains(QStringLiteral("\n2 ИНН"))) << "only the marked one";

    const QString path = dir_.filePath(QStringLiteral("all.xml"));
    // A file name is supplied although no file is expected: its absence at the end then comes from
    // the refused certificates and not from a cancelled choice.
    dialogs_.AnswerFile(path);
    Run("nFileAll");
    ASSERT_EQ(protocols.size(), 2);
    EXPECT_EQ(protocols.last().count(QStringLiteral("Справка о доходах: №")), 2);
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Ошибка экспорта"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(CertWindowsTest, the_marked_cards_batch_counts_its_certificates_and_protocols_each_failing_card)
{
    // This card lacks the sex and is passed first in the batch, so the certificate of the second
    // card proves that one failure does not stop the run.
    const int gap = AddCard(QStringLiteral("Безполова"), QStringLiteral("Ирина"), QStringLiteral("Олеговна"));
    Exec(QStringLiteral("UPDATE IncCards SET Sex=NULL WHERE CardKey=%1").arg(gap));
    AddLine(card_, salary_, 1, "1234.50");
    AddLine(gap, salary_, 1, "1000");
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) SELECT 'Параметры предприятия', n, v, %1"
                        " FROM (VALUES ('Инн','7701234567'),('Код причины постановки на учет','770101001'),"
                        " ('Название полное','Школа'),('Код ГНИ','7701'),('Код региона','77'),"
                        " ('ФИО отправителя документов в ГНИ','Сидорова'),"
                        " ('Гражданство (код страны) по умолчанию','643'),('Код ОКТМО','45382000'),('КБК','182'))"
                        " AS p (n, v)")
             .arg(ZpCurrent().CurPlaceReg));
    ASSERT_TRUE(LoadIncSettings());
    QStringList counters;
    QString protocol;
    step_ = [&](QDialog& dialog) {
        // Three kinds of window pass through here: the parameters dialog, the monitor and the
        // protocol. The monitor must be waited for, up to 60 seconds with events still processed,
        // because its counters are final only once Finished() is true. Column 1 holds a counter's
        // name, column 2 its value.
        if (auto* monitor = qobject_cast<TMonForm*>(&dialog)) {
            EXPECT_TRUE(QTest::qWaitFor([monitor] { return monitor->Finished(); }, 60000));
            for (int row = 0; row < monitor->Grid()->rowCount(); ++row)
                counters << monitor->Grid()->item(row, 1)->text().trimmed() + u'='
                                + monitor->Grid()->item(row, 2)->text();
            QTest::mouseClick(monitor->BtnCancel(), Qt::LeftButton);
        } else if (auto* memo = dialog.findChild<QPlainTextEdit*>(QStringLiteral("Memo"))) {
            protocol = memo->toPlainText();
            dialog.accept();
        } else {
            Press(dialog, "BtnOk");
        }
    };
    CreateCertificatesForCards(QList<int>{gap, card_}, 2026);
    EXPECT_EQ(counters, (QStringList{QStringLiteral("Сформировано справок=1"), QStringLiteral("Справка уже есть=0"),
                                     QStringLiteral("Ошибки=1")}));
    EXPECT_EQ(Doc(QStringLiteral("iFamily")), QStringLiteral("Петрова"));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Безполова"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Не заполнен \"Пол\"\n-----------------------------")))
        << protocol.toStdString();
    EXPECT_FALSE(protocol.contains(QStringLiteral("Петрова")));

    // The same cards again, as after a run cut off midway: the clerk is told
    // which already have their certificate and leaves them out.
    counters.clear();
    // With the sex filled in, the failing card can now succeed. The other card has had its
    // certificate since the first run, hence "1 из 2" in the question.
    Exec(QStringLiteral("UPDATE IncCards SET Sex=2 WHERE CardKey=%1").arg(gap));
    // "Yes" leaves out the card that already has a certificate, so the run makes one, counts one
    // as present and reports no errors.
    dialogs_.AnswerMessage(mrYes);
    CreateCertificatesForCards(QList<int>{gap, card_}, 2026);
    EXPECT_EQ(dialogs_.Calls().last().text,
              QStringLiteral("Справки за 2026 год уже есть у карточек: 1 из 2.\r\nПропустить эти карточки?\r\n"
                             "(\"Нет\" - создать им еще по одной справке)"));
    EXPECT_EQ(dialogs_.Calls().last().caption, QStringLiteral("Дублирование справок"));
    EXPECT_EQ(counters, (QStringList{QStringLiteral("Сформировано справок=1"), QStringLiteral("Справка уже есть=1"),
                                     QStringLiteral("Ошибки=0")}));
    EXPECT_EQ(Doc(QStringLiteral("iFamily")), QStringLiteral("Петрова Безполова"));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Справки за 2026 год уже были у карточек: 1")))
        << protocol.toStdString();

    // "Нет": another certificate for every card; Cancel: nothing at all.
    dialogs_.AnswerMessage(mrNo);
    CreateCertificatesForCards(QList<int>{gap, card_}, 2026);
    // Two certificates existed, and "No" makes one more for each of the two cards: 2 + 2 = 4. The
    // cancelled run after it must leave the count at 4.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncDocs")), 4);
    dialogs_.AnswerMessage(mrCancel);
    CreateCertificatesForCards(QList<int>{gap, card_}, 2026);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncDocs")), 4);
}

} // namespace
