/*
 * Draws each recorded page as a bitmap and packs the bitmaps into a Word document, one to a sheet.
 * SavePagesToDocx works out one picture size for all pages, then for each page renders a PNG,
 * stores it, and adds a relationship and a paragraph that refer to it by page number. The two XML
 * parts collected in that loop are added to the archive after it. StoredZip builds the whole
 * archive in memory, with Finish called after the last Add, and the file on disk is written in one
 * go at the end.
 */
#include "libmain/print/engine/pagesdocx.h"

#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printunits.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QSaveFile>

#include <array>

namespace {

// A zip archive whose entries are stored as they are: the pictures are
// compressed already, and the rest is a few kilobytes of XML.
class StoredZip {
public:
    void Add(const QByteArray& name, const QByteArray& data)
    {
        // Built before anything is appended, because body_.size() is at this point the offset of
        // the entry's own header. The first entry is at 0; the next starts after 30 header bytes,
        // the name and the data.
        Entry entry{name, Crc32(data), quint32(data.size()), quint32(body_.size())};
        QDataStream out(&body_, QIODevice::Append);
        // Zip fields are little-endian, while QDataStream writes big-endian unless told. The
        // quint16 and quint32 casts fix the width of each field.
        out.setByteOrder(QDataStream::LittleEndian);
        out << quint32(0x04034b50) << quint16(20) << quint16(0) << quint16(0) << kTime << kDate << entry.crc
            << entry.size << entry.size << quint16(name.size()) << quint16(0);
        // Raw writes, since the stream operator would put a length in front of the bytes.
        out.writeRawData(name.constData(), int(name.size()));
        out.writeRawData(data.constData(), int(data.size()));
        entries_.push_back(entry);
    }
    QByteArray Finish() const
    {
        QByteArray result = body_;
        QDataStream out(&result, QIODevice::Append);
        out.setByteOrder(QDataStream::LittleEndian);
        // Where the directory begins; it has to be taken before the first directory record, as the
        // size below is measured from it and the end record points to it.
        const quint32 start = quint32(result.size());
        for (const Entry& e : entries_) {
            out << quint32(0x02014b50) << quint16(20) << quint16(20) << quint16(0) << quint16(0) << kTime << kDate
                << e.crc << e.size << e.size << quint16(e.name.size()) << quint16(0) << quint16(0) << quint16(0)
                << quint16(0) << quint32(0) << e.offset;
            out.writeRawData(e.name.constData(), int(e.name.size()));
        }
        const quint32 size = quint32(result.size()) - start;
        out << quint32(0x06054b50) << quint16(0) << quint16(0) << quint16(entries_.size()) << quint16(entries_.size())
            << size << start << quint16(0);
        return result;
    }

private:
    struct Entry {
        QByteArray name;
        quint32 crc;
        quint32 size;
        quint32 offset;
    };
    // 1 January 2001, 00:00, in the archive's DOS format.
    static constexpr quint16 kTime = 0;
    // Years count from 1980 in the top seven bits, then four bits of month and five of day: 21, 1
    // and 1 give 10785.
    static constexpr quint16 kDate = (21 << 9) | (1 << 5) | 1;

    // The checksum that zip readers verify. The table is built once, at the first call, and holds
    // the result of eight single-bit steps for each byte value; empty data gives 0.
    static quint32 Crc32(const QByteArray& data)
    {
        static const std::array<quint32, 256> table = [] {
            std::array<quint32, 256> t{};
            for (quint32 i = 0; i < 256; ++i) {
                quint32 c = i;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[i] = c;
            }
            return t;
        }();
        quint32 crc = 0xFFFFFFFFu;
        for (char ch : data)
            crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
        return crc ^ 0xFFFFFFFFu;
    }

    QByteArray body_;
    std::vector<Entry> entries_;
};

// Divides evenly: 12700 to a point and 1524 to a recorder pixel at 600 an inch.
constexpr qint64 kEmuPerInch = 914400;
constexpr int kTwipsPerPoint = 20;

// n counts from 1 and has to match the picture name and relationship ID written by
// SavePagesToDocx. The size stands twice in the XML, for the frame and for the picture in it.
QByteArray PictureParagraph(int n, qint64 cx, qint64 cy, bool breakBefore)
{
    const QString xml = QStringLiteral(
        "<w:p><w:pPr>%1<w:spacing w:before=\"0\" w:after=\"0\"/><w:jc w:val=\"center\"/></w:pPr><w:r><w:drawing>"
        "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"%2\" cy=\"%3\"/>"
        "<wp:docPr id=\"%4\" name=\"Страница %4\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
        "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"%4\" name=\"page%4.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
        "<pic:blipFill><a:blip r:embed=\"rIdPage%4\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
        "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%2\" cy=\"%3\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
        "</wp:inline></w:drawing></w:r></w:p>");
    return xml.arg(breakBefore ? QStringLiteral("<w:pageBreakBefore/>") : QString()).arg(cx).arg(cy).arg(n).toUtf8();
}

} // namespace

QImage PageImage(const TPrinterPreview& recorder, int index, int dpi)
{
    const QPicture& page = recorder.GetPage(index);
    const QRect bounds(0, 0, const_cast<TPrinterPreview&>(recorder).GetPageWidth(),
                       const_cast<TPrinterPreview&>(recorder).GetPageHeight());
    // Multiplied before dividing to keep whole-number precision: 4800 recorder pixels at 200 dpi
    // and 600 an inch give 1600.
    QImage image(bounds.width() * dpi / kRecorderPixelsPerInch, bounds.height() * dpi / kRecorderPixelsPerInch,
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(qreal(dpi) / kRecorderPixelsPerInch, qreal(dpi) / kRecorderPixelsPerInch);
    painter.setClipRect(bounds);
    PlayPicture(painter, 0, 0, page);
    return image;
}

bool SavePagesToDocx(const TPrinterPreview& recorder, const QString& fileName)
{
    auto& r = const_cast<TPrinterPreview&>(recorder);
    const bool landscape = r.GetOrientation() == 1;
    // A4 in points; the margins the document keeps above and below.
    const int sheetWidth = landscape ? 842 : 595;
    const int sheetHeight = landscape ? 595 : 842;
    const int margin = MulDivScreen(1000);
    // Widened before multiplying: 4800 pixels times 914400 is 4389120000, too large for an int,
    // and gives 7315200.
    const qint64 pageWidthEmu = qint64(r.GetPageWidth()) * kEmuPerInch / kRecorderPixelsPerInch;
    const qint64 pageHeightEmu = qint64(r.GetPageHeight()) * kEmuPerInch / kRecorderPixelsPerInch;
    // The picture is made smaller when the sheet between the margins is
    // lower or narrower than the page.
    const qint64 roomHeight = qint64(sheetHeight - 2 * margin) * kEmuPerInch / 72;
    const qint64 roomWidth = qint64(sheetWidth) * kEmuPerInch / 72;
    // One factor for both directions keeps the proportions, and 1.0 stops a small page from being
    // enlarged. With 38-point margins a portrait sheet leaves 766 points of height and 595 of
    // width, a landscape one 519 and 842.
    const double scale = std::min({1.0, double(roomHeight) / pageHeightEmu, double(roomWidth) / pageWidthEmu});
    const qint64 cx = qint64(pageWidthEmu * scale);
    const qint64 cy = qint64(pageHeightEmu * scale);

    StoredZip zip;
    zip.Add("[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Default Extension=\"png\" ContentType=\"image/png\"/>"
            "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    zip.Add("_rels/.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QByteArray body;
    for (int i = 0; i < r.PageCount(); ++i) {
        const int n = i + 1;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // cx and cy fix the size on the sheet; 200 dpi decides only sharpness and file size.
        PageImage(r, i, 200).save(&buffer, "PNG");
        zip.Add(QStringLiteral("word/media/page%1.png").arg(n).toUtf8(), png);
        rels += QStringLiteral("<Relationship Id=\"rIdPage%1\" Type=\"http://schemas.openxmlformats.org/"
                               "officeDocument/2006/relationships/image\" Target=\"media/page%1.png\"/>")
                    .arg(n)
                    .toUtf8();
        // The first page starts the document, so only later ones ask for a new sheet.
        body += PictureParagraph(n, cx, cy, i > 0);
    }
    rels += "</Relationships>";
    // The section goes last in the body. Portrait gives 11900 by 16840 twips with 760 above and
    // below; for landscape the sides are already swapped and the attribute is added.
    const QString section =
        QStringLiteral("<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"%3/>"
                       "<w:pgMar w:top=\"%4\" w:right=\"0\" w:bottom=\"%4\" w:left=\"0\" w:header=\"0\" "
                       "w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>")
            .arg(sheetWidth * kTwipsPerPoint)
            .arg(sheetHeight * kTwipsPerPoint)
            .arg(landscape ? QStringLiteral(" w:orient=\"landscape\"") : QString())
            .arg(margin * kTwipsPerPoint);
    const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                                "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                                "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>"
                                + body + section.toUtf8() + "</w:body></w:document>";
    zip.Add("word/_rels/document.xml.rels", rels);
    zip.Add("word/document.xml", document);

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A failed write makes commit fail as well, so its result alone is returned. QSaveFile
    // replaces an existing file only on commit, so a failure leaves the old one.
    file.write(zip.Finish());
    return file.commit();
}
