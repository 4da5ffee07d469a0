/*
 * Prints postal transfer forms and registers from a few made-up payroll rows and checks the
 * recorded pages instead of paper. The fixture puts a JobBox on the recording printer and a
 * scripted answer in place of the sender chooser. A test then calls a print function, and each
 * finished job lands in the box as texts and lines together with the number of messages shown by
 * then, which proves the order of fronts, message and backs. The register tests also drive the
 * dialog that the print call opens. Printer, chooser and organisation settings outlive a test, so
 * the fixture puts them back.
 */
#include "payroll/sheets/gui/postforms.h"
#include "payroll/sheets/gui/postprint.h"
#include "payroll/sheets/gui/postregisters.h"

#include "libmain/comp/dateedit.h"
#include "libmain/print/engine/pdfprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/settings/sqltstrings.h"
#include "payroll/core/zpcurrent.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

// In the recorder's page units, 600 to the inch. Half of it, 3372, is where the right-hand form
// begins when all offsets are zero.
constexpr int kLandscapeWidth = 6744;

// Every print job the recorder finishes in preview mode: its pages read
// back, and how many messages the clerk had seen before it.
class JobBox : public IPreviewBox {
public:
    struct Job {
        QList<PageReader> pages;
        // Compared between neighbouring jobs: 0 before the fronts and 1 before the backs means
        // that the message came between them.
        int messagesBefore = 0;
        // 1 is a landscape sheet and 0 a portrait one, as the recorder reports it.
        int orientation = 0;
    };
    explicit JobBox(RecordingDialogs& dialogs) : dialogs_(dialogs) {}
    QList<Job> jobs;
    // Must be set before printing starts. Later jobs never overwrite the file, so it holds the
    // fronts.
    QString pdf; // when set, the first job is written there too
    void SetPageCount(int) override {}
    void ShowPrintedPage(int) override {}
    // Takes everything a test needs out of the recorder at once, since the same recorder serves
    // the next job too. A print call that makes two jobs comes through here twice, and the order
    // of the entries in jobs is the order of printing.
    void OpenPreview(TPrinterPreview& recorder) override
    {
        Job job;
        job.messagesBefore = int(dialogs_.MessageTexts().size());
        job.orientation = recorder.GetOrientation();
        for (int i = 0; i < recorder.PageCount(); ++i) {
            PageReader reader;
            // Pages are fetched from 0 but numbered from 1, so page index 0 is read as page 1.
            // DrawPage in Picture counts from 1 as well.
            reader.Read(recorder.GetPage(i), i + 1);
            job.pages << reader;
            // An empty path means that no picture is wanted. The job is appended after this loop,
            // so an empty list still means the first job here, and i == 0 limits the picture to
            // its first page.
            if (const QString out = ShotPath(QStringLiteral("postform")); !out.isEmpty() && jobs.isEmpty() && i == 0)
                Picture(recorder, out);
        }
        if (!pdf.isEmpty() && jobs.isEmpty())
            SavePagesToPdf(recorder, job.orientation, pdf);
        // Has to come last: both the picture and the PDF take an empty list as the sign of the
        // first job.
        jobs << job;
    }
    void ClosePreview() override {}
    static void Picture(TPrinterPreview& recorder, const QString& file)
    {
        // The picture is a quarter of the page size: a landscape page 6744 units wide gives 6744 /
        // 4 = 1686 pixels. The two sides change places for a portrait page.
        const bool wide = recorder.GetOrientation() == 1;
        QImage image(wide ? 1686 : 1169, wide ? 1169 : 1686, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, and the recorded page draws its texts and lines but
        // cannot be relied on to paint the paper.
        image.fill(Qt::white);
        QPainter painter(&image);
        // Maps page units to pixels separately for each axis, so the whole page fits the image
        // whatever the exact proportions of the recorded page are.
        painter.scale(image.width() / double(recorder.GetPageWidth()),
                      image.height() / double(recorder.GetPageHeight()));
        recorder.DrawPage(painter, 1);
        // The painter must let go of the image before it is saved.
        painter.end();
        image.save(file);
    }

private:
    RecordingDialogs& dialogs_;
};

// Four recipients of one subdivision, in personnel-number order; the legal
// entity 10 sends.
class PostFormsTest : public PayrollDatabaseTest {
protected:
    // The order matters. The base fixture makes the database first, then any recorder left from
    // before is freed, so that GetPrinterPreview hands out one without old pages, and then the box
    // is attached. The rows go in last, through the open database.
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        FreeTakenPrinterPreview();
        previousPrinter_ = SetPlatformPrinter(nullptr);
        recorder_ = GetPrinterPreview();
        recorder_->Box = &box_;
        // Stands in for the clerk's choice of sender. The code comes in holding the sender offered
        // first and goes out holding the one chosen, here 10. Returning false is the clerk's
        // cancel and leaves the code as it was.
        previousChooser_ = SetPostSenderChooser([this](int& code) {
            offered_ = code;
            if (!chooseSender_)
                return false;
            code = 10;
            return true;
        });
        savedOrg_ = ZpMainSettings().Values;
        // These values are kept between prints on purpose, so without the reset a list number of
        // 17 confirmed in one test would greet the next one.
        RememberedRegisterParams() = TRegisterParams();
        // The values are picked for the checks below: an account of exactly 20 digits, a БИК of 8
        // characters that leaves the ninth cell free, and an address that begins with a six-digit
        // index.
        Exec(QStringLiteral("INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (1, '01', 'Цех 1', '\\');"
                            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Podr) VALUES (1, '1', 'Иванов И. И.', 1),"
                            " (2, '2', 'Петров П. П.', 1), (3, '3', 'Сидоров С. С.', 1);"
                            "INSERT INTO Firm (code, name, address, Account, NameBank, Inn, Kabank, MFO, KPP) VALUES"
                            " (10, 'Школа № 5', '170001, г. Тверь, ул. Школьная, 1', '40702810000000000001',"
                            " 'Отделение Тверь', '6901000001', '30101810000000000679', '04452522', '690101001')"));
    }
    // Undoes SetUp before the base fixture takes the database away. The box is a member of this
    // fixture, so the recorder must drop its pointer to it before the fixture is destroyed.
    void TearDown() override
    {
        ZpMainSettings().Values = savedOrg_;
        RememberedRegisterParams() = TRegisterParams();
        SetPostSenderChooser(previousChooser_);
        recorder_->Box = nullptr;
        FreeTakenPrinterPreview();
        SetPlatformPrinter(previousPrinter_);
        PayrollDatabaseTest::TearDown();
    }
    // Stores print settings given as "name=value,name=value"; "A=1,B=2" becomes two rows. A value
    // can therefore hold neither a comma nor an equals sign. Rows are added and not replaced, so a
    // test that changes its settings midway has to delete the old rows first.
    void Settings(const QString& values)
    {
        Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) SELECT 'Печать перечислений',"
                            " split_part(e, '=', 1), split_part(e, '=', 2) FROM unnest(string_to_array('")
             + values + QStringLiteral("', ',')) e"));
    }
    // Builds one line of the source list. The fee, the earnings and the tax are the same on each
    // line, so the expected totals follow from the number of lines, and only the transferred sum
    // varies. Sums are parsed from text with a decimal point to keep the kopecks exact.
    static TPerLstSource Row(int nn, int emp, const QString& name, const QString& address, const char* perev)
    {
        TPerLstSource r;
        r.NN = nn;
        r.EmpCode = emp;
        r.Podr = 1;
        r.NameRec = name;
        r.Address = address;
        r.PostPerev = Currency::Parse(QString::fromLatin1(perev));
        r.PostSbor = Currency::Parse(QStringLiteral("4.5"));
        r.AllNach = Currency::Parse(QStringLiteral("1000"));
        r.NalogNaDoh = Currency::Parse(QStringLiteral("130"));
        return r;
    }
    // Three people and a totals row. The totals row stands second, so a printer that merely
    // dropped the last row would fail. It says 650 while the people add up to 300 + 200.50 + 150 =
    // 650.50, so a printed 650,50 can come only from adding the lines. The addresses differ too: a
    // six-digit index, a five-digit one and none.
    static QList<TPerLstSource> ThreeAndTotals()
    {
        return {Row(1, 1, QStringLiteral("Алексеева"), QStringLiteral("123456, ул. Речная, 5"), "300"),
                Row(2, 0, QStringLiteral("ВСЕГО"), QString(), "650"),
                Row(1, 2, QStringLiteral("Борисова"), QStringLiteral("12345 ул. Лесная"), "200.5"),
                Row(1, 3, QStringLiteral("Васильева"), QStringLiteral("г. Тверь"), "150")};
    }
    // Some captions and sums are printed with padding, which would defeat the exact comparison of
    // a list's contains().
    static QStringList Trimmed(const QStringList& texts)
    {
        QStringList out;
        for (const QString& t : texts)
            out << t.trimmed();
        return out;
    }
    // The leftmost place a text is printed on a page; -1 when it is not.
    static qreal LeftmostX(const PageReader& page, const QString& text)
    {
        // -1 doubles as "nothing found yet", which is why the first match is taken whatever its
        // position. The comparison is for the whole text: a name inside a longer line does not
        // count.
        qreal x = -1;
        for (const PageReader::Text& t : page.texts)
            if (t.text == text && (x < 0 || t.at.x() < x))
                x = t.at.x();
        return x;
    }
    // Which half of the sheet the text stands on: "L", "R" or "-" (absent).
    static QString Half(const PageReader& page, const QString& text)
    {
        const qreal x = LeftmostX(page, text);
        // A form repeats some texts, so the leftmost copy decides. A form on the right has all its
        // copies at 3372 or beyond; 3371 is still "L" and 3372 is already "R".
        return x < 0 ? QStringLiteral("-") : x < kLandscapeWidth / 2 ? QStringLiteral("L") : QStringLiteral("R");
    }
    // Gives "t" when the temporary table is gone, because to_regclass returns NULL for a name that
    // does not exist. A temporary table belongs to one session, so the question has to go through
    // the connection the printing used.
    QString WorkTable()
    {
        return database_.Connection().Exec(QStringLiteral("SELECT to_regclass('pg_temp.perlst') IS NULL")).TextAt(0, 0);
    }

    // Keeps a reference to the base fixture's recorded dialogs, which are built before this member
    // and outlive it.
    JobBox box_{dialogs_};
    TPrinterPreview* recorder_ = nullptr;
    TPlatformPrinter* previousPrinter_ = nullptr;
    TPostSenderChooser previousChooser_;
    // Read by the chooser when it is called, so a test can change it between two prints.
    bool chooseSender_ = true;
    // -1 means that the chooser was never asked.
    int offered_ = -1;
    QStringList savedOrg_;
};

// The whole path with the default order of printing: two old forms to a landscape sheet, so three
// people need two sheets. The call returns the number of forms, 3, and not the number of sheets or
// rows.
TEST_F(PostFormsTest, three_forms_print_fronts_then_backs_behind_them_with_one_message)
{
    Settings(QStringLiteral("ПечатьРазделительнойЛинии=1"));
    // Set to a value other than the 10 the chooser answers, so that the sender offered and the
    // sender remembered afterwards can be told apart.
    RememberedPostSender() = 7;
    ASSERT_EQ(PrintPostForms(true, ThreeAndTotals(), TDateTime::FromDate(2024, 3, 1), true), 3);
    EXPECT_EQ(offered_, 7) << "the book opens on the sender chosen last";
    EXPECT_EQ(RememberedPostSender(), 10);
    ASSERT_EQ(box_.jobs.size(), 2);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Переверните листы")});
    EXPECT_EQ(box_.jobs[0].messagesBefore, 0);
    EXPECT_EQ(box_.jobs[1].messagesBefore, 1) << "the message stands between the fronts and the backs";
    EXPECT_EQ(box_.jobs[0].orientation, 1);

    const QList<PageReader>& fronts = box_.jobs[0].pages;
    ASSERT_EQ(fronts.size(), 2);
    EXPECT_EQ(Half(fronts[0], QStringLiteral("Алексеева")), QStringLiteral("L"));
    EXPECT_EQ(Half(fronts[0], QStringLiteral("Борисова")), QStringLiteral("R"));
    EXPECT_EQ(Half(fronts[1], QStringLiteral("Васильева")), QStringLiteral("L"));
    EXPECT_EQ(Half(fronts[1], QStringLiteral("ВСЕГО")), QStringLiteral("-")) << "the totals row prints no form";
    // The backs are mirrored: a sheet is turned over sideways, so what was on the left in front
    // must be printed on the right to fall behind it. Борисова goes from "R" to "L" in the same
    // way, and Васильева, alone on the second sheet, from "L" to "R".
    const QList<PageReader>& backs = box_.jobs[1].pages;
    ASSERT_EQ(backs.size(), 2);
    EXPECT_EQ(Half(backs[0], QStringLiteral("Алексеева")), QStringLiteral("R"));
    EXPECT_EQ(Half(backs[0], QStringLiteral("Борисова")), QStringLiteral("L"));
    EXPECT_EQ(Half(backs[1], QStringLiteral("Васильева")), QStringLiteral("R"));

    const QStringList front = Trimmed(fronts[0].All());
    // The single digits are looked for as texts of their own; they match the six of the index
    // 123456 in the first address. The two sums show that both forms of the sheet are filled in.
    for (const char* text : {"ПОЧТОВЫЙ  ПЕРЕВОД  на", "300 руб. 00 коп.", "ТАЛОН", "ИЗВЕЩЕНИЕ", "200 руб. 50 коп.", "1",
                             "2", "3", "4", "5", "6"})
        EXPECT_TRUE(front.contains(QString::fromUtf8(text))) << text;
    // Searched by its beginning, because the sum in words may be followed by more text in the same
    // printed string.
    EXPECT_FALSE(front.filter(QRegularExpression(QStringLiteral("^Триста рублей 00 копеек"))).isEmpty());
    const QStringList back = backs[0].All();
    // Sums are accepted with a comma or a point, since the decimal sign can depend on the locale
    // the tests run in. "Март" comes from the date passed to the print call.
    for (const char* text : {"Март", "1000,00", "130,00", "300,00", "4,50", "РАСПИСКА АДРЕСАТА"})
        EXPECT_TRUE(back.contains(QString::fromUtf8(text))
                    || back.contains(QString::fromUtf8(text).replace(u',', u'.')))
            << text;
    // A line counts when both its ends round to x = 3372, so it is vertical and at mid-page. The
    // check covers the place of the line, not its pen.
    bool dashed = false;
    for (const PageReader::Line& l : fronts[0].lines)
        dashed =
            dashed
            || (std::lround(l.line.x1()) == kLandscapeWidth / 2 && std::lround(l.line.x2()) == kLandscapeWidth / 2);
    EXPECT_TRUE(dashed) << "the dividing line at mid-page";
    // Printing works through a temporary table and has to drop it, or the next print in the same
    // session would find it there.
    EXPECT_EQ(WorkTable(), QStringLiteral("t"));
}

// With this order each person is a round of front, message and back, so three people give 2 * 3 =
// 6 jobs and three messages.
TEST_F(PostFormsTest, document_by_document_asks_to_turn_each_sheet)
{
    Settings(QStringLiteral("ПорядокПечати=1"));
    ASSERT_EQ(PrintPostForms(true, ThreeAndTotals(), TDateTime(), true), 3);
    ASSERT_EQ(box_.jobs.size(), 6);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList(3, QStringLiteral("Переверните лист")));
    const QStringList names{QStringLiteral("Алексеева"), QStringLiteral("Борисова"), QStringLiteral("Васильева")};
    // Job 2 * i is a front and job 2 * i + 1 its back. For i = 1, job 2 has seen one message and
    // job 3 two. Nobody shares a sheet here, so all the fronts stand on the left and all the backs
    // on the right.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(box_.jobs[2 * i].messagesBefore, i);
        EXPECT_EQ(box_.jobs[2 * i + 1].messagesBefore, i + 1);
        // value(0) gives an empty page for a job without pages, so Half answers "-" and the check
        // fails instead of the test crashing.
        EXPECT_EQ(Half(box_.jobs[2 * i].pages.value(0), names[i]), QStringLiteral("L"));
        EXPECT_EQ(Half(box_.jobs[2 * i + 1].pages.value(0), names[i]), QStringLiteral("R"));
    }
}

// The form's own mark "Ф.112" serves as a ruler. It is printed once on each form, at the same
// place within it, so the distance between two marks is the distance between two forms.
TEST_F(PostFormsTest, zero_offsets_put_the_right_form_at_mid_page_and_offsets_move_both)
{
    ASSERT_EQ(PrintPostForms(true, ThreeAndTotals(), TDateTime(), true), 3);
    const PageReader& page = box_.jobs[0].pages[0];
    QList<qreal> marks;
    for (const PageReader::Text& t : page.texts)
        if (t.text == QStringLiteral("Ф.112"))
            marks << t.at.x();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_NEAR(marks[1] - marks[0], kLandscapeWidth / 2, 0.01);
    EXPECT_LT(marks[0], 10) << "the left form at the page's origin";
    // Each match overwrites the last one, so this ends as the height of the right form's mark. It
    // is compared with the right form again below.
    qreal firstY = -1;
    for (const PageReader::Text& t : page.texts)
        if (t.text == QStringLiteral("Ф.112"))
            firstY = t.at.y();

    Exec(QStringLiteral("DELETE FROM ZpIniFile"));
    Settings(QStringLiteral("ОтступСлева=500,ОтступПоЦентру=250,ОтступЛинииПоЦентру=-2500,ОтступСверху=1000"));
    // Without this jobs[0] would still be the first print. The reference to its page is dead from
    // here on, which is why the marks and the height were copied out before.
    box_.jobs.clear();
    ASSERT_EQ(PrintPostForms(true, ThreeAndTotals(), TDateTime(), true), 3);
    const PageReader& moved = box_.jobs[0].pages[0];
    QList<PageReader::Text> moves;
    for (const PageReader::Text& t : moved.texts)
        if (t.text == QStringLiteral("Ф.112"))
            moves << t;
    ASSERT_EQ(moves.size(), 2);
    // One setting unit comes to 0.24 page units: 500 gives 120. The right form is moved by the two
    // centre offsets alone, -2500 * 0.24 + 250 * 0.24 = -540, and not by the left margin. The top
    // offset of 1000 lowers it by 240.
    EXPECT_NEAR(moves[0].at.x() - marks[0], 120, 0.01) << "5 mm to the right";
    EXPECT_NEAR(moves[1].at.x() - marks[1], -600 + 60, 0.01) << "an inch left, then 2.5 mm back";
    EXPECT_NEAR(moves[1].at.y() - firstY, 240, 0.01) << "10 mm down";
}

// Asks the form objects for their fields directly, without printing, because a long number is
// spread over many one-character cells and is easier to check when joined again.
TEST_F(PostFormsTest, the_new_form_keeps_requisites_but_drops_the_bank_when_asked)
{
    TPostSender firm = LoadPostSender(database_.Connection(), 10);
    // Makes the account 22 characters long. The new form has 20 cells and loses the "99", while
    // the old form prints the account as running text and keeps it.
    firm.Account += QStringLiteral("99");
    TTransferPrintSettings s;
    std::unique_ptr<TPostFormBase> form = MakePostForm(false, firm, s, TDateTime());
    QString account, bik, inn, ks;
    for (int i = 1; i <= 20; ++i) {
        account += form->FieldText(QStringLiteral("lrs") + QString::number(i));
        ks += form->FieldText(QStringLiteral("lks") + QString::number(i));
    }
    for (int i = 1; i <= 10; ++i)
        inn += form->FieldText(QStringLiteral("linn") + QString::number(i));
    for (int i = 1; i <= 8; ++i)
        bik += form->FieldText(QStringLiteral("lbik") + QString::number(i));
    EXPECT_EQ(account, QStringLiteral("40702810000000000001")) << "22 characters cut to 20 cells";
    EXPECT_EQ(bik, QStringLiteral("04452522"));
    EXPECT_EQ(form->FieldText(QStringLiteral("lbik9")), QString()) << "a БИК of 8 leaves the ninth cell empty";
    EXPECT_EQ(inn, QStringLiteral("6901000001"));
    EXPECT_EQ(ks, QStringLiteral("30101810000000000679"));
    EXPECT_EQ(form->FieldText(QStringLiteral("lBankSrc")), QStringLiteral("Отделение Тверь"));
    // The first and the sixth digit of the index 170001, taken from the start of the sender's
    // address.
    EXPECT_EQ(form->FieldText(QStringLiteral("lIndSrc1")) + form->FieldText(QStringLiteral("lIndSrc6")),
              QStringLiteral("11"));

    // The form is made anew after each change of the settings. With this one the bank's name and
    // the account disappear, while ИНН, correspondent account and БИК keep their cells.
    s.NoBankAccount = true;
    form = MakePostForm(false, firm, s, TDateTime());
    EXPECT_EQ(form->FieldText(QStringLiteral("lBankSrc")), QString());
    EXPECT_EQ(form->FieldText(QStringLiteral("lrs1")), QString());
    EXPECT_EQ(form->FieldText(QStringLiteral("linn1")), QStringLiteral("6"));
    EXPECT_EQ(form->FieldText(QStringLiteral("lks20")), QStringLiteral("9"));
    EXPECT_EQ(form->FieldText(QStringLiteral("lbik1")), QStringLiteral("0"));

    form = MakePostForm(true, firm, s, TDateTime::FromDate(2024, 12, 1));
    EXPECT_EQ(form->FieldText(QStringLiteral("lNameSrc")) + form->FieldText(QStringLiteral("lNameSrc1")),
              QStringLiteral("Школа № 5"));
    EXPECT_EQ(form->FieldText(QStringLiteral("lMonth")), QStringLiteral("Декабрь"));
    s.NoBankAccount = false;
    form = MakePostForm(true, firm, s, TDateTime());
    // The old form runs the sender's details on from one field to the next, and where a line
    // breaks depends on the lengths. The fields are joined so that the check does not depend on
    // the break.
    QString line;
    for (const char* name : {"lNameSrc", "lNameSrc1", "lNameSrc2"})
        line += form->FieldText(QString::fromLatin1(name));
    EXPECT_TRUE(line.contains(QStringLiteral("р/с 4070281000000000000199"))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("в Отделение Тверь"))) << line.toStdString();
}

// The new form takes a whole portrait sheet, so three people give three pages on each side instead
// of two. The setting that silences the message is on as well, and the message still comes.
TEST_F(PostFormsTest, the_new_form_prints_a_sheet_a_side_without_the_senders_bank)
{
    Settings(QStringLiteral("БезБанковскихРеквизитов=1,БезСообщения=1"));
    ASSERT_EQ(PrintPostForms(false, ThreeAndTotals(), TDateTime(), true), 3);
    ASSERT_EQ(box_.jobs.size(), 2);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Переверните листы")})
        << "the new form always asks to turn the sheets";
    EXPECT_EQ(box_.jobs[0].orientation, 0);
    ASSERT_EQ(box_.jobs[0].pages.size(), 3);
    const QStringList front = box_.jobs[0].pages[0].All();
    EXPECT_TRUE(front.contains(QStringLiteral("ф.112юф")));
    EXPECT_TRUE(front.contains(QStringLiteral("Алексеева")));
    EXPECT_FALSE(front.contains(QStringLiteral("Отделение Тверь")));
    // ИНН 6901000001 holds one 9 and the correspondent account ending in 679 holds another, which
    // makes the two. The sender's own account has none, so it cannot disturb the count.
    EXPECT_EQ(front.filter(QRegularExpression(QStringLiteral("^9$"))).size(), 2)
        << "ИНН, correspondent account and БИК still print (their nines)";
    EXPECT_TRUE(Trimmed(box_.jobs[1].pages[0].All()).contains(QStringLiteral("300 руб. 00 коп.")));
}

// Two ways to end with no forms: the clerk gives up the choice of sender, or he chooses one but
// the list has no person in it. Both return 0 and send no job.
TEST_F(PostFormsTest, a_cancelled_sender_prints_nothing_and_makes_no_work_table)
{
    chooseSender_ = false;
    EXPECT_EQ(PrintPostForms(true, ThreeAndTotals(), TDateTime(), true), 0);
    EXPECT_TRUE(box_.jobs.isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
    EXPECT_EQ(WorkTable(), QStringLiteral("t"));
    chooseSender_ = true;
    EXPECT_EQ(PrintPostForms(true, {Row(2, 0, QStringLiteral("ВСЕГО"), QString(), "1")}, TDateTime(), true), 0)
        << "only the totals row marked: no form";
    EXPECT_TRUE(box_.jobs.isEmpty());
}

// Checks the PDF with an outside reader instead of the recorder's own data. It needs the pdftotext
// program in the path; if it cannot start, waitForFinished returns false and the test stops there.
TEST_F(PostFormsTest, the_pdf_of_the_fronts_reads_back_with_the_right_form_at_mid_page)
{
    QTemporaryDir dir;
    box_.pdf = dir.filePath(QStringLiteral("переводы.pdf"));
    ASSERT_EQ(PrintPostForms(true, ThreeAndTotals(), TDateTime(), true), 3);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), box_.pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString all = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"ПОЧТОВЫЙ", "Алексеева", "Борисова", "300 руб. 00 коп.", "Триста рублей 00 копеек",
                                 "ул. Речная, 5", "12345 ул. Лесная"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << "\n" << all.toStdString();
    QProcess boxes;
    // With -bbox the program writes each word with its coordinates. The range is page 1 alone,
    // because the second sheet carries a form as well and would add a third mark.
    boxes.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), box_.pdf, QStringLiteral("-")});
    ASSERT_TRUE(boxes.waitForFinished(60000));
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>Ф\\.112</word>"));
    QList<double> xs;
    for (auto it = word.globalMatch(html); it.hasNext();)
        xs << it.next().captured(1).toDouble();
    ASSERT_EQ(xs.size(), 2) << html.toStdString();
    // 3372 units * 72 / 600 = 404.64 points. The tolerance of half a point leaves room for the
    // rounding in the PDF.
    EXPECT_NEAR(xs[1] - xs[0], kLandscapeWidth / 2 * 72.0 / 600, 0.5) << "half the page, in points";
}

// The settings window as a clerk fills it.
TEST_F(PostFormsTest, the_settings_window_stores_what_the_clerk_typed_and_ticked)
{
    Settings(QStringLiteral("ОтступСлева=150,ПорядокПечати=1"));
    // The driver has to exist before the window is opened, because ShowTransferSettings does not
    // return until the window is closed. The steps run while it is waiting.
    ModalDriver driver([](QDialog& d) {
        auto& form = static_cast<TTransferCfgForm&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Настройки перечислений"));
        EXPECT_EQ(form.ELMargin()->text(), QStringLiteral("150"));
        EXPECT_TRUE(form.OrderByDocuments()->isChecked());
        Shot(d, "transfercfg");
        ModalDriver::Retype(form.ETMargin(), QStringLiteral("-25"));
        ModalDriver::Retype(form.ECMargin(), QStringLiteral("абв"));
        // Clicks five pixels from the left edge, on the box itself. The middle of a wide check box
        // may be empty space that does not react.
        QTest::mouseClick(form.ChkBankAccount(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(5, form.ChkBankAccount()->height() / 2));
        form.ChkDelimiter()->setFocus();
        QTest::keyClick(form.ChkDelimiter(), Qt::Key_Space);
        QTest::mouseClick(form.OrderByPages(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(5, form.OrderByPages()->height() / 2));
        QTest::mouseClick(form.BtnSave(), Qt::LeftButton);
    });
    EXPECT_TRUE(ShowTransferSettings());
    const TTransferPrintSettings s = ReadTransferPrintSettings(*LoadTransferPrintList());
    // The left margin was not touched and has to survive the saving of the others. The order goes
    // from the stored 1 back to 0.
    EXPECT_EQ(s.LMargin, 150);
    EXPECT_EQ(s.TMargin, -25);
    EXPECT_EQ(s.CMargin, 0) << "letters count as 0";
    EXPECT_TRUE(s.NoBankAccount);
    EXPECT_TRUE(s.PrintDelimiter);
    EXPECT_FALSE(s.NoMessage);
    EXPECT_EQ(s.PrintOrder, 0);
    // The letters are turned into 0 when the settings are read and not when they are saved, so the
    // table still holds the text as it was typed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='Печать перечислений'"
                                    " AND Name='ОтступПоЦентру'")),
              QStringLiteral("абв"))
        << "stored as typed";

    driver.SetDrive([](QDialog& d) {
        auto& form = static_cast<TTransferCfgForm&>(d);
        ModalDriver::Retype(form.ELMargin(), QStringLiteral("999"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowTransferSettings());
    EXPECT_EQ(ReadTransferPrintSettings(*LoadTransferPrintList()).LMargin, 150) << "cancelled: nothing stored";
}

// The register dialog and the registers it prints.
class PostRegisterTest : public PostFormsTest {
protected:
    // Replaces all the organisation's settings: those not named become empty, so a test sees just
    // what it lists. A name has to be spelt exactly as in Names(), since an unknown one has no
    // place in the list. TearDown of the base fixture brings the old values back.
    void Org(const QList<std::pair<const char*, const char*>>& values)
    {
        QStringList all(TZpMainSettings::Names().size());
        for (const auto& [name, value] : values)
            all[TZpMainSettings::Names().indexOf(QString::fromUtf8(name))] = QString::fromUtf8(value);
        ZpMainSettings().Values = all;
    }
    // The texts of the recorded register, all pages.
    QStringList Printed()
    {
        QStringList all;
        for (const JobBox::Job& job : box_.jobs)
            for (const PageReader& page : job.pages)
                all << page.All();
        return all;
    }
};

// One dialog is refused, corrected and confirmed, and a second one is cancelled. The bad number
// must not close the dialog, or the other fields would be lost with it.
TEST_F(PostRegisterTest, the_dialog_refuses_a_list_number_that_is_no_integer_and_keeps_the_rest)
{
    Org({{"Название организации", "Школа № 5"}, {"Почтовое отделение", "ОПС Тверь 170001"}});
    ModalDriver driver([this](QDialog& d) {
        auto& form = static_cast<TFormReestr2&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Введите параметры печати"));
        EXPECT_EQ(form.EListNum()->text(), QStringLiteral("0"));
        EXPECT_EQ(form.ESrc()->text(), QStringLiteral("Школа № 5")) << "no ИНН and КПП: the name alone";
        EXPECT_EQ(form.EFrom()->text(), QStringLiteral("ОПС Тверь 170001"));
        ModalDriver::Retype(form.EListNum(), QStringLiteral("1a"));
        QTest::mouseClick(form.BtnSave(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("\"1a\" не является целым числом"));
        ModalDriver::Retype(form.EListNum(), QStringLiteral("17"));
        // The quote, the backslash, the semicolon and the dashes all mean something in SQL, so the
        // sender's name shows whether such text reaches the page unchanged.
        ModalDriver::Retype(form.ESrc(), QStringLiteral("О'Брайен \\ ; -- Ёж"));
        ModalDriver::Retype(form.EPlpNum(), QStringLiteral("12"));
        // The date edit takes bare digits, day first: 05032024 is 5 March 2024.
        ModalDriver::Retype(form.EPlpDate(), QStringLiteral("05032024"));
        Shot(d, "formreestr2");
        QTest::mouseClick(form.BtnSave(), Qt::LeftButton);
    });
    ASSERT_TRUE(PrintPostRegister(false, ThreeAndTotals(), true));
    const QStringList all = Printed();
    for (const char* text : {"Список № 17", "почтовых переводов (алименты)", "О'Брайен \\ ; -- Ёж", "ОПС Тверь 170001",
                             "Заявка на кассовый расход № 12 от 05 марта 2024г.", "Алексеева", "Васильева",
                             "Руководитель", "Главный бухгалтер", "М.П."})
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text;
    const TRegisterParams& kept = RememberedRegisterParams();
    EXPECT_EQ(kept.ListNum, 17);
    EXPECT_EQ(kept.PlpDate, TDateTime::FromDate(2024, 3, 5));
    EXPECT_EQ(WorkTable(), QStringLiteral("t"));

    // Cancelling keeps the values and prints nothing.
    box_.jobs.clear();
    driver.SetDrive([](QDialog& d) {
        auto& form = static_cast<TFormReestr2&>(d);
        EXPECT_EQ(form.EListNum()->text(), QStringLiteral("17")) << "the values last confirmed";
        // 99 is typed and then given up. The remembered number has to stay 17, so the values are
        // stored on confirming and not while typing.
        ModalDriver::Retype(form.EListNum(), QStringLiteral("99"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(PrintPostRegister(false, ThreeAndTotals(), true));
    EXPECT_TRUE(box_.jobs.isEmpty());
    EXPECT_EQ(RememberedRegisterParams().ListNum, 17);
}

// The list number stays 0 and the request has no number, so both print without one: "Список №" and
// "Заявка на кассовый расход от" with the date following at once.
TEST_F(PostRegisterTest, the_register_counts_and_sums_its_lines_in_figures_and_words)
{
    Org({{"Название организации", "Школа"},
         {"ИНН", "6901000001"},
         {"КПП", "690101001"},
         {"Руководитель", "Директоров Д. Д."},
         {"Должность (главного бухгалтера)", "Главбух"}});
    ModalDriver driver([](QDialog& d) {
        auto& form = static_cast<TFormReestr2&>(d);
        EXPECT_EQ(form.ESrc()->text(), QStringLiteral("ИНН 6901000001 КПП 690101001 Школа"));
        ModalDriver::Retype(form.EPlpDate(), QStringLiteral("31122024"));
        QTest::keyClick(&d, Qt::Key_F2);
    });
    ASSERT_TRUE(PrintPostRegister(false, ThreeAndTotals(), true));
    ASSERT_EQ(box_.jobs.size(), 1);
    EXPECT_EQ(box_.jobs[0].orientation, 1);
    const QStringList all = Printed();
    const auto has = [&all](const char* text) {
        const QString t = QString::fromUtf8(text);
        return all.contains(t) || all.contains(QString(t).replace(u',', u'.'));
    };
    // The three sums give 650.50 and the three fees 3 * 4.50 = 13.50, together 664.00. The first
    // line alone is 300 + 4.50 = 304.50. The chief accountant's title comes from the settings,
    // while the head's title, which is not set, falls back to "Руководитель".
    for (const char* text :
         {"Список №", "Заявка на кассовый расход от 31 декабря 2024г.", "Итого переводов", "Три", "650,50", "13,50",
          "664,00", "304,50", "Шестьсот пятьдесят рублей 50 копеек", "Тринадцать рублей 50 копеек",
          "Шестьсот шестьдесят четыре рубля 00 копеек", "/Директоров Д. Д./", "Главбух", "Руководитель", "1", "2", "3"})
        EXPECT_TRUE(has(text)) << text;
    // The lines are numbered 1 to 3 although the list has four rows, so the skipped totals row
    // must not use up a number.
    EXPECT_FALSE(has("ВСЕГО")) << "the totals row is never printed";
    EXPECT_FALSE(has("4")) << "three lines";
}

// The first argument chooses the layout. Here address and name form one text, address first with a
// space between, and an address without an index is joined in the same way.
TEST_F(PostRegisterTest, the_2014_register_puts_address_and_name_together_and_totals_them)
{
    Org({{"Название организации", "Школа"}});
    ModalDriver driver([](QDialog& d) { QTest::mouseClick(static_cast<TFormReestr2&>(d).BtnSave(), Qt::LeftButton); });
    ASSERT_TRUE(PrintPostRegister(true, ThreeAndTotals(), true));
    const QStringList all = Printed();
    const auto has = [&all](const char* text) {
        const QString t = QString::fromUtf8(text);
        return all.contains(t) || all.contains(QString(t).replace(u',', u'.'));
    };
    for (const char* text :
         {"Список №", "Отправитель:", "Школа", "Адрес получателя , Ф.И.О", "123456, ул. Речная, 5 Алексеева",
          "г. Тверь Васильева", "Итого :", "650,50", "13,50", "Принял", "К.Ш.", "М.П."})
        EXPECT_TRUE(has(text)) << text;
    EXPECT_FALSE(has("Заявка на кассовый расход")) << "the 2014 layout has no request line";
}

} // namespace
