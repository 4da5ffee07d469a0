#include "davoruz/xml/govxmlwriter.h"

#include "platform/codepage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

// One attribute of an element, made in the document's store.
struct TGovXmlAttr {
    QStringView Name;
    QStringView Value;
    TGovXmlAttr* Next = nullptr;
};

namespace {

// The two ends a document is written to: its text, or the bytes of its
// file in code page 1251, encoded as they are written.
struct TTextSink {
    QString& Out;
    void Put(QStringView text) { Out.append(text); }
    void Put(char16_t c) { Out.append(QChar(c)); }
    void PutCp1251(QByteArrayView bytes)
    {
        Out.append(FromCp1251(QByteArray::fromRawData(bytes.data(), bytes.size())));
    }
};

// Copies n characters. The names and values of a file are mostly a few
// characters each and there are hundreds of thousands of them: a short text
// goes in two copies of a fixed size, which overlap, without a call.
void CopyText(char16_t* out, const char16_t* in, std::size_t n)
{
    if (n > 16) {
        std::memcpy(out, in, n * sizeof(char16_t));
    } else if (n >= 8) {
        std::memcpy(out, in, 8 * sizeof(char16_t));
        std::memcpy(out + n - 8, in + n - 8, 8 * sizeof(char16_t));
    } else if (n >= 4) {
        std::memcpy(out, in, 4 * sizeof(char16_t));
        std::memcpy(out + n - 4, in + n - 4, 4 * sizeof(char16_t));
    } else if (n >= 2) {
        std::memcpy(out, in, 2 * sizeof(char16_t));
        std::memcpy(out + n - 2, in + n - 2, 2 * sizeof(char16_t));
    } else if (n == 1) {
        *out = *in;
    }
}

// The text of a part, put together in a buffer that keeps its room from
// part to part.
struct TPartSink {
    std::vector<char16_t>& Room;
    std::size_t Size = 0;
    char16_t* Reserve(std::size_t more)
    {
        if (Size + more > Room.size())
            Room.resize(std::max(2 * Room.size(), Size + more + 4096));
        return Room.data() + Size;
    }
    void Put(QStringView text)
    {
        const auto n = std::size_t(text.size());
        CopyText(Reserve(n), text.utf16(), n);
        Size += n;
    }
    void Put(char16_t c)
    {
        *Reserve(1) = c;
        ++Size;
    }
    void PutCp1251(QByteArrayView bytes) { Put(FromCp1251(QByteArray::fromRawData(bytes.data(), bytes.size()))); }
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
    void PutCp1251(QByteArrayView bytes) { Out.append(bytes); }
};

// The bytes of the file in code page 1251 written to a device as they are
// made, through a buffer of a fixed size that they are encoded into.
class TDeviceSink {
public:
    TDeviceSink(QIODevice& device, QString* losses) : device_(device), piece_{buffer_, losses}
    {
        buffer_.reserve(kPiece);
    }
    void Put(QStringView text)
    {
        piece_.Put(text);
        FlushFull();
    }
    void Put(char16_t c)
    {
        piece_.Put(c);
        FlushFull();
    }
    void PutCp1251(QByteArrayView bytes)
    {
        piece_.PutCp1251(bytes);
        FlushFull();
    }
    // False where the device took less than it was given.
    bool Flush()
    {
        if (ok_ && !buffer_.isEmpty())
            ok_ = device_.write(buffer_) == buffer_.size();
        buffer_.truncate(0);
        return ok_;
    }

private:
    void FlushFull()
    {
        if (buffer_.size() >= kPiece)
            Flush();
    }

    static constexpr qsizetype kPiece = 64 * 1024;
    QIODevice& device_;
    QByteArray buffer_;
    TCp1251Sink piece_;
    bool ok_ = true;
};

} // namespace

// The file of a document written as it is built, and what it lost so far.
struct TGovXmlStream {
    TGovXmlStream(QIODevice& device, const QString& encoding)
        : Device(device), Encoding(encoding), Sink(device, &Losses)
    {}
    QIODevice& Device;
    QString Encoding;
    QString Losses;
    TDeviceSink Sink;
    // The root's start and the children it had went to the file with the
    // first part; the last of those (nullptr for none), after which the
    // rest follows.
    bool Started = false;
    const TXmlElement* LastWritten = nullptr;
};

namespace {

// Puts the text escaped as XmlEscape does; text with nothing to escape, as
// nearly all is, goes in whole.
template <class Sink>
void PutEscaped(Sink& sink, QStringView text)
{
    const auto plain = [](char16_t c) {
        return c >= 0x20 ? c != u'&' && c != u'<' && c != u'>' && c != u'\'' && c != u'"'
                         : c == u'\t' || c == u'\n' || c == u'\r';
    };
    const char16_t* const begin = text.utf16();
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
void PutEndTag(Sink& sink, QStringView name)
{
    sink.Put(u"</");
    sink.Put(name);
    sink.Put(u">\r\n");
}

template <class Sink>
void PutDeclaration(Sink& sink, const QString& encoding)
{
    sink.Put(u"<?xml version=\"1.0\" encoding=\"");
    sink.Put(encoding);
    sink.Put(u"\"?>\r\n");
}

} // namespace

QString XmlEscape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    TTextSink sink{out};
    PutEscaped(sink, text);
    return out;
}

TXmlElement& TXmlElement::Attr(QStringView name, QStringView value)
{
    Q_ASSERT(!written_);
    TGovXmlAttr** tail = &firstAttr_;
    for (; *tail; tail = &(*tail)->Next)
        if ((*tail)->Name == name) {
            (*tail)->Value = store_->Keep(value);
            return *this;
        }
    *tail = &store_->MakeAttr(name, value);
    return *this;
}

TXmlElement& TXmlElement::AttrIfNotEmpty(QStringView name, QStringView value)
{
    return value.isEmpty() ? *this : Attr(name, value);
}

TXmlElement& TXmlElement::Add(QStringView name)
{
    Q_ASSERT(!written_);
    return Link(store_->Make(name));
}

void TXmlElement::AddPart(TXmlPart& part)
{
    Q_ASSERT(!written_ && part.root_);
    if (!part.root_)
        return;
    int level = 1;
    for (const TXmlElement* above = parent_; above; above = above->parent_)
        ++level;
    TPartSink sink{part.text_};
    part.root_->WriteTo(sink, level);
    const QStringView text(part.text_.data(), qsizetype(sink.Size));
    if (TGovXmlStream* stream = store_->PartsStream(); stream && !parent_) {
        // The file so far goes first: the declaration, the root's start
        // and the children it has.
        if (!stream->Started) {
            PutDeclaration(stream->Sink, stream->Encoding);
            WriteOpening(stream->Sink, 0);
            stream->Sink.Put(u">\r\n");
            for (const TXmlElement* child = firstChild_; child; child = child->nextSibling_)
                child->WriteTo(stream->Sink, 1);
            stream->Started = true;
        }
        stream->LastWritten = lastChild_;
        stream->Sink.Put(text);
        return;
    }
    TXmlElement& child = Link(store_->Make(part.root_->name_));
    child.written_ = true;
    // A file of thousands of parts keeps them in half the memory of their
    // text, encoded once; a part with a character the page does not hold
    // keeps its text, so that the file names what it lost.
    if (store_->PartsInCp1251()) {
        if (part.bytes_.size() < sink.Size)
            part.bytes_.resize(sink.Size);
        if (EncodeCp1251Whole(text, part.bytes_.data())) {
            child.bytes_ = store_->Keep(QByteArrayView(part.bytes_.data(), text.size()));
            return;
        }
    }
    child.text_ = store_->Keep(text);
}

TXmlElement& TXmlElement::Link(TXmlElement& child)
{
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

TXmlElement& TXmlElement::Add(QStringView name, QStringView text)
{
    return Add(name).SetText(text);
}

TXmlElement& TXmlElement::SetText(QStringView text)
{
    Q_ASSERT(!written_);
    text_ = store_->Keep(text);
    return *this;
}

QString TXmlElement::AttrValue(QStringView name) const
{
    for (const TGovXmlAttr* attr = firstAttr_; attr; attr = attr->Next)
        if (attr->Name == name)
            return attr->Value.toString();
    return QString();
}

void TXmlElement::Write(QString& out, int level) const
{
    TTextSink sink{out};
    WriteTo(sink, level);
}

template <class Sink>
void TXmlElement::WriteOpening(Sink& sink, int level) const
{
    // Put piece by piece: a file of thousands of certificates is written
    // without a temporary string per line.
    PutIndent(sink, level);
    sink.Put(u'<');
    sink.Put(name_);
    for (const TGovXmlAttr* attr = firstAttr_; attr; attr = attr->Next) {
        sink.Put(u' ');
        sink.Put(attr->Name);
        sink.Put(u"=\"");
        PutEscaped(sink, attr->Value);
        sink.Put(u'"');
    }
}

template <class Sink>
void TXmlElement::WriteTo(Sink& sink, int level) const
{
    if (written_) {
        if (bytes_.isEmpty())
            sink.Put(text_);
        else
            sink.PutCp1251(bytes_);
        return;
    }
    WriteOpening(sink, level);
    if (!firstChild_) {
        if (text_.isEmpty()) {
            sink.Put(u"/>\r\n");
        } else {
            sink.Put(u'>');
            PutEscaped(sink, text_);
            PutEndTag(sink, name_);
        }
        return;
    }
    sink.Put(u">\r\n");
    for (const TXmlElement* child = firstChild_; child; child = child->nextSibling_)
        child->WriteTo(sink, level + 1);
    PutIndent(sink, level);
    PutEndTag(sink, name_);
}

// Nothing made in the store is destroyed one by one: the blocks go whole.
static_assert(std::is_trivially_destructible_v<TXmlElement>);
static_assert(std::is_trivially_destructible_v<TGovXmlAttr>);

namespace {

// Some 30 elements of a certificate with their attributes and values take
// a few kilobytes: a block holds a dozen certificates.
constexpr std::size_t kStoreBlock = 64 * 1024;

} // namespace

void* TXmlElementStore::Allocate(std::size_t bytes, std::size_t alignment)
{
    void* place = next_;
    std::size_t room = std::size_t(end_ - next_);
    if (place && std::align(alignment, bytes, place, room)) {
        next_ = static_cast<std::byte*>(place) + bytes;
        return place;
    }
    // A long text gets a block of its own, and the block being filled
    // stays the one to fill. A block of new[] is aligned for every kind
    // made here.
    if (bytes > kStoreBlock / 4)
        return large_.emplace_back(std::make_unique_for_overwrite<std::byte[]>(bytes)).get();
    std::byte* block = blocks_.emplace_back(std::make_unique_for_overwrite<std::byte[]>(kStoreBlock)).get();
    next_ = block + bytes;
    end_ = block + kStoreBlock;
    return block;
}

void TXmlElementStore::Clear()
{
    large_.clear();
    kept_ = 0;
    keptBytes_ = 0;
    if (blocks_.empty())
        return;
    blocks_.resize(1);
    next_ = blocks_.front().get();
    end_ = next_ + kStoreBlock;
}

QStringView TXmlElementStore::Keep(QStringView text)
{
    if (text.isEmpty())
        return QStringView();
    kept_ += std::size_t(text.size());
    auto* kept = static_cast<char16_t*>(Allocate(std::size_t(text.size()) * sizeof(char16_t), alignof(char16_t)));
    CopyText(kept, text.utf16(), std::size_t(text.size()));
    return QStringView(kept, text.size());
}

QByteArrayView TXmlElementStore::Keep(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QByteArrayView();
    keptBytes_ += std::size_t(bytes.size());
    auto* kept = static_cast<char*>(Allocate(std::size_t(bytes.size()), 1));
    std::memcpy(kept, bytes.data(), std::size_t(bytes.size()));
    return QByteArrayView(kept, bytes.size());
}

namespace {

// The room of an object and of the characters that follow it in the store.
template <class T>
std::size_t WithText(qsizetype characters)
{
    return sizeof(T) + std::size_t(characters) * sizeof(char16_t);
}

// The characters after the object in the room WithText gave.
template <class T>
char16_t* TextAfter(void* room)
{
    return reinterpret_cast<char16_t*>(static_cast<std::byte*>(room) + sizeof(T));
}

} // namespace

// An element or an attribute is made in one piece with its name and value.
TXmlElement& TXmlElementStore::Make(QStringView name)
{
    void* room = Allocate(WithText<TXmlElement>(name.size()), alignof(TXmlElement));
    char16_t* text = TextAfter<TXmlElement>(room);
    CopyText(text, name.utf16(), std::size_t(name.size()));
    return *new (room) TXmlElement(QStringView(text, name.size()), *this);
}

TGovXmlAttr& TXmlElementStore::MakeAttr(QStringView name, QStringView value)
{
    void* room = Allocate(WithText<TGovXmlAttr>(name.size() + value.size()), alignof(TGovXmlAttr));
    char16_t* text = TextAfter<TGovXmlAttr>(room);
    CopyText(text, name.utf16(), std::size_t(name.size()));
    CopyText(text + name.size(), value.utf16(), std::size_t(value.size()));
    return *new (room) TGovXmlAttr{QStringView(text, name.size()), QStringView(text + name.size(), value.size())};
}

TXmlElement& TXmlPart::Start(QStringView rootName)
{
    store_.Clear();
    root_ = &store_.Make(rootName);
    return *root_;
}

TGovXmlDocument::TGovXmlDocument(const QString& rootName, const QString& encoding)
    : encoding_(encoding), root_(&store_.Make(rootName))
{
    if (IsCp1251())
        store_.KeepPartsInCp1251();
}

TGovXmlDocument::~TGovXmlDocument() = default;

void TGovXmlDocument::WritePartsTo(QIODevice& device)
{
    if (!IsCp1251())
        return;
    stream_ = std::make_unique<TGovXmlStream>(device, encoding_);
    store_.WritePartsTo(stream_.get());
}

bool TGovXmlDocument::IsCp1251() const
{
    return encoding_.compare(QLatin1String("windows-1251"), Qt::CaseInsensitive) == 0;
}

QString TGovXmlDocument::Text() const
{
    QString out;
    TTextSink sink{out};
    PutDeclaration(sink, encoding_);
    root_->WriteTo(sink, 0);
    return out;
}

QByteArray TGovXmlDocument::Bytes(QString* losses) const
{
    if (!IsCp1251())
        return Text().toUtf8();
    // Encoded as written: the file's text is never held whole beside it.
    // Its room is taken once, from its parts (a byte for each of their
    // characters or bytes), rather than grown copy after copy.
    QByteArray bytes;
    bytes.reserve(qsizetype(store_.KeptCharacters() + store_.KeptBytes()) + 4096);
    if (losses)
        losses->clear();
    TCp1251Sink sink{bytes, losses};
    PutDeclaration(sink, encoding_);
    root_->WriteTo(sink, 0);
    return bytes;
}

bool TGovXmlDocument::Write(QIODevice& device, QString* losses) const
{
    if (losses)
        losses->clear();
    if (stream_ && stream_->Started) {
        // The file up to the last part is written: its rest follows.
        Q_ASSERT(&stream_->Device == &device);
        TDeviceSink& sink = stream_->Sink;
        const TXmlElement* const last = stream_->LastWritten;
        for (const TXmlElement* child = last ? last->nextSibling_ : root_->firstChild_; child;
             child = child->nextSibling_)
            child->WriteTo(sink, 1);
        PutEndTag(sink, root_->name_);
        const bool ok = sink.Flush();
        if (losses)
            *losses = stream_->Losses;
        return ok;
    }
    if (!IsCp1251()) {
        const QByteArray bytes = Text().toUtf8();
        return device.write(bytes) == bytes.size();
    }
    TDeviceSink sink(device, losses);
    PutDeclaration(sink, encoding_);
    root_->WriteTo(sink, 0);
    return sink.Flush();
}

QString XmlMoney2(Currency c)
{
    return QStringView(TXmlAmount(c)).toString();
}

TXmlAmount::TXmlAmount(Currency c)
{
    std::int64_t raw = c.Raw();
    const bool negative = raw < 0;
    if (negative)
        raw = -raw;
    std::int64_t cents = raw / 100;
    if (raw % 100 >= 50)
        ++cents;
    // Written from the right: every amount of a file comes through here.
    char16_t* const end = text_ + kRoom;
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
    start_ = int(p - text_);
}
