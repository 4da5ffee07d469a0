#pragma once

#include "davoruz/cards/gui/esncardform.h"
#include "davoruz/cards/gui/gridcardsesn.h"
#include "davoruz/cards/gui/gridesntax.h"
#include "davoruz/core/incrights.h"
#include "libmain/comp/lwdbgridview.h"
#include "payroll/refs/zptablerecs.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <memory>

// The payroll place 1 (March 2026, branch 1) with the unified-social-tax
// kinds in the catalogue and the cards of 2026: Петров (901, male) with
// January's payments of 10 000 (all of them the base) and February's 12 000
// with 300 exempt, all imported, and a disability certificate of 2025 to
// 2026; Сидоров (902, female) without lines; a card of another place (903)
// and one of 2025 (904) that the list does not show.
class EsnCardTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO IncCards (CardKey, iYear, Place, MainSpr, MainCode, CardNum, TabNum, iFamily, iName,"
            " iPatronymic, Sex, Inn, BirthDay) VALUES"
            " (901, 2026, 1, 3, 10, 1, '17', 'Петров', 'Петр', 'Ильич', 1, '771234567890', '1970-04-05'),"
            " (902, 2026, 1, 3, 11, 2, '18', 'Сидорова', 'Ольга', NULL, 2, NULL, NULL),"
            " (903, 2026, 3, 3, 12, 3, '19', 'Чужой', 'Иван', 'Иванович', 1, NULL, NULL),"
            " (904, 2025, 1, 3, 10, 1, '17', 'Петров', 'Петр', 'Ильич', 1, NULL, NULL);"
            "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) SELECT IncKey, 901, m, s, 0, 1"
            " FROM (VALUES ('01', 1, 10000), ('08', 1, 10000), ('01', 2, 12000), ('04', 2, 300)) v (sh, m, s)"
            " JOIN IncTypes ON Kind=10 AND Shifr=sh;"
            "INSERT INTO IncInvSprav (CardCode, Num, Dat, Srok, GrInv) VALUES"
            " (901, 'МСЭ-1', '2025-03-01', '2026-05-31', 2);"
            "INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
            " ('Параметры предприятия', 'Название полное', 'МБОУ Школа № 5', 1)"));
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
        IncRights().CardsLevel = 2;
    }
    void TearDown() override
    {
        card_.reset();
        rec_.reset();
        IncStartTest::TearDown();
    }

    TGridCardsESN* OpenList()
    {
        form_->Item(QStringLiteral("nCardsESN"))->trigger();
        QApplication::processEvents();
        auto* list = qobject_cast<TGridCardsESN*>(form_->findChild<TGridCardsESN*>());
        EXPECT_TRUE(list);
        if (list) {
            list->activateWindow();
            list->Grid()->setFocus();
        }
        return list;
    }
    TEsnCardForm& OpenCard(int key, int mode = kOpChange)
    {
        rec_ = std::make_unique<TIncCardsRec>();
        rec_->GuardRowVersion = true;
        EXPECT_TRUE(rec_->ReadByKey(key));
        card_ = std::make_unique<TEsnCardForm>();
        card_->InitCard(mode, rec_.get());
        card_->show();
        card_->activateWindow();
        (void)QTest::qWaitForWindowActive(card_.get());
        QApplication::processEvents();
        return *card_;
    }
    TGridEsnTax* Tax() const
    {
        card_->Pages()->setCurrentIndex(TEsnCardForm::kPageTax);
        QApplication::processEvents();
        return card_->TaxGrid();
    }
    // The text the clerk sees in a cell of the month table (row: month m's
    // own figures at 2(m-1), from the start of the year at 2m-1; column 0
    // the month, i the figure Fi).
    static QString Shown(TGridEsnTax* grid, int row, int column)
    {
        QAbstractItemModel* model = grid->Grid()->model();
        return model->data(model->index(row, column)).toString().replace(QChar(0xA0), u' ');
    }
    // Clicks the cell, types the text and presses Enter, as the clerk does.
    static void TypeInto(TGridEsnTax* grid, int row, int column, const QString& text)
    {
        TLwDBGridView* view = grid->Grid();
        // A card opened modally is not made active offscreen by itself.
        QApplication::setActiveWindow(view->window());
        view->setFocus();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, column)).center());
        QApplication::processEvents();
        // The first key opens the cell's editor: the others go where the
        // focus is then, as the clerk's keyboard sends them.
        for (const QChar c : text) {
            TypeText(QApplication::focusWidget(), QString(c));
            QApplication::processEvents();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }
    // "Сохранить"; true when the card closed.
    bool Save()
    {
        QTest::mouseClick(card_->BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
        return !card_->isVisible();
    }
    // The card's month sums of a shifr by source ("4:300:0" month, sum, SrcId).
    QString Sums(int card, const char* shifr)
    {
        return Scalar(QStringLiteral("SELECT string_agg(l.iMonth || ':' || l.LstSum::numeric(19,2) || ':'"
                                     " || COALESCE(l.SrcId,0), ' ' ORDER BY l.iMonth, l.SrcId, l.LstSum) FROM IncLst l"
                                     " JOIN IncTypes t ON t.IncKey=l.IncCode AND t.Kind=10 WHERE l.CardCode=%1"
                                     " AND t.Shifr='%2'")
                          .arg(card)
                          .arg(QString::fromLatin1(shifr)));
    }

    std::unique_ptr<TIncCardsRec> rec_;
    std::unique_ptr<TEsnCardForm> card_;
};
