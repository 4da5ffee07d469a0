/*
 * Runs the report windows against a test database with a scripted clerk in place of a user. SetUp
 * fills the income types, loads the catalogue and hooks the two routes by which windows reach
 * Play: ModalDriver for dialogs and the modal runner for TFormDataSet windows. Play looks up the
 * window's object name in steps_ and runs that step once; without a step it falls back to the
 * period choice or a rejection. Tests add data, register steps, open a list with OpenList, then
 * read the grids with Cell and Column or the tables with Stored. TearDown undoes the global state.
 */
#pragma once

#include "davoruz/cards/gui/formperiod.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incrights.h"
#include "davoruz/reports/gui/pfrrpt.h"
#include "davoruz/reports/gui/pfrrptmonth.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <map>

// The monthly contributions reports' windows over the real server for a
// clerk with the right to compute (level 2) at no branch (income year 2012,
// month 3): cards of 2011 with their unified social tax lines; the modal
// windows are answered by the steps of a test, named by their object names.
// The program's period dialog, where no step answers it, is answered as the
// clerk does: the period it offers goes to asked_, then he chooses
// chosenMonth_ of chosenYear_ with the keys and clicks "Выполнить".
class RptWindowsFixture : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        // The income types go in before LoadIncCatalogue(), so that the catalogue is loaded from a
        // table that has them.
        for (const char* shifr : {"01", "02", "08", "11", "12", "18", "19"})
            incomes_[shifr] = AddType(10, QString::fromLatin1(shifr));
        ASSERT_TRUE(LoadIncCatalogue());
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings_.get());
        IncMainParams() = TIncMainPars();
        IncMainParams().Year = 2012;
        IncMainParams().Month = 3;
        IncRights().EsnRptLevel = 2;
        previousCou_ = CurCou();
        SetCurCou(0);
        driver_ = std::make_unique<ModalDriver>([this](QDialog& dialog) { Play(dialog); });
        previousLists_ = SetModalRunnerFor<TFormDataSet>([this](TFormDataSet& window) {
            // Rejected is set first, so a window whose step ends without accepting or rejecting
            // counts as cancelled. The window is shown without a modal loop of its own: Play runs
            // to its end and then the window is hidden.
            window.setResult(QDialog::Rejected);
            window.show();
            QApplication::processEvents();
            Play(window);
            window.hide();
            return window.result();
        });
    }
    void TearDown() override
    {
        // The list goes first, while the settings, the catalogue and the database are still there.
        // Both window handlers capture this, so they are taken away before the fixture dies.
        list_.reset();
        SetModalRunner(previousLists_);
        driver_.reset();
        SetCurCou(previousCou_);
        IncRights() = TIncRights();
        IncMainParams() = TIncMainPars();
        SetUserSettings(nullptr);
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    void Play(QDialog& dialog)
    {
        opened_ << dialog.objectName();
        const auto step = steps_.find(dialog.objectName());
        if (step == steps_.end()) {
            if (auto* period = qobject_cast<TPeriodForm*>(&dialog))
                ChoosePeriod(*period);
            else
                dialog.reject();
            return;
        }
        // The step is copied out and erased before it runs: it serves one window, and it may
        // register a new step under the same name, which an erase after the call would remove.
        auto action = step->second;
        steps_.erase(step);
        action(dialog);
    }
    void ChoosePeriod(TPeriodForm& period)
    {
        TMonthYearEdit* edit = period.EMY();
        asked_ << QStringLiteral("%1.%2").arg(edit->GetMonth()).arg(edit->GetYear());
        TYearEdit* year = edit->YearEdit();
        // The year is typed only when it differs and the field is enabled; with 2011 already
        // offered the keys go straight to the month.
        if (year->isEnabled() && edit->GetYear() != chosenYear_) {
            year->setFocus();
            year->selectAll();
            TypeText(year, QString::number(chosenYear_));
            QTest::keyClick(year, Qt::Key_Return);
        }
        TMonthEdit* month = edit->MonthEdit();
        month->setFocus();
        QTest::keyClick(month, Qt::Key_Home);
        // Home starts from the first month, so March takes two presses of Down.
        for (int m = 1; m < chosenMonth_; ++m)
            QTest::keyClick(month, Qt::Key_Down);
        QTest::mouseClick(period.BtnRun(), Qt::LeftButton);
    }
    int Card(const QString& family, const char* birthDay)
    {
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic, BirthDay)"
                                  " VALUES (2011, '1', %1, 'Иван', 'Ильич', %2) RETURNING CardKey")
                       .arg(SqlStr(family), SqlStr(QString::fromLatin1(birthDay))));
    }
    void Line(int card, const char* shifr, int month, const char* sum)
    {
        // at() throws for a shifr that SetUp did not add, so a mistyped code stops the test
        // instead of storing a line without its type.
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) VALUES (%1, %2, %3, %4)")
                 .arg(SqlInt(incomes_.at(shifr)), SqlInt(card), SqlInt(month),
                      SqlCurr(Currency::Parse(QString::fromLatin1(sum)))));
    }
    // A younger person paid 10 000 a month with 2 000 of insurance part,
    // disabled from February on.
    int Person()
    {
        const int card = Card(QStringLiteral("Иванов"), "1975-04-04");
        for (int month = 1; month <= 3; ++month) {
            Line(card, "01", month, "10000");
            Line(card, "08", month, "10000");
            Line(card, "18", month, "2000");
        }
        Exec(QStringLiteral("INSERT INTO IncInvSprav (CardCode, Num, Dat, Srok, GrInv) VALUES"
                            " (%1, 'МСЭ-1', '2011-02-01', NULL, 1)")
                 .arg(card));
        return card;
    }
    template <class T>
    T* OpenList()
    {
        auto* list = new T();
        // list_ owns the window through TGridRptMonth, so T has to derive from it; a second call
        // destroys the list opened before.
        list_.reset(list);
        list->IsChild = true;
        list->Execute();
        list->show();
        QApplication::processEvents();
        return list;
    }
    static QString Cell(TGridTools* window, int row, int column)
    {
        QAbstractItemModel* model = window->Grid()->model();
        // Non-breaking spaces become plain ones, so tests can write 10 000,00 with an ordinary
        // space.
        return model->data(model->index(row, column)).toString().replace(QChar(0xA0), u' ').trimmed();
    }
    static QStringList Column(TGridTools* window, int column)
    {
        QStringList cells;
        for (int row = 0; row < window->Grid()->model()->rowCount(); ++row)
            cells << Cell(window, row, column);
        return cells;
    }
    // Types the text into the cell as a clerk: clicks it, F2, the keys, Enter.
    static void Type(TGridTools* window, int row, int column, const QString& text)
    {
        auto* grid = window->Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, column)).center());
        QTest::keyClick(grid, Qt::Key_F2);
        auto* edit = grid->findChild<QLineEdit*>(QStringLiteral("InplaceEdit"));
        // Without an editor the text is dropped silently, so a test that types into a cell has to
        // check the cell's value afterwards.
        if (!edit)
            return;
        edit->selectAll();
        TypeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // The month's stored amount of the key in the report's table.
    QString Stored(const char* key, int month, const char* table = "IncPfrRptLst", int kind = 13)
    {
        // string_agg joins the amounts of all matching lines, so a key stored twice in the month
        // reads as 7.00,7.00 and fails a comparison with one amount.
        return Scalar(QStringLiteral("SELECT string_agg(l.LstSum::numeric(19,2)::text, ',') FROM %3 l"
                                     " JOIN IncTypes t ON t.IncKey=l.IncCode WHERE t.Kind=%4 AND t.Shifr=%1"
                                     " AND l.LstMY=%2")
                          .arg(SqlStr(QString::fromLatin1(key)), SqlStr(QStringLiteral("2011-%1-01").arg(month)),
                               QString::fromLatin1(table), SqlInt(kind)));
    }
    int StoredMonths(const char* table = "IncPfrRptLst")
    {
        return Int(QStringLiteral("SELECT COUNT(DISTINCT LstMY) FROM %1").arg(QString::fromLatin1(table)));
    }

    std::map<std::string, int> incomes_;
    QTemporaryDir dir_;
    std::unique_ptr<TLwIniFile> settings_;
    std::unique_ptr<ModalDriver> driver_;
    TModalRunner previousLists_;
    // Answers by window object name, one per name at a time; a second window of the same name
    // needs a new entry.
    std::map<QString, std::function<void(QDialog&)>> steps_;
    QStringList opened_;
    QStringList asked_;
    int chosenYear_ = 2011;
    int chosenMonth_ = 3;
    int previousCou_ = 0;
    std::unique_ptr<TGridRptMonth> list_;
};
