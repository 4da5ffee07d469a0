#include "payroll/reports/gui/cardcertform.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/core/zpcurrent.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/payroll/reports/cardcertdata.h"
#include "tests/support/shots.h"
#include "tests/support/testpaths.h"
#include "tests/support/typetext.h"
#include "tests/support/xlsxread.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The card certificate of employee 1 (cardcertdata.h) with the template of
// reports/ stored as the report's; the clerk picks December 2024.
class CardCertificate : public CardCertDataTest {
protected:
    void SetUp() override
    {
        CardCertDataTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        program = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        SetProgramSettings(program.get());
        saved = ZpCurrent();
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 12, 1);
        QFile file(TestSourceDir() + QStringLiteral("/reports/card-certificate.xlsx"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        db_.Connection().ExecParams(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ($1, $2, $3)"),
                                    {QStringLiteral("Карточка-справка"), QStringLiteral("Wgbk"), file.readAll()});
        previousOpener = SetDocumentOpener([this](const QString& path) {
            shown << path;
            return true;
        });
    }
    void TearDown() override
    {
        SetDocumentOpener(previousOpener);
        ZpCurrent() = saved;
        SetProgramSettings(nullptr);
        program.reset();
        CardCertDataTest::TearDown();
    }
    // The clerk's period dialog: the month chosen from the list, the
    // executor typed, "Сохранить" (or "Отказ").
    ModalDriver Clerk(int month, const QString& isp, const QString& dol, bool save = true)
    {
        return ModalDriver([=, this](QDialog& dialog) {
            // The program's own error window, read and closed as the clerk does.
            if (std::optional<QString> text = ReadProgramWindow(dialog)) {
                errors << *text;
                return;
            }
            ++asked;
            auto* form = qobject_cast<TFormPer*>(&dialog);
            ASSERT_TRUE(form);
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Период для печати карточки"));
            EXPECT_EQ(form->BtnOk()->text(), QStringLiteral("Сохранить"));
            shownIsp = form->EIsp()->text();
            QComboBox* months = form->EPeriod()->MonthEdit();
            months->setFocus();
            months->setCurrentIndex(months->findText(MonthNameOf(month)));
            QTest::keyClick(months, Qt::Key_Tab);
            for (auto [edit, text] : {std::pair{form->EIsp(), isp}, std::pair{form->EDol(), dol}}) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                TypeText(edit, text);
                QTest::keyClick(edit, Qt::Key_Tab);
            }
            if (asked == 1)
                Shot(*form, "formper");
            QTest::mouseClick(save ? form->BtnOk() : form->BtnCancel(), Qt::LeftButton);
        });
    }
    static QString MonthNameOf(int month) { return TMonthYearEdit::DefaultMonthList().value(month); }

    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> program;
    TZpCurrentState saved;
    TDocumentOpener previousOpener;
    QStringList shown;
    QStringList errors;
    int asked = 0;
    QString shownIsp;
};

QString Cell(const QJsonObject& book, const char* cell)
{
    return book[QStringLiteral("cells")]
        .toObject()[QLatin1String(cell)]
        .toObject()[QStringLiteral("v")]
        .toVariant()
        .toString();
}

} // namespace

// "Просмотр" of the current employee: the month cells, the names, the title
// and the order read back by an independent reader; the executor is
// remembered for the next print.
TEST_F(CardCertificate, the_clerk_shows_the_card_of_the_year)
{
    const QString isp = QStringLiteral("Кузнецова ' \\ ; -- А.");
    {
        const ModalDriver driver = Clerk(12, isp, QStringLiteral("бухгалтер"));
        ASSERT_TRUE(RunCardCertificate(2, {1})) << dialogs_.MessageTexts().join(u'|').toStdString();
    }
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(shown.size(), 1);
    const QJsonObject book = ReadXlsx(shown[0]);
    ASSERT_FALSE(book.contains(QStringLiteral("error")));
    EXPECT_EQ(Cell(book, "A1"), QStringLiteral("Карточка-справка за 2024 год"));
    // Row 3 is January: B the total, D … N the eleven codes; the twelfth only
    // in the total.
    EXPECT_EQ(Cell(book, "B3"), QStringLiteral("78"));
    EXPECT_EQ(Cell(book, "D3"), QStringLiteral("1"));
    EXPECT_EQ(Cell(book, "N3"), QStringLiteral("11"));
    EXPECT_EQ(Cell(book, "D2"), QStringLiteral("Начисление 1"));
    EXPECT_EQ(Cell(book, "O4"), QStringLiteral("5"));
    EXPECT_EQ(Cell(book, "A5"), QStringLiteral("70"));
    EXPECT_EQ(Cell(book, "B5"), QStringLiteral("3"));
    EXPECT_EQ(Cell(book, "X5"), QStringLiteral("3"));
    // February prints dashes.
    EXPECT_EQ(Cell(book, "B6"), QStringLiteral("-"));
    EXPECT_EQ(Cell(book, "D6"), QStringLiteral("-"));
    // July, in the second half's columns.
    EXPECT_EQ(Cell(book, "Z3"), QStringLiteral("7"));
    EXPECT_EQ(Cell(book, "A24"), QStringLiteral("Фамилия, имя, отчество: Иванов Иван Иванович   Табельный № 11"));
    EXPECT_EQ(Cell(book, "F30"), QStringLiteral("Оклад (тариф)"));
    EXPECT_EQ(Cell(book, "B31"), QStringLiteral("17-к"));
    EXPECT_EQ(Cell(book, "F31"), QStringLiteral("20000"));
    EXPECT_EQ(Cell(book, "A41"), QStringLiteral("Справка дана по состоянию на 31 декабря 2024 г."));
    EXPECT_EQ(Cell(book, "A43"), QStringLiteral("Исполнитель: бухгалтер ") + isp);
    EXPECT_EQ(program->ReadString(QStringLiteral("boot"), QStringLiteral("Isp"), QString()), isp);

    // The next print proposes the executor; a cancelled dialog prints nothing.
    const ModalDriver driver = Clerk(12, isp, QString(), false);
    EXPECT_FALSE(RunCardCertificate(1, {1}));
    EXPECT_EQ(shownIsp, isp);
    EXPECT_EQ(shown.size(), 1);
}

// A statement of the card that fails stops it: no workbook from part of the
// data, the error said.
TEST_F(CardCertificate, a_failing_statement_prints_nothing)
{
    Exec(QStringLiteral("ALTER TABLE ZpLTab RENAME COLUMN FixSum TO FixSumGone"));
    {
        const ModalDriver driver = Clerk(12, QStringLiteral("А"), QStringLiteral("Б"));
        EXPECT_FALSE(RunCardCertificate(2, {1}));
    }
    Exec(QStringLiteral("ALTER TABLE ZpLTab RENAME COLUMN FixSumGone TO FixSum"));
    EXPECT_TRUE(errors.join(u'|').contains(QStringLiteral("fixsum"), Qt::CaseInsensitive))
        << errors.join(u'|').toStdString();
    EXPECT_TRUE(shown.isEmpty());
}

// Without a template the printing kinds say so and ask nothing.
TEST_F(CardCertificate, without_a_template_the_print_says_so)
{
    Exec(QStringLiteral("DELETE FROM XLReportHdr"));
    EXPECT_FALSE(RunCardCertificate(1, {1}));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет шаблона")});
    EXPECT_EQ(asked, 0);
}
