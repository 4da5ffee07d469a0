/*
 * Shows one system message in a dialog and also serves as the editor for writing one. The
 * constructor builds the widgets of both uses and hides those for composing; SetComposeMode swaps
 * them in and sets compose_, which then decides where Subject reads from and what showing and
 * closing the window do. The mode has to be chosen before the window is shown, because the subject
 * history is loaded on show. History, last subject and saved texts live in the program settings,
 * and ShowPopupMessage opens a self-owned, non-modal viewer.
 */
#include "libmain/messages/gui/formpopupmessage.h"

#include "libmain/messages/messagelist.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kPopupSection = QStringLiteral("PopupMessage");
// The whole history under one key, joined with ";"; the saved texts instead have a section with
// one numbered key per text.
const QString kSubjectsKey = QStringLiteral("Subjects");
const QString kSubjectKey = QStringLiteral("Subject");
const QString kSavedSection = QStringLiteral("FormPopupMessage_EMess");

QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The object name is part of the contract: other code reaches child widgets of this window through
// findChild.
QLabel* Value(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TFormPopupMessage::TFormPopupMessage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPopupMessage"));
    setWindowTitle(QStringLiteral("Сообщение"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout;
    grid->addWidget(Caption(QStringLiteral("АРМ:"), this), 0, 0);
    lArm_ = Value("LArm", this);
    grid->addWidget(lArm_, 0, 1);
    grid->addWidget(Caption(QStringLiteral("От кого:"), this), 1, 0);
    lSender_ = Value("LSender", this);
    grid->addWidget(lSender_, 1, 1);
    auto* lAddr = Caption(QStringLiteral("Дата/Время:"), this);
    // Named because the list of users looks this caption up and turns it into "Кому:" when it
    // opens the window for composing.
    lAddr->setObjectName(QStringLiteral("lAddr"));
    grid->addWidget(lAddr, 2, 0);
    lTime_ = Value("LTime", this);
    grid->addWidget(lTime_, 2, 1);
    grid->addWidget(Caption(QStringLiteral("Тема:"), this), 3, 0);
    lSubj_ = Value("lSubj", this);
    // Shares the row with lSubj_; only one of the two is visible at a time, by mode.
    eSubj_ = new QComboBox(this);
    eSubj_->setObjectName(QStringLiteral("eSubj"));
    eSubj_->setEditable(true);
    // Pressing Enter must not add entries: the list changes only when it is loaded and in
    // SendClick, which keeps it free of duplicates and limited in length.
    eSubj_->setInsertPolicy(QComboBox::NoInsert);
    eSubj_->hide();
    auto* subject = new QHBoxLayout;
    subject->addWidget(lSubj_, 1);
    subject->addWidget(eSubj_, 1);
    btnSave_ = new QToolButton(this);
    btnSave_->setObjectName(QStringLiteral("BtnSave"));
    btnSave_->setText(QStringLiteral("Запомнить"));
    btnSave_->setToolTip(QStringLiteral("Запомнить сообщение"));
    btnLoad_ = new QToolButton(this);
    btnLoad_->setObjectName(QStringLiteral("BtnLoad"));
    btnLoad_->setText(QStringLiteral("Выбрать"));
    btnLoad_->setToolTip(QStringLiteral("Выбрать сообщение"));
    btnSave_->hide();
    btnLoad_->hide();
    subject->addWidget(btnSave_);
    subject->addWidget(btnLoad_);
    grid->addLayout(subject, 3, 1);
    grid->setColumnStretch(1, 1);

    eMess_ = new QPlainTextEdit(this);
    eMess_->setObjectName(QStringLiteral("eMess"));
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    // Where Courier New is not installed, the system's own fixed-pitch font keeps text aligned in
    // columns readable.
    if (!QFontDatabase::hasFamily(fixed.family()))
        fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    eMess_->setFont(fixed);
    eMess_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // One container for the whole bottom row, so that SetEmbedded can hide it in a single step.
    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    lShowType_ = new QLabel(QStringLiteral("В следующий раз"), buttons_);
    lShowType_->setObjectName(QStringLiteral("lShowType"));
    eShowType_ = new QComboBox(buttons_);
    eShowType_->setObjectName(QStringLiteral("eShowType"));
    // The index of an entry is the display kind itself: showEvent selects by it and closeEvent
    // stores it, so the captions must stay in the order of the kinds.
    eShowType_->addItems(PopupShowTypeCaptions());
    btnOk_ = new QPushButton(QStringLiteral("Послать"), buttons_);
    btnOk_->setObjectName(QStringLiteral("BtnOk"));
    btnOk_->hide();
    btnCancel_ = new QPushButton(QStringLiteral("Закрыть"), buttons_);
    btnCancel_->setObjectName(QStringLiteral("BtnCancel"));
    btnCancel_->setToolTip(QStringLiteral("F10"));
    row->addWidget(lShowType_);
    row->addWidget(eShowType_);
    row->addStretch(1);
    row->addWidget(btnOk_);
    row->addWidget(btnCancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(eMess_, 1);
    layout->addWidget(buttons_);
    resize(460, 320);

    // The button and F10 both go through close(), so closeEvent runs and the chosen display kind
    // is stored.
    connect(btnCancel_, &QPushButton::clicked, this, &QWidget::close);
    connect(btnOk_, &QPushButton::clicked, this, &TFormPopupMessage::SendClick);
    connect(btnSave_, &QToolButton::clicked, this, [this] { RememberText(Text()); });
    connect(btnLoad_, &QToolButton::clicked, this, &TFormPopupMessage::LoadClick);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, &QWidget::close);
}

// Can be called again on the same window to show another item. The item is read during the call
// and its pointer is not kept, so it may live on the caller's stack.
void TFormPopupMessage::ShowMessageItem(TMessageItem* item)
{
    btnOk_->hide();
    eSubj_->hide();
    lSubj_->show();
    eMess_->setReadOnly(true);
    lArm_->setText(item ? item->Arm : QString());
    lSender_->setText(item ? item->Sender : QString());
    lTime_->setText(item ? MessageDateTimeText(item->RegDate) : QString());
    lSubj_->setText(item ? item->Subject : QString());
    eMess_->setPlainText(item ? item->Message : QString());
    if (item)
        item->Shown = true;
}

void TFormPopupMessage::SetComposeMode(const QString& arm, const QString& sender, const QString& time)
{
    compose_ = true;
    lArm_->setText(arm);
    lSender_->setText(sender);
    lTime_->setText(time);
    lShowType_->hide();
    eShowType_->hide();
    lSubj_->hide();
    eSubj_->show();
    btnSave_->show();
    btnLoad_->show();
    btnOk_->show();
    eMess_->setReadOnly(false);
}

void TFormPopupMessage::SetEmbedded()
{
    // Changing window flags hides a widget in Qt, so the caller has to show it again afterwards.
    setWindowFlags(Qt::Widget);
    buttons_->hide();
}

QString TFormPopupMessage::Subject() const
{
    return compose_ ? eSubj_->currentText() : lSubj_->text();
}
QString TFormPopupMessage::Text() const
{
    return eMess_->toPlainText();
}
// Reaches only the editable subject of compose mode; the label of view mode is filled by
// ShowMessageItem.
void TFormPopupMessage::SetSubject(const QString& subject)
{
    eSubj_->setCurrentText(subject);
}
void TFormPopupMessage::SetText(const QString& text)
{
    eMess_->setPlainText(text);
}

void TFormPopupMessage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const TLwSqlIniFile* ini = ProgramSettings();
    // The empty-list test keeps a later show from overwriting what the user has typed once the
    // history holds entries.
    if (compose_ && ini && eSubj_->count() == 0) {
        const QString last = ini->ReadString(kPopupSection, kSubjectKey, QString());
        eSubj_->addItems(
            ini->ReadString(kPopupSection, kSubjectsKey, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts));
        const int at = eSubj_->findText(last, Qt::MatchFixedString);
        if (at >= 0)
            eSubj_->setCurrentIndex(at);
        // Set even when no entry matched. A last subject "a;b" stands in the list as "a,b", is not
        // found there, and still comes back as typed.
        eSubj_->setCurrentText(last);
    }
    // Without AllowSkip the user may not choose to hide messages, so that kind is taken out of the
    // list; the count test makes sure the index exists.
    if (!GetMessageList().AllowSkip && eShowType_->count() > PopupHidden)
        eShowType_->removeItem(PopupHidden);
    eShowType_->setCurrentIndex(GetPopupShowType());
}

void TFormPopupMessage::closeEvent(QCloseEvent* event)
{
    // isVisibleTo ignores whether the dialog itself is on screen but sees a hidden parent. So a
    // window that is embedded, or whose selector the caller has hidden, leaves the stored display
    // kind alone.
    if (!compose_ && eShowType_->isVisibleTo(this))
        SetPopupShowType(eShowType_->currentIndex());
    QDialog::closeEvent(event);
}

// With {"Mail", "Test"} and "test" the result is {"test", "Mail"}: the new spelling wins. An empty
// text adds nothing, but the list is still cut to its limit.
QStringList TFormPopupMessage::AddToHistory(QStringList history, const QString& text)
{
    if (!text.isEmpty()) {
        // Runs from the end so that a removal does not shift the entries still to be checked.
        for (qsizetype i = history.size() - 1; i >= 0; --i)
            if (history.at(i).compare(text, Qt::CaseInsensitive) == 0)
                history.removeAt(i);
        history.prepend(text);
    }
    while (history.size() > kMaxSubjects)
        history.removeLast();
    return history;
}

// Sends nothing itself: it checks the input, stores the subject history and accepts the dialog.
// The caller then reads Subject() and Text(), which is why the trimmed values are written back
// first.
void TFormPopupMessage::SendClick()
{
    const QString subject = Subject().trimmed();
    const QString text = Text().trimmed();
    SetSubject(subject);
    SetText(text);
    if (subject.isEmpty() || text.isEmpty()) {
        if (Dialogs().MessageDlg(QStringLiteral("Сообщение заполненно не полностью. Отправить как есть?"),
                                 TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Незаконченное сообщение"))
            != mrYes) {
            if (subject.isEmpty())
                eSubj_->setFocus();
            else
                eMess_->setFocus();
            return;
        }
    }
    // Measured after trimming, in QString units: 2000 pass, 2001 are refused and the window stays
    // open.
    if (text.size() > kMaxText) {
        ShowMessage(QStringLiteral("Текст не должен превышать ") + QString::number(kMaxText)
                    + QStringLiteral(" символов"));
        eMess_->setFocus();
        return;
    }
    QStringList history;
    for (int i = 0; i < eSubj_->count(); ++i)
        history << eSubj_->itemText(i);
    history = AddToHistory(history, subject);
    eSubj_->clear();
    eSubj_->addItems(history);
    // Clearing and refilling the list changes the edit line, so the subject is put back, even an
    // empty one.
    eSubj_->setCurrentText(subject);
    IniWriteStringDef(kPopupSection, kSubjectKey, subject, QString());
    // A subject holding ";" would split in two when read back.
    QStringList joined;
    // Works on copies; the list in the window keeps the semicolons.
    for (const QString& s : history)
        joined << QString(s).replace(QLatin1Char(';'), QLatin1Char(','));
    IniWriteStringDef(kPopupSection, kSubjectsKey, joined.join(QLatin1Char(';')), QString());
    accept();
}

// Returns the newest text first, since RememberText writes it under key 0. Without program
// settings the list is empty.
QStringList TFormPopupMessage::SavedTexts()
{
    const TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return {};
    QList<QPair<int, QString>> numbered;
    for (const QString& key : ini->ReadSection(kSavedSection))
        numbered.append({key.toInt(), ini->ReadString(kSavedSection, key, QString())});
    // Sorted by number because as strings "10" would come before "2". Keys that are not numbers
    // count as 0 and keep their order of reading.
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList texts;
    for (const auto& [key, text] : numbered)
        texts << text;
    return texts;
}

void TFormPopupMessage::RememberText(const QString& text)
{
    TLwSqlIniFile* ini = ProgramSettings();
    if (!ini || text.isEmpty())
        return;
    QString line = text;
    // "\r\n" goes first so that the pair becomes one blank and leaves no stray "\r" behind.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList texts = SavedTexts();
    // One removal is enough, as each save leaves no second equal entry. The comparison uses the
    // flattened line, the form in which texts are stored.
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts.at(i).compare(line, Qt::CaseInsensitive) == 0) {
            texts.removeAt(i);
            break;
        }
    texts.prepend(line);
    // The section is rewritten whole because positions shift: with A, B, C saved, saving "b" gives
    // 0=b, 1=A, 2=C. The old texts must have been read before this.
    ini->EraseSection(kSavedSection);
    for (qsizetype i = 0; i < texts.size(); ++i)
        ini->WriteString(kSavedSection, QString::number(i), texts.at(i));
}

void TFormPopupMessage::LoadClick()
{
    QString value;
    // A cancelled or empty choice keeps the typed text; otherwise the chosen one replaces all of
    // it.
    if (Dialogs().InputChoice(QStringLiteral("Сообщения"), QStringLiteral("Значение"), SavedTexts(), value)
        && !value.isEmpty())
        SetText(value);
}

TFormPopupMessage* ShowPopupMessage(TMessageItem* item)
{
    const int kind = GetPopupShowType();
    QWidget* main = nullptr;
    // The first visible main window other than the message monitor becomes the parent; with none
    // the popup has no parent.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow") && w->isVisible() && w->objectName() != QLatin1String("FormMessageMon")) {
            main = w;
            break;
        }
    auto* popup = new TFormPopupMessage(main);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // Until the window is shown no close can free it, so an exception on the way has to delete it
    // here.
    try {
        popup->ShowMessageItem(item);
        // Done before show(), since changing a flag hides a window already shown.
        if (kind == PopupOnTop)
            popup->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        popup->setModal(false);
        popup->show();
        popup->raise();
        popup->activateWindow();
    } catch (...) {
        delete popup;
        throw;
    }
    // The pointer dangles once the user closes the window, so a caller that keeps it needs a
    // QPointer.
    return popup;
}
