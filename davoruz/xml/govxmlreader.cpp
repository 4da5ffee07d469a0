/*
 * Turns an XML file into a tree of shared nodes and searches that tree by element name. ReadGovXml
 * reads all the bytes, picks a decoding from the declaration, then builds the tree from the
 * reader's tokens; failures leave through RefuseXml, so a caller gets a whole tree or an
 * exception. Descendants and First walk the finished tree and return plain pointers into it, valid
 * only while the nodes are kept alive.
 */
#include "davoruz/xml/govxmlreader.h"

#include "platform/codepage.h"
#include "platform/exception.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

// A match is appended before its own subtree is searched, so an element nested in another of the
// same name is found too.
void CollectDescendants(const TXmlNode& element, const QString& name, QList<const TXmlNode*>& found)
{
    for (const auto& child : element.Children) {
        if (child->Name == name)
            found.append(child.get());
        CollectDescendants(*child, name, found);
    }
}

[[noreturn]] void RefuseXml(const QString& path, const QString& reason)
{
    throw Exception(QStringLiteral("Файл \"%1\" не прочитан: %2").arg(QFileInfo(path).fileName(), reason));
}

} // namespace

QList<const TXmlNode*> TXmlNode::Descendants(const QString& name) const
{
    QList<const TXmlNode*> found;
    CollectDescendants(*this, name, found);
    return found;
}

const TXmlNode* TXmlNode::First(const QString& name) const
{
    // Takes the same order as CollectDescendants but stops at the first match, so a deep match
    // under an earlier child wins over a later direct child.
    for (const auto& child : Children) {
        if (child->Name == name)
            return child.get();
        if (const TXmlNode* deeper = child->First(name))
            return deeper;
    }
    return nullptr;
}

std::shared_ptr<TXmlNode> ReadGovXml(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        RefuseXml(path, QStringLiteral("файл не открывается"));
    const QByteArray bytes = file.readAll();
    // The declaration names the code page; 1251 is the system's own.
    static const QRegularExpression declared(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    // Latin-1 gives one character per byte, as code page 1251 does, so the captured position also
    // fits the decoded text below.
    const QRegularExpressionMatch match = declared.match(QString::fromLatin1(bytes.left(200)));
    const QString encoding = match.hasMatch() ? match.captured(1).toLower() : QString();
    QXmlStreamReader reader;
    if (encoding == u"windows-1251" || encoding == u"cp1251") {
        // Russian text in code page 1251 is never valid UTF-8 (its letters
        // stand in pairs above 0xBF), so a file that is, with letters beyond
        // ASCII, was saved in UTF-8 under a wrong declaration.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString asUtf8 = utf8.decode(bytes);
        if (!utf8.hasError() && asUtf8.size() < bytes.size())
            RefuseXml(path, QStringLiteral("файл записан в кодировке UTF-8, а объявлен в windows-1251"));
        QString text = FromCp1251(bytes);
        if (text.contains(QChar(0xFFFD)))
            RefuseXml(path, QStringLiteral("знак не из кодовой страницы windows-1251"));
        // The reader takes the text as it is; the declaration must not make it decode again.
        text.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral("UTF-16"));
        reader.addData(text);
    } else {
        reader.addData(bytes);
    }
    std::shared_ptr<TXmlNode> root;
    // The path from the root to the current element; these pointers own nothing, the tree under
    // root does.
    QList<TXmlNode*> open;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            auto element = std::make_shared<TXmlNode>();
            element->Name = reader.name().toString();
            // Names are stored without their namespace prefix, so searches must use the local
            // name.
            for (const QXmlStreamAttribute& a : reader.attributes())
                element->Attributes.insert(a.name().toString(), a.value().toString());
            TXmlNode* raw = element.get();
            if (open.isEmpty())
                root = element;
            else
                open.last()->Children.append(std::move(element));
            open.append(raw);
        } else if (reader.isCharacters() && !open.isEmpty()) {
            // Appended, because the text may arrive in several pieces, for instance around child
            // elements.
            open.last()->Text += reader.text();
        } else if (reader.isEndElement() && !open.isEmpty()) {
            open.removeLast();
        }
    }
    // An error also ends the loop, so the partly built tree must be rejected here.
    if (reader.hasError())
        RefuseXml(path, QStringLiteral("строка %1, позиция %2: %3")
                            .arg(reader.lineNumber())
                            .arg(reader.columnNumber())
                            .arg(reader.errorString()));
    if (!root)
        RefuseXml(path, QStringLiteral("в файле нет данных"));
    return root;
}
