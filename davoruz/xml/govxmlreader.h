#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

// The files the tax office sends back, read as a tree of elements with their
// attributes. A file declared "windows-1251" is decoded by the system's code
// page 1251 (other declarations by the XML reader); a file that is cut
// short, broken or not in its declared code page is refused whole with a
// message naming the file, the line and the column.
struct TXmlNode {
    QString Name;
    // The element's own text (its character data, blanks included).
    QString Text;
    QHash<QString, QString> Attributes;
    QList<std::shared_ptr<TXmlNode>> Children;

    // The attribute's text; empty when absent.
    QString Attr(const QString& name) const { return Attributes.value(name); }
    bool Has(const QString& name) const { return Attributes.contains(name); }
    // Every descendant of the name, in document order (depth-first).
    QList<const TXmlNode*> Descendants(const QString& name) const;
    // The first descendant of the name depth-first; nullptr without one.
    const TXmlNode* First(const QString& name) const;
};

// The root element of the file; throws Exception with the reason.
std::shared_ptr<TXmlNode> ReadGovXml(const QString& path);
