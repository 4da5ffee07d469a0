#pragma once

#include "platform/currency.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <vector>

// The one writer of the files for the tax authority and the pension fund:
// a document tree written in the authorities' readable layout — the
// declaration with its encoding, every element on a line of its own,
// indented by two blanks per level below the root, attributes in the order
// they were added, an element without children closed in its own tag
// ("<ДохВыч/>"), lines ended by CR LF. Text is escaped as XML requires.
//
// Names, values and texts are copied into the document when they are given:
// the views a caller passes need not outlive the call.
class TXmlElementStore;
class TXmlPart;
struct TGovXmlAttr;
struct TGovXmlStream;

class TXmlElement {
public:
    QStringView Name() const { return name_; }
    // Adds the attribute (kept in this order; an existing one keeps its
    // place and takes the new value).
    TXmlElement& Attr(QStringView name, QStringView value);
    // Adds the attribute only when the value is not empty.
    TXmlElement& AttrIfNotEmpty(QStringView name, QStringView value);
    // A new last child.
    TXmlElement& Add(QStringView name);
    // A new last child holding the text (an empty text: an empty element).
    TXmlElement& Add(QStringView name, QStringView text);
    // The element's own text, written between its tags when it has no
    // children.
    TXmlElement& SetText(QStringView text);
    // A new last child: the part's tree as it stands now. The document keeps
    // what the tree writes, not its elements: the child is that text (its
    // name is the part's root's, and it has no attributes or children to
    // look at or to change). A document in code page 1251 keeps it as the
    // bytes of its file where the page holds every character of it, or,
    // when the document is written as it is built
    // (TGovXmlDocument::WritePartsTo), writes it to the file at once and
    // keeps nothing. The part may then be started anew.
    void AddPart(TXmlPart& part);
    // The element's own text (none for a part kept as bytes).
    QStringView Text() const { return text_; }
    TXmlElement* Parent() const { return parent_; }
    int ChildCount() const { return childCount_; }
    const TXmlElement& Child(int index) const;
    QString AttrValue(QStringView name) const;

    void Write(QString& out, int level) const;
    // Writes the element to the sink (Put of text and of one character):
    // the text or, for a file, its bytes straight away.
    template <class Sink>
    void WriteTo(Sink& sink, int level) const;

private:
    friend class TXmlElementStore;
    friend class TGovXmlDocument;
    // The start tag with its attributes, without its closing ">".
    template <class Sink>
    void WriteOpening(Sink& sink, int level) const;
    // Made by the store only, with a name it keeps.
    TXmlElement(QStringView name, TXmlElementStore& store) : name_(name), store_(&store) {}
    TXmlElement& Link(TXmlElement& child);

    QStringView name_;
    QStringView text_;
    TXmlElementStore* store_;
    // The attributes and the children, linked in their order: the store
    // owns them.
    TGovXmlAttr* firstAttr_ = nullptr;
    TXmlElement* parent_ = nullptr;
    TXmlElement* firstChild_ = nullptr;
    TXmlElement* lastChild_ = nullptr;
    TXmlElement* nextSibling_ = nullptr;
    int childCount_ = 0;
    // A part added whole: text_, or else bytes_ in code page 1251, is what
    // it writes, its lines indented.
    bool written_ = false;
    QByteArrayView bytes_;
};

// Everything of one document: its elements, their attributes and the text
// of names, values and texts, laid one after another in blocks of many, in
// the order they were made. A file of thousands of certificates costs a few
// hundred large allocations instead of several per element, is written by
// a walk that mostly goes forward in memory, and is freed a block at a
// time. Nothing made here moves or is freed before the store goes.
class TXmlElementStore {
public:
    TXmlElementStore() = default;
    TXmlElementStore(const TXmlElementStore&) = delete;
    TXmlElementStore& operator=(const TXmlElementStore&) = delete;

    TXmlElement& Make(QStringView name);
    TGovXmlAttr& MakeAttr(QStringView name, QStringView value);
    // A copy of the text that lives as long as the store (or until Clear).
    QStringView Keep(QStringView text);
    // The same for bytes.
    QByteArrayView Keep(QByteArrayView bytes);
    // Drops everything made here; the first block is used again.
    void Clear();
    // The characters of the texts kept so far (Keep): most of a document
    // of many parts, whose file is sized by it before it is written.
    std::size_t KeptCharacters() const { return kept_; }
    std::size_t KeptBytes() const { return keptBytes_; }
    // Parts added to the elements made here are kept in code page 1251
    // (TXmlElement::AddPart): the store is a file's in that page.
    void KeepPartsInCp1251() { partsInCp1251_ = true; }
    bool PartsInCp1251() const { return partsInCp1251_; }
    // Where the parts added to the document's root go as they are added
    // (TGovXmlDocument::WritePartsTo); nullptr while they are kept.
    void WritePartsTo(TGovXmlStream* stream) { stream_ = stream; }
    TGovXmlStream* PartsStream() const { return stream_; }

private:
    void* Allocate(std::size_t bytes, std::size_t alignment);

    // Blocks of one size, the first of them used again after Clear; a long
    // text has a block of its own among the large ones.
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::vector<std::unique_ptr<std::byte[]>> large_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t kept_ = 0;
    std::size_t keptBytes_ = 0;
    bool partsInCp1251_ = false;
    TGovXmlStream* stream_ = nullptr;
};

// One of many like parts of a document (a certificate of a file of
// thousands), built apart and added whole (TXmlElement::AddPart). Each part
// is built in the same small store, used again from part to part, so its
// elements stay in the processor's cache while they are made and written,
// and the document holds only the parts' text instead of a tree of all of
// them.
class TXmlPart {
public:
    TXmlPart() = default;
    TXmlPart(const TXmlPart&) = delete;
    TXmlPart& operator=(const TXmlPart&) = delete;

    // Drops what the part held (the elements taken from it before are
    // gone) and starts it anew with its root element.
    TXmlElement& Start(QStringView rootName);

private:
    friend class TXmlElement;
    TXmlElementStore store_;
    TXmlElement* root_ = nullptr;
    // The text of the part, written here before the document keeps it, and
    // its bytes in code page 1251 for a document in that page.
    std::vector<char16_t> text_;
    std::vector<char> bytes_;
};

class TGovXmlDocument {
public:
    // encoding: "windows-1251" (the text is written in code page 1251) or
    // "UTF-8".
    TGovXmlDocument(const QString& rootName, const QString& encoding = QStringLiteral("windows-1251"));
    // The root lives in the document's own store: it stays in place.
    TGovXmlDocument(const TGovXmlDocument&) = delete;
    TGovXmlDocument& operator=(const TGovXmlDocument&) = delete;
    ~TGovXmlDocument();

    TXmlElement& Root() { return *root_; }
    // The whole text, lines ended by CR LF.
    QString Text() const;
    // The bytes of the file in the declared encoding. Characters that code
    // page 1251 cannot hold are listed in losses (each once) and written as
    // "?"; losses may be nullptr.
    QByteArray Bytes(QString* losses = nullptr) const;
    // The same bytes written to the device as they are made, a piece at a
    // time: a file of thousands of parts is never held whole in memory
    // beside them. False where the device took less than it was given.
    bool Write(QIODevice& device, QString* losses = nullptr) const;
    // A document in code page 1251 of thousands of parts written as it is
    // built: from the first part added to the root on, all that stands
    // before that part goes to the device, then each part as it is added,
    // encoded straight into the file's buffer; nothing of it is kept. Write
    // to the same device then writes the rest, and tells the losses of the
    // whole file. The file is never held in memory beside the rows it is
    // made of; once a part went, Text and Bytes no longer give the whole
    // document. A document in UTF-8 keeps its parts as before.
    void WritePartsTo(QIODevice& device);

private:
    bool IsCp1251() const;

    QString encoding_;
    TXmlElementStore store_;
    TXmlElement* root_;
    std::unique_ptr<TGovXmlStream> stream_;
};

// Escapes &, <, >, ' and " as entity references.
QString XmlEscape(QStringView text);

// An amount with two decimals (halves away from zero), "." and no
// thousands separator, as the authorities' files write money.
QString XmlMoney2(Currency c);

// The text XmlMoney2 gives, made in place without a string of its own: the
// amounts of a file are added as values (TXmlElement::Attr copies them).
class TXmlAmount {
public:
    explicit TXmlAmount(Currency c);
    operator QStringView() const { return QStringView(text_ + start_, kRoom - start_); }

private:
    static constexpr int kRoom = 32;
    char16_t text_[kRoom];
    int start_;
};
