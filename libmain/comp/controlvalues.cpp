/*
 * Reads and writes the text of editors of different kinds, limits their length, and names, shows
 * and focuses them. The kind is found by a chain of casts, and memos go through MemoDocument so
 * that both text editors are treated alike. MemoLengthLimit supplies the length limit that those
 * editors lack. The focusing functions work up the chain of parents, because a control on a tab
 * page in the background can still be reached by switching to that page.
 */
#include "libmain/comp/controlvalues.h"

#include "libmain/comp/compstate.h"
#include "libmain/comp/fieldeditors.h"
#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

const char* const kMemoLimitName = "lwMemoMaxLength";

QTextDocument* MemoDocument(const QWidget* control)
{
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->document();
    if (auto* rich = qobject_cast<const QTextEdit*>(control))
        return rich->document();
    return nullptr;
}

// Joins the lines with single blanks after cutting blanks and control characters off their ends.
// Lines left empty disappear: "ab ", "" and "cd" give "ab cd". Leading blanks stay.
QString JoinMemoLines(const QTextDocument& doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line = block.text();
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1) <= u' ')
            --end;
        if (end > 0)
            lines << line.left(end);
    }
    return lines.join(u' ');
}

// Keeps a memo's document within a number of characters by cutting the
// surplus off the end of what was just inserted. The limit lives as a child
// of the memo, so it goes with it.
class MemoLengthLimit final : public QObject {
public:
    MemoLengthLimit(QWidget* memo, QTextDocument* doc) : QObject(memo), doc_(doc)
    {
        setObjectName(QLatin1String(kMemoLimitName));
        connect(doc, &QTextDocument::contentsChange, this, &MemoLengthLimit::Cut);
    }

    void SetLimit(int n)
    {
        limit_ = n;
        // Treats the whole text as just inserted, so that text already too long is cut at once.
        // The count includes the closing mark, which Cut trims off again.
        Cut(0, 0, doc_ ? doc_->characterCount() : 0);
    }

private:
    void Cut(int position, int /*removed*/, int added)
    {
        // A limit of 0 or less means none. Removing text fires contentsChange again, and cutting_
        // stops that nested call.
        if (!doc_ || cutting_ || limit_ <= 0)
            return;
        const int length = doc_->characterCount() - 1; // without the closing paragraph mark
        const int surplus = length - limit_;
        if (surplus <= 0)
            return;
        // With a limit of 10 and 5 characters inserted at position 3 into 8, the length is 13 and
        // the surplus 3. The end is 8 and the start 5, so the last three inserted characters go
        // and the old text after them stays.
        const int end = std::min(position + added, length);
        const int start = std::max(0, end - surplus);
        cutting_ = true;
        QTextCursor cursor(doc_);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cutting_ = false;
    }

    QPointer<QTextDocument> doc_;
    int limit_ = 0;
    bool cutting_ = false;
};

// The tab widget whose page w is, or nullptr.
QTabWidget* TabWidgetOfPage(const QWidget* w)
{
    // QTabWidget keeps its pages in an inner stacked widget, so a page's tab widget is its
    // grandparent. indexOf rules out a widget that merely sits in a similar nesting.
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(const_cast<QWidget*>(w)) >= 0 ? tabs : nullptr;
}

} // namespace

QString GetControlText(const QWidget* control)
{
    if (!control)
        return QString();
    if (const QTextDocument* doc = MemoDocument(control)) {
        auto* field = dynamic_cast<const IFldMemoEdit*>(control);
        // Only a memo that says its line breaks are to be kept returns them; any other memo,
        // including a plain Qt one, is joined into one line.
        if (field && !field->RemoveHard())
            return doc->toPlainText();
        return JoinMemoLines(*doc);
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    // Kinds not handled above, check boxes among them, read as empty.
    return QString();
}

void SetControlValue(QWidget* control, const QString& text)
{
    if (!control)
        return;
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        bool ok = false;
        // Any whole number other than 0 checks the box; "0", an empty text and text that is no
        // number uncheck it.
        const bool checked = text.trimmed().toInt(&ok) != 0 && ok;
        if (box->isChecked() != checked)
            box->setChecked(checked);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->setPlainText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            // A fixed list can only show its own items: the first one equal apart from case is
            // chosen, and without a match the selection stays.
            for (int i = 0; i < combo->count(); ++i) {
                if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
                    combo->setCurrentIndex(i);
                    break;
                }
            }
        }
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    }
}

void SetControlMaxLength(QWidget* control, int n)
{
    if (!control)
        return;
    // 32767 is a line edit's own default, its "no limit".
    const int lineLimit = n > 0 ? n : 32767;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setMaxLength(lineLimit);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Only an editable combo box has a line edit; for a fixed list the limit has no effect.
        if (combo->lineEdit())
            combo->lineEdit()->setMaxLength(lineLimit);
    } else if (QTextDocument* doc = MemoDocument(control)) {
        // An existing limit is reused, so repeated calls change the number instead of stacking
        // several limiters on one document.
        auto* limit = control->findChild<MemoLengthLimit*>(QLatin1String(kMemoLimitName), Qt::FindDirectChildrenOnly);
        if (!limit)
            limit = new MemoLengthLimit(control, doc);
        limit->SetLimit(n);
    }
}

QString ControlMessageText(const QString& msg, const QWidget* control)
{
    if (!control)
        return msg;
    // The interface is no base of QWidget, so this is a cast across the object and needs
    // dynamic_cast; plain Qt controls give null.
    auto* field = dynamic_cast<const ILwEditCustom*>(control);
    QString label = field ? GetControlText(field->LabelControl()) : QString();
    // Without a label of its own the editor is named by the caption the
    // layout put before it (a form row's label is the editor's buddy), so
    // that the user learns which field is meant.
    if (label.isEmpty() && control->parentWidget())
        for (const QLabel* caption : control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (caption->buddy() == control) {
                // Drops the mark of the shortcut key, so "&Name" is shown as "Name". text()
                // returns a copy, and the caption itself is unchanged.
                label = caption->text().remove(u'&');
                break;
            }
    return label.isEmpty() ? msg : msg + QStringLiteral("\r\n") + label;
}

void ShowControlMessage(const QString& msg, const QWidget* control)
{
    ShowMessage(ControlMessageText(msg, control));
}

bool IsWindowedControl(const QWidget* control)
{
    return control && !qobject_cast<const QLabel*>(control);
}

bool IsControlReachable(const QWidget* control)
{
    if (!IsWindowedControl(control) || !control->isEnabled())
        return false;
    // Goes up to and including the window, then stops, so the windows that own it do not count.
    for (const QWidget* w = control; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (QTabWidget* tabs = TabWidgetOfPage(w)) {
            // A page in the background is hidden by its stack, so GetCompVisible would wrongly
            // rule it out. What counts for a page is whether its tab is visible or it is the
            // current one.
            if (!tabs->isTabVisible(tabs->indexOf(const_cast<QWidget*>(w))) && tabs->currentWidget() != w)
                return false;
        } else if (!GetCompVisible(w)) {
            return false;
        }
    }
    return true;
}

void FocusControlShowPages(QWidget* control)
{
    if (!IsWindowedControl(control))
        return;
    try {
        for (QWidget* w = control; w && !w->isWindow(); w = w->parentWidget()) {
            QTabWidget* tabs = TabWidgetOfPage(w);
            if (!tabs)
                continue;
            if (!tabs->isTabVisible(tabs->indexOf(w)))
                return;
            if (tabs->currentWidget() != w) {
                tabs->setCurrentWidget(w);
                // A handler of the page change may have switched back; the focus then stays where
                // it is.
                if (tabs->currentWidget() != w)
                    return;
            }
            // Only the nearest enclosing page is brought to the front.
            break;
        }
        // Comes after the switch, because a control on a hidden page cannot take the focus at
        // once.
        control->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        // A page-change handler or the focusing failed; the message was shown.
    }
}

void PressWhenFocused(QAbstractButton* button)
{
    if (!IsControlReachable(button))
        return;
    FocusControlShowPages(button);
    // Moving the focus runs the focus-out handling of the editor left behind, which may take the
    // focus elsewhere. The click happens only if the button really got it.
    if (button->window()->focusWidget() == button)
        button->click();
}
