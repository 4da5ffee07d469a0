#include "davoruz/xml/govxmlwriter.h"

#include "platform/codepage.h"

#include <algorithm>
#include <iterator>

namespace {

// The two ends a document is written to: its text, or the bytes of its
// file in code page 1251, encoded as they are written.
struct TTextSink {
    QString& Out;
    void Put(QStringView text) { Out.append(text); }
    void Put(char16_t c) { Out.append(QChar(c)); }
};

struct TCp1251Sink {
    QByteArray& Out;
    QString* Losses;
    void Put(QStringView text) { AppendCp1251(Out, text, Losses); }
    void Put(char16_t c)
    {
        if (c < 0x80)
            Out.append(char(c));
        else
            AppendCp1251(Out, QStringView(&c, 1), Losses);
    }
};

// Puts the text escaped as XmlEscape does; text with nothing to escape, as
// nearly all is, goes in whole.
template <class Sink>
void PutEscaped(Sink& sink, const QString& text)
{
    const auto plain = [](char16_t c) {
        return c >= 0x20 ? c != u'&' && c != u'<' && c != u'>' && c != u'\'' && c != u'"'
                         : c == u'\t' || c == u'\n' || c == u'\r';
    };
    const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = begin + text.size();
    const char16_t* run = begin;
    for (const char16_t* p = begin; p != end; ++p) {
        if (plain(*p))
            continue;
        sink.Put(QStringView(run, p));
        run = p + 1;
        switch (*p) {
        case u'&':
            sink.Put(u"&amp;");
            break;
        case u'<':
            sink.Put(u"&lt;");
            break;
        case u'>':
            sink.Put(u"&gt;");
            break;
        case u'\'':
            sink.Put(u"&apos;");
            break;
        case u'"':
            sink.Put(u"&quot;");
            break;
        default:
            // Control characters other than tab and the line breaks are not
            // XML at all; a file must never carry them.
            sink.Put(u' ');
        }
    }
    sink.Put(QStringView(run, end));
}

template <class Sink>
void PutIndent(Sink& sink, int level)
{
    static const QString blanks(64, u' ');
    for (int left = level * 2; left > 0; left -= int(blanks.size()))
        sink.Put(QStringView(blanks).left(std::min<qsizetype>(left, blanks.size())));
}

template <class Sink>
void PutDeclaration(Sink& sink, const QString& encoding)
{
    sink.Put(u"<?xml version=\"1.0\" encoding=\"");
    sink.Put(encoding);
    sink.Put(u"\"?>\r\n");
}

} // namespace

QString XmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    TTextSink sink{out};
    PutEscaped(sink, text);
    return out;
}

TXmlElement& TXmlElement::Attr(const QString& name, const QString& value)
{
    for (auto& attr : attrs_)
        if (attr.first == name) {
            attr.second = value;
            return *this;
        }
    // Room for the few attributes an element of these files has, in one
    // allocation.
    if (attrs_.isEmpty())
        attrs_.reserve(4);
    attrs_.append({name, value});
    return *this;
}

TXmlElement& TXmlElement::AttrIfNotEmpty(const QString& name, const QString& value)
{
    return value.isEmpty() ? *this : Attr(name, value);
}

TXmlElement& TXmlElement::Add(const QString& name)
{
    TXmlElement& child = store_->Make(name);
    child.parent_ = this;
    if (lastChild_)
        lastChild_->nextSibling_ = &child;
    else
        firstChild_ = &child;
    lastChild_ = &child;
    ++childCount_;
    return child;
}

const TXmlElement& TXmlElement::Child(int index) const
{
    Q_ASSERT(index >= 0 && index < childCount_);
    const TXmlElement* child = firstChild_;
    while (index-- > 0)
        child = child->nextSibling_;
    return *child;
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
    TTextSink sink{out};
    WriteTo(sink, level);
}

template <class Sink>
void TXmlElement::WriteTo(Sink& sink, int level) const
{
    // Put piece by piece: a file of thousands of certificates is written
    // without a temporary string per line.
    PutIndent(sink, level);
    sink.Put(u'<');
    sink.Put(name_);
    for (const auto& attr : attrs_) {
        sink.Put(u' ');
        sink.Put(attr.first);
        sink.Put(u"=\"");
        PutEscaped(sink, attr.second);
        sink.Put(u'"');
    }
    if (!firstChild_) {
        if (text_.isEmpty()) {
            sink.Put(u"/>\r\n");
        } else {
            sink.Put(u'>');
            PutEscaped(sink, text_);
            sink.Put(u"</");
            sink.Put(name_);
            sink.Put(u">\r\n");
        }
        return;
    }
    sink.Put(u">\r\n");
    for (const TXmlElement* child = firstChild_; child; child = child->nextSibling_)
        child->WriteTo(sink, level + 1);
    PutIndent(sink, level);
    sink.Put(u"</");
    sink.Put(name_);
    sink.Put(u">\r\n");
}

TXmlElement& TXmlElementStore::Make(const QString& name)
{
    // Some 30 elements a certificate: a block holds several certificates.
    constexpr std::size_t kBlock = 256;
    if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
        blocks_.emplace_back();
        blocks_.back().reserve(kBlock);
    }
    return blocks_.back().emplace_back(name, *this);
}

TGovXmlDocument::TGovXmlDocument(const QString& rootName, const QString& encoding)
    : encoding_(encoding), root_(rootName, store_)
{}

QString TGovXmlDocument::Text() const
{
    QString out;
    TTextSink sink{out};
    PutDeclaration(sink, encoding_);
    root_.WriteTo(sink, 0);
    return out;
}

QByteArray TGovXmlDocument::Bytes(QString* losses) const
{
    if (encoding_.compare(QLatin1String("windows-1251"), Qt::CaseInsensitive) != 0)
        return Text().toUtf8();
    // Encoded as written: the file's text is never held whole beside it.
    QByteArray bytes;
    if (losses)
        losses->clear();
    TCp1251Sink sink{bytes, losses};
    PutDeclaration(sink, encoding_);
    root_.WriteTo(sink, 0);
    return bytes;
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
    // Written from the right: every amount of a file comes through here.
    char16_t text[32];
    char16_t* const end = text + std::size(text);
    char16_t* p = end;
    *--p = char16_t(u'0' + cents % 10);
    *--p = char16_t(u'0' + cents / 10 % 10);
    *--p = u'.';
    std::int64_t whole = cents / 100;
    do {
        *--p = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (negative && cents != 0)
        *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), end - p);
}
