/*
 * Prints a bank registry through the form into a recording preview instead of a printer, then
 * checks the result by the texts painted on its pages. SetUp takes the recorder and completes the
 * fixture's registry. A test makes a form and hands it to Print, which runs it and reads the
 * recorded pages into a PageReader, and Row picks out one printed line. The recorder is shared
 * through global printer functions, so TearDown has to undo what SetUp installed.
 */
#include "payroll/sheets/registryfiles/bankexpform.h"

#include "libmain/print/engine/printerpreview.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/payroll/sheets/registryfiles/registryfixture.h"
#include "tests/support/shots.h"

#include <QImage>
#include <QPainter>
#include <QPicture>

namespace {

// Registries printed on the recorder of the test, read back by text.
class RegistryPrint : public RegistryFixture {
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        FreeTakenPrinterPreview();
        previousPrinter_ = SetPlatformPrinter(nullptr);
        recorder_ = GetPrinterPreview();
        recorder_->Box = &box_;
        recorder_->ShowPreviewMode = true;
        Exec(QStringLiteral("INSERT INTO BuhSrcFin (Id, name) VALUES (5, 'Бюджет города');"
                            "UPDATE ZpBankExportHdr SET Bud=5, Comm='Зарплата за февраль' WHERE Id=7"));
        // The head's own name is left unset on purpose of the signature check. Personnel is set
        // for both tests, so its absence from the first form comes from the form and not from
        // missing data.
        org_.Institution = QStringLiteral("Школа № 5");
        org_.HeadPost = QStringLiteral("Директор");
        org_.Accountant = QStringLiteral("Счетова С. С.");
        org_.Personnel = QStringLiteral("Кадрова К. К.");
    }
    void TearDown() override
    {
        // The recorder points at a member of this fixture, so the pointer is cleared first, while
        // recorder_ is still usable; the next call frees the preview.
        recorder_->Box = nullptr;
        FreeTakenPrinterPreview();
        SetPlatformPrinter(previousPrinter_);
        RegistryFixture::TearDown();
    }
    PageReader Print(TprBankExpForm& form)
    {
        form.Org = org_;
        form.RegistryKey = kRegistry;
        // EXPECT and not ASSERT, because a fatal assertion returns void and cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(form.Execute());
        PageReader reader;
        for (int i = 0; i < recorder_->PageCount(); ++i)
            reader.Read(recorder_->GetPage(i), i + 1);
        return reader;
    }
    // The texts printed on the line of the given text, in order.
    static QStringList Row(const PageReader& pages, const QString& text)
    {
        QStringList row;
        const PageReader::Text* start = pages.Find(text);
        if (!start)
            return row;
        // The page is compared too, since lines on different pages can share a height. The texts
        // keep the order of pages.texts; they are not sorted from left to right.
        for (const PageReader::Text& t : pages.texts)
            if (t.page == start->page && qAbs(t.at.y() - start->at.y()) < 1)
                row << t.text;
        return row;
    }

    CountingBox box_;
    TPrinterPreview* recorder_ = nullptr;
    TPlatformPrinter* previousPrinter_ = nullptr;
    TprBankExpForm::Signers org_;
};

TEST_F(RegistryPrint, prints_the_title_every_line_the_total_and_the_signatures)
{
    TprBankExpForm form;
    const PageReader pages = Print(form);
    ASSERT_EQ(recorder_->PageCount(), 1);
    if (const QString out = ShotPath(QStringLiteral("bankexpform")); !out.isEmpty()) {
        QPicture page = recorder_->GetPage(0);
        // One fifth of the page size, which has to agree with the 0.2 scale below or the picture
        // is cut off or leaves a margin.
        QImage image(page.boundingRect().size() / 5, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so the background must be filled before
        // painting.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(0.2, 0.2);
        // Set after the scale, so the shift is in page units and brings the page's top left corner
        // to the image's origin.
        painter.translate(-page.boundingRect().topLeft());
        page.play(&painter);
        painter.end();
        image.save(out);
    }
    EXPECT_EQ(form.Title(), QStringLiteral("Реестр №7 от 05 марта 2012г."));
    // The checks below match whole texts, not parts of them. The total is that of the three lines:
    // 1500 + 300 + 250.50 = 2050.50.
    const QStringList all = pages.All();
    for (const char* text : {"Реестр №7 от 05 марта 2012г.", "Отправитель:", "Школа № 5", "Зарплата за февраль",
                             "Бюджет города", "Фамилия, имя, отчество", "№ лицевого счета", "Итого:", "2 050,50",
                             "Директор", "Главный бухгалтер", "/ Счетова С. С. /", "Всего страниц: 1"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text;
    // Every line is printed, the one without an account too; the head's
    // name is empty, so his transcript is.
    EXPECT_FALSE(all.contains(QStringLiteral("Руководитель")));
    EXPECT_FALSE(all.contains(QStringLiteral("Кадрова К. К.")));
    // Four texts where the next check has five: a missing account leaves no text at all, so the
    // sum directly follows the name.
    EXPECT_EQ(Row(pages, QStringLiteral("Петров Петр Петрович")),
              (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("Петров Петр Петрович"),
                           QStringLiteral("300,00")}));
    EXPECT_EQ(Row(pages, QStringLiteral("Иванов Иван Иванович")),
              (QStringList{QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("Иванов Иван Иванович"),
                           QStringLiteral("4081781000000001"), QStringLiteral("1 500,00")}));
}

TEST_F(RegistryPrint, the_second_form_adds_the_personnel_head_and_an_empty_registry_prints_a_zero_total)
{
    // The lines go but the header row stays, which is why the title is still expected.
    Exec(QStringLiteral("DELETE FROM ZpBankExportLst"));
    TprBankExpForm form(true);
    const PageReader pages = Print(form);
    const QStringList all = pages.All();
    for (const char* text : {"Реестр №7 от 05 марта 2012г.", "Начальник ОРЛС", "/ Кадрова К. К. /", "Итого:", "0,00"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text;
}

} // namespace
