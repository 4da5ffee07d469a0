/*
 * GoogleTest finds these overloads through argument-dependent lookup, so they stay in the Qt
 * types' own namespace.
 */
#pragma once

// Readable values in test failure messages.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Hex keeps unprintable bytes visible: "A\n" gives bytes(41 0a).
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << "bytes(" << b.toHex(' ').toStdString() << ')';
}

inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
    *os << ']';
}

// A value without a string conversion leaves the parentheses empty, as in QRect().
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << v.typeName() << '(' << v.toString().toStdString() << ')';
}
