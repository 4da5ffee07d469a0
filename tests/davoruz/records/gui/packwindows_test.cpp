#include "davoruz/core/gui/formgetrenum.h"
#include "davoruz/core/incarm.h"
#include "davoruz/records/gui/formfltmakeis.h"
#include "davoruz/records/gui/gridindsved.h"
#include "davoruz/records/gui/gridispac.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/records/gui/recordwindowsfixture.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/support/shots.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

using namespace davoruz;

// The pack list of 2026 over the real server, for a clerk outside the head
// branches.
class PackWindowsTest : public RecordWindowsFixture {
protected:
    void TearDown() override
    {
        list_.reset();
        RecordWindowsFixture::TearDown();
    }
    int Record(const QString& family, int pack, int num, int type = 0)
    {
        return Int(QStringLiteral("INSERT INTO IncIndSved (CardCode, iYear, Kvart, PackNum, Num, PackType, iFamily,"
                                  " iName, iPatronymic, StNom, StrSum, NakSum) VALUES (0, 2026, 1, %1, %2, %3, %4,"
                                  " 'Иван', 'Иванович', '111-222-333 44', 1234567.89, 10) RETURNING ID")
                       .arg(pack)
                       .arg(num)
                       .arg(type)
                       .arg(SqlQuoteStr(family)));
    }
    TGridISPac* Open()
    {
        list_ = std::make_unique<TGridISPac>();
        list_->IsChild = true;
        list_->Execute();
        list_->show();
        QApplication::processEvents();
        list_->Grid()->setFocus();
        return list_.get();
    }
    // The quarter chosen as a clerk does: the box, then the digit.
    void ChooseQuarter(int quarter)
    {
        list_->EKvart()->setFocus();
        QTest::keyClick(list_->EKvart(), Qt::Key(Qt::Key_0 + quarter));
        QApplication::processEvents();
    }
    QString Cell(int row, const QString& title) const { return CellText(list_.get(), row, title); }
    void Run(const char* item) { RecordWindowsFixture::Run(list_.get(), item); }
    static void Retype(QDialog& dialog, const char* name, const QString& text)
    {
        auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        ModalDriver::Retype(edit, text);
    }

    std::unique_ptr<TGridISPac> list_;
};

TEST_F(PackWindowsTest, the_list_shows_the_packs_and_opens_the_current_packs_records)
{
    Record(QStringLiteral("Андреев"), 2, 1);
    Record(QStringLiteral("Борисов"), 2, 2);
    Record(QStringLiteral("Васильев"), 3, 1, 1);
    TGridISPac* list = Open();
    ASSERT_NE(qobject_cast<TGridISPac*>(list), nullptr);
    ASSERT_EQ(list->Grid()->model()->rowCount(), 2);
    EXPECT_EQ(Cell(0, QStringLiteral("№ Пачки")), QStringLiteral("2"));
    EXPECT_EQ(Cell(0, QStringLiteral("Квартал")), QStringLiteral("2"));
    EXPECT_EQ(Cell(0, QStringLiteral("Количество")), QStringLiteral("2"));
    EXPECT_EQ(Cell(0, QStringLiteral("СтрахЧасть")), QStringLiteral("2 469 135,78"));
    EXPECT_EQ(Cell(1, QStringLiteral("Тип пачки")), QStringLiteral("КОРРЕКТИРУЮЩАЯ"));
    Shot(*list, "gridispac");

    QStringList families;
    step_ = NoteFamilies<TGridIndSved>(families);
    // The second pack, opened from the keyboard.
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Down);
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(families, QStringList{QStringLiteral("Васильев")});
}

TEST_F(PackWindowsTest, generation_asks_for_a_quarter_then_makes_a_pack_and_prints_its_protocol)
{
    const int card = Person(1, QStringLiteral("Алексеев"));
    Sum(card, "18", 4, QStringLiteral("100"));
    Result(1, QStringLiteral("2026-04-01"), 5);
    TGridISPac* list = Open();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Выберите квартал")});
    EXPECT_TRUE(opened_.isEmpty());

    ChooseQuarter(2);
    ASSERT_EQ(list->Kvart(), 1);
    step_ = [](QDialog& dialog) {
        auto* form = qobject_cast<TFormFltMakeIS*>(&dialog);
        ASSERT_NE(form, nullptr) << dialog.objectName().toStdString();
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    };
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_EQ(Numbers(), QStringLiteral("2/1 Алексеев"));
    ASSERT_EQ(list->Grid()->model()->rowCount(), 1);
    EXPECT_EQ(list->GetDataSet()->FieldValue(QStringLiteral("PackNum")).toInt(), 2);
    EXPECT_EQ(box_.opened, 1) << "the new pack's protocol";
    EXPECT_EQ(box_.pageCount, 1);
}

TEST_F(PackWindowsTest, a_year_before_2010_has_no_quarter_to_choose)
{
    TGridISPac* list = Open();
    ChooseQuarter(3);
    ASSERT_EQ(list->Kvart(), 2);
    list->YearEdit()->setFocus();
    list->YearEdit()->selectAll();
    QTest::keyClicks(list->YearEdit(), QStringLiteral("2009"));
    QApplication::processEvents();
    EXPECT_FALSE(list->EKvart()->isEnabled());
    EXPECT_EQ(list->EKvart()->currentIndex(), -1);
    EXPECT_EQ(list->Kvart(), -1);
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Выберите квартал")});
}

TEST_F(PackWindowsTest, renumbering_refuses_duplicates_and_otherwise_numbers_from_the_typed_start)
{
    Record(QStringLiteral("Двойник"), 5, 1);
    const int twin = Record(QStringLiteral("Двойник"), 5, 2);
    Record(QStringLiteral("Андреев"), 5, 3);
    Open();
    step_ = [](QDialog& dialog) {
        EXPECT_NE(qobject_cast<TShowQueryForm*>(&dialog), nullptr) << dialog.objectName().toStdString();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Список дублирующихся записей"));
        dialog.reject();
    };
    Run("nChangeNum");
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Нельзя перенумеровать при наличии дублирующихся записей")});
    EXPECT_EQ(Numbers(), QStringLiteral("5/1 Двойник, 5/2 Двойник, 5/3 Андреев"));

    Exec(QStringLiteral("DELETE FROM IncIndSved WHERE ID=%1").arg(twin));
    QStringList shown;
    step_ = [&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormGetRenum*>(&dialog), nullptr) << dialog.objectName().toStdString();
        shown << dialog.findChild<QLineEdit*>(QStringLiteral("eStart"))->text();
        Retype(dialog, "eStart", QStringLiteral("10"));
        Retype(dialog, "eStep", QStringLiteral("10"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    Run("nChangeNum");
    EXPECT_EQ(shown, QStringList{QStringLiteral("2")});
    EXPECT_EQ(Numbers(), QStringLiteral("10/1 Андреев, 10/2 Двойник"));
    EXPECT_EQ(Cell(0, QStringLiteral("№ Пачки")), QStringLiteral("10"));
}

} // namespace
