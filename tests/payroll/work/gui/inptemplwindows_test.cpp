/*
 * Drives the card of a quick-input template as a user would, with key strokes and mouse clicks,
 * and then checks the rows that reach ZpInpTempl and ZpITLst. The fixture opens a book and a card
 * over a new record. A column is entered in a nested modal dialog, which the ModalDriver answers
 * with the step kept in columnStep. OpenNew has to run before AddColumn, which works on the card
 * it creates. The last test needs no card and hands plain widgets to FillCodeParams.
 */
#include "payroll/work/gui/inptemplwindows.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/reflist.h"
#include "payroll/work/inputtempl.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/taskdata.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

// The templates book over the codes of taskdata.h: 101 "Оклад" with the
// parameters "%" and "дни", 102 "Премия" with the sum.
class TemplateCard : public TaskDataTest {
protected:
    void SetUp() override
    {
        TaskDataTest::SetUp();
        list_ = std::make_unique<TRefListClass>(&database_);
        ref_ = CreateRef<TZpInpTemplClass>(list_.get(), QStringLiteral("zptempl"),
                                           QStringLiteral("Шаблоны быстрого ввода"));
        // The handler looks at columnStep when a dialog opens, not here, so a test can set the
        // answer later. With no step set the dialog is rejected, so that it does not wait for
        // input that never comes.
        driver = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            if (columnStep)
                columnStep(dialog);
            else
                dialog.reject();
        });
    }
    void TearDown() override
    {
        // A test stopped by a failed assertion leaves its card open. F10 closes it while the
        // record, the book, the database and the driver still exist.
        if (card && card->isVisible()) {
            QTest::keyClick(card.get(), Qt::Key_F10);
            QApplication::processEvents();
        }
        // The card goes before the record it holds a pointer to, and the book before the list it
        // was created in.
        card.reset();
        rec.reset();
        driver.reset();
        delete ref_;
        list_.reset();
        TaskDataTest::TearDown();
    }
    TFormInpTempl& OpenNew()
    {
        rec.reset(ref_->CreateRec());
        card = std::make_unique<TFormInpTempl>();
        card->SetMode(kOpAdd);
        // The card gets a bare pointer; the record stays owned by the fixture and has to outlive
        // the card.
        card->SetRec(rec.get());
        card->PrepareRec();
        card->SetRef(ref_);
        card->show();
        QApplication::processEvents();
        return *card;
    }
    // Adds a column through its card: code, parameter, title and shift.
    void AddColumn(const QString& code, const QString& parameter, const QString& title, const QString& shift)
    {
        // The step runs later, inside the click at the end of this method, and stays in columnStep
        // afterwards. The strings are therefore captured by copy; references to the parameters
        // would dangle once AddColumn returns.
        columnStep = [&, code, parameter, title, shift](QDialog& dialog) {
            auto* column = qobject_cast<TFormITLst*>(&dialog);
            ASSERT_NE(column, nullptr);
            ModalDriver::Retype(column->ENuCode(), code);
            // Focus leaves the code before the parameter list is read, since the list depends on
            // the code.
            ModalDriver::Key(Qt::Key_Tab);
            QStringList items;
            for (int i = 0; i < column->EParam()->count(); ++i)
                items << column->EParam()->itemText(i);
            // One entry is added per column dialog, so the size of the list also tells how many
            // dialogs were answered.
            offered << items.join(u',');
            // An unknown parameter gives index -1, which leaves the box without a selection.
            column->EParam()->setCurrentIndex(column->EParam()->findText(parameter));
            ModalDriver::Retype(dialog.findChild<QLineEdit*>(QStringLiteral("eTitle")), title);
            ModalDriver::Retype(dialog.findChild<QLineEdit*>(QStringLiteral("eMDiff")), shift);
            QTest::keyClick(&dialog, Qt::Key_F2);
            QApplication::processEvents();
            // If F2 did not close the dialog, it is rejected here; otherwise its modal loop would
            // keep the test from going on.
            if (dialog.isVisible())
                dialog.reject();
        };
        // The template's columns, listed in column order.
        TGridInpTempl* lines = card->Lines();
        QAction* add = lines->Button(QStringLiteral("BtnAdd"));
        // The click goes to the button on the bar rather than to the action, so a button the user
        // cannot see fails the test.
        QWidget* tool = lines->ButtonBar()->widgetForAction(add);
        ASSERT_TRUE(tool && tool->isVisible());
        QTest::mouseClick(tool, Qt::LeftButton);
        QApplication::processEvents();
    }
    QString Lines()
    {
        // One string describes the whole table, for example "1|102|7|Вручную|0;2|102|2|Премия|-1".
        // concat_ws leaves out NULL values, so a NULL field shortens its row instead of showing as
        // a gap.
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', Num, NuCode, ParIndex, Title, MDiff), ';'"
                                     " ORDER BY Num) FROM ZpITLst"));
    }

    std::unique_ptr<TRefListClass> list_;
    // Owned by the fixture although it is a bare pointer: TearDown deletes it.
    TZpInpTemplClass* ref_ = nullptr;
    std::unique_ptr<TTableRec> rec;
    std::unique_ptr<TFormInpTempl> card;
    std::unique_ptr<ModalDriver> driver;
    // Keeps the last step after AddColumn, so a later dialog would get that same answer.
    std::function<void(QDialog&)> columnStep;
    QStringList offered;
};

} // namespace

// The three columns share code 102. The manual sum is stored with index 7 and the sum with index
// 2, the third parameter counted from zero. The third column repeats the pair 102 and 2, so it
// gives the one message and no row.
TEST_F(TemplateCard, a_code_fills_one_column_per_parameter_and_a_repeated_parameter_is_refused)
{
    TFormInpTempl& c = OpenNew();
    ModalDriver::Retype(c.EShifr(), QStringLiteral("П"));
    ModalDriver::Retype(c.EName(), QStringLiteral("Премия"));
    c.EClc()->setCurrentIndex(c.EClc()->findText(QStringLiteral("Основной")));
    AddColumn(QStringLiteral("102"), QStringLiteral("Сумма вручную"), QStringLiteral("Вручную"), QStringLiteral("0"));
    AddColumn(QStringLiteral("102"), QStringLiteral("сумма"), QStringLiteral("Премия"), QStringLiteral("-1"));
    AddColumn(QStringLiteral("102"), QStringLiteral("сумма"), QStringLiteral("Еще"), QStringLiteral("0"));
    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered.at(0), QStringLiteral("Сумма вручную,сумма")) << "code 102 has only its third parameter";
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Данный код параметр для кода 102 уже задействован")});
    QTest::keyClick(&c, Qt::Key_F2);
    QApplication::processEvents();
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(Lines(), QStringLiteral("1|102|7|Вручную|0;2|102|2|Премия|-1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Shifr, Name, Kind, ClcID) FROM ZpInpTempl")),
              QStringLiteral("П|Премия|0|1"));
}

TEST_F(TemplateCard, cancelling_a_new_template_removes_it_with_its_columns)
{
    TFormInpTempl& c = OpenNew();
    ModalDriver::Retype(c.EShifr(), QStringLiteral("Д"));
    ModalDriver::Retype(c.EName(), QStringLiteral("Доплаты"));
    AddColumn(QStringLiteral("101"), QStringLiteral("Сумма вручную"), QStringLiteral("Оклад"), QStringLiteral("0"));
    // The column's row is in the table while the card is still open, so cancelling has something
    // to delete.
    EXPECT_EQ(Lines(), QStringLiteral("1|101|7|Оклад|0"));
    QTest::keyClick(&c, Qt::Key_F10);
    QApplication::processEvents();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpInpTempl")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpITLst")), QStringLiteral("0"));
}

TEST_F(TemplateCard, the_editor_form_of_the_parameters_enables_only_those_the_code_has)
{
    QLineEdit e0, e1, e2;
    QLabel l0, l1, l2;
    // Text is put in beforehand so that the check can tell an emptied editor from one that was
    // never touched. Code 101 has two parameters, so the third editor is the one to lose it.
    e2.setText(QStringLiteral("5"));
    QLineEdit* const editors[3] = {&e0, &e1, &e2};
    QLabel* const labels[3] = {&l0, &l1, &l2};
    FillCodeParams(101, editors, labels);
    EXPECT_TRUE(e0.isEnabled() && e1.isEnabled());
    EXPECT_FALSE(e2.isEnabled());
    EXPECT_EQ(e2.text(), QString()) << "a missing parameter's editor is emptied";
    EXPECT_EQ(l2.text(), QStringLiteral("-"));
    EXPECT_NE(l0.text(), QStringLiteral("-"));
}
