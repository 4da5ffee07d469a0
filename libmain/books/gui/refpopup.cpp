/*
 * Lets the user append names picked from reference books to a text editor. AttachRefPopup has
 * CreateRefPopup build the menu and ties the editor's context menu request to PopupFor, which
 * records the editor it opened for. A triggered item then calls ItemChosen, which reads that
 * record. Books are looked up by name again at the moment of choice, so the menu holds names and
 * not book pointers.
 */
#include "libmain/books/gui/refpopup.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/refs/reflist.h"

#include <QLineEdit>

TRefPopupMenu::TRefPopupMenu(QLineEdit* editor, const QStringList& bookNames)
    : QMenu(editor), editor_(editor), bookNames_(bookNames)
{
    setObjectName(QStringLiteral("RefPopup"));
}

bool TRefPopupMenu::PopupFor(const QPoint& globalPos)
{
    // Cleared before the checks, so that after a refused request ItemChosen finds no editor and
    // does nothing.
    served_.clear();
    if (!editor_ || editor_->isReadOnly() || !editor_->isEnabled() || editor_->focusPolicy() == Qt::NoFocus)
        return false;
    editor_->setFocus(Qt::PopupFocusReason);
    served_ = editor_;
    popup(globalPos);
    return true;
}

void TRefPopupMenu::ItemChosen(int index)
{
    QLineEdit* editor = served_;
    TRefListClass* list = CurRefList();
    TCustomRef* book = editor && list ? list->RefByName(bookNames_.value(index)) : nullptr;
    if (!book)
        return;
    QVariant code = book->EmptyCode();
    QString text;
    // A cancelled choice leaves the text as it was. LocateCode must succeed before GetValue, which
    // reads the book's current row.
    if (!book->SelectRecord(code, text, false, true) || !book->LocateCode(code))
        return;
    const QString name = book->GetValue(QStringLiteral("name")).toString();
    if (name.isEmpty() || !editor)
        return;
    QString current = editor->text().trimmed();
    if (!current.isEmpty())
        current += u' ';
    editor->setText(current + name);
    // setText emits neither textEdited nor editingFinished, so an editor tied to a record is
    // called explicitly here.
    if (auto* fldEdit = dynamic_cast<TLwEditCustom*>(editor))
        fldEdit->EditorUpdateRecord();
    else if (auto* refEdit = qobject_cast<TRefFieldEdit*>(editor))
        refEdit->Commit();
}

TRefPopupMenu* CreateRefPopup(QLineEdit* editor, const QStringList& bookNames)
{
    TRefListClass* list = CurRefList();
    if (!editor || !list)
        return nullptr;
    auto* menu = new TRefPopupMenu(editor, bookNames);
    for (int i = 0; i < bookNames.size(); ++i) {
        TCustomRef* book = list->RefByName(bookNames.at(i));
        if (!book)
            continue;
        QAction* item = menu->addAction(book->GetCaption());
        item->setObjectName(QStringLiteral("NRefPopup%1").arg(i));
        // The index counts bookNames, not menu items: if the second of three names is unknown, the
        // two items carry 0 and 2.
        QObject::connect(item, &QAction::triggered, menu, [menu, i] { menu->ItemChosen(i); });
    }
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

TRefPopupMenu* AttachRefPopup(QLineEdit* editor, const QStringList& bookNames)
{
    TRefPopupMenu* menu = CreateRefPopup(editor, bookNames);
    if (!menu)
        return nullptr;
    if (TRefPopupMenu* old = RefPopupOf(editor); old && old != menu)
        old->deleteLater();
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    // With the menu as context object, the connection ends when the menu is destroyed.
    QObject::connect(editor, &QWidget::customContextMenuRequested, menu,
                     [editor, menu](const QPoint& pos) { menu->PopupFor(editor->mapToGlobal(pos)); });
    if (editor->toolTip().isEmpty())
        editor->setToolTip(kRefPopupHint);
    return menu;
}

TRefPopupMenu* AttachAddressPopup(QLineEdit* editor)
{
    return AttachRefPopup(editor, {QStringLiteral("улицы"), QStringLiteral("районы"), QStringLiteral("города")});
}

TRefPopupMenu* RefPopupOf(QLineEdit* editor)
{
    const QList<TRefPopupMenu*> menus = editor->findChildren<TRefPopupMenu*>(Qt::FindDirectChildrenOnly);
    return menus.isEmpty() ? nullptr : menus.last();
}
