#pragma once

#include "platform/currency.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

// The one writer of the files for the tax authority and the pension fund:
// a document tree written in the authorities' readable layout — the
// declaration with its encoding, every element on a line of its own,
// indented by two blanks per level below the root, attributes in the order
// they were added, an element without children closed in its own tag
// ("<ДохВыч/>"), lines ended by CR LF. Text is escaped as XML requires.
class TXmlElement {
public:
    explicit TXmlElement(QString name) : name_(std::move(name)) {}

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
    int ChildCount() const { return static_cast<int>(children_.size()); }
    const TXmlElement& Child(int index) const { return *children_.at(index); }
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
    std::vector<std::unique_ptr<TXmlElement>> children_;
    TXmlElement* parent_ = nullptr;
};

class TGovXmlDocument {
public:
    // encoding: "windows-1251" (the text is written in code page 1251) or
    // "UTF-8".
    TGovXmlDocument(const QString& rootName, const QString& encoding = QStringLiteral("windows-1251"));

    TXmlElement& Root() { return root_; }
    // The whole text, lines ended by CR LF.
    QString Text() const;
    // The bytes of the file in the declared encoding. Characters that code
    // page 1251 cannot hold are listed in losses (each once) and written as
    // "?"; losses may be nullptr.
    QByteArray Bytes(QString* losses = nullptr) const;

private:
    QString encoding_;
    TXmlElement root_;
};

// Escapes &, <, >, ' and " as entity references.
QString XmlEscape(const QString& text);

// An amount with two decimals (halves away from zero), "." and no
// thousands separator, as the authorities' files write money.
QString XmlMoney2(Currency c);
