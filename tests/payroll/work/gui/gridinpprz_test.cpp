#include "payroll/work/gui/gridvalprz.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpfilters.h"
#include "tests/payroll/work/gui/przdata.h"

#include <QPushButton>

#include <functional>

namespace {

// The characteristics lists of the main window in March 2024: the
// organisation's coefficient 8 (kept without an owner code) and the
// employees' values of the fixture; employee 7 works at place 2.
class OwnerValuesTest : public PrzDataTest {
protected:
    void SetUp() override
    {
        PrzDataTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpValPrz (DefCode, RecCode, Spr, Fmt, BegDate, NumVal) VALUES"
                            " (8, NULL, 1, 0, DATE '2024-01-01', 1.5), (8, NULL, 1, 0, DATE '2024-03-10', 1.7),"
                            " (1, 7, 3, 0, DATE '2024-02-01', 7000)"));
    }
    void TearDown() override
    {
        values.reset();
        PrzDataTest::TearDown();
    }
    // The list of the kind; with a characteristic chosen in the filter's
    // "Из справочника".
    TGridInpPrz* Open(int kind, int defCode = 0)
    {
        values = std::make_unique<TGridInpPrz>();
        values->IsChild = true;
        values->SetOwnerKind(kind);
        if (defCode != 0) {
            auto* field = dynamic_cast<TFltIntSimple*>(
                values->GetFilter()->FindFieldByName(QStringLiteral("FltDefCode"), QStringLiteral("TFltIntSimple")));
            EXPECT_TRUE(field);
            if (field) {
                field->SetRowText(0, QString::number(defCode));
                field->SetIsOn(true);
            }
        }
        Step(QStringLiteral("FltForm"), [](QDialog& dialog) { dialog.accept(); });
        values->Execute();
        QApplication::processEvents();
        return values.get();
    }
    QStringList Rows()
    {
        QStringList rows;
        TLwDataSet* data = values->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row) {
            data->SetCurrentRow(row);
            QString line = data->DisplayText(QStringLiteral("Shifr")).trimmed() + u' '
                           + data->DisplayText(QStringLiteral("BegDate")) + u' '
                           + data->DisplayText(QStringLiteral("Val"));
            if (values->OwnerKind() == 3)
                line += u' ' + data->DisplayText(QStringLiteral("RecCode"));
            rows << line;
        }
        return rows;
    }

    // The titles of the grid's columns.
    QStringList Titles()
    {
        QStringList titles;
        QAbstractItemModel* model = values->Grid()->model();
        for (int column = 0; column < model->columnCount(); ++column)
            titles << model->headerData(column, Qt::Horizontal).toString();
        return titles;
    }
    // Puts the cursor on the row of the value as the clerk does.
    void GoTo(int id)
    {
        TLwDataSet* data = values->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, data->FieldIndex(QStringLiteral("ID"))).toInt() == id) {
                values->Grid()->setCurrentIndex(values->Grid()->model()->index(row, 0));
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no value " << id;
    }
    // A field of the list's filter by its name, at any depth.
    TFltField* FilterField(const char* name)
    {
        std::function<TFltField*(TFltField*)> walk = [&](TFltField* field) -> TFltField* {
            if (field->Name() == QString::fromLatin1(name))
                return field;
            for (int i = 0; i < field->SubCount(); ++i)
                if (TFltField* found = walk(field->SubFields(i)))
                    return found;
            return nullptr;
        };
        TDBFlt* filter = values->GetFilter();
        for (int i = 0; i < filter->Count(); ++i)
            if (TFltField* found = walk(filter->Fields(i)))
                return found;
        return nullptr;
    }
    bool Enabled(const char* button)
    {
        QAction* action = values->Button(QString::fromLatin1(button));
        return action && action->isEnabled();
    }

    std::unique_ptr<TGridInpPrz> values;
};

} // namespace

TEST_F(OwnerValuesTest, organisation_values_without_an_owner_code_are_listed_with_those_begun_in_the_month)
{
    Open(1);
    EXPECT_EQ(values->windowTitle(), QStringLiteral("Дополнительные характеристики Общие"));
    EXPECT_EQ(Rows(), (QStringList{"КОЭФ 01.01.2024 1,50", "КОЭФ 10.03.2024 1,70"}));
}

TEST_F(OwnerValuesTest, the_employees_list_shows_the_values_of_the_current_place_in_force_in_the_month)
{
    Open(3);
    EXPECT_EQ(Rows(),
              (QStringList{"ОКЛ 01.01.2024 10000,00 Иванов Иван Иванович",
                           "ОКЛ 20.03.2024 12000,00 Иванов Иван Иванович", "СОВ 01.05.2023 Да Иванов Иван Иванович"}));
}

TEST_F(OwnerValuesTest, a_value_added_for_the_characteristic_of_the_filter_is_the_organisations)
{
    // A branch other than the head one only reads the organisation's values.
    Open(1, 8);
    EXPECT_FALSE(values->Button(QStringLiteral("BtnAdd"))->isEnabled()
                 && values->Button(QStringLiteral("BtnAdd"))->isVisible());
    SetCurCou(GetHeadCouCode());
    Open(1, 8);
    Step(QStringLiteral("FormValPrz"), [](QDialog& dialog) {
        // The organisation's characteristic may still be changed on the card.
        EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("eDefCode"))->isEnabled());
        TypeLine(dialog, "eNumVal", QStringLiteral("1,75"));
        QTest::mouseClick(static_cast<TChildFormAvto&>(dialog).BtnOk(), Qt::LeftButton);
    });
    QAction* add = values->Button(QStringLiteral("BtnAdd"));
    ASSERT_TRUE(add && add->isEnabled());
    add->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(opened.contains(QStringLiteral("FormValPrz"))) << opened.join(u',').toStdString();
    EXPECT_EQ(Values(8, 0), QStringLiteral("01.01.2024=1.50;10.03.2024=1.70;01.03.2024=1.75"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Spr, Fmt, 'x') FROM ZpValPrz WHERE NumVal=1.75")),
              QStringLiteral("1|0|x"));
}

TEST_F(OwnerValuesTest, an_employee_value_added_here_keeps_the_characteristic_chosen_before_the_card)
{
    Open(3, 1);
    const int before = Count(QStringLiteral("SELECT COUNT(*) FROM ZpValPrz"));
    bool chosenElsewhere = false;
    Step(QStringLiteral("FormValPrz"), [&chosenElsewhere](QDialog& dialog) {
        chosenElsewhere = !dialog.findChild<QWidget*>(QStringLiteral("eDefCode"))->isEnabled();
        dialog.reject();
    });
    values->Button(QStringLiteral("BtnAdd"))->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(opened.contains(QStringLiteral("FormValPrz")));
    EXPECT_TRUE(chosenElsewhere);
    // Cancelled, the new value is not written.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpValPrz")), before);
}

TEST_F(OwnerValuesTest, the_employees_list_has_the_flags_type_employee_and_branch_fields_and_deletes_the_marked)
{
    Open(3);
    for (const char* name : {"FltZpPrz", "FltZpFmt", "FltEmp"})
        EXPECT_NE(FilterField(name), nullptr) << name;
    // Outside the head branch the place is the current one, with no field.
    EXPECT_EQ(FilterField("FltPlace"), nullptr);
    ASSERT_NE(values->EmpFilter(), nullptr);
    EXPECT_TRUE(values->EmpFilter()->Visible());

    // The employee filter chooses the owners: card 12 has no value.
    values->EmpFilter()->FltTabNum()->SetRowText(0, QStringLiteral("12"));
    values->EmpFilter()->FltTabNum()->SetIsOn(true);
    values->Reopen();
    EXPECT_EQ(Rows(), QStringList());
    values->EmpFilter()->FltTabNum()->SetIsOn(false);
    values->Reopen();
    ASSERT_EQ(Rows().size(), 3);

    // Her own place's rows may be changed, and the marked deleted at once.
    GoTo(1);
    EXPECT_TRUE(Enabled("BtnChange"));
    EXPECT_TRUE(values->NDelSel()->isEnabled());
    dialogs_.AnswerMessage(mrYes);
    values->NDelSel()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpValPrz WHERE ID=1")), 0);
    EXPECT_EQ(Rows(),
              (QStringList{"ОКЛ 20.03.2024 12000,00 Иванов Иван Иванович", "СОВ 01.05.2023 Да Иванов Иван Иванович"}));
}

TEST_F(OwnerValuesTest,
       in_the_city_head_the_list_shows_place_and_branch_and_rows_of_a_branch_without_rights_are_read_only)
{
    SetCurCou(kCityHeadCou);
    Open(3);
    const QStringList titles = Titles();
    EXPECT_TRUE(titles.contains(QStringLiteral("Место")) && titles.contains(QStringLiteral("RUZ")))
        << titles.join(u',').toStdString();
    TFltField* place = FilterField("FltPlace");
    TFltField* branch = FilterField("FltCou");
    ASSERT_NE(place, nullptr);
    ASSERT_NE(branch, nullptr);
    // The current place and the head's own branch are preset: the places
    // of branch 5 are not listed until the clerk widens the choice.
    EXPECT_TRUE(place->IsOn());
    EXPECT_EQ(Rows().size(), 0);
    branch->SetIsOn(false);
    values->Reopen();
    EXPECT_EQ(Rows().size(), 3);
    place->SetIsOn(false);
    values->Reopen();
    EXPECT_EQ(Rows().size(), 4);
    GoTo(1);
    EXPECT_EQ(values->GetDataSet()->FieldValue(QStringLiteral("PlcName")).toString().trimmed(),
              QStringLiteral("Больница"));
    // The user's right reaches his own branch only; the rows are of branch 5.
    EXPECT_FALSE(Enabled("BtnChange"));
    EXPECT_FALSE(Enabled("BtnDelete"));
    EXPECT_FALSE(values->NDelSel()->isEnabled());
}
