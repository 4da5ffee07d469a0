#pragma once

#include <QString>

#include <functional>

class QObject;

// The look-up behaviour a book gives its editors lives with the windows
// (above the books): the windows register a maker under the book's kind, and
// the book asks for it when an editor binds it. No maker: no eventer.
using TRefEventerMaker = std::function<QObject*(QObject* editor)>;
void SetRefEventerMaker(const QString& kind, TRefEventerMaker maker);
QObject* MakeRefEventer(const QString& kind, QObject* editor);
