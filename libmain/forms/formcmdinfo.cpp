/*
 * Shows the given lines in a read-only dialog that the first key press ends. The memo fills the
 * window and receives the keys, so the dialog watches it through an event filter.
 */
#include "libmain/forms/formcmdinfo.h"

#include "libmain/comp/modalrunner.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFormCmdInfo::TFormCmdInfo(const QStringList& lines, const QStringList& arguments, QWidget* parent)
    : QDialog(parent), eInfo_(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("FormCmdInfo"));
    eInfo_->setObjectName(QStringLiteral("eInfo"));
    eInfo_->setReadOnly(true);
    eInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    eInfo_->setFont(font);
    QPalette pal = eInfo_->palette();
    pal.setColor(QPalette::Text, QColor(0, 0, 128));
    eInfo_->setPalette(pal);
    eInfo_->setPlainText(lines.join(u'\n'));
    eInfo_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(eInfo_);
    QString caption;
    // Every argument gets a space in front, the first one too: "app" and "-h" give " app -h".
    for (const QString& a : arguments)
        caption += u' ' + a.trimmed();
    setWindowTitle(caption);
    resize(640, 400);
}

bool TFormCmdInfo::eventFilter(QObject* watched, QEvent* event)
{
    // Answering true keeps the key from the memo, which would otherwise scroll on the arrows. A
    // modifier alone, such as Shift, is a key press too and closes the window.
    if (watched == eInfo_ && event->type() == QEvent::KeyPress) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowCmdInfo(const QStringList& lines, const QStringList& arguments)
{
    TFormCmdInfo form(lines, arguments);
    RunModal(form);
}
