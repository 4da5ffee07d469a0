#pragma once

#include <QMenu>
#include <QPointer>
#include <QStringList>

class QLineEdit;

// The right-click menu of a text editor that lists reference books by
// name: choosing a book opens its list for one row, and the row's name is
// appended to the editor's text (one blank between). A read-only editor,
// or one that cannot take the focus, shows no menu.
class TRefPopupMenu : public QMenu {
    Q_OBJECT

public:
    TRefPopupMenu(QLineEdit* editor, const QStringList& bookNames);

    const QStringList& BookNames() const { return bookNames_; }
    QLineEdit* ServedEditor() const { return served_; }
    // Shows the menu at the global position when the editor may take a
    // name; false, and nothing shown, otherwise.
    bool PopupFor(const QPoint& globalPos);
    // The item of the book at index was chosen: its list opens for one row.
    void ItemChosen(int index);

private:
    QPointer<QLineEdit> editor_;
    QPointer<QLineEdit> served_;
    QStringList bookNames_;
};

inline const QString kRefPopupHint = QStringLiteral("Выбор из справочника по правой кнопке мыши");

// A menu with an item for each name that the current database's book list
// knows (captioned with the book's caption); nullptr when none is known.
// The editor owns it.
TRefPopupMenu* CreateRefPopup(QLineEdit* editor, const QStringList& bookNames);
// Gives the editor the menu of the books; an editor without a hint gets the
// hint "Выбор из справочника по правой кнопке мыши".
TRefPopupMenu* AttachRefPopup(QLineEdit* editor, const QStringList& bookNames);
// The menu of streets, districts and settlements.
TRefPopupMenu* AttachAddressPopup(QLineEdit* editor);
// The menu an editor was given; nullptr when none.
TRefPopupMenu* RefPopupOf(QLineEdit* editor);
