#pragma once

#include <QAction>

// An item of the reference-book menu: the book's caption, and the book's
// number as Tag (also the action's data), so that a click tells which book
// to open.
class TLwTBItemRef : public QAction {
    Q_OBJECT
public:
    TLwTBItemRef(const QString& caption, int number, QObject* parent = nullptr);

    int Tag() const { return data().toInt(); }
};
