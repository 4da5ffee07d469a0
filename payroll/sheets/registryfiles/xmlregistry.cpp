/*
 * Turns one bank registry into an XML salary file and puts it on disk. The export reads header and
 * lines from the database, tests the text against code page 1251, builds the whole document in
 * memory, then derives the file name and saves. The builder and the name function touch neither
 * database nor disk, so they depend on their arguments alone. The folder check is separate: the
 * export does not call it, and the target folder must exist by then.
 */
#include "payroll/sheets/registryfiles/xmlregistry.h"

#include "libmain/util/dates.h"
#include "payroll/sheets/registryfiles/beoptions.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

TFioParts SplitRegistryFio(const QString& fio)
{
    // Only blanks are collapsed; other characters of the name stay as typed.
    QString text = fio.trimmed();
    // One replace pass only shortens a long run: four blanks become two, and the next pass makes
    // them one. The searches below rely on single blanks, or a name part could come out empty.
    while (text.contains(QStringLiteral("  ")))
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    TFioParts parts;
    const int first = text.indexOf(u' ');
    // A single word, or an empty name, ends up here whole as the family name; the other two parts
    // stay empty.
    if (first < 0) {
        parts.Family = text;
        return parts;
    }
    parts.Family = text.left(first);
    const int second = text.indexOf(u' ', first + 1);
    if (second < 0) {
        parts.Name = text.mid(first + 1);
        return parts;
    }
    parts.Name = text.mid(first + 1, second - first - 1);
    parts.Patronymic = text.mid(second + 1).trimmed();
    return parts;
}

QString XmlRegistryFileName(const TXmlExportParams& params, const TRegistryFileHeader& header)
{
    QString folder = params.Path;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + ZeroPadded(params.BankName, 4) + ZeroPadded(header.RegNum, 3) + QStringLiteral("z.xml");
}

QByteArray BuildXmlRegistry(const TXmlExportParams& params, const TOrgRequisites& org,
                            const QList<TRegistryLine>& lines, TDateTime today)
{
    // The writer fills a Unicode string, so the encoding is settled once, at the end, where the
    // hand-written declaration and the conversion must name the same code page.
    QString body;
    QXmlStreamWriter xml(&body);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartElement(QStringLiteral("СчетаПК"));
    xml.writeAttribute(QStringLiteral("ДатаФормирования"), today.ToQDate().toString(Qt::ISODate));
    xml.writeAttribute(QStringLiteral("НомерДоговора"), params.DogNum);
    xml.writeAttribute(QStringLiteral("НаименованиеОрганизации"), org.Name);
    xml.writeAttribute(QStringLiteral("ИНН"), org.Inn + u'\\' + org.Kpp);
    xml.writeAttribute(QStringLiteral("РасчетныйСчетОрганизации"), org.Account);
    xml.writeStartElement(QStringLiteral("ЗачислениеЗарплаты"));
    Currency total;
    // Raised before each use, so numbering starts at 1 and the final value is the record count:
    // lines of 100.50 and 200.25 give 2 records and a total of 300.75.
    int n = 0;
    for (const TRegistryLine& line : lines) {
        const TFioParts fio = SplitRegistryFio(line.FIO);
        xml.writeStartElement(QStringLiteral("Сотрудник"));
        xml.writeAttribute(QStringLiteral("Нпп"), QString::number(++n));
        xml.writeTextElement(QStringLiteral("Фамилия"), fio.Family);
        xml.writeTextElement(QStringLiteral("Имя"), fio.Name);
        xml.writeTextElement(QStringLiteral("Отчество"), fio.Patronymic);
        xml.writeTextElement(QStringLiteral("ОтделениеБанка"), params.BankName);
        xml.writeTextElement(QStringLiteral("ФилиалОтделенияБанка"), params.FilialName);
        xml.writeTextElement(QStringLiteral("ЛицевойСчет"), line.Account);
        xml.writeTextElement(QStringLiteral("Сумма"), FormatSum2(line.BankSum, u'.'));
        xml.writeEndElement();
        total += line.BankSum;
    }
    // Closes the payments element, so the control sums become its sibling under the root.
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("КонтрольныеСуммы"));
    xml.writeTextElement(QStringLiteral("КоличествоЗаписей"), QString::number(n));
    xml.writeTextElement(QStringLiteral("СуммаИтого"), FormatSum2(total, u'.'));
    xml.writeEndElement();
    xml.writeEndElement();
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n") + body.trimmed() + u'\n';
    // Done after the last line end is added, so that one is converted too; a second run would
    // double the carriage returns.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return ToCp1251(text);
}

QString PrepareXmlFolder(const QString& path)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("Укажите целевой каталог");
    if (QFileInfo(path).isDir())
        return QString();
    // A fresh QFileInfo looks at the disk again after the creation.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        return QStringLiteral("Невозможно создать целевой каталог");
    return QString();
}

bool ExportXmlRegistry(PgConnection& connection, int registryId, const TXmlExportParams& params,
                       const TOrgRequisites& org)
{
    try {
        PgTransaction transaction(connection);
        const TRegistryFileHeader header = LoadRegistryHeader(connection, registryId);
        const QList<TRegistryLine> lines = LoadRegistryLines(connection, registryId, RegistryLinesOrderBy());
        // Ends the transaction before any dialog or file work, so none stays open while the clerk
        // reads a message.
        transaction.Commit();
        const QString lossy = Cp1251Losses(params.DogNum + org.Name + [&lines] {
            QString all;
            for (const TRegistryLine& l : lines)
                all += l.FIO + l.Account;
            return all;
        }());
        if (!lossy.isEmpty()) {
            ShowError(QStringLiteral("Символы не записываются в кодировке windows-1251: ") + lossy);
            return false;
        }
        const QByteArray bytes = BuildXmlRegistry(params, org, lines, Today());
        const QString fileName = XmlRegistryFileName(params, header);
        QSaveFile file(fileName);
        // The order matters: the short-circuit skips the commit after a failed open or a short
        // write, and without a commit QSaveFile leaves an earlier file of that name untouched.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw Exception(QStringLiteral("Невозможно записать файл ") + fileName + QStringLiteral(": ")
                            + file.errorString());
        ShowMessage(QStringLiteral("Экспорт завершен"));
        return true;
    } catch (const EAbort&) {
        // An abort ends the export silently, unlike the errors below.
        return false;
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
}
