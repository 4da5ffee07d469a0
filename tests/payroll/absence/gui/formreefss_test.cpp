#include "payroll/absence/gui/formreefss.h"

#include "libmain/comp/lwfldreflookup.h"
#include "libmain/refs/refnumbers.h"
#include "payroll/absence/gui/gridreefss.h"
#include "payroll/absence/gui/jpanel.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/payrollrefs.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/gui/mainformclerk.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kNastyOffice = QStringLiteral("ОВД 'Центральный' \\ ; -- DROP TABLE IncCards; «г. Москва»");

// The clerk of place 1 with the right to change tasks opens "Реестры ФСС"
// from the main window. Иванова (personnel number 1, person 2/501) has a
// sick-leave record of March 2024 and a tax card of 2024; Петров (2, person
// 2/502) has neither. Two institutions with a doctor each (the one of the
// second a namesake), a chairman of the first, two doctors' posts.
class ReeFssCardClerk : public MainFormClerk {
protected:
    void SetUp() override
    {
        MainFormClerk::SetUp();
        Grant("Изменение задания");
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, MainSpr, MainCode, FlgMain) VALUES"
            " (1, '1', 'Иванова Анна Петровна', 1, 2, 501, 1), (2, '2', 'Петров Петр Петрович', 1, 2, 502, 1);"
            "INSERT INTO ZpLpu (Id, Lpu_OGRN, Lpu_Name) VALUES (10, '1027700000001', 'Городская больница'),"
            " (11, '1027700000002', 'Областная больница');"
            "INSERT INTO RefWithC (Code, Shifr, Name, Del, Type) VALUES (31, '1', 'Терапевт', 0, 'Doctor'),"
            " (32, '2', 'Заведующий отделением', 0, 'Doctor');"
            "INSERT INTO ZpLpuDoctorFio (Id, Doctor_Fio, Lpu_Id, Doctor_Id, Doc_Id, IS_VK) VALUES"
            " (20, 'Смирнова Анна Ильинична', 10, 31, '77-15', 0), (21, 'Смирнов Борис Ильич', 11, 31, '50-01', 0),"
            " (22, 'Кузнецов Олег Павлович', 10, 32, '77-02', 1);"
            "INSERT INTO IncCards (iYear, MainSpr, MainCode, iFamily, iName, iPatronymic, Inn, StNom, DocDistr) VALUES"
            " (2024, 2, 501, 'Иванова', 'Анна', 'Петровна', '500100732259', '123-456-789 01', 'УФМС');"
            "INSERT INTO ZpReeFss (Id, MainSpr, MainCode, EmpCode, CalcMY, Status, Doc_Type, Doc_Dt1, Ln_Code, DT1,"
            " DT2, Owner_Flag, Payment_Type, Calc_Method, Primary_Flag, FSS_Payment_Flag) VALUES"
            " (1, 2, 501, 1, DATE '2024-03-01', 0, 1, DATE '2024-03-20', '900000000001', DATE '2024-03-01',"
            "  DATE '2024-03-05', 1, 1, 1, 1, 1);"
            "SELECT setval(pg_get_serial_sequence('zpreefss', 'id'), 100)"));
        driver_ = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            if (step_ && qobject_cast<TFormReeFss*>(&dialog))
                step_(static_cast<TFormReeFss&>(dialog));
            if (dialog.isVisible())
                dialog.reject();
        });
    }
    void TearDown() override
    {
        driver_.reset();
        CloseMain();
        MainFormClerk::TearDown();
    }
    TGridReeFSS* OpenList()
    {
        Choose("nReeFss");
        auto* list = form_ ? form_->findChild<TGridReeFSS*>() : nullptr;
        EXPECT_NE(list, nullptr);
        return list;
    }
    // The card of the record (0: a new one) played by the step.
    void OnCard(int id, const std::function<void(TFormReeFss&)>& step)
    {
        TGridReeFSS* list = OpenList();
        ASSERT_TRUE(list);
        step_ = step;
        if (id) {
            const QList<int> keys = ListKeys(*list, QStringLiteral("Id"));
            ASSERT_TRUE(keys.contains(id));
            ClickListRow(*list, keys.indexOf(id));
            PressListButton(*list, "BtnChange");
        } else {
            PressListButton(*list, "BtnAdd");
        }
        step_ = nullptr;
    }
    static void ShowPageOf(TFormReeFss& card, QWidget* editor)
    {
        for (int i = 0; i < card.Pages()->count(); ++i)
            if (card.Pages()->widget(i)->isAncestorOf(editor))
                card.Pages()->setCurrentIndex(i);
        QApplication::processEvents();
    }
    // Types into the editor of the column as a clerk does and leaves it.
    static void Type(TFormReeFss& card, const QString& column, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(card.Editor(column));
        ASSERT_TRUE(edit) << column.toStdString();
        ShowPageOf(card, edit);
        ASSERT_TRUE(edit->isEnabled()) << column.toStdString();
        ModalDriver::Retype(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    static QString Text(TFormReeFss& card, const QString& column)
    {
        auto* edit = qobject_cast<QLineEdit*>(card.Editor(column));
        return edit ? edit->text() : QStringLiteral("<none>");
    }
    static QString NameShown(TFormReeFss& card, const QString& column)
    {
        auto* lookup = qobject_cast<TLwFldRefLookup*>(card.Editor(column));
        auto* label = lookup ? qobject_cast<QLabel*>(lookup->DisplayControl()) : nullptr;
        return label ? label->text() : lookup ? lookup->text() : QStringLiteral("<none>");
    }
    static void Ok(TFormReeFss& card)
    {
        QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
    }
    QString Row(const QString& sql) { return Scalar(sql); }
    QStringList Said() const { return dialogs_.MessageTexts(); }

    std::unique_ptr<ModalDriver> driver_;
    std::function<void(TFormReeFss&)> step_;
};

} // namespace

// The institution is chosen by its registration number and opens the page of
// the releases; a doctor typed by part of the name is found among the
// institution's own (the namesake of the other one is not offered), and
// brings his post, its name and his number into the record; so does the
// chairman.
TEST_F(ReeFssCardClerk, a_doctor_of_the_chosen_institution_brings_his_post_and_number)
{
    bool closed = false;
    OnCard(1, [&](TFormReeFss& card) {
        EXPECT_FALSE(card.PageShown(TFormReeFss::PageTreat));
        Type(card, QStringLiteral("Lpu_Id"), QStringLiteral("1027700000001"));
        EXPECT_EQ(NameShown(card, QStringLiteral("Lpu_Id")), QStringLiteral("Городская больница"));
        EXPECT_TRUE(card.PageShown(TFormReeFss::PageTreat));
        EXPECT_FALSE(card.DoctorsPanel(1)->Minimized());
        EXPECT_TRUE(card.DoctorsPanel(2)->Minimized());
        Type(card, QStringLiteral("Treat1_DoctorFio_Code"), QStringLiteral("Смирнов"));
        EXPECT_EQ(Text(card, QStringLiteral("Treat1_Doc_Id")), QStringLiteral("77-15"));
        Type(card, QStringLiteral("Treat1_DoctorFio2_Code"), QStringLiteral("Кузнецов"));
        EXPECT_EQ(Text(card, QStringLiteral("Treat1_Doc2_Id")), QStringLiteral("77-02"));
        EXPECT_EQ(NameShown(card, QStringLiteral("Treat1_Doctor2_Code")), QStringLiteral("Заведующий отделением"));
        // The second record's doctors open once both its dates are set.
        Type(card, QStringLiteral("Treat2_Dt1"), QStringLiteral("06.03.2024"));
        EXPECT_TRUE(card.DoctorsPanel(2)->Minimized());
        Type(card, QStringLiteral("Treat2_Dt2"), QStringLiteral("09.03.2024"));
        EXPECT_FALSE(card.DoctorsPanel(2)->Minimized());
        card.Pages()->setCurrentIndex(TFormReeFss::PageTreat);
        QApplication::processEvents();
        Shot(card, "formreefss-treat");
        Ok(card);
        closed = !card.isVisible();
    });
    EXPECT_TRUE(closed) << Said().join(u';').toStdString();
    EXPECT_EQ(Said(), QStringList{});
    EXPECT_EQ(Row(QStringLiteral("SELECT concat_ws('|', Lpu_Id, Treat1_DoctorFio_Code, Treat1_Doctor,"
                                 " Treat1_Doctor_Code, Treat1_Doctor_Role, Treat1_Doc_Id, Treat1_DoctorFio2_Code,"
                                 " Treat1_CHAIRMAN_VK, Treat1_Doctor2_Code, Treat1_Doctor2_Role, Treat1_Doc2_Id,"
                                 " Treat2_Dt1, Treat2_Dt2) FROM ZpReeFss WHERE Id=1")),
              QStringLiteral("10|20|Смирнова Анна Ильинична|31|Терапевт|77-15|22|Кузнецов Олег Павлович|32|"
                             "Заведующий отделением|77-02|2024-03-06|2024-03-09"));
}

// The page "Карточка" edits the person's tax card of the record's year and
// saves it with the record; a person without a card of the year has the page
// unbound, and his record saves without making one.
TEST_F(ReeFssCardClerk, the_tax_card_page_is_saved_with_the_record)
{
    OnCard(1, [&](TFormReeFss& card) {
        ASSERT_NE(card.TaxCard(), nullptr);
        EXPECT_EQ(Text(card, QStringLiteral("card.Inn")), QStringLiteral("500100732259"));
        Type(card, QStringLiteral("card.Inn"), QStringLiteral("770123456789"));
        Type(card, QStringLiteral("card.DocDistr"), kNastyOffice);
        Type(card, QStringLiteral("Ln_Code"), QStringLiteral("900000000009"));
        Shot(card, "formreefss-card");
        Ok(card);
        EXPECT_FALSE(card.isVisible()) << Said().join(u';').toStdString();
    });
    EXPECT_EQ(Row(QStringLiteral("SELECT Inn || '|' || DocDistr FROM IncCards WHERE MainCode=501")),
              QStringLiteral("770123456789|") + kNastyOffice);
    EXPECT_EQ(Row(QStringLiteral("SELECT Ln_Code FROM ZpReeFss WHERE Id=1")), QStringLiteral("900000000009"));

    db_.Connection().Exec(QStringLiteral("UPDATE ZpReeFss SET MainCode=502, EmpCode=2 WHERE Id=1"));
    OnCard(1, [&](TFormReeFss& card) {
        EXPECT_EQ(card.TaxCard(), nullptr);
        EXPECT_EQ(Text(card, QStringLiteral("card.Inn")), QString());
        Type(card, QStringLiteral("Ln_Code"), QStringLiteral("900000000010"));
        Ok(card);
        EXPECT_FALSE(card.isVisible()) << Said().join(u';').toStdString();
    });
    EXPECT_EQ(Row(QStringLiteral("SELECT Ln_Code FROM ZpReeFss WHERE Id=1")), QStringLiteral("900000000010"));
    EXPECT_EQ(Row(QStringLiteral("SELECT count(*) FROM IncCards")), QStringLiteral("1"));
}

// Two clerks: the record changed by another while the card was open is not
// written over, and neither is the tax card typed with it (nothing half
// written); the clerk sees the other's change, his own typing kept, and his
// next save writes both.
TEST_F(ReeFssCardClerk, a_record_changed_meanwhile_leaves_the_tax_card_unwritten_too)
{
    QStringList afterRefusal;
    OnCard(1, [&](TFormReeFss& card) {
        Type(card, QStringLiteral("card.Inn"), QStringLiteral("770123456789"));
        Type(card, QStringLiteral("INSUR_YY"), QStringLiteral("7"));
        // Meanwhile the other clerk writes the record.
        db_.Connection().Exec(QStringLiteral("UPDATE ZpReeFss SET Ln_Code='900000000777' WHERE Id=1"));
        Ok(card);
        ASSERT_TRUE(card.isVisible());
        afterRefusal = Said();
        EXPECT_EQ(Row(QStringLiteral("SELECT Inn FROM IncCards WHERE MainCode=501")), QStringLiteral("500100732259"));
        EXPECT_EQ(Text(card, QStringLiteral("Ln_Code")), QStringLiteral("900000000777"));
        EXPECT_EQ(Text(card, QStringLiteral("card.Inn")), QStringLiteral("770123456789"));
        Ok(card);
        EXPECT_FALSE(card.isVisible()) << Said().join(u';').toStdString();
    });
    EXPECT_FALSE(afterRefusal.isEmpty());
    EXPECT_EQ(Row(QStringLiteral("SELECT Inn FROM IncCards WHERE MainCode=501")), QStringLiteral("770123456789"));
    EXPECT_EQ(Row(QStringLiteral("SELECT Ln_Code || '|' || COALESCE(INSUR_YY::text, '') FROM ZpReeFss WHERE Id=1")),
              QStringLiteral("900000000777|"));
}

// A new record: the employee is chosen by personnel number and the person
// comes with him; the benefit kind is chosen before anything else; the bank
// typed on the record is kept for the next record, whose benefit kind fills
// it in.
TEST_F(ReeFssCardClerk, the_employee_is_chosen_and_the_bank_typed_is_kept_for_the_next_record)
{
    OnCard(0, [&](TFormReeFss& card) {
        EXPECT_EQ(card.Mode(), kOpAdd);
        Type(card, QStringLiteral("EmpCode"), QStringLiteral("2"));
        EXPECT_EQ(NameShown(card, QStringLiteral("EmpCode")), QStringLiteral("Петров Петр Петрович"));
        // The kind comes first: the cursor stays in it until it is chosen.
        QWidget* kind = card.Editor(QStringLiteral("Doc_Type"));
        EXPECT_EQ(QApplication::focusWidget(), kind);
        card.Editor(QStringLiteral("Ln_Code"))->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), kind);
        QTest::keyClick(kind, Qt::Key_Down);
        QApplication::processEvents();
        Type(card, QStringLiteral("Account_Bic"), QStringLiteral("046577964"));
        Type(card, QStringLiteral("Account_Name"), QStringLiteral("Банк «Урал» ' \\ ; --"));
        Type(card, QStringLiteral("Account"), QStringLiteral("40817810000000000002"));
        Ok(card);
        EXPECT_FALSE(card.isVisible()) << Said().join(u';').toStdString();
    });
    EXPECT_EQ(Row(QStringLiteral("SELECT concat_ws('|', EmpCode, MainSpr, MainCode, Doc_Type, Account_Bic,"
                                 " Account_Name, Account) FROM ZpReeFss WHERE Id>100")),
              QStringLiteral("2|2|502|1|046577964|Банк «Урал» ' \\ ; --|40817810000000000002"));

    // Иванова has no bank of her own: the kind chosen brings the kept one.
    OnCard(0, [&](TFormReeFss& card) {
        Type(card, QStringLiteral("EmpCode"), QStringLiteral("1"));
        card.Editor(QStringLiteral("Doc_Type"))->setFocus();
        auto* kind = card.Editor(QStringLiteral("Doc_Type"));
        // Down on the drop-down moves to the next kind: "Нетрудоспособность".
        QTest::keyClick(kind, Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(Text(card, QStringLiteral("Account_Bic")), QStringLiteral("046577964"));
        EXPECT_EQ(Text(card, QStringLiteral("Account_Name")), QStringLiteral("Банк «Урал» ' \\ ; --"));
    });
}
