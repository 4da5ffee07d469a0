/*
 * Runs the import of the address classifier through its dialog, once to a full load and once to a
 * refusal. The dialog is modal, so a ModalDriver set up beforehand works it from inside and leaves
 * what it saw in local strings, which the test checks after the dialog has closed.
 */
#include "davoruz/cards/gui/formklimp.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwspeedbutton.h"
#include "tests/davoruz/cards/kladrfiles.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"

#include <QDir>
#include <QTest>

namespace {

class FormKlImpTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        // Set up before Open, which shows a dialog and waits for it; Return accepts what it
        // offers. It ends with SetUp, so a test can install its own driver.
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
    }
    QTemporaryDir files_;
};

TEST_F(FormKlImpTest, the_clerk_picks_the_main_file_and_loads_the_classifier_from_the_menu)
{
    KladrFiles().WriteInto(QDir(files_.path()));
    QAction* item = form_->Item(QStringLiteral("nKlImp"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    // Queued now, because the file is asked for inside the driver, when the button is clicked.
    dialogs_.AnswerFile(QDir(files_.path()).filePath(QStringLiteral("KLADR.DBF")));
    QString street, home, title;
    ModalDriver clerk([&](QDialog& dialog) {
        auto& form = static_cast<TFormKlImp&>(dialog);
        title = form.windowTitle();
        // Picking the main file also fills in the street and house files from the same folder, so
        // both are read right after the click.
        QTest::mouseClick(form.EKladr()->Button(), Qt::LeftButton);
        street = form.EStreet()->text();
        home = form.EHome()->text();
        Shot(form, "formklimp");
        QTest::keyClick(&form, Qt::Key_F2);
    });
    item->trigger();
    EXPECT_EQ(clerk.Runs(), 1);
    EXPECT_EQ(title, QStringLiteral("Импорт КЛАДРа"));
    // The classifier's own files are named in capitals.
    EXPECT_EQ(street, QDir(files_.path()).filePath(QStringLiteral("STREET.DBF")));
    EXPECT_EQ(home, QDir(files_.path()).filePath(QStringLiteral("DOMA.DBF")));
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Загрузка закончена"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LwKlAdr")), QStringLiteral("6"));
}

TEST_F(FormKlImpTest, a_refused_file_is_told_and_the_card_stays_open_with_nothing_loaded)
{
    QString open;
    ModalDriver clerk([&](QDialog& dialog) {
        auto& form = static_cast<TFormKlImp&>(dialog);
        form.EKladr()->setText(QDir(files_.path()).filePath(QStringLiteral("kladr.txt")));
        QTest::keyClick(&form, Qt::Key_F2);
        // Noted before Escape, which closes the dialog and lets RunKladrImport return.
        open = form.isVisible() ? QStringLiteral("open") : QStringLiteral("closed");
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    RunKladrImport(form_.get());
    EXPECT_EQ(open, QStringLiteral("open"));
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Выбирайте, пожалуйста только файлы dbf!"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LwKlAdr")), QStringLiteral("0"));
}

} // namespace
