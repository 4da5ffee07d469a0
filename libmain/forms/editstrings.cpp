/*
 * Shows a list of strings as one text in a modal dialog and, when it is editable and accepted,
 * cuts the text back into the caller's list. The dialog class only arranges the memo;
 * EditStringsDialog does the conversion both ways.
 */
#include "libmain/forms/editstrings.h"

#include "libmain/comp/modalrunner.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormEditStrings::TFormEditStrings(QWidget* parent) : TEditForm(parent)
{
    setObjectName(QStringLiteral("FormEditStrings"));
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    memo_ = new QPlainTextEdit(Body());
    memo_->setObjectName(QStringLiteral("Memo"));
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    memo_->setFont(font);
    layout->addWidget(memo_);
    BtnOk()->setText(QStringLiteral("ОК"));
    BtnOk()->setDefault(true);
    setFocusProxy(memo_);
    resize(420, 320);
}

bool EditStringsDialog(const QString& caption, QStringList& list, bool editable, QWidget* parent)
{
    TFormEditStrings dialog(parent);
    dialog.setWindowTitle(caption);
    const QString text = list.join(u'\n');
    // A list of blank lines alone opens as an empty memo.
    dialog.Memo()->setPlainText(text.trimmed().isEmpty() ? QString() : text);
    if (!editable) {
        dialog.BtnCancel()->setText(QStringLiteral("Выход"));
        dialog.BtnOk()->hide();
        dialog.Memo()->setReadOnly(true);
    }
    // Any other ending leaves the caller's list untouched.
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    if (editable) {
        const QString typed = dialog.Memo()->toPlainText();
        // Splitting an empty text would give one empty string, so blank text is handled apart.
        // Blank lines between others stay: "a", "", "b" come back as three entries.
        list = typed.trimmed().isEmpty() ? QStringList() : typed.split(u'\n');
    }
    return true;
}
