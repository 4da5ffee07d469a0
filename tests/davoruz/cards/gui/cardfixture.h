/*
 * Gives the card form tests a database with two cards and the means to work on a card as a clerk
 * does, with keys and mouse clicks. A test calls OpenCard() for a stored card, or fills rec_
 * itself and calls Show() for a new one, then uses Type() and EnterAmount() and finishes with
 * Save(). Results are read back from the database through Lines() or SQL, not from the form. The
 * form works on the record in rec_, so the record has to outlive it.
 */
#pragma once

#include "davoruz/cards/gui/cardform.h"
#include "davoruz/cards/gui/childcardgrid.h"
#include "davoruz/cards/payrollimport.h"
#include "davoruz/core/gui/numericgrid.h"
#include "davoruz/core/inccatalogue.h"
#include "libmain/books/empref.h"
#include "libmain/books/flatref.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/refreglist.h"
#include "payroll/refs/zptablerecs.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

// The payroll place 1 (branch 1, March 2026) with a card of 2025 (so that
// every month may be corrected) of Петров: StanDdc never set, DdcRights 5,
// and another card of 2025 with tab number 18. The catalogue has a standard
// deduction "103" (payroll code 0) in its group and a passport kind with the
// format "RRNNNNNN".
class CardFormTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO IncTypes (Kind, Shifr, Name) VALUES (2, '103', 'Вычет на работника');"
            "INSERT INTO IncTypeLst (HdrCode, Code) SELECT g.IncKey, d.IncKey FROM IncTypes g, IncTypes d"
            " WHERE g.Kind=18 AND g.Shifr='StDeduct__' AND d.Kind=2 AND d.Shifr='103';"
            "INSERT INTO IncTypes (IncKey, Kind, Shifr, Name, Frmt) VALUES (9001, 20, '91', 'Паспорт', 'RRNNNNNN');"
            "INSERT INTO IncCards (CardKey, iYear, Place, MainSpr, MainCode, CardNum, TabNum, iFamily, iName,"
            " StanDdc, DdcRights, StNom) VALUES"
            " (901, 2025, 1, 3, 10, 1, '17', 'Петров', 'Петр', 0, 5, '112-233-445 95'),"
            " (902, 2025, 1, 3, 11, 2, '18', 'Сидоров', 'Олег', 1, 0, NULL)"));
        // Opening the payroll place shows a dialog that would wait for a user, so the driver that
        // presses Enter has to exist before Open() is called.
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
        // Cells can be edited when the right is 1 and the source is the hand corrections, 1. The
        // remembered source is shared by all cards of the process, which is why TearDown puts it
        // back to 0.
        IncRights().ZpChangeLevel = 1;
        TCardForm::RememberedSource() = 1;
    }
    void TearDown() override
    {
        // The form goes first because it holds a plain pointer to the record.
        card_.reset();
        rec_.reset();
        TCardForm::RememberedSource() = 0;
        IncStartTest::TearDown();
    }
    TCardForm& OpenCard(int key, int mode = kOpChange)
    {
        rec_ = std::make_unique<TIncCardsRec>();
        rec_->GuardRowVersion = true;
        EXPECT_TRUE(rec_->ReadByKey(key));
        return Show(mode);
    }
    TCardForm& Show(int mode)
    {
        card_ = std::make_unique<TCardForm>();
        card_->InitCard(mode, rec_.get());
        card_->show();
        // Key strokes and focus depend on an active window, hence the wait. Its result is dropped,
        // so a window that does not become active is not a failure at this point.
        card_->activateWindow();
        (void)QTest::qWaitForWindowActive(card_.get());
        return *card_;
    }
    void Type(const char* name, const QString& text)
    {
        auto* edit = card_->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_TRUE(edit) << name;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
        // Tab leaves the field, so the checks and recalculations tied to the end of editing run
        // before the test goes on.
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // "Сохранить"; true when the card closed.
    bool Save()
    {
        QTest::mouseClick(card_->BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
        // A refused save leaves the window open, so its visibility tells whether the save went
        // through.
        return !card_->isVisible();
    }
    TNumericGrid* DeductionGrid()
    {
        card_->Pages()->setCurrentIndex(2);
        auto* host = qobject_cast<QTabWidget*>(card_->Pages()->currentWidget());
        EXPECT_TRUE(host);
        host->setCurrentIndex(1);
        QApplication::processEvents();
        // The page shown is the card's deduction page; its lower grid holds
        // the standard deductions.
        auto* page = qobject_cast<TGridDeductBasic*>(host->currentWidget());
        EXPECT_TRUE(page);
        EXPECT_EQ(page, card_->DeductionPage());
        return page ? page->GridStd() : nullptr;
    }
    void EnterAmount(TNumericGrid* grid, int month, int row, const QString& text)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, month)).center());
        // The receiver is asked for anew at each key, because the first one can open a cell editor
        // that takes the focus. The text must be Latin-1, which digits are.
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QString Lines(int card)
    {
        // Gives one "shifr:month:sum:source" per line, for example "103:3:1000.00:1" for 1000
        // entered by hand in March. A card without lines gives an empty text.
        return Scalar(QStringLiteral("SELECT string_agg(t.Shifr || ':' || l.iMonth || ':' || l.LstSum::numeric(19,2)"
                                     " || ':' || COALESCE(l.SrcId,0), ' ' ORDER BY t.Shifr, l.iMonth) FROM IncLst l"
                                     " JOIN IncTypes t ON t.IncKey=l.IncCode WHERE l.CardCode=%1")
                          .arg(card));
    }

    // Declared before the form, so it is also destroyed after it.
    std::unique_ptr<TIncCardsRec> rec_;
    std::unique_ptr<TCardForm> card_;
};
