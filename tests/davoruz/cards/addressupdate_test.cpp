/*
 * Checks that addresses in a tax office XML file reach the matching cards of a test database, and
 * that a bad file or value leaves the card as it was. The tests build the XML with Person and
 * File, pass it through ReadTaxOfficeRecipients and then UpdateAddressesFromTaxOffice, and compare
 * the returned names and the row that Card reads back. Reading and updating are separate steps,
 * which lets the last test change a card between them.
 */
#include "davoruz/cards/addressupdate.h"

#include "libmain/util/sqltext.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "tests/davoruz/incdatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Cards of Петрова Анна Сергеевна (passport "45 07 123456") and of Орлов;
// the tax office's files are written into the run's own folder.
class AddressUpdateTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        // The postal address starts as a plain marker word, so a rebuilt one is easy to tell from
        // an untouched one.
        petrova_ = Int(QStringLiteral(
            "INSERT INTO IncCards (iYear, CardNum, iFamily, iName, iPatronymic, DocNum, Ind, RegCode, City, Street,"
            " BldNum, KorpNum, AprNum, PostAddress) VALUES (2026, 1, 'Петрова', 'Анна', 'Сергеевна', '45 07 123456',"
            " '125009', '77', 'Москва', 'Тверская', '7', '2', '15', 'старый') RETURNING CardKey"));
        orlov_ = Int(QStringLiteral("INSERT INTO IncCards (iYear, CardNum, iFamily, iName, iPatronymic, DocNum, City,"
                                    " PostAddress) VALUES (2026, 2, 'Орлов', 'Олег', 'Олегович', '45 00 000001',"
                                    " 'Тула', 'старый') RETURNING CardKey"));
        // The first test's file has this city in lower case and expects it on the card as spelled
        // here.
        Exec(QStringLiteral("INSERT INTO LwKlAdr (Type, Name) VALUES (3, 'Санкт-Петербург')"));
    }
    // A file of the 2-NDFL layout with the recipients' elements, in 1251.
    QString File(const QString& recipients, const QByteArray& encoding = "windows-1251")
    {
        // Both values go into one arg call, so a percent sign with a digit inside the recipients
        // would not be taken for a placeholder.
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n<Файл ИдФайл=\"1\">\r\n"
                                            "<Документ>\r\n%2</Документ>\r\n</Файл>\r\n")
                                 .arg(QString::fromLatin1(encoding), recipients);
        const QString path = dir_.filePath(QStringLiteral("ifns%1.xml").arg(++files_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // An encoding other than windows-1251 changes the declaration but the bytes are written as
        // UTF-8, so File itself cannot make a file with a false UTF-8 declaration.
        file.write(encoding == "windows-1251" ? ToCp1251(text) : text.toUtf8());
        return path;
    }
    // First name and patronymic are fixed to those of Петрова, so family and document decide
    // whether a card matches. The address is a ready XML element and goes in unescaped.
    static QString Person(const QString& family, const QString& doc, const QString& address)
    {
        return QStringLiteral("<СведДох><ПолучДох ИННФЛ=\"1\"><ФИО Фамилия=\"%1\" Имя=\"Анна\" Отчество=\"Сергеевна\"/>"
                              "<УдЛичнФЛ КодУдЛичн=\"21\" СерНомДок=\"%2\"/>%3</ПолучДох></СведДох>\r\n")
            .arg(family, doc, address);
    }
    QString Card(int key)
    {
        // concat_ws skips NULL columns but keeps empty strings, so the card of Орлов, with only a
        // city and a postal address, reads "Тула|старый".
        return Scalar(QStringLiteral("SELECT concat_ws('|',Ind,RegCode,City,Street,BldNum,KorpNum,AprNum,PostAddress)"
                                     " FROM IncCards WHERE CardKey=%1")
                          .arg(key));
    }
    // Offers both cards whatever the file holds. The file is read first, so a reading error is
    // thrown before the update starts.
    QStringList Update(const QString& path)
    {
        return UpdateAddressesFromTaxOffice({petrova_, orlov_}, ReadTaxOfficeRecipients(path));
    }

    QTemporaryDir dir_;
    int files_ = 0;
    int petrova_ = 0;
    int orlov_ = 0;
};

TEST_F(AddressUpdateTest, only_the_first_recipient_with_the_cards_names_and_document_counts)
{
    // The first person has another document and the third repeats the second, so neither index
    // 111111 nor 222222 may reach the card. The quote, semicolon, dashes and backslash in the
    // street must arrive as plain text.
    const QString path =
        File(Person(QStringLiteral("Петрова"), QStringLiteral("45 07 999999"),
                    QStringLiteral("<АдрМЖРФ Индекс=\"111111\" Город=\"Чужой\"/>"))
             + Person(QStringLiteral("Петрова"), QStringLiteral("45 07 123456"),
                      QStringLiteral("<АдрМЖРФ Индекс=\"190000\" КодРегион=\"78\" Город=\"санкт-петербург\""
                                     " Улица=\"О'Брайен; -- \\ пр.\" Дом=\"7\"/>"))
             + Person(QStringLiteral("Петрова"), QStringLiteral("45 07 123456"),
                      QStringLiteral("<АдрМЖРФ Индекс=\"222222\"/>")));
    EXPECT_EQ(Update(path), QStringList{QStringLiteral("Петрова Анна Сергеевна")});
    // House 7 comes from the file, block 2 and flat 15 stay from the card. The postal address has
    // ten parts between commas; the first, fourth and sixth are empty and keep their commas.
    EXPECT_EQ(Card(petrova_), QStringLiteral("190000|78|Санкт-Петербург|О'Брайен; -- \\ пр.|7|2|15|"
                                             ",190000,78,,Санкт-Петербург,,О'Брайен; -- \\ пр.,7,2,15"))
        << "parts the file leaves out stay; the address is rebuilt without losing empty parts";
    EXPECT_EQ(Card(orlov_), QStringLiteral("Тула|старый"));
    EXPECT_TRUE(Update(path).isEmpty()) << "a second run finds nothing to change";
}

TEST_F(AddressUpdateTest, broken_files_are_refused_with_the_file_and_the_place_and_change_nothing)
{
    const QString good = Person(QStringLiteral("Петрова"), QStringLiteral("45 07 123456"),
                                QStringLiteral("<АдрМЖРФ Индекс=\"190000\"/>"));
    QString cut = File(good);
    {
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // In 1251 a character is one byte. The closing tags of the document and the file with
        // their line ends take 22 bytes, so 30 also removes 8 from the recipient's closing tag,
        // and the file ends in "</Св".
        file.resize(file.size() - 30);
    }
    // Nine characters from the attribute's name keep its six letters, the equals sign, the opening
    // quote and the digit 1; the value is never closed before the tags that File adds.
    const QString unclosed = File(good.left(good.indexOf(QStringLiteral("Индекс")) + 9));
    const QString utf8 = File(good, "UTF-8");
    // A file declared UTF-8 but written in 1251 is not UTF-8.
    const QString wrongPage = dir_.filePath(QStringLiteral("wrongpage.xml"));
    {
        QFile file(wrongPage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ToCp1251(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Файл>") + good
                            + QStringLiteral("</Файл>")));
    }
    for (const QString& path : {cut, unclosed, wrongPage}) {
        try {
            Update(path);
            ADD_FAILURE() << "accepted " << path.toStdString();
        } catch (const Exception& e) {
            // The message must open with the file's name, without its folder, and also name the
            // line, so that a clerk can find the spot.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Файл \"") + QFileInfo(path).fileName()))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("строка"))) << e.Message().toStdString();
        }
    }
    // Compared before the sound UTF-8 file is applied, since that one does change the card. Its
    // success also shows that the same recipient is accepted when the file is whole.
    EXPECT_EQ(Card(petrova_), QStringLiteral("125009|77|Москва|Тверская|7|2|15|старый"));
    EXPECT_EQ(Update(utf8), QStringList{QStringLiteral("Петрова Анна Сергеевна")}) << "UTF-8 is read as well";
}

TEST_F(AddressUpdateTest, a_value_too_long_for_its_column_changes_no_card)
{
    // The city would fit, but the ten-character index does not; the card must keep its old city
    // too, not take half of the address.
    const QString path = File(Person(QStringLiteral("Петрова"), QStringLiteral("45 07 123456"),
                                     QStringLiteral("<АдрМЖРФ Город=\"Пушкин\" Индекс=\"1900001234\"/>")));
    EXPECT_ANY_THROW(Update(path));
    EXPECT_EQ(Card(petrova_), QStringLiteral("125009|77|Москва|Тверская|7|2|15|старый"));
}

} // namespace

namespace {

// Two clerks: one changed a card's flat after the other read the list; the
// update from the file, which holds only the index, keeps that flat and
// builds the postal address with it.
TEST_F(AddressUpdateTest, what_another_clerk_saved_after_the_list_was_read_stays_and_joins_the_new_address)
{
    const QList<int> listed{petrova_, orlov_};
    const QList<TTaxOfficeRecipient> recipients = ReadTaxOfficeRecipients(File(Person(
        QStringLiteral("Петрова"), QStringLiteral("45 07 123456"), QStringLiteral("<АдрМЖРФ Индекс=\"101000\"/>"))));
    // Runs after the file is read and before the update, so flat 99 can reach the new postal
    // address only if the update takes the card as it stands by then.
    Exec(QStringLiteral("UPDATE IncCards SET AprNum='99' WHERE CardKey=%1").arg(petrova_));
    EXPECT_EQ(UpdateAddressesFromTaxOffice(listed, recipients), QStringList{QStringLiteral("Петрова Анна Сергеевна")});
    // Only 101000 comes from the file; the other parts are the card's own, with 99 in both the
    // flat column and the end of the postal address.
    EXPECT_EQ(Card(petrova_), QStringLiteral("101000|77|Москва|Тверская|7|2|99|,101000,77,,Москва,,Тверская,7,2,99"));
}

} // namespace
