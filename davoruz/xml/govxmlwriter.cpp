#include "davoruz/xml/govxmlwriter.h"

#include "platform/codepage.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

QString XmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '\'':
            out += QStringLiteral("&apos;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        default:
            // Control characters other than tab and the line breaks are not
            // XML at all; a file must never carry them.
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                out += u' ';
            else
                out += c;
        }
    }
    return out;
}

TXmlElement& TXmlElement::Attr(const QString& name, const QString& value)
{
    for (auto& attr : attrs_)
        if (attr.first == name) {
            attr.second = value;
            return *this;
        }
    attrs_.append({name, value});
    return *this;
}

TXmlElement& TXmlElement::AttrIfNotEmpty(const QString& name, const QString& value)
{
    return value.isEmpty() ? *this : Attr(name, value);
}

TXmlElement& TXmlElement::Add(const QString& name)
{
    children_.push_back(std::make_unique<TXmlElement>(name));
    children_.back()->parent_ = this;
    return *children_.back();
}

TXmlElement& TXmlElement::Add(const QString& name, const QString& text)
{
    return Add(name).SetText(text);
}

TXmlElement& TXmlElement::SetText(const QString& text)
{
    text_ = text;
    return *this;
}

QString TXmlElement::AttrValue(const QString& name) const
{
    for (const auto& attr : attrs_)
        if (attr.first == name)
            return attr.second;
    return QString();
}

void TXmlElement::Write(QString& out, int level) const
{
    const QString indent(level * 2, u' ');
    out += indent + u'<' + name_;
    for (const auto& attr : attrs_)
        out += u' ' + attr.first + QStringLiteral("=\"") + XmlEscape(attr.second) + u'"';
    if (children_.empty()) {
        if (text_.isEmpty())
            out += QStringLiteral("/>") + kCrLf;
        else
            out += u'>' + XmlEscape(text_) + QStringLiteral("</") + name_ + u'>' + kCrLf;
        return;
    }
    out += u'>' + kCrLf;
    for (const auto& child : children_)
        child->Write(out, level + 1);
    out += indent + QStringLiteral("</") + name_ + u'>' + kCrLf;
}

TGovXmlDocument::TGovXmlDocument(const QString& rootName, const QString& encoding)
    : encoding_(encoding), root_(rootName)
{}

QString TGovXmlDocument::Text() const
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"") + encoding_ + QStringLiteral("\"?>") + kCrLf;
    root_.Write(out, 0);
    return out;
}

QByteArray TGovXmlDocument::Bytes(QString* losses) const
{
    const QString text = Text();
    if (encoding_.compare(QLatin1String("windows-1251"), Qt::CaseInsensitive) != 0)
        return text.toUtf8();
    if (losses)
        *losses = Cp1251Losses(text);
    return ToCp1251(text);
}

QString XmlMoney2(Currency c)
{
    std::int64_t raw = c.Raw();
    const bool negative = raw < 0;
    if (negative)
        raw = -raw;
    std::int64_t cents = raw / 100;
    if (raw % 100 >= 50)
        ++cents;
    return QStringLiteral("%1%2.%3")
        .arg(negative && cents != 0 ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}
