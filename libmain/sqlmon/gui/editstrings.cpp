/*
 * Lets the user edit a string list as plain text, one item per line. EditStringListDialog joins
 * the list into the memo, runs the dialog modally and splits the text back; on any result but
 * Accepted the caller's list is left untouched.
 */
#include "libmain/sqlmon/gui/editstrings.h"

#include "libmain/sqlmon/gui/dialogparts.h"
#include "libmain/sqlmon/gui/sqldialogrunner.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormEditStrings::TFormEditStrings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormEditStrings"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo"));
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(13);
    memo_->setFont(font);
    layout->addWidget(memo_);
    layout->addLayout(OkCancelRow(this, "BtnOk", QStringLiteral("ОК"), "BtnCancel"));
    resize(420, 320);
}

bool EditStringListDialog(const QString& title, QStringList& list, QWidget* parent)
{
    TFormEditStrings dialog(parent);
    dialog.setWindowTitle(title);
    dialog.Memo()->setPlainText(list.join(u'\n'));
    if (RunSqlDialog(dialog) != QDialog::Accepted)
        return false;
    const QString text = dialog.Memo()->toPlainText();
    // The text is split untrimmed, so "a\n\nb\n" gives four items: "a", "", "b" and "". The blank
    // check is needed because splitting an empty text would give one empty item, not an empty
    // list.
    list = text.trimmed().isEmpty() ? QStringList() : text.split(u'\n');
    return true;
}
