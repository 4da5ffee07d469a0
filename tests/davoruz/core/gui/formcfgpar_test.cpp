/*
 * Drives the enterprise requisites card as a clerk would and then reads the outcome straight from
 * the ZpIniFile table. A test hands a script to a ModalDriver before it calls
 * ShowEnterpriseRequisites, because that call runs the card and comes back after the card is
 * closed; the script therefore does its typing in the middle of the call. The fixture's helpers
 * cover both sides: Edit, Type, Ok and FillRequired work on the open card, Stored and Store on the
 * table. Results noted inside a script are passed out through captured variables and checked
 * afterwards.
 */
#include "davoruz/core/gui/formcfgpar.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/docholder.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// The setting's name is its key in ZpIniFile, so the text has to match the stored one character
// for character.
const QString kRegNumber = QStringLiteral("Номер плательщика страховых взносов в ПР РФ(Рег номер ПФР)");

// The enterprise parameters of the branch of no place, as a new database
// has them.
class FormCfgParTest : public IncDatabaseTest {
protected:
    // The query does not filter on IntVal, so it relies on a name having a single row, which holds
    // here because these tests write for one branch. SqlStr quotes the name for the SQL text.
    QString Stored(const QString& name)
    {
        return Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='Параметры предприятия' AND Name=")
                      + SqlStr(name));
    }
    // Puts a value in place before the card opens. IntVal 0 goes with the branch of no place.
    void Store(const QString& name, const QString& value)
    {
        Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES ('Параметры предприятия', ")
             + SqlStr(name) + QStringLiteral(", ") + SqlStr(value) + QStringLiteral(", 0)"));
    }
    static TLwEditCustom* Edit(QDialog& dialog, const char* name)
    {
        auto* edit = dialog.findChild<TLwEditCustom*>(QString::fromLatin1(name));
        // EXPECT is used because ASSERT can leave only a function that returns void, and this one
        // returns the editor.
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }
    static void Type(QDialog& dialog, const char* name, const QString& text)
    {
        TLwEditCustom* edit = Edit(dialog, name);
        // Focus moves in before the typing, so that going on to the next field makes the previous
        // one lose it, as with a real user.
        edit->setFocus();
        ModalDriver::Retype(edit, text);
    }
    static void Ok(QDialog& dialog)
    {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        // Lets queued events run, so that the caller sees the card's state after the click has
        // been dealt with.
        QApplication::processEvents();
    }
    // The last three values are the parts of the registration number: 016, 001 and 123456 give
    // 016-001-123456.
    static void FillRequired(QDialog& dialog)
    {
        Type(dialog, "EINN", QStringLiteral("1655000001"));
        Type(dialog, "EKPPU", QStringLiteral("165501001"));
        Type(dialog, "EPFRegion", QStringLiteral("016"));
        Type(dialog, "EPFRajon", QStringLiteral("001"));
        Type(dialog, "EPFCode", QStringLiteral("123456"));
    }
};

TEST_F(FormCfgParTest, the_registration_number_is_made_of_the_three_parts_while_it_is_empty)
{
    bool refused = false;
    ModalDriver driver([&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormCfgPar*>(&dialog), nullptr);
        Type(dialog, "EINN", QStringLiteral("1655000001"));
        Ok(dialog);
        // With just EINN filled, OK has to leave the card open and also say something; either sign
        // alone would not count as a refusal.
        refused = dialog.isVisible() && !dialogs_.MessageTexts().isEmpty();
        FillRequired(dialog);
        // Quotes, a backslash, a semicolon and an SQL comment mark have to come back from the
        // table unchanged.
        Type(dialog, "EName", QStringLiteral("Гимназия № 5 \"Луч\" O'Brien \\ ; --"));
        dialog.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
        Type(dialog, "eCity", QStringLiteral("Казань"));
        Shot(dialog, "formcfgpar");
        Ok(dialog);
    });
    ASSERT_TRUE(ShowEnterpriseRequisites());
    EXPECT_TRUE(refused) << "the card keeps a required field from staying empty";
    EXPECT_EQ(Stored(kRegNumber), QStringLiteral("016-001-123456"));
    // Three digits, a dash, three digits, a dash and six digits: 3 + 1 + 3 + 1 + 6 = 14.
    EXPECT_EQ(Stored(kRegNumber).size(), 14);
    EXPECT_EQ(Stored(QStringLiteral("Код предприятия для экспорта в ПФ")), QStringLiteral("123456"));
    EXPECT_EQ(Stored(QStringLiteral("Название полное")), QStringLiteral("Гимназия № 5 \"Луч\" O'Brien \\ ; --"));
    EXPECT_EQ(Stored(QStringLiteral("Город")), QStringLiteral("Казань"));

    // The number stays as it is when the parts change; the card shows what
    // was saved.
    driver.SetDrive([&](QDialog& dialog) {
        EXPECT_EQ(Edit(dialog, "EPFCode")->text(), QStringLiteral("123456"));
        Type(dialog, "EPFCode", QStringLiteral("654321"));
        Ok(dialog);
    });
    ASSERT_TRUE(ShowEnterpriseRequisites());
    EXPECT_EQ(Stored(QStringLiteral("Код предприятия для экспорта в ПФ")), QStringLiteral("654321"));
    // The code is now 654321 but the number still ends in 123456, since it is put together just
    // while it is empty.
    EXPECT_EQ(Stored(kRegNumber), QStringLiteral("016-001-123456"));
}

TEST_F(FormCfgParTest, cancel_stores_nothing)
{
    // Differs from the 1655000001 that FillRequired types, so an overwrite on cancel would show.
    Store(QStringLiteral("Инн"), QStringLiteral("7700000001"));
    ModalDriver driver([&](QDialog& dialog) {
        FillRequired(dialog);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(ShowEnterpriseRequisites());
    EXPECT_EQ(Stored(QStringLiteral("Инн")), QStringLiteral("7700000001"));
    // No row was prepared for the number, so a value here would mean that cancel had still
    // composed and saved it.
    EXPECT_EQ(Stored(kRegNumber), QString());
}

TEST_F(FormCfgParTest, a_second_clerk_is_refused_while_the_first_has_the_requisites_open)
{
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    // a clerk's session cannot lock the settings (their rows have no such
    // key): an administrator's can
    db_.Connection().Exec(QStringLiteral("GRANT lw_admins TO ") + PgQuoteIdent(holder.Login()));
    // The key is the section's name, a space and the branch number 0; the refusal depends on the
    // card asking for the same key.
    holder.Lock(QStringLiteral("ZpIniFile"), QStringLiteral("Параметры предприятия 0"), QStringLiteral("БУХ-2"));
    // The driver gets no script, because the call is expected to end with a message and not with a
    // card to fill in.
    ModalDriver driver;
    EXPECT_FALSE(ShowEnterpriseRequisites());
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.MessageTexts().at(0).contains(QStringLiteral("petrov")));
}

} // namespace
