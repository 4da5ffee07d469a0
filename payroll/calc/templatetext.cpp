/*
 * Expands text templates by copying them to the result token by token and replacing each tag with
 * the value a virtual method returns. The file, stream and line-list entries all end in
 * ExpandText, which drives a small reader that writes the blanks it passes straight into the same
 * output string. Values are appended as they come and are not scanned again, so a tag inside a
 * value stays as text.
 */
#include "payroll/calc/templatetext.h"

#include "platform/codepage.h"
#include "platform/exception.h"

#include <QFile>

namespace {

bool IsTemplateBlank(QChar c)
{
    // Character 0 is not a blank, so it comes through as a token of its own.
    return c.unicode() >= 1 && c.unicode() <= 32;
}

bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    // Ё and ё are named separately because Unicode places them outside the range from А to я.
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_' || u == u'Ё'
           || u == u'ё' || (u >= u'А' && u <= u'я');
}

// Reads the text as tokens: a run of word characters or any other single
// character, the blanks between them copied to the result or dropped.
class TTemplateReader {
public:
    TTemplateReader(const QString& text, QString& out) : text_(text), out_(out) {}

    QString Next(bool copyBlanks)
    {
        while (pos_ < text_.size() && IsTemplateBlank(text_[pos_])) {
            if (copyBlanks)
                out_ += text_[pos_];
            ++pos_;
        }
        // A token has at least one character, so an empty string can only mean the end of the
        // text.
        if (pos_ >= text_.size())
            return QString();
        const qsizetype start = pos_++;
        if (IsWordChar(text_[start]))
            while (pos_ < text_.size() && IsWordChar(text_[pos_]))
                ++pos_;
        return text_.mid(start, pos_ - start);
    }
    // The body of a tag up to ">" (or the end), the ">" passed.
    QString Body()
    {
        const qsizetype end = text_.indexOf(u'>', pos_);
        // A length of -1 makes mid take all the rest, which is how an unclosed tag runs to the
        // end.
        const QString body = text_.mid(pos_, end < 0 ? -1 : end - pos_);
        pos_ = end < 0 ? text_.size() : end + 1;
        return body;
    }

private:
    const QString& text_;
    QString& out_;
    qsizetype pos_ = 0;
};

} // namespace

QString TCustomTemplateText::Execute()
{
    if (!TextFile.isEmpty()) {
        QFile file(TextFile);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Не удается открыть файл ") + TextFile + QStringLiteral(": ")
                            + file.errorString());
        return ExpandStream(file);
    }
    if (TextDoc.isEmpty())
        return QString();
    return ExpandText(TextDoc.join(u'\n'));
}

QString TCustomTemplateText::ExpandStream(QIODevice& stream)
{
    return ExpandText(FromCp1251(stream.readAll()));
}

QString TCustomTemplateText::ExpandText(const QString& text)
{
    QString out;
    TTemplateReader reader(text, out);
    QString token = reader.Next(true);
    while (!token.isEmpty()) {
        if (token != QLatin1String("<")) {
            out += token;
            token = reader.Next(true);
            continue;
        }
        // Blanks after "<" are dropped, so "< #Name>" is a tag too, and "a < 5" comes out as "a
        // <5".
        const QString next = reader.Next(false);
        if (next != QLatin1String("#")) {
            out += token + next;
            token = reader.Next(true);
            continue;
        }
        const QString body = reader.Body().trimmed();
        qsizetype blank = 0;
        while (blank < body.size() && !IsTemplateBlank(body[blank]))
            ++blank;
        const QString name = body.left(blank);
        QStringList params;
        if (blank < body.size()) {
            // A tag without arguments passes an empty list, not a list with one empty string. "Sum
            // 10 20" gives the name Sum and the arguments 10 and 20.
            params << QString();
            for (QChar c : body.mid(blank + 1).trimmed()) {
                if (IsTemplateBlank(c))
                    params << QString();
                else
                    params.last() += c;
            }
        }
        out += GetParamTag(name, params);
        token = reader.Next(true);
    }
    return out;
}

QString TCustomTemplateText::GetParamTag(const QString& name, const QStringList&)
{
    return QStringLiteral("<#") + name + u'>';
}

void TTemplateText::SetTextFile(const QString& fileName)
{
    if (fileName.compare(TextFile, Qt::CaseInsensitive) == 0)
        return;
    TextDoc.clear();
    TextFile = fileName;
}

void TTemplateText::SetTextDoc(const QStringList& lines)
{
    TextDoc = lines;
    TextFile.clear();
}

QString TTemplateText::GetParamTag(const QString& name, const QStringList& params)
{
    // Starts empty, so a handler that does not know the name makes the tag vanish by leaving the
    // value alone.
    QString value;
    if (OnText)
        OnText(*this, name, value, params);
    return value;
}
