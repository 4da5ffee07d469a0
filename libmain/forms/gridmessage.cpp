/*
 * Shows the log of a long process in one window that is kept between its messages. ProgressView
 * creates the window in Open, adds lines in Refresh, and in Close either deletes it or runs it
 * modally until the user closes it. Closing by the user ends in closeEvent, which marks the log
 * cancelled and saves the tick. Events are pumped by hand so that the window repaints and reacts
 * while the process is busy.
 */
#include "libmain/forms/gridmessage.h"

#include "libmain/comp/lwformini.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/progress.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("TGridMessage");
const QString kCloseKey = QStringLiteral("Close");

class ProgressView final : public TProgressView {
public:
    void Open(TProgressLog& log, const QString& caption, bool buttons, bool closeDefault, bool onTop) override
    {
        // A window left from an earlier Open is reused, so its title, text, tick and panel are all
        // set again below.
        if (!window_)
            window_ = new TGridMessage();
        TGridMessage& w = *window_;
        w.SetLog(&log);
        const TLwSqlIniFile* settings = ProgramSettings();
        // The stored tick wins; closeDefault counts only when there are no settings or no stored
        // value.
        w.EClose()->setChecked(settings ? settings->ReadBool(kSection, kCloseKey, closeDefault) : closeDefault);
        w.setWindowTitle(caption);
        w.EMess()->clear();
        w.PBtn()->setVisible(buttons);
        w.LBreak()->setVisible(buttons);
        // Qt hides a window when its flags change, so show() has to come after this line.
        w.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        w.show();
        QCoreApplication::processEvents();
    }
    void Refresh(TProgressLog& log) override
    {
        if (window_)
            window_->ShowLog(log);
        else
            log.MarkShown();
        // A click on the cancel button is delivered here, in the middle of the process.
        QCoreApplication::processEvents();
    }
    void Close(TProgressLog& log) override
    {
        if (!window_)
            return;
        // The last lines are added before the tick is looked at, so a window that stays has the
        // full log.
        window_->ShowLog(log);
        if (window_->EClose()->isChecked()) {
            Free();
            return;
        }
        TGridMessage& w = *window_;
        // closeEvent refuses to close while the panel is hidden, so a window opened without
        // buttons must get them now or the modal run could not be ended.
        w.PBtn()->show();
        // A visible window is hidden first because a change of modality takes effect only when a
        // window is shown again.
        if (w.isVisible())
            w.hide();
        w.setWindowFlag(Qt::WindowStaysOnTopHint, false);
        QCoreApplication::processEvents();
        w.BtnBreak()->setText(QStringLiteral("Закрыть"));
        RunModal(w);
        Free();
    }
    void Free() override
    {
        // Deleting null does nothing, so Free can be called with no window open. The next Open
        // then makes a new one.
        delete window_.data();
        window_ = nullptr;
    }

    QPointer<TGridMessage> window_;
};

ProgressView& View()
{
    // Built on first use and shared by InstallProgressWindow and ProgressWindow, so both speak of
    // the same window.
    static ProgressView view;
    return view;
}

} // namespace

TGridMessage::TGridMessage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GridMessage"));
    resize(331, 300);
    auto* layout = new QVBoxLayout(this);
    lProcess_ = new QLabel(QStringLiteral("Идет процесс обработки данных"), this);
    lProcess_->setObjectName(QStringLiteral("LProcess"));
    lProcess_->setAlignment(Qt::AlignCenter);
    lBreak_ = new QLabel(QStringLiteral("(Для отмены - нажмите Enter или Alt+F4)"), this);
    lBreak_->setObjectName(QStringLiteral("LBreak"));
    lBreak_->setAlignment(Qt::AlignCenter);
    eMess_ = new QPlainTextEdit(this);
    eMess_->setObjectName(QStringLiteral("EMess"));
    eMess_->setReadOnly(true);
    eMess_->setLineWrapMode(QPlainTextEdit::NoWrap);
    pBtn_ = new QWidget(this);
    pBtn_->setObjectName(QStringLiteral("PBtn"));
    auto* buttons = new QHBoxLayout(pBtn_);
    // The button stands 4 pixels from the panel's right edge.
    buttons->setContentsMargins(4, 2, 4, 2);
    eClose_ = new QCheckBox(QStringLiteral("По завершении закрывать"), pBtn_);
    eClose_->setObjectName(QStringLiteral("EClose"));
    btnBreak_ = new QPushButton(QStringLiteral("Отмена"), pBtn_);
    btnBreak_->setObjectName(QStringLiteral("BtnBreak"));
    // Enter presses this button, and its click goes through close() like the window's close box.
    btnBreak_->setDefault(true);
    buttons->addWidget(eClose_);
    buttons->addStretch();
    buttons->addWidget(btnBreak_);
    layout->addWidget(lProcess_);
    layout->addWidget(lBreak_);
    layout->addWidget(eMess_, 1);
    layout->addWidget(pBtn_);
    connect(btnBreak_, &QPushButton::clicked, this, &QWidget::close);
    formIni_ = new TLwFormIni(this);
}

TGridMessage::~TGridMessage() = default;

void TGridMessage::ShowLog(TProgressLog& log)
{
    const std::vector<QString>& lines = log.Lines();
    // The count is cut to the size of the log, so that the index shown - 1 below stays inside it.
    const int shown = std::min(log.ShownCount(), static_cast<int>(lines.size()));
    QTextDocument* document = eMess_->document();
    if (shown == 0)
        eMess_->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    if (shown > 0) {
        // The line that was on top has got the time of its step since.
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(lines[static_cast<size_t>(shown - 1)]);
    }
    if (static_cast<size_t>(shown) < lines.size()) {
        QString text;
        for (size_t i = lines.size(); i-- > static_cast<size_t>(shown);) {
            text += lines[i];
            // Each new line ends with a break, except the oldest one in an empty memo: 3 first
            // lines give two breaks and no blank line at the bottom.
            if (i > static_cast<size_t>(shown) || shown > 0)
                text += u'\n';
        }
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(text);
    }
    cursor.endEditBlock();
    log.MarkShown();
}

QStringList TGridMessage::Lines() const
{
    const QString text = eMess_->toPlainText();
    // Splitting an empty text would give a list with one empty string, hence the separate case.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TGridMessage::closeEvent(QCloseEvent* event)
{
    // isHidden() tells whether the panel itself was hidden; isVisible() would also be false
    // whenever the window is not on screen.
    if (pBtn_->isHidden()) {
        // A process that offered no cancel cannot be stopped here.
        event->ignore();
        return;
    }
    // The event is refused and the window only hidden, as ProgressView still uses the object and
    // deletes it in Free.
    event->ignore();
    hide();
    if (log_)
        log_->SetCancelled(true);
    if (TLwSqlIniFile* settings = ProgramSettings())
        settings->WriteBool(kSection, kCloseKey, eClose_->isChecked());
    // Ends the modal run started by ProgressView::Close; during the process the window is not
    // modal and hiding is enough.
    if (isModal())
        done(QDialog::Rejected);
}

void TGridMessage::reject()
{
    // Esc in a dialog calls reject(), which by itself would hide the window past closeEvent. Going
    // through close() applies the same rules to it.
    close();
}

void InstallProgressWindow()
{
    SetProgressView(&View());
}

TGridMessage* ProgressWindow()
{
    return View().window_;
}
