/*
 * Exercises the dialog that changes ticked fields in several cards at once. ChangeMarkedCards
 * opens it modally, so a ModalDriver made beforehand ticks boxes, types values and presses OK, and
 * the cards are then read back from IncCards.
 */
#include "davoruz/certs/gui/formincardchg.h"
#include "payroll/refs/kladrrefs.h"
#include "tests/davoruz/certs/certfixture.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class CardMassChangeTest : public CertDatabaseTest {
protected:
    QString Card(int key)
    {
        // concat_ws drops a NULL together with its separator, so an unset field would shift the
        // ones after it.
        return Scalar(QStringLiteral("SELECT concat_ws('|', CntrCode, Ind, RegCode, CountryCode, Status, PostAddress)"
                                     " FROM IncCards WHERE CardKey=%1")
                          .arg(key));
    }
    static void Tick(QDialog& dialog, const char* box)
    {
        auto* check = dialog.findChild<QCheckBox*>(QString::fromLatin1(box));
        ASSERT_NE(check, nullptr) << box;
        // Clicked near the left edge, on the square, because the middle of a wide box may not
        // react.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    }
    static void Ok(QDialog& dialog)
    {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        QApplication::processEvents();
    }
};

TEST_F(CardMassChangeTest, status_alone_leaves_the_address_and_an_index_rebuilds_it_from_the_cards_parts)
{
    const int other = AddCard(QStringLiteral("Орлов"), QStringLiteral("Иван"), QStringLiteral("Ильич"));
    // The rebuilt address names the region as the card editor does.
    Exec(QStringLiteral("INSERT INTO LwKlAdr (Type, GNINMB, Name) VALUES (1, '77', 'Москва')"));
    ResetKlAdrTableExists();
    // Another clerk moved the second person to Тверь just before.
    Exec(QStringLiteral("UPDATE IncCards SET City='Тверь', Street=NULL WHERE CardKey=%1").arg(other));
    bool refusedEmpty = false;
    ModalDriver driver([&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormIncCardChg*>(&dialog), nullptr);
        Ok(dialog);
        // OK with no box ticked must keep the dialog open with exactly one message. The driver
        // then goes on in the same dialog.
        refusedEmpty = dialog.isVisible() && dialogs_.MessageTexts() == QStringList{QStringLiteral("Нет отмеченных")};
        Tick(dialog, "cbStatus");
        auto* status = dialog.findChild<QComboBox*>(QStringLiteral("eStatus"));
        status->setFocus();
        QTest::keyClick(status, Qt::Key_Down);
        Shot(dialog, QStringLiteral("incardchg"));
        Ok(dialog);
    });
    ASSERT_TRUE(ChangeMarkedCards({card_, other}));
    EXPECT_TRUE(refusedEmpty);
    // Status became 2 while the address still names the region as 77, so it was not rebuilt.
    EXPECT_EQ(Card(card_), QStringLiteral("643|125009|77|643|2|643,125009,77,,Москва,,Тверская,7,,15"));

    driver.SetDrive([&](QDialog& dialog) {
        Tick(dialog, "cbInd");
        ModalDriver::Retype(dialog.findChild<QLineEdit*>(QStringLiteral("eInd")), QStringLiteral("170000"));
        Ok(dialog);
    });
    ASSERT_TRUE(ChangeMarkedCards({card_, other}));
    // The new index rebuilds the address, and the region now reads Москва.
    EXPECT_EQ(Card(card_), QStringLiteral("643|170000|77|643|2|643,170000,Москва,,Москва,,Тверская,7,,15"));
    // Built from the city and empty street set directly in the table above, so each card's own
    // current parts are used. Status 2 stays from the first change.
    EXPECT_EQ(Card(other), QStringLiteral("643|170000|77|643|2|643,170000,Москва,,Тверь,,,7,,15"));
}

TEST_F(CardMassChangeTest, a_ticked_box_wants_its_value_and_quotes_reach_the_card_as_typed)
{
    ModalDriver driver([&](QDialog& dialog) {
        // A ticked box without a value is refused with one message, and the same dialog accepts OK
        // after the value is typed.
        Tick(dialog, "cbCountryCode");
        Ok(dialog);
        EXPECT_TRUE(dialog.isVisible());
        ModalDriver::Retype(dialog.findChild<QLineEdit*>(QStringLiteral("eCountryCode")), QStringLiteral("1';"));
        Ok(dialog);
    });
    ASSERT_TRUE(ChangeMarkedCards({card_}));
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CountryCode FROM IncCards WHERE CardKey=%1").arg(card_)),
              QStringLiteral("1';"));
}

} // namespace
