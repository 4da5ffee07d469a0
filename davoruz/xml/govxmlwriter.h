#pragma once

#include "platform/currency.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <vector>

// The one writer of the files for the tax authority and the pension fund:
// a document tree written in the authorities' readable layout — the
// declaration with its encoding, every element on a line of its own,
// indented by two blanks per level below the root, attributes in the order
// they were added, an element without children closed in its own tag
// ("<ДохВыч/>"), lines ended by CR LF. Text is escaped as XML requires.
class TXmlElementStore;

class TXmlElement {
public:
    // The element's children are made in the store, which outlives them.
    TXmlElement(QString name, TXmlElementStore& store) : name_(std::move(name)), store_(&store) {}

    const QString& Name() const { return name_; }
    // Adds the attribute (kept in this order; an existing one keeps its
    // place and takes the new value).
    TXmlElement& Attr(const QString& name, const QString& value);
    // Adds the attribute only when the value is not empty.
    TXmlElement& AttrIfNotEmpty(const QString& name, const QString& value);
    // A new last child.
    TXmlElement& Add(const QString& name);
    // A new last child holding the text (an empty text: an empty element).
    TXmlElement& Add(const QString& name, const QString& text);
    // The element's own text, written between its tags when it has no
    // children.
    TXmlElement& SetText(const QString& text);
    const QString& Text() const { return text_; }
    TXmlElement* Parent() const { return parent_; }
    int ChildCount() const { return childCount_; }
    const TXmlElement& Child(int index) const;
    QString AttrValue(const QString& name) const;

    void Write(QString& out, int level) const;
    // Writes the element to the sink (Put of text and of one character):
    // the text or, for a file, its bytes straight away.
    template <class Sink>
    void WriteTo(Sink& sink, int level) const;

private:
    QString name_;
    QString text_;
    QList<QPair<QString, QString>> attrs_;
    TXmlElementStore* store_;
    TXmlElement* parent_ = nullptr;
    // The children, linked in their order: the store owns them.
    TXmlElement* firstChild_ = nullptr;
    TXmlElement* lastChild_ = nullptr;
    TXmlElement* nextSibling_ = nullptr;
    int childCount_ = 0;
};

// The elements of one document below its root, made in blocks of many: a
// file of thousands of certificates costs a few large allocations instead
// of one per element, and is freed a block at a time. An element stays where
// it was made until the store goes.
class TXmlElementStore {
public:
    TXmlElementStore() = default;
    TXmlElementStore(const TXmlElementStore&) = delete;
    TXmlElementStore& operator=(const TXmlElementStore&) = delete;

    TXmlElement& Make(const QString& name);

private:
    // Each block is reserved once and never grows past it, so its elements
    // never move.
    std::vector<std::vector<TXmlElement>> blocks_;
};

class TGovXmlDocument {
public:
    // encoding: "windows-1251" (the text is written in code page 1251) or
    // "UTF-8".
    TGovXmlDocument(const QString& rootName, const QString& encoding = QStringLiteral("windows-1251"));
    // The root points into the document's own store: it stays in place.
    TGovXmlDocument(const TGovXmlDocument&) = delete;
    TGovXmlDocument& operator=(const TGovXmlDocument&) = delete;

    TXmlElement& Root() { return root_; }
    // The whole text, lines ended by CR LF.
    QString Text() const;
    // The bytes of the file in the declared encoding. Characters that code
    // page 1251 cannot hold are listed in losses (each once) and written as
    // "?"; losses may be nullptr.
    QByteArray Bytes(QString* losses = nullptr) const;

private:
    QString encoding_;
    TXmlElementStore store_;
    TXmlElement root_;
};

// Escapes &, <, >, ' and " as entity references.
QString XmlEscape(const QString& text);

// An amount with two decimals (halves away from zero), "." and no
// thousands separator, as the authorities' files write money.
QString XmlMoney2(Currency c);
