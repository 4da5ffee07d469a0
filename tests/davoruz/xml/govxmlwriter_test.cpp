#include "davoruz/xml/govxmlwriter.h"
#include "platform/codepage.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

TEST(XmlEscape, escapes_markup_and_blanks_out_control_characters_keeping_tabs_and_line_breaks)
{
    const struct {
        const char16_t* text;
        const char16_t* escaped;
    } cases[] = {
        {u"", u""},
        {u"Школа № 5", u"Школа № 5"},
        {u"ГБОУ \"Школа\" & <Сад>", u"ГБОУ &quot;Школа&quot; &amp; &lt;Сад&gt;"},
        {u"О'Нил", u"О&apos;Нил"},
        {u"&&", u"&amp;&amp;"},
        {u"<", u"&lt;"},
        {u"a\tb\r\nc", u"a\tb\r\nc"},
        {u"a\x01"
         u"b\x1f",
         u"a b "},
        {u"\x7f\xa0", u"\x7f\xa0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlEscape(QString::fromUtf16(c.text)), QString::fromUtf16(c.escaped))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(XmlMoney2, writes_two_decimals_rounding_halves_away_from_zero)
{
    const struct {
        const char* amount;
        const char* text;
    } cases[] = {{"0", "0.00"},
                 {"1234.5", "1234.50"},
                 {"1234.005", "1234.01"},
                 {"1234.0049", "1234.00"},
                 {"0.995", "1.00"},
                 {"-0.004", "0.00"},
                 {"-0.005", "-0.01"},
                 {"-1234.567", "-1234.57"},
                 {"10", "10.00"},
                 {"0.0999", "0.10"},
                 {"900000000000", "900000000000.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(XmlMoney2(Currency::Parse(QString::fromLatin1(c.amount))), QString::fromLatin1(c.text)) << c.amount;
}

// The layout of the authorities' files: declaration, one element a line,
// two blanks a level, empty elements closed in their own tag, escaped
// attributes and text, CR LF.
TEST(GovXmlDocument, writes_the_tree_in_the_readable_layout_of_the_files)
{
    TGovXmlDocument doc(QStringLiteral("Файл"));
    TXmlElement& root = doc.Root();
    root.Attr(QStringLiteral("ИдФайл"), QStringLiteral("A&B"));
    TXmlElement& deep = root.Add(QStringLiteral("Документ")).Add(QStringLiteral("СвНА"));
    deep.Add(QStringLiteral("Пусто"));
    deep.Add(QStringLiteral("Текст"), QStringLiteral("<1>"));
    deep.Attr(QStringLiteral("ОКТМО"), QStringLiteral("1")).Attr(QStringLiteral("Тлф"), QStringLiteral("2"));
    deep.Attr(QStringLiteral("ОКТМО"), QStringLiteral("3"));
    root.Add(QStringLiteral("Конец"));
    const QString expected = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                            "<Файл ИдФайл=\"A&amp;B\">\r\n"
                                            "  <Документ>\r\n"
                                            "    <СвНА ОКТМО=\"3\" Тлф=\"2\">\r\n"
                                            "      <Пусто/>\r\n"
                                            "      <Текст>&lt;1&gt;</Текст>\r\n"
                                            "    </СвНА>\r\n"
                                            "  </Документ>\r\n"
                                            "  <Конец/>\r\n"
                                            "</Файл>\r\n");
    EXPECT_EQ(doc.Text(), expected);
    EXPECT_EQ(doc.Bytes(), ToCp1251(expected));
}

// The bytes of a file are its text encoded; the characters code page 1251
// cannot hold are named, each once, and written as "?".
TEST(GovXmlDocument, the_bytes_are_the_text_in_code_page_1251_and_name_what_it_cannot_hold)
{
    TGovXmlDocument doc(QStringLiteral("Файл"));
    doc.Root().Add(QStringLiteral("ФИО")).Attr(QStringLiteral("Фамилия"), QStringLiteral("Әлиева & 中"));
    doc.Root().Add(QStringLiteral("Текст"), QStringLiteral("中 ? Ә ") + QString::fromUcs4(U"\U0001F600"));
    QString losses = QStringLiteral("прежнее");
    const QByteArray bytes = doc.Bytes(&losses);
    EXPECT_EQ(bytes, ToCp1251(doc.Text()));
    EXPECT_EQ(losses, QStringLiteral("Ә中") + QString::fromUcs4(U"\U0001F600"));
    EXPECT_TRUE(bytes.contains("<\xd4\xc8\xce \xd4\xe0\xec\xe8\xeb\xe8\xff=\"?\xeb\xe8\xe5\xe2\xe0 &amp; ?\"/>"));
    TGovXmlDocument utf8(QStringLiteral("Файл"), QStringLiteral("UTF-8"));
    utf8.Root().Attr(QStringLiteral("Имя"), QStringLiteral("中"));
    EXPECT_EQ(utf8.Bytes(&losses), utf8.Text().toUtf8());
}

// A file of thousands of certificates: elements added to parents made long
// before, by turns, stay where they were made and are written in the order
// they were added to each parent.
TEST(GovXmlDocument, a_large_tree_keeps_each_parents_children_in_order_however_they_interleave)
{
    constexpr int kEach = 700;
    TGovXmlDocument doc(QStringLiteral("Файл"));
    TXmlElement& first = doc.Root().Add(QStringLiteral("А"));
    TXmlElement& second = doc.Root().Add(QStringLiteral("Б"));
    for (int i = 0; i < kEach; ++i) {
        first.Add(QStringLiteral("Д")).Attr(QStringLiteral("Н"), QString::number(i));
        second.Add(QStringLiteral("Д"), QString::number(i)).Add(QStringLiteral("Е"));
        first.Attr(QStringLiteral("Всего"), QString::number(i + 1));
    }
    ASSERT_EQ(first.ChildCount(), kEach);
    ASSERT_EQ(second.ChildCount(), kEach);
    EXPECT_EQ(first.Child(kEach - 1).AttrValue(QStringLiteral("Н")), QString::number(kEach - 1));
    EXPECT_EQ(second.Child(kEach / 2).Child(0).Parent(), &second.Child(kEach / 2));
    QString expected = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Файл>\r\n");
    expected += QStringLiteral("  <А Всего=\"%1\">\r\n").arg(kEach);
    for (int i = 0; i < kEach; ++i)
        expected += QStringLiteral("    <Д Н=\"%1\"/>\r\n").arg(i);
    expected += QStringLiteral("  </А>\r\n  <Б>\r\n");
    // An element with children writes them, not its own text.
    for (int i = 0; i < kEach; ++i)
        expected += QStringLiteral("    <Д>\r\n      <Е/>\r\n    </Д>\r\n");
    expected += QStringLiteral("  </Б>\r\n</Файл>\r\n");
    EXPECT_EQ(doc.Text(), expected);
    EXPECT_EQ(doc.Bytes(), ToCp1251(expected));
}

// The names, values and texts a caller gives are copied: the strings may
// change or go as soon as the call returns.
TEST(GovXmlDocument, keeps_its_own_copy_of_every_name_value_and_text)
{
    TGovXmlDocument doc(QStringLiteral("Файл"));
    {
        QString name = QStringLiteral("Сведения");
        QString value = QStringLiteral("первое");
        QString text = QStringLiteral("текст");
        TXmlElement& element = doc.Root().Add(name, text);
        element.Attr(QStringLiteral("Номер"), value);
        name.fill(u'x');
        value.fill(u'y');
        text.fill(u'z');
        element.Attr(QStringLiteral("Номер"), value.left(1) + QStringLiteral("2"));
    }
    EXPECT_EQ(doc.Text(), QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Файл>\r\n"
                                         "  <Сведения Номер=\"y2\">текст</Сведения>\r\n</Файл>\r\n"));
}

// Parts of a file of thousands of certificates are built one by one in the
// same part and added whole: the document writes exactly what the same
// tree built in place writes, at any depth, with values long enough to
// need room of their own and characters code page 1251 cannot hold.
TEST(GovXmlDocument, parts_added_whole_write_as_the_same_tree_built_in_place)
{
    const QString longValue = QString(20000, u'д') + QStringLiteral("&<\"");
    const struct {
        int number;
        QString surname;
        int lines;
    } certificates[] = {
        {1, QStringLiteral("Иванова"), 3},
        {2, QStringLiteral("О'Нил & <Ко>"), 0},
        {3, longValue, 1},
        {4, QStringLiteral("Әлиева"), 12},
    };
    const auto fill = [](TXmlElement& document, const auto& c) {
        document.Attr(QStringLiteral("НомСпр"), QString::number(c.number));
        document.Add(QStringLiteral("ФИО")).Attr(QStringLiteral("Фамилия"), c.surname);
        TXmlElement& incomes = document.Add(QStringLiteral("ДохВыч"));
        for (int i = 1; i <= c.lines; ++i)
            incomes.Add(QStringLiteral("СвСумДох"))
                .Attr(QStringLiteral("Месяц"), QString::number(i))
                .Add(QStringLiteral("СвСумВыч"), QStringLiteral("%1.00").arg(i * 100));
        document.Add(QStringLiteral("Примечание"), c.surname.left(3));
    };
    TGovXmlDocument inPlace(QStringLiteral("Файл"));
    TGovXmlDocument byParts(QStringLiteral("Файл"));
    TXmlPart part;
    for (TGovXmlDocument* doc : {&inPlace, &byParts}) {
        doc->Root().Attr(QStringLiteral("ИдФайл"), QStringLiteral("1"));
        doc->Root().Add(QStringLiteral("СвРекв")).Attr(QStringLiteral("ОКТМО"), QStringLiteral("45382000"));
    }
    TXmlElement& deepInPlace = inPlace.Root().Add(QStringLiteral("Пачка")).Add(QStringLiteral("Справки"));
    TXmlElement& deepByParts = byParts.Root().Add(QStringLiteral("Пачка")).Add(QStringLiteral("Справки"));
    for (const auto& c : certificates) {
        fill(inPlace.Root().Add(QStringLiteral("Документ")), c);
        fill(part.Start(QStringLiteral("Документ")), c);
        byParts.Root().AddPart(part);
        fill(deepInPlace.Add(QStringLiteral("Документ")), c);
        fill(part.Start(QStringLiteral("Документ")), c);
        deepByParts.AddPart(part);
    }
    EXPECT_EQ(byParts.Text(), inPlace.Text());
    QString lossesInPlace, lossesByParts;
    EXPECT_EQ(byParts.Bytes(&lossesByParts), inPlace.Bytes(&lossesInPlace));
    EXPECT_EQ(lossesByParts, QStringLiteral("Ә"));
    EXPECT_EQ(lossesByParts, lossesInPlace);
    EXPECT_EQ(byParts.Root().ChildCount(), 2 + 4);
    EXPECT_EQ(deepByParts.ChildCount(), 4);
    EXPECT_EQ(deepByParts.Child(3).Name(), QStringLiteral("Документ"));
    EXPECT_TRUE(inPlace.Text().contains(QStringLiteral("      <Документ НомСпр=\"3\">\r\n        <ФИО Фамилия=\"")
                                        + QString(20000, u'д') + QStringLiteral("&amp;&lt;&quot;\"/>")));
}

// Written to a device a piece at a time, a file of many parts (some kept as
// bytes, one with characters the page cannot hold, one longer than a piece)
// gives the bytes and the losses of the same tree built in place; a device
// that takes less than it is given is told.
TEST(GovXmlDocument, written_to_a_device_a_piece_at_a_time_it_gives_the_files_bytes_and_losses)
{
    TGovXmlDocument inPlace(QStringLiteral("Файл"));
    TGovXmlDocument byParts(QStringLiteral("Файл"));
    TXmlPart part;
    const QString surnames[] = {QStringLiteral("Иванова"), QStringLiteral("Әлиева 中"), QString(70000, u'ж'),
                                QStringLiteral("О'Нил & <Ко>")};
    for (int i = 0; i < 3000; ++i) {
        const QString& surname = i < 4 ? surnames[i] : surnames[0];
        for (TXmlElement* document :
             {&inPlace.Root().Add(QStringLiteral("Документ")), &part.Start(QStringLiteral("Документ"))})
            document->Attr(QStringLiteral("НомСпр"), QString::number(i))
                .Add(QStringLiteral("ФИО"))
                .Attr(QStringLiteral("Фамилия"), surname);
        byParts.Root().AddPart(part);
    }
    inPlace.Root().Add(QStringLiteral("Конец"), QStringLiteral("Ω"));
    byParts.Root().Add(QStringLiteral("Конец"), QStringLiteral("Ω"));
    QString expectedLosses;
    const QByteArray expected = inPlace.Bytes(&expectedLosses);
    ASSERT_EQ(expectedLosses, QStringLiteral("Ә中Ω"));
    ASSERT_GT(expected.size(), 3 * 64 * 1024);
    for (const TGovXmlDocument* doc : {&inPlace, &byParts}) {
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        QString losses = QStringLiteral("before");
        EXPECT_TRUE(doc->Write(device, &losses));
        EXPECT_EQ(device.data(), expected);
        EXPECT_EQ(losses, expectedLosses);
        EXPECT_EQ(doc->Bytes(), expected);
        EXPECT_EQ(doc->Text(), inPlace.Text());
    }
    QBuffer closed;
    EXPECT_FALSE(byParts.Write(closed));
}

// Written as it is built, a file of parts (one with characters the page
// cannot hold, one longer than a piece) after a child of the root and
// before another gives the bytes and the losses of the same tree built in
// place; so does one that got no part at all, and a device that takes less
// than it is given is told.
TEST(GovXmlDocument, written_as_it_is_built_it_gives_the_files_bytes_and_losses)
{
    const QString surnames[] = {QStringLiteral("Иванова"), QStringLiteral("Әлиева 中"), QString(70000, u'ж'),
                                QStringLiteral("О'Нил & <Ко>")};
    for (const int parts : {0, 1, 3000}) {
        TGovXmlDocument inPlace(QStringLiteral("Файл"));
        TGovXmlDocument streamed(QStringLiteral("Файл"));
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        streamed.WritePartsTo(device);
        for (TGovXmlDocument* doc : {&inPlace, &streamed})
            doc->Root()
                .Attr(QStringLiteral("ИдФайл"), QStringLiteral("Ф&1"))
                .Add(QStringLiteral("СвРекв"))
                .Attr(QStringLiteral("ОКТМО"), QStringLiteral("45382000"));
        TXmlPart part;
        for (int i = 0; i < parts; ++i) {
            const QString& surname = i < 4 ? surnames[i] : surnames[0];
            for (TXmlElement* document :
                 {&inPlace.Root().Add(QStringLiteral("Документ")), &part.Start(QStringLiteral("Документ"))})
                document->Attr(QStringLiteral("НомСпр"), QString::number(i))
                    .Add(QStringLiteral("ФИО"))
                    .Attr(QStringLiteral("Фамилия"), surname);
            streamed.Root().AddPart(part);
        }
        for (TGovXmlDocument* doc : {&inPlace, &streamed})
            doc->Root().Add(QStringLiteral("Конец"), QStringLiteral("Ω"));
        QString expectedLosses;
        const QByteArray expected = inPlace.Bytes(&expectedLosses);
        QString losses = QStringLiteral("before");
        EXPECT_TRUE(streamed.Write(device, &losses)) << parts;
        EXPECT_EQ(device.data(), expected) << parts;
        EXPECT_EQ(losses, expectedLosses) << parts;
        EXPECT_EQ(losses, parts > 1 ? QStringLiteral("Ә中Ω") : QStringLiteral("Ω")) << parts;
    }
    // The file stops being taken midway.
    TGovXmlDocument streamed(QStringLiteral("Файл"));
    QByteArray taken;
    QBuffer device(&taken);
    device.open(QIODevice::WriteOnly);
    streamed.WritePartsTo(device);
    TXmlPart part;
    for (int i = 0; i < 3000; ++i) {
        part.Start(QStringLiteral("Документ")).Attr(QStringLiteral("НомСпр"), QString::number(i));
        if (i == 10)
            device.close();
        streamed.Root().AddPart(part);
    }
    EXPECT_FALSE(streamed.Write(device));
}

} // namespace
