/*
 * Plays a clerk in the certificate card and checks both what the card shows and what reaches
 * IncDocs and its line tables. SetUp stores the lines and the process-wide settings, OpenCard
 * reads the certificate into rec_ and hands it to card_, and Section turns to a tab and returns
 * its grid. Buttons that open a line's dialog need a ModalDriver made beforehand. Save and
 * StoredLines then tell whether the edits stayed in the card or were written.
 */
#include "davoruz/certs/certlines.h"
#include "davoruz/certs/docset.h"
#include "davoruz/certs/gui/formdoc.h"
#include "davoruz/certs/gui/griddocs.h"
#include "davoruz/certs/gui/gridincdoclst.h"
#include "davoruz/core/gui/inccardform.h"
#include "davoruz/core/increcords.h"
#include "davoruz/core/incrights.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "payroll/core/zpcurrent.h"
#include "platform/pg/pgconnection.h"
#include "tests/davoruz/certs/docsetfixture.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/support/docholder.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"
#include "tests/support/xlsxread.h"
#include "tests/support/zipparts.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <iterator>

namespace {

using davoruz::TFormDoc;
using davoruz::TFormIncDocLst;
using davoruz::TGridIncDocLst;

// A clerk editing the incoming certificate of the fixture's person: a line
// of 30 000 in January with a 400 deduction, a standard deduction of 1 400.
class FormDocTest : public DocSetDatabaseTest {
protected:
    void SetUp() override
    {
        DocSetDatabaseTest::SetUp();
        // The year, month, rights and proposed line month are globals that outlive a test, so they
        // are set here before any card opens, and TearDown puts the line month and the rights
        // back.
        IncMainParams().Year = 2026;
        IncMainParams().Month = 4;
        IncRights().DocsLevel = 3;
        CertLineMonth() = 1;
        // The requisites are stored before the settings are loaded. The section 6 test expects the
        // enterprise's codes from them.
        StoreCertRequisites(db_.Connection(), ZpCurrent().CurPlaceReg);
        ASSERT_TRUE(LoadIncSettings());
        AddMember(salary_, aidDed_);
        // Kind 0 lines appear in section 3 and kind 2 lines in section 4. StoredLines reads these
        // two as "0:1:30000.0000:400.0000 2:0:0.0000:1400.0000".
        AddDocLine(0, 1, salary_, "30000", aidDed_, "400");
        AddDocLine(2, 0, 0, "0", child_, "1400");
    }
    void TearDown() override
    {
        // The card was given a raw pointer to rec_, so it has to be destroyed before the record.
        card_.reset();
        rec_.reset();
        CertLineMonth() = 1;
        IncRights() = TIncRights();
        DocSetDatabaseTest::TearDown();
    }
    TFormDoc& OpenCard(int mode = kOpChange)
    {
        // Call this once per test: a second call would free the record while the earlier card
        // still points to it.
        rec_ = std::make_unique<TIncDocRec>();
        // ASSERT cannot be used in a function that returns a value, hence EXPECT here.
        EXPECT_TRUE(rec_->ReadByKey(doc_));
        card_ = std::make_unique<TFormDoc>();
        card_->InitCard(mode, rec_.get());
        card_->show();
        // Focus and key presses depend on an active window, so the card is activated and waited
        // for. The result is dropped, since a platform that never activates windows is no failure
        // by itself.
        card_->activateWindow();
        (void)QTest::qWaitForWindowActive(card_.get());
        return *card_;
    }
    TGridIncDocLst* Section(int section)
    {
        // Pages count from 0, so section 3 is page 2 and section 4 is page 3. Section 6 is page 6
        // and not 5, because the tab "Лист 2" stands between sections 5 and 6 without a number of
        // its own.
        const int page = section == 3 ? 2 : section == 4 ? 3 : 6;
        card_->Pages()->setCurrentIndex(page);
        QApplication::processEvents();
        return card_->LinesGrid(section);
    }
    static void Click(TGridIncDocLst* grid, const char* button)
    {
        QAction* action = grid->Button(QString::fromLatin1(button));
        ASSERT_NE(action, nullptr) << button;
        QTest::mouseClick(grid->ButtonBar()->widgetForAction(action), Qt::LeftButton);
        QApplication::processEvents();
    }
    static void Mark(TGridIncDocLst* grid, int row, Qt::KeyboardModifiers mods)
    {
        QTableWidget* table = grid->Grid();
        // Without a modifier the click starts the selection anew, with Control it adds the row to
        // those already marked.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, mods,
                          table->visualRect(table->model()->index(row, 1)).center());
    }
    static QString Rows(TGridIncDocLst* grid)
    {
        // Cells are joined by | and rows by /, and a cell without an item counts as empty.
        // Non-breaking spaces, which group the digits of amounts, become plain ones so that
        // expected texts can be typed normally.
        QStringList rows;
        QTableWidget* table = grid->Grid();
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << (table->item(r, c) ? table->item(r, c)->text().replace(QChar(0xA0), u' ') : QString());
            rows << cells.join(u'|');
        }
        return rows.join(u'/');
    }
    QString Shown(const char* field)
    {
        return card_->Edit(QString::fromLatin1(field))->text().replace(QChar(0xA0), u' ');
    }
    bool Save()
    {
        QTest::mouseClick(card_->BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
        // A card still on the screen after OK is the sign of a refused save. The object itself
        // lives on in card_ either way.
        return !card_->isVisible();
    }
    QString StoredLines()
    {
        // COALESCE matters because || with a NULL month would make the whole piece NULL, and
        // string_agg would silently leave that line out.
        return Scalar(QStringLiteral("SELECT string_agg(Kind || ':' || COALESCE(iMonth,0) || ':' || LstSum || ':'"
                                     " || DedSum, ' ' ORDER BY Kind, iMonth, LstSum) FROM IncDocLst WHERE DocCode=%1")
                          .arg(doc_));
    }
    // Types the amounts of a section-3 line's card and confirms it.
    static void FillIncome(QDialog& dialog, int monthDown, const QString& sum)
    {
        auto* card = qobject_cast<TFormIncDocLst*>(&dialog);
        ASSERT_NE(card, nullptr);
        // The month is moved relative to the one the dialog proposes: two presses of Down from
        // January give March, but from March they would give May.
        card->EMonth()->setFocus();
        for (int i = 0; i < monthDown; ++i)
            QTest::keyClick(card->EMonth(), Qt::Key_Down);
        card->ELstSum()->setFocus();
        // The proposed amount is cleared before typing, otherwise the new digits would be mixed
        // with the old ones.
        card->ELstSum()->selectAll();
        QTest::keyClick(card->ELstSum(), Qt::Key_Delete);
        TypeText(card->ELstSum(), sum);
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    }

    // Declared before card_, so that the record also outlives the card when members are destroyed
    // in reverse order.
    std::unique_ptr<TIncDocRec> rec_;
    std::unique_ptr<TFormDoc> card_;
};

TEST_F(FormDocTest, a_posted_line_changes_the_totals_at_once_and_cancel_leaves_the_certificate_as_stored)
{
    OpenCard();
    EXPECT_EQ(Rows(Section(3)), QStringLiteral("Январь|2000|30 000,00|503|400,00"));
    EXPECT_EQ(Rows(Section(4)), QStringLiteral("126|1 400,00"));
    QStringList months;
    ModalDriver clerk([&](QDialog& dialog) {
        auto* card = qobject_cast<TFormIncDocLst*>(&dialog);
        ASSERT_NE(card, nullptr);
        // The proposed month is noted before FillIncome moves it.
        months << card->EMonth()->currentText();
        FillIncome(dialog, 2, QStringLiteral("1 000,50"));
    });
    Click(Section(3), "BtnAdd");
    EXPECT_EQ(Rows(Section(3)), QStringLiteral("Январь|2000|30 000,00|503|400,00/Март|2000|1 000,50||"));
    Section(5);
    card_->Pages()->setCurrentIndex(4);
    // 30 000 of the stored line and 1 000,50 of the new one, summed although nothing has been
    // saved yet.
    EXPECT_EQ(Shown("BasicInc"), QStringLiteral("31 000,50"));
    // The base is 31 000,50 less the 400 and 1 400 deductions, that is 29 200,50. 13% of it is 3
    // 796,065, shown in whole rubles.
    EXPECT_EQ(Shown("TaxCalc"), QStringLiteral("3 796,00"));
    Shot(*card_, "formdoc");
    // The next new line starts from March.
    clerk.SetDrive([&](QDialog& dialog) {
        months << qobject_cast<TFormIncDocLst*>(&dialog)->EMonth()->currentText();
        dialog.reject();
    });
    Click(Section(3), "BtnAdd");
    EXPECT_EQ(months, (QStringList{QStringLiteral("Январь"), QStringLiteral("Март")}));
    ASSERT_TRUE(card_->BtnCancel()->isEnabled());
    QTest::mouseClick(card_->BtnCancel(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(card_->isVisible());
    EXPECT_EQ(StoredLines(), QStringLiteral("0:1:30000.0000:400.0000 2:0:0.0000:1400.0000"));
    // The stored total is 50000 while the lines sum to 30000, so a total written by the card, even
    // with the old lines, would show up here.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BasicInc FROM IncDocs WHERE DocKey=%1").arg(doc_)),
              QStringLiteral("50000.0000"));
}

TEST_F(FormDocTest, ok_writes_the_lines_and_their_totals_together_or_nothing)
{
    OpenCard();
    // The write of both together is the income cards' base's.
    ASSERT_NE(qobject_cast<TIncCardForm*>(card_.get()), nullptr);
    ModalDriver clerk([](QDialog& dialog) { FillIncome(dialog, 1, QStringLiteral("5000")); });
    Click(Section(3), "BtnAdd");
    // The trigger refuses inserts into IncDocLst1, where the section 6 line goes, while the
    // February income goes to IncDocLst. One table accepts and the other fails, so a save that was
    // not a single transaction would leave the income behind.
    Exec(QStringLiteral("CREATE FUNCTION refuse_line() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN RAISE EXCEPTION 'строки не записаны'; END$$;"
                        "CREATE TRIGGER refuse_line BEFORE INSERT ON IncDocLst1 FOR EACH ROW"
                        " EXECUTE FUNCTION refuse_line()"));
    // The section 6 dialog is confirmed untouched, so the row holds just what the card proposes.
    clerk.SetDrive(
        [](QDialog& dialog) { QTest::mouseClick(qobject_cast<TFormIncDocLst*>(&dialog)->BtnOk(), Qt::LeftButton); });
    Click(Section(6), "BtnAdd");
    EXPECT_EQ(Rows(Section(6)), QStringLiteral("45382000|18210102010011000110|")) << "the enterprise's codes";
    {
        // Created before the save, so that it is already there when the refusal is shown.
        ProgramWindowsReader told;
        EXPECT_FALSE(Save());
        EXPECT_TRUE(told.Texts().join(u'|').contains(QStringLiteral("строки не записаны")));
    }
    EXPECT_EQ(StoredLines(), QStringLiteral("0:1:30000.0000:400.0000 2:0:0.0000:1400.0000"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BasicInc FROM IncDocs WHERE DocKey=%1").arg(doc_)),
              QStringLiteral("50000.0000"));
    Exec(QStringLiteral("DROP TRIGGER refuse_line ON IncDocLst1"));
    // The same card is saved again without retyping, which works only if the failed attempt left
    // its unsaved lines in place.
    EXPECT_TRUE(Save()) << "the card stayed open and saves once the lines can be written";
    EXPECT_EQ(StoredLines(), QStringLiteral("0:1:30000.0000:400.0000 0:2:5000.0000:0.0000 2:0:0.0000:1400.0000"));
    // Income is 30000 + 5000 = 35000. Less 400 and 1400 the base is 33200, and 13% of that is
    // 4316. AllSumDedStd takes the 1400 alone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BasicInc || ' ' || BasicTaxBase || ' ' || AllSumDedStd || ' ' || TaxCalc"
                                    " FROM IncDocs WHERE DocKey=%1")
                         .arg(doc_)),
              QStringLiteral("35000.0000 33200.0000 1400.0000 4316.0000"));
}

TEST_F(FormDocTest, the_year_chooses_the_figures_and_captions_of_section_five)
{
    OpenCard();
    card_->Pages()->setCurrentIndex(4);
    struct Case {
        int year;
        bool oldShown;
        QString dutyMen, dutyOrg;
    };
    // 2009 and 2010 are the two sides of the change of form. The order matters too: 2010 comes
    // last and is the year the save below has to store.
    for (const Case& c : {Case{2009, true, QStringLiteral("5.8. Задолженность по налогу за налогоплательщиком"),
                               QStringLiteral("5.9. Сумма налога, излишне удержанная налоговым агентом")},
                          Case{2010, false, QStringLiteral("5.7. Сумма налога, не удержанная налоговым агентом"),
                               QStringLiteral("5.6. Сумма налога, излишне удержанная налоговым агентом")}}) {
        // The year is reached by key presses as a clerk would, Down while it is too high and Up
        // while too low, so 2009 to 2010 is a single Up.
        card_->EYear()->setFocus();
        while (card_->EYear()->value() != c.year)
            QTest::keyClick(card_->EYear(), card_->EYear()->value() > c.year ? Qt::Key_Down : Qt::Key_Up);
        for (const char* field : {"TaxRet", "TaxExpend", "TaxDeduct", "Exact"})
            EXPECT_EQ(card_->Edit(QString::fromLatin1(field))->isVisibleTo(card_.get()), c.oldShown) << field << c.year;
        EXPECT_EQ(card_->Edit(QStringLiteral("TaxSend"))->isVisibleTo(card_.get()), !c.oldShown) << c.year;
        EXPECT_EQ(card_->Caption(QStringLiteral("DutyMen"))->text(), c.dutyMen);
        EXPECT_EQ(card_->Caption(QStringLiteral("DutyOrg"))->text(), c.dutyOrg);
    }
    EXPECT_TRUE(Save());
    EXPECT_EQ(Int(QStringLiteral("SELECT iYear FROM IncDocs WHERE DocKey=%1").arg(doc_)), 2010);
}

// The tabs show the sections' numbers with short captions, so that every
// tab is read whole in the window: the clerk turns to a section by its tab
// and reads its whole title at the top of the page and in the tab's tip.
TEST_F(FormDocTest, each_section_turned_to_by_its_tab_shows_its_whole_title)
{
    struct Case {
        const char* tab;
        const char* title;
    };
    // In the order of the tabs, because the loop uses the page number as the index. The count is
    // asserted first so that an extra tab cannot read past the end.
    const Case cases[] = {
        {"1. Агент", "1. Налоговый агент"},
        {"2. Налогоплательщик", "2. Налогоплательщик"},
        {"3. Доходы 13%", "3. Доходы, облагаемые по ставке 13%"},
        {"4. Вычеты", "4. Стандартные и имуществе налоговые вычеты"},
        {"5. Итоги", "5. Общая сумма дохода и налога на доходы по итогам налогового периода"},
        {"Лист 2", "Лист 2"},
        {"6. Перечисление", "6. Сведения о перечислении налога в бюджет"},
    };
    OpenCard();
    QTabBar* tabs = card_->Pages()->tabBar();
    ASSERT_EQ(tabs->count(), int(std::size(cases)));
    for (int page = 0; page < tabs->count(); ++page) {
        const QString tab = QString::fromUtf8(cases[page].tab);
        const QString title = QString::fromUtf8(cases[page].title);
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(page).center());
        QApplication::processEvents();
        ASSERT_EQ(card_->Pages()->currentIndex(), page) << tab.toStdString();
        EXPECT_EQ(tabs->tabText(page), tab);
        const auto* heading = card_->Pages()->currentWidget()->findChild<QLabel*>(QStringLiteral("PageHeading"));
        // Where the tab already carries the whole title, as with "2. Налогоплательщик" and "Лист
        // 2", neither a heading nor a tip is expected. An absent heading and a hidden one both
        // count as empty.
        EXPECT_EQ(heading && heading->isVisible() ? heading->text() : QString(), tab == title ? QString() : title);
        EXPECT_EQ(tabs->tabToolTip(page), tab == title ? QString() : title);
    }
}

TEST_F(FormDocTest, merging_needs_two_marked_lines_of_one_income_and_keeps_the_positive_rest)
{
    // The grid now has January 2000 with 30 000, February 2000 with -300 and March 2760 with -50,
    // in rows 0 to 2.
    AddDocLine(0, 2, salary_, "-300", 0, "0");
    AddDocLine(0, 3, aid_, "-50", 0, "0");
    OpenCard();
    TGridIncDocLst* incomes = Section(3);
    const auto merge = [&] {
        incomes->MergeItem()->trigger();
        QApplication::processEvents();
    };
    // One marked row gives the first refusal. Adding row 2 makes two, but with codes 2000 and
    // 2760, which gives the second.
    Mark(incomes, 0, Qt::NoModifier);
    merge();
    Mark(incomes, 2, Qt::ControlModifier);
    merge();
    // The plain click drops row 2 from the selection, leaving rows 0 and 1, both of code 2000.
    Mark(incomes, 0, Qt::NoModifier);
    Mark(incomes, 1, Qt::ControlModifier);
    merge();
    // Exactly two messages also prove that the third merge passed without one.
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Нужно выделить две строки"),
                           QStringLiteral("Нужно выделить две строки с одинаковым кодом дохода")}));
    // 30 000 - 300 = 29 700. The January line takes the sum and keeps its deduction, and the
    // February line disappears.
    EXPECT_EQ(Rows(incomes), QStringLiteral("Январь|2000|29 700,00|503|400,00/Март|2760|-50,00||"));
    EXPECT_TRUE(Save());
    EXPECT_EQ(StoredLines(), QStringLiteral("0:1:29700.0000:400.0000 0:3:-50.0000:0.0000 2:0:0.0000:1400.0000"));
}

TEST_F(FormDocTest, a_certificate_another_clerk_edits_opens_for_viewing_with_his_name)
{
    DocHolder other(db_.Connection(), db_.Params(), QStringLiteral("Сидорова"));
    other.Lock(QStringLiteral("IncDocs"), QString::number(doc_), QStringLiteral("Davoruz"),
               QStringLiteral("Справка о доходах"));
    // The answer is prepared before the card opens, because the question comes up during the
    // opening.
    dialogs_.AnswerMessage(mrYes);
    OpenCard();
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("Сидорова")))
        << dialogs_.MessageTexts().first().toStdString();
    // The card was asked for with kOpChange, so the view mode is the card's own decision after
    // meeting the lock.
    EXPECT_EQ(card_->Mode(), kOpView);
    EXPECT_FALSE(Section(3)->Button(QStringLiteral("BtnAdd"))->isEnabled());
    other.Close();
}

TEST_F(FormDocTest, saving_an_incoming_certificate_at_a_payroll_place_gives_the_month_its_tasks)
{
    IncMainParams().IsZpPlace = true;
    IncMainParams().Place = 9;
    AddEmployee("2026-02-10");
    const int calc =
        Int(QStringLiteral("INSERT INTO ZpCalcs (Shifr, Name, Del) VALUES ('1', 'Основной', 0) RETURNING ID"));
    Exec(QStringLiteral("DELETE FROM ZpIniFile WHERE Section='НастройкаКалькулятора'"));
    // Ties payroll code 101 to the 1 400 deduction alone. The 30 000 income has no setting and so
    // must give no task.
    Setting(101, child_, kDocSetStdDeduction);
    OpenCard();
    EXPECT_TRUE(Save());
    // Code 101, the deduction's 1400, and month 4 as set in SetUp.
    EXPECT_EQ(Tasks(), QStringLiteral("101:1400@4"));
    EXPECT_EQ(Int(QStringLiteral("SELECT ClcID FROM ZpZdn")), calc);
}

TEST_F(FormDocTest, the_form_button_saves_the_edited_certificate_before_it_shows_it)
{
    // The template is a workbook with one cell holding a placeholder for the person's name. It is
    // bound as a parameter because its bytes cannot be put into the SQL text.
    db_.Connection().ExecParams(
        QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ('2-НДФЛ 2015', 'Davoruz', $1)"),
        {ZipParts(MinimalWorkbookParts(
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>{QTitle.EmpFio}</t></is></c></row>"))});
    OpenCard();
    ASSERT_NE(card_->ReportItem(), nullptr);
    EXPECT_EQ(card_->ButtonBar()->actions().value(0), card_->ReportItem());
    card_->Pages()->setCurrentIndex(1);
    QApplication::processEvents();
    TFldEdit* family = card_->Edit(QStringLiteral("iFamily"));
    family->setFocus();
    family->selectAll();
    QTest::keyClick(family, Qt::Key_Delete);
    TypeText(family, QStringLiteral("Сидорова"));
    QString opened;
    // The opener only notes the path and reports success, so no office program is started. It
    // captures a local by reference, which is why the previous opener is put back before any
    // ASSERT can leave the test.
    const TDocumentOpener previous = SetDocumentOpener([&opened](const QString& path) {
        opened = path;
        return true;
    });
    for (TRepMenuItem* sub : card_->ReportItem()->KindItems())
        if (sub->Kind == 2)
            sub->trigger();
    QApplication::processEvents();
    SetDocumentOpener(previous);
    // OK was never pressed, so the new name can have reached the table only through the report
    // button.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily FROM IncDocs WHERE DocKey=%1").arg(doc_)),
              QStringLiteral("Сидорова"));
    ASSERT_FALSE(opened.isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    // The name in the file shows the order: had the report been made before the save, it would
    // still read Петрова.
    EXPECT_EQ(XlsxCell(ReadXlsx(opened), QStringLiteral("A1")).value(QStringLiteral("v")).toString(),
              QStringLiteral("Сидорова Анна Сергеевна"));
}

TEST_F(FormDocTest, the_list_opens_the_editor_on_the_current_certificate)
{
    // A certificate of the current place, which is the clerk's.
    Exec(QStringLiteral("UPDATE IncDocs SET Place=7 WHERE DocKey=%1").arg(doc_));
    GrantPlaces({7});
    auto list = std::make_unique<davoruz::TGridDocs>();
    list->IsChild = true;
    // Direction 1 lists incoming certificates, to which the fixture's one belongs.
    list->SetDirection(1);
    list->Execute();
    list->show();
    QApplication::processEvents();
    QString seen;
    ModalDriver clerk([&](QDialog& dialog) {
        auto* card = qobject_cast<TFormDoc*>(&dialog);
        ASSERT_NE(card, nullptr);
        seen = card->Edit(QStringLiteral("iFamily"))->text();
        // The quote, semicolon, dashes and backslash all mean something in SQL, and the name must
        // come back character for character.
        ModalDriver::Retype(card->Edit(QStringLiteral("iFamily")), QStringLiteral("О'Нил; -- \\ Петрова"));
        QTest::keyClick(card, Qt::Key_F2);
    });
    QAction* change = list->Button(QStringLiteral("BtnChange"));
    ASSERT_NE(change, nullptr);
    QTest::mouseClick(list->ButtonBar()->widgetForAction(change), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(seen, QStringLiteral("Петрова"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily FROM IncDocs WHERE DocKey=%1").arg(doc_)),
              QStringLiteral("О'Нил; -- \\ Петрова"));
}

} // namespace
