#include "libmain/forms/formdataset.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/readablewindow.h"
#include "tests/support/shots.h"
#include "tests/support/unmendedfindings.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QSet>
#include <QTest>

#include <vector>

namespace {

// The books of "Справочники" as the clerk who starts the program finds them:
// each chosen from the menu over incomes and deductions an organisation
// keeps, and each window it opens read as the clerk reads it
// (readablewindow.h), with the card "Просмотр" shows of its first row.
class DavoruzBooksRead : public IncStartTest, public ::testing::WithParamInterface<int> {
protected:
    void Seed() override
    {
        IncStartTest::Seed();
        Exec(QStringLiteral(
            "INSERT INTO IncTypes (Shifr, Name, Kind, SubKind, RegDate) VALUES"
            " ('2000', 'Вознаграждение за выполнение трудовых или иных обязанностей', 0, NULL, NULL),"
            " ('2010', 'Выплаты по договорам гражданско-правового характера', 0, NULL, NULL),"
            " ('126', 'На первого ребенка в возрасте до 18 лет', 2, 1, '2026-01-01'),"
            " ('311', 'Имущественный вычет на новое строительство либо приобретение жилья', 2, 3, '2025-03-01')"));
    }
    void Start()
    {
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
    }
    // Reads every window the book's item opens; a message it shows is a
    // finding too, and so is an item that opens nothing.
    QStringList OpenAndRead(int number)
    {
        QStringList findings;
        int read = 0;
        const QString name = QStringLiteral("NRef%1").arg(number);
        const auto readWindow = [&](QWidget& window) {
            QApplication::processEvents();
            Shot(window, QStringLiteral("davoruz-%1-%2").arg(name, window.objectName()));
            for (const QString& finding : ReadableWindow(window).Findings())
                findings << window.objectName() + QStringLiteral(": ") + finding;
            ++read;
        };
        QSet<QWidget*> before;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                before.insert(window);
        const qsizetype messages = dialogs_.MessageTexts().size();
        {
            ModalDriver driver([&](QDialog& dialog) {
                readWindow(dialog);
                dialog.reject();
            });
            const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
                list.show();
                readWindow(list);
                list.hide();
                return int(QDialog::Rejected);
            });
            QAction* item = form_->FindRefItem(number);
            if (!item)
                return {name + QStringLiteral(": no such item")};
            item->trigger();
            QApplication::processEvents();
            SetModalRunner(previous);
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && !before.contains(window)) {
                    readWindow(*window);
                    window->close();
                }
        }
        for (const QString& message : dialogs_.MessageTexts().mid(messages))
            findings << name + QStringLiteral(" says: ") + message;
        if (read == 0)
            findings << name + QStringLiteral(" opens no window");
        return findings;
    }
};

// Faults the reader finds in books not mended yet (the walking test fails
// on any other finding, and on an entry here the reading no longer finds).
const std::vector<UnmendedFinding> kUnmendedBooks;

TEST_P(DavoruzBooksRead, shows_every_caption_and_column_whole)
{
    Start();
    const QString name = QStringLiteral("NRef%1").arg(GetParam());
    EXPECT_EQ(NewOrMendedFindings(name, OpenAndRead(GetParam()), kUnmendedBooks), QStringList());
}

// The books of the menu, as the program lists them.
const int kBooks[] = {246, 247, 2, 3, 235, 236, 237, 24, 25, 26, 27, 28, 29};

INSTANTIATE_TEST_SUITE_P(DavoruzBooks, DavoruzBooksRead, ::testing::ValuesIn(kBooks),
                         [](const ::testing::TestParamInfo<int>& info) { return "NRef" + std::to_string(info.param); });

} // namespace
