/*
 * Works through the list of certificate packets as a clerk would: renumbering, import, register,
 * file export, summary and opening a packet's certificates. Tests add certificates with AddDoc,
 * call Open, choose a row with StandOn and start a menu item with Run. Modal windows that come up
 * meanwhile go to one driver, which keeps previews in previews_ and hands other dialogs to step_,
 * so step_ must be set before the item is run. Results are read from the list, the table, the fake
 * printer or the stored previews.
 */
#include "davoruz/certs/certgen.h"
#include "davoruz/certs/gui/griddocpac.h"
#include "davoruz/certs/gui/griddocs.h"
#include "davoruz/certs/newdocsparams.h"
#include "davoruz/core/incrights.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/forms/formdate.h"
#include "libmain/forms/formstring.h"
#include "libmain/print/engine/platformprinter.h"
#include "libmain/util/periods.h"
#include "libmain/util/protocol.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zpplace.h"
#include "platform/codepage.h"
#include "tests/davoruz/certs/certfixture.h"
#include "tests/davoruz/certs/ndfl2importfile.h"
#include "tests/davoruz/certs/xmllint.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/previewpages.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/docholder.h"
#include "tests/support/findchild.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

using davoruz::TForm2_NDFL_Svod;
using davoruz::TFormGetPackNum;
using davoruz::TGridDocPac;

// The packets of place 7 in 2026 as the clerk sees them (places 7 and 8
// are his), printed on the recorder of the test; each modal window is
// played by step_.
class DocPacWindowsTest : public CertDatabaseTest {
protected:
    void SetUp() override
    {
        CertDatabaseTest::SetUp();
        IncMainParams().Year = 2026;
        IncRights().DocsLevel = 3;
        printer_.names = {QStringLiteral("Бухгалтерия")};
        // The previous printer is kept because the fake one is a member of the fixture and must
        // not stay installed after it is gone.
        previousPrinter_ = SetPlatformPrinter(&printer_);
        driver_ = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            // The program's print preview: the clerk reads it and closes it.
            if (auto* preview = qobject_cast<TPreviewForm*>(&dialog)) {
                // Previews return early, so they never reach step_ and their names are not in
                // opened_.
                previews_ << ReadAndClosePreview(*preview);
                return;
            }
            opened_ << dialog.objectName();
            // With no step set the dialog is rejected, so an unexpected one closes and does not
            // block the test. Its name stays in opened_.
            if (step_)
                step_(dialog);
            else
                dialog.reject();
        });
        QList<QPair<QString, QString>> pars = Requisites();
        pars << qMakePair(QStringLiteral("Руководитель"), QStringLiteral("Директорова Ирина Павловна"))
             << qMakePair(QStringLiteral("Главный бухгалтер"), QStringLiteral("Счетова Светлана Сергеевна"));
        QStringList rows;
        for (const auto& [name, value] : pars)
            rows << u'(' + SqlQuoteStr(name) + u',' + SqlQuoteStr(value) + u')';
        // Each pair becomes a row of one INSERT, and all of them get the current place in IntVal.
        // This has to precede LoadIncSettings, and the summary test relies on the director's name
        // stored here.
        Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) SELECT 'Параметры предприятия', n, v,"
                            " %1 FROM (VALUES %2) AS p (n, v)")
                 .arg(ZpCurrent().CurPlaceReg)
                 .arg(rows.join(u',')));
        ASSERT_TRUE(LoadIncSettings());
        // The clerk's places: the current one and another.
        GrantPlaces({7, 8});
    }
    void TearDown() override
    {
        // The list and the driver go before what they use, the driver because its lambda works on
        // this fixture.
        list_.reset();
        driver_.reset();
        // The summary dialog is kept between uses along with what was typed, so without this the
        // next test would find these values.
        davoruz::FreeSummaryDialog();
        FreeTakenPrinterPreview();
        SetPlatformPrinter(previousPrinter_);
        IncRights() = TIncRights();
        CertDatabaseTest::TearDown();
    }
    int AddDoc(int packet, int numReg, const char* income, int bad = 0, const QString& family = QStringLiteral("Орлов"))
    {
        // numReg is also the last digit of the registration date, so it has to be 1 to 9: number 2
        // gives 2027-02-02. The income fills both the total and the tax base, both taxes are 1000,
        // and a bad of 0 is stored as NULL.
        return Int(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, Place, Packet, NumReg, DateReg, iFamily, iName,"
                                  " iPatronymic, BasicInc, BasicTaxBase, TaxCalc, Tax, Bad) VALUES (0, 2026, 7, %1,"
                                  " %2, DATE '2027-02-0%2', %3, 'Иван', 'Ильич', %4, %4, 1000, 1000, NULLIF(%5,0))"
                                  " RETURNING DocKey")
                       .arg(packet)
                       .arg(numReg)
                       .arg(SqlQuoteStr(family))
                       .arg(QString::fromLatin1(income))
                       .arg(bad));
    }
    TGridDocPac* Open()
    {
        list_ = std::make_unique<TGridDocPac>();
        EXPECT_NE(qobject_cast<TGridDocPac*>(list_.get()), nullptr);
        list_->IsChild = true;
        list_->Execute();
        list_->show();
        QApplication::processEvents();
        return list_.get();
    }
    void Run(const char* item)
    {
        // A failed check ends this helper but not the test, so callers look at the result
        // afterwards.
        QAction* action = list_->MenuItem(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isEnabled()) << item;
        action->trigger();
        QApplication::processEvents();
    }
    void StandOn(int row) { ClickListRow(*list_, row); }
    // Clicks the dialog's button as the clerk does.
    static void Press(QDialog& dialog, const char* button)
    {
        if (QPushButton* pressed = Find<QPushButton>(dialog, button))
            QTest::mouseClick(pressed, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The pages of the last preview the program showed.
    PageReader Pages()
    {
        PageReader reader;
        if (previews_.isEmpty())
            return reader;
        for (int i = 0; i < previews_.last().Count(); ++i)
            reader.Read(previews_.last().pages.at(i), i + 1);
        return reader;
    }
    QString Packets()
    {
        // Gives number:packet pairs in order of number, so "1:4 2:1" means certificate 1 is in
        // packet 4 and certificate 2 in packet 1.
        return Scalar(QStringLiteral("SELECT string_agg(NumReg||':'||Packet, ' ' ORDER BY NumReg) FROM IncDocs"));
    }

    FakePrinter printer_;
    TPlatformPrinter* previousPrinter_ = nullptr;
    QList<PreviewPages> previews_;
    std::unique_ptr<ModalDriver> driver_;
    // Stays in force for later dialogs until replaced, and usually captures locals of the test by
    // reference.
    std::function<void(QDialog&)> step_;
    QStringList opened_;
    std::unique_ptr<TGridDocPac> list_;
    QTemporaryDir dir_;
};

TEST_F(DocPacWindowsTest, the_list_shows_a_row_per_packet_and_error_mark_as_accountants_read_them)
{
    AddDoc(1, 1, "1234567.89");
    AddDoc(1, 2, "100");
    AddDoc(1, 3, "50", 1);
    AddDoc(4, 4, "10");
    Open();
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("Список пакетов"));
    EXPECT_EQ(list_->YearEdit()->value(), 2026);
    QStringList rows = ListRowTexts(*list_);
    for (QString& row : rows)
        row.replace(QChar(0xA0), u' ');
    // Certificates 1 and 2 share a row: 1 234 567,89 + 100 = 1 234 667,89, and two taxes of 1000
    // make 2 000. Certificate 3 has the error mark and gets a row of its own in the same packet,
    // led by a star.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("|1|0|2|1 234 667,89|1 234 667,89|2 000,00|2 000,00"),
                                 QStringLiteral("*|1|0|1|50,00|50,00|1 000,00|1 000,00"),
                                 QStringLiteral("|4|0|1|10,00|10,00|1 000,00|1 000,00")}));
    Shot(*list_, "griddocpac");

    // Another year without certificates: nothing to renumber.
    list_->YearEdit()->setValue(2025);
    QApplication::processEvents();
    EXPECT_TRUE(ListRowTexts(*list_).isEmpty());
    // The signal is emitted by hand because the menu is not really opened, and the state of its
    // items is read just after it.
    emit list_->UtilsMenu()->aboutToShow();
    EXPECT_FALSE(list_->MenuItem(QStringLiteral("nRenumber"))->isEnabled());
}

TEST_F(DocPacWindowsTest, renumbering_refuses_a_text_merges_into_an_existing_packet_and_a_held_packet_is_refused)
{
    // Packet 1 gives two rows, one without and one with the error mark, and packet 4 a third.
    AddDoc(1, 1, "100");
    AddDoc(1, 2, "50", 1);
    AddDoc(4, 3, "10");
    Open();
    StandOn(0);
    QString proposed;
    QStringList refusals;
    step_ = [&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormGetPackNum*>(&dialog), nullptr);
        proposed = Find<QLineEdit>(dialog, "EPackNum")->text();
        ModalDriver::Retype(Find<QLineEdit>(dialog, "EPackNum"), QStringLiteral("четыре"));
        Press(dialog, "BtnOk");
        // Copied while the dialog is still open, to separate the refusal of the text from whatever
        // follows the second OK.
        refusals = dialogs_.MessageTexts();
        EXPECT_TRUE(dialog.isVisible()) << "a text is no packet number";
        ModalDriver::Retype(Find<QLineEdit>(dialog, "EPackNum"), QStringLiteral("4"));
        Shot(dialog, "formgetpacknum");
        Press(dialog, "BtnOk");
    };
    emit list_->UtilsMenu()->aboutToShow();
    Run("nRenumber");
    EXPECT_EQ(proposed, QStringLiteral("1"));
    EXPECT_EQ(refusals.size(), 1);
    // Certificate 1 joined packet 4, while certificate 2 stayed in packet 1 because its error mark
    // puts it in another row.
    EXPECT_EQ(Packets(), QStringLiteral("1:4 2:1 3:4")) << "only the row's certificates move";
    // Three rows became two: the marked one of packet 1 and packet 4, now with two certificates.
    EXPECT_EQ(ListRowTexts(*list_).size(), 2);

    // Another clerk holds packet 4: this one is refused with his name and
    // nothing moves.
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    // The lock is on the packet number, not on a certificate, so it has to be met by anyone
    // renumbering packet 4.
    holder.Lock(QStringLiteral("IncDocs.Packet"), QStringLiteral("4"), QStringLiteral("КАДР-2"));
    dialogs_.Clear();
    // After the merge packet 4 is in row 1.
    StandOn(1);
    step_ = [&](QDialog& dialog) {
        ModalDriver::Retype(Find<QLineEdit>(dialog, "EPackNum"), QStringLiteral("7"));
        Press(dialog, "BtnOk");
    };
    Run("nRenumber");
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.MessageTexts().at(0).contains(QStringLiteral("petrov")));
    EXPECT_EQ(Packets(), QStringLiteral("1:4 2:1 3:4"));
}

TEST_F(DocPacWindowsTest, importing_is_refused_at_a_payroll_place_and_a_packet_typed_as_text)
{
    IncMainParams().IsZpPlace = true;
    Open();
    Run("nImport");
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("В данное текущее рабочее место импортировать справки нельзя\r\n"
                                         "Сделайте текущим место без привязки к \"Вагебуку\"")});
    // The refusal comes before anything is asked: no dialog was opened.
    EXPECT_TRUE(opened_.isEmpty());

    IncMainParams().IsZpPlace = false;
    // The list is reopened after the kind of place has changed underneath it.
    list_->Reopen();
    dialogs_.Clear();
    step_ = [&](QDialog& dialog) {
        // The text starts with a digit on purpose: a conversion that stopped at the first
        // non-digit would take it for 7.
        ModalDriver::Retype(Find<QLineEdit>(dialog, "EValue"), QStringLiteral("7-й"));
        Press(dialog, "BtnOk");
    };
    Run("nImport");
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.MessageTexts().at(0).contains(QStringLiteral("целым числом")));
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 0);

    // A number: the file chosen is imported into that packet.
    ImportFileBuilder builder;
    builder.Add(ImportCertSpec());
    dialogs_.Clear();
    // The file name is prepared before the import runs, as the answer to the file dialog it will
    // show.
    dialogs_.AnswerFile(builder.Write(QDir(dir_.path())));
    step_ = [&](QDialog& dialog) {
        ASSERT_EQ(dialog.objectName(), QStringLiteral("FormString"));
        ModalDriver::Retype(Find<QLineEdit>(dialog, "EValue"), QStringLiteral("7"));
        Press(dialog, "BtnOk");
    };
    Run("nImport");
    EXPECT_EQ(Doc(QStringLiteral("concat_ws('|', Packet, Place, iFamily)")), QStringLiteral("7|7|Петрова"));
    EXPECT_EQ(ListRowTexts(*list_).size(), 0) << "the file's certificates are of 2015";
    // The list is still on 2026, so the imported packet appears once the year is turned to 2015.
    list_->YearEdit()->setValue(2015);
    QApplication::processEvents();
    ASSERT_EQ(ListRowTexts(*list_).size(), 1);
    EXPECT_TRUE(ListRowTexts(*list_).at(0).startsWith(QStringLiteral("|7|")));
}

TEST_F(DocPacWindowsTest, the_register_names_the_packet_its_newest_date_and_the_date_typed_for_the_tax_office)
{
    // Number 2 is added first, so that sorting by number differs from the order of insertion. It
    // also has the later date, 2 February, which the heading must show.
    AddDoc(3, 2, "200", 0, QStringLiteral("О'Нил"));
    AddDoc(3, 1, "100");
    Open();
    step_ = [&](QDialog& dialog) {
        ASSERT_EQ(dialog.objectName(), QStringLiteral("FormDate"));
        // The digits are typed without dots, and the register is expected to print 15 March 2027.
        ModalDriver::Retype(static_cast<TFormDate&>(dialog).EDate(), QStringLiteral("15032027"));
        Press(dialog, "BtnOk");
    };
    Run("nPrintReestr");
    ASSERT_EQ(previews_.size(), 1);
    const PageReader pages = Pages();
    QString all = pages.All().join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("Реестр № 3 от ") + DateToLongStr(TDateTime::FromDate(2027, 2, 2))
                             + QStringLiteral(" в 7701")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Дата представления в налоговый орган ")
                             + DateToLongStr(TDateTime::FromDate(2027, 3, 15))));
    EXPECT_TRUE(all.contains(QStringLiteral("за 2026 год")));
    EXPECT_FALSE(all.contains(QStringLiteral("2003")));
    // Lines by certificate number, totals to the kopeck.
    EXPECT_LT(all.indexOf(QStringLiteral("Орлов,Иван,Ильич")), all.indexOf(QStringLiteral("О'Нил,Иван,Ильич")));
    // 200 + 100. Non-breaking spaces are replaced in the text itself, which is not needed any more
    // after this.
    EXPECT_TRUE(all.replace(QChar(0xA0), u' ').contains(QStringLiteral("300,00")));
    // A page without content has an empty rectangle and gives a null image, so no picture is then
    // attempted.
    if (QImage page(previews_.first().pages.value(0).boundingRect().size(), QImage::Format_RGB32); !page.isNull()) {
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.drawPicture(0, 0, previews_.first().pages.value(0));
        painter.end();
        Shot(page, QStringLiteral("reestr"));
    }
}

TEST_F(DocPacWindowsTest, the_save_button_writes_the_packets_file_that_the_schema_accepts)
{
    AddLine(card_, salary_, 1, "1000");
    TNewDocsParams params;
    params.DateReg = TDateTime::FromDate(2027, 2, 1);
    params.NumReg = 1;
    params.Year = 2026;
    params.Packet = 2;
    ASSERT_TRUE(CreateCertificatesForCards(QList<TCardRuz>{{card_, 0}}, params, pars_).Ok);
    // Run before the next AddDoc, so it moves just the generated certificate to the place the list
    // shows.
    Exec(QStringLiteral("UPDATE IncDocs SET Place=7"));
    // A second packet in the same list, whose certificate must stay out of the file.
    AddDoc(5, 9, "10");
    Open();
    StandOn(0);
    const QString path = dir_.filePath(QStringLiteral("packet.xml"));
    dialogs_.AnswerFile(path);
    PressListButton(*list_, "BtnSave");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Экспорт произведен")});
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("ndfl2-5.01.xsd")), QString());
    // The file is in code page 1251 and is decoded before its elements are counted.
    const QString text = FromCp1251(ReadFileBytes(path));
    EXPECT_EQ(text.count(QStringLiteral("<Документ ")), 1) << "only the packet's certificate";
}

TEST_F(DocPacWindowsTest, the_summary_of_three_marked_packets_counts_each_certificate_once_with_its_signatures)
{
    const int a = AddDoc(1, 1, "100");
    AddDoc(2, 2, "200");
    AddDoc(3, 3, "300");
    AddDoc(9, 4, "5000");
    // Five deduction lines on one certificate would multiply its income if the summary joined
    // certificates with their lines: 100 would be counted five times and the total would be 1 000,
    // not 600.
    for (int i = 0; i < 5; ++i)
        Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, DedCode, DedSum) VALUES (%1, 2, %2, 100)")
                 .arg(a)
                 .arg(AddType(2, QStringLiteral("10%1").arg(i + 1))));
    Open();
    // Rows 0 to 2 are packets 1 to 3. Packet 9 stays unmarked, and its 5000 would turn the sum
    // into 5 600,00.
    for (int row = 0; row < 3; ++row) {
        StandOn(row);
        list_->Grid()->SetCurrentRowMarked(true);
    }
    StandOn(0);
    step_ = [&](QDialog& dialog) {
        auto* form = qobject_cast<TForm2_NDFL_Svod*>(&dialog);
        ASSERT_NE(form, nullptr);
        // The full name stored in SetUp is shortened to the surname with initials.
        EXPECT_EQ(form->EBoss()->text(), QStringLiteral("Директорова И. П."));
        EXPECT_EQ(form->ENum()->text(), QStringLiteral("1"));
        // The date is emptied on purpose, and the printed line then has blanks to be filled in by
        // hand.
        ModalDriver::Retype(form->EDate(), QString());
        Shot(dialog, "form2ndflsvod");
        Press(dialog, "BtnOk");
    };
    Run("nSummarySel");
    EXPECT_EQ(printer_.documents, 1) << "four pages make one document";
    const QStringList printed = printer_.paper.All();
    const QString all = printed.join(u'\n').replace(QChar(0xA0), u' ');
    // The printed texts are joined by line breaks, so the breaks around 600,00 require it to be a
    // whole text and not the tail of a larger amount.
    EXPECT_TRUE(all.contains(QStringLiteral("\n600,00\n"))) << "4.1 sums the three packets once each\n"
                                                            << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("5 600,00")));
    for (const char* code : {"3.1.", "3.3.", "3.4.", "3.5.", "5.1", "6.4", "7.8"})
        EXPECT_TRUE(printed.contains(QString::fromLatin1(code))) << code;
    EXPECT_FALSE(printed.contains(QStringLiteral("3.6.")));
    EXPECT_TRUE(printed.contains(QStringLiteral("/ Директорова И. П. /")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Дата составления  ___.___.______ г.")));

    // Typed again (the dialog keeps what was typed but the number), a date
    // prints as typed.
    step_ = [&](QDialog& dialog) {
        auto* form = qobject_cast<TForm2_NDFL_Svod*>(&dialog);
        // The same dialog comes back with the date left empty last time.
        EXPECT_EQ(form->EDate()->text(), QString());
        ModalDriver::Retype(form->EDate(), QStringLiteral("01.03.2027"));
        Press(dialog, "BtnOk");
    };
    Run("nSummaryPreview");
    // A count of one after two runs means that the first went straight to the printer.
    EXPECT_EQ(previews_.size(), 1) << "the summary printed at once shows no preview";
    EXPECT_TRUE(Pages().All().contains(QStringLiteral("Дата составления  01.03.2027 г.")));
}

} // namespace

namespace {

TEST_F(DocPacWindowsTest, changing_a_row_opens_the_certificate_list_of_exactly_its_certificates)
{
    const int wanted = AddDoc(1, 1, "100");
    // Each of the other certificates differs from the wanted one in a single respect that matters:
    // this one in the error mark, the next in the packet and the last in the year.
    AddDoc(1, 2, "50", 1);
    AddDoc(2, 3, "10");
    Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, Place, Packet, NumReg) VALUES (0, 2025, 7, 1, 9)"));
    Open();
    StandOn(0);
    QAction* change = list_->FindActionByOperation(kOpChange);
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->isEnabled());
    change->trigger();
    QApplication::processEvents();
    davoruz::TGridDocs* docs = nullptr;
    // The certificate list is an ordinary window, not a modal one, so the driver does not see it
    // and it is looked up among the visible top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<davoruz::TGridDocs*>(w); found && found->isVisible())
            docs = found;
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->AllKeys(), QList<int>{wanted});
    EXPECT_EQ(docs->windowTitle(), QStringLiteral("Справки о доходах - исходящие"));
    // Closed here because this window does not belong to list_, which is all that TearDown
    // destroys.
    docs->close();
    QApplication::processEvents();
}

TEST_F(DocPacWindowsTest, the_list_shows_only_the_packets_of_the_place_its_place_filter_names)
{
    AddDoc(1, 1, "100");
    Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, Place, Packet, NumReg, BasicInc) VALUES"
                        " (0, 2026, 8, 5, 2, 10)"));
    const auto packets = [this] {
        QStringList shown;
        const TLwDataSet* rows = list_->GetDataSet();
        for (int r = 0; r < rows->RowCount(); ++r)
            shown << rows->RowValue(r, rows->FieldIndex(QStringLiteral("Packet"))).toString();
        return shown;
    };
    // Built by hand instead of with Open, because the filter has to be set before Execute to show
    // that opening overrides it.
    list_ = std::make_unique<TGridDocPac>();
    ASSERT_NE(list_->FltPlace(), nullptr);
    EXPECT_EQ(list_->FltPlace()->objectName(), QStringLiteral("FltPlace"));
    // Whatever the filter held, the list opens on the current place.
    list_->FltPlace()->SetSelected(8, QStringLiteral("(08) Другое место"));
    list_->IsChild = true;
    list_->Execute();
    list_->show();
    QApplication::processEvents();
    EXPECT_TRUE(list_->FltPlace()->IsOn());
    EXPECT_EQ(list_->Place(), 7);
    EXPECT_EQ(packets(), QStringList{QStringLiteral("1")});

    // Another place in the filter: its packets alone.
    list_->FltPlace()->SetSelected(8, QStringLiteral("(08) Другое место"));
    // Once the list is open the choice in the filter is kept, and the rows are read again for
    // place 8, which has packet 5 alone.
    list_->Reopen();
    QApplication::processEvents();
    EXPECT_EQ(list_->Place(), 8);
    EXPECT_EQ(packets(), QStringList{QStringLiteral("5")});
}

} // namespace
