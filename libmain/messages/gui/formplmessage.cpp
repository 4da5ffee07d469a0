/*
 * Shows one message as a card that can be read, edited as a draft, sent, confirmed, answered or
 * printed, with a history of its views on a second tab. ShowMessageCard sets the database and
 * folder, OpenMessage fills the lookups and controls from message_, and ReadControls takes the
 * edits back. OK and Send share CheckAll and ApplyRec, and the sending_ flag decides between
 * saving a draft and sending. A received message that demands a receipt keeps the closing buttons
 * disabled until it is confirmed or a confirmation attempt fails.
 */
#include "libmain/messages/gui/formplmessage.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/messages/gui/prmess.h"
#include "libmain/messages/plmail.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgerror.h"
#include "platform/pg/pgresult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton* CardButton(QWidget* panel, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, panel);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // Keeps Enter in one of the card's fields from pressing this button.
    b->setAutoDefault(false);
    b->setFixedWidth(94);
    return b;
}

QComboBox* LookupBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Typed text stays in the edit line and is not added to the list, so the list holds just what
    // the database returned.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// Refills the list from the first column of the result while keeping what the user has typed.
// Clearing the box and resetting the index would wipe the edit line, so the text is saved first
// and put back last.
void FillTexts(QComboBox* box, const PgResult& r)
{
    const QString typed = box->currentText();
    box->clear();
    for (int i = 0; i < r.RowCount(); ++i)
        box->addItem(r.TextAt(i, 0));
    box->setCurrentIndex(-1);
    box->setEditText(typed);
}

} // namespace

TGridPlMessageLog::TGridPlMessageLog(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridPlMessageLog"));
    SetBaseCaption(QStringLiteral("История просмотра"));
    SetKeyFieldName(QStringLiteral("ID"));
    // The log prefix is the table alias from PrepareQuery, which GetWhere uses too; renaming it
    // means changing all three.
    DefaultOrderBy = QStringLiteral("log.ViewDate ASC");
    TActionSet all;
    all.set();
    SetRights(all);
    SetOperations(ActionSetOf({kOpSort, kOpRefresh}));
}

void TGridPlMessageLog::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The outer join keeps a log row whose user is not in UsrList; its name column is then empty.
    QStringList lines{QStringLiteral("SELECT log.ID, log.ViewDate, log.ProgID, log.CompName, Usl.UsrName UslName"),
                      QStringLiteral("FROM PlMessagesLog log"),
                      QStringLiteral("LEFT OUTER JOIN UsrList Usl ON Usl.UsrCode = log.UsrCode")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

void TGridPlMessageLog::GetColumnDefs(QStringList& lines)
{
    // The middle part of each entry names a column returned by the select in PrepareQuery, so
    // UslName is the alias given there and not a table column.
    lines = QStringList{QStringLiteral("Дата просмотра;ViewDate;25"), QStringLiteral("Сотрудник;UslName;50"),
                        QStringLiteral("Программа;ProgID;15"), QStringLiteral("Компьютер;CompName;15")};
}

// Limits the rows to one message, in addition to any condition of the base grid. Without a message
// the condition reads log.MessageID=NULL, which is not true for any row in SQL, so the grid stays
// empty instead of showing the whole log.
QString TGridPlMessageLog::GetWhere()
{
    QString where = TGridTools::GetWhere();
    const QString own =
        QStringLiteral("log.MessageID=")
        + (messageId_.isEmpty() ? QStringLiteral("NULL") : SqlStr(messageId_) + QStringLiteral("::uuid"));
    return where.isEmpty() ? own : where + QStringLiteral(" AND ") + own;
}

TFormPlMessage::TFormPlMessage(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormPlMessage"));
    SetBaseCaption(QStringLiteral("Сообщение"));
    DbBound = false;
    auto* outer = new QVBoxLayout(Body());
    outer->setContentsMargins(4, 4, 4, 0);
    auto* form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    outer->addLayout(form);

    auto line = [this](const char* name) {
        auto* e = new QLineEdit(Body());
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    eSrcUsrCode_ = line("ESrcUsrCode");
    eSrcProgID_ = line("ESrcProgID");
    eSrcCompName_ = line("ESrcCompName");
    eDstUsrCode_ = LookupBox(Body(), "EDstUsrCode");
    eDstNames_ = line("EDstNames");
    // Shows the names chosen in CopiesClick. It cannot be typed into because the names must stay
    // in step with the codes in message_.DstCodes.
    eDstNames_->setReadOnly(true);
    btnDstNames_ = new QToolButton(Body());
    btnDstNames_->setObjectName(QStringLiteral("BtnDstNames"));
    btnDstNames_->setText(QStringLiteral("..."));
    eSubject_ = LookupBox(Body(), "ESubject");
    eDstProgID_ = LookupBox(Body(), "EDstProgID");
    eDstCompName_ = LookupBox(Body(), "EDstCompName");
    eFlgReciept_ = new QCheckBox(QStringLiteral("Треб.ответ"), Body());
    eFlgReciept_->setObjectName(QStringLiteral("EFlgReciept"));
    eFlgRead_ = new QCheckBox(QStringLiteral("Треб.подтв."), Body());
    eFlgRead_->setObjectName(QStringLiteral("EFlgRead"));

    // A person with the program and computer of the message's end.
    auto end = [this, form](const QString& caption, QWidget* who, const QString& prog, QWidget* progEdit,
                            const QString& comp, QWidget* compEdit) {
        auto* row = new QHBoxLayout();
        row->addWidget(who, 2);
        row->addWidget(new QLabel(prog, Body()));
        row->addWidget(progEdit, 1);
        row->addWidget(new QLabel(comp, Body()));
        row->addWidget(compEdit, 1);
        form->addRow(caption, row);
    };
    end(QStringLiteral("Отправитель"), eSrcUsrCode_, QStringLiteral("Из программы"), eSrcProgID_,
        QStringLiteral("С компьютера"), eSrcCompName_);
    end(QStringLiteral("Получатель"), eDstUsrCode_, QStringLiteral("В программу"), eDstProgID_,
        QStringLiteral("На компьютер"), eDstCompName_);
    auto* copies = new QHBoxLayout();
    copies->addWidget(eDstNames_, 1);
    copies->addWidget(btnDstNames_);
    form->addRow(QStringLiteral("Копия"), copies);
    auto* subject = new QHBoxLayout();
    subject->addWidget(eSubject_, 1);
    subject->addWidget(eFlgReciept_);
    subject->addWidget(eFlgRead_);
    form->addRow(QStringLiteral("Тема"), subject);

    lNeedReciept_ = new QLabel(Body());
    lNeedReciept_->setObjectName(QStringLiteral("lNeedReciept"));
    form->addRow(QStringLiteral("Подтверждение"), lNeedReciept_);
    lWarning_ =
        new QLabel(QStringLiteral("Данное сообщение Вы не сможете закрыть, пока не отправите подтверждение о прочтении "
                                  "(отправка подтверждения - внизу кнопка \"Подтвердить\")"),
                   Body());
    lWarning_->setObjectName(QStringLiteral("lWarning"));
    lWarning_->setWordWrap(true);
    lWarning_->setStyleSheet(QStringLiteral("color: red;"));
    lWarning_->hide();
    outer->addWidget(lWarning_);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    eBody_ = new QPlainTextEdit();
    eBody_->setObjectName(QStringLiteral("eBody"));
    eBody_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    eBody_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pages_->addTab(eBody_, QStringLiteral("Содержание сообщения"));
    // Left empty at first; PageChanged puts the grid in on the first visit. The page must stay at
    // index 1, which PageChanged and ApplyModeToControls both rely on.
    auto* historyPage = new QWidget();
    historyPage->setObjectName(QStringLiteral("TabHistory"));
    new QVBoxLayout(historyPage);
    historyPage->layout()->setContentsMargins(0, 0, 0, 0);
    pages_->addTab(historyPage, QStringLiteral("История просмотра"));
    outer->addWidget(pages_, 1);
    connect(pages_, &QTabWidget::currentChanged, this, &TFormPlMessage::PageChanged);

    // The cast relies on the button panel being laid out with a QHBoxLayout; insertWidget is
    // needed to place widgets ahead of the existing buttons.
    auto* buttons = static_cast<QHBoxLayout*>(PanelBtn()->layout());
    lUserName_ = new QLabel(PanelBtn());
    lUserName_->setObjectName(QStringLiteral("lUserName"));
    buttons->insertWidget(0, new QLabel(QStringLiteral("Пользователь"), PanelBtn()));
    buttons->insertWidget(1, lUserName_);
    btnPrint_ = CardButton(PanelBtn(), "nPrint", QStringLiteral("Печать"), QStringLiteral("Печать сообщения"));
    btnDone_ = CardButton(PanelBtn(), "BtnDone", QStringLiteral("Подтвердить"),
                          QStringLiteral("Подтвердить получение сообщения"));
    btnReply_ = CardButton(PanelBtn(), "nMessage", QStringLiteral("Ответить"),
                           QStringLiteral("Формирование ответа на сообщение"));
    btnSend_ = CardButton(PanelBtn(), "btnSend", QStringLiteral("Отправить"), QStringLiteral("Отправить сообщение"));
    // Asked after the two labels went in at the front, so the position counts them. If OK stands
    // at 3, the four buttons take 3 to 6 and OK moves to 7.
    int at = buttons->indexOf(BtnOk());
    for (QPushButton* b : {btnPrint_, btnDone_, btnReply_, btnSend_})
        buttons->insertWidget(at++, b);
    connect(btnSend_, &QPushButton::clicked, this, &TFormPlMessage::SendClick);
    connect(btnDone_, &QPushButton::clicked, this, &TFormPlMessage::DoneClick);
    connect(btnReply_, &QPushButton::clicked, this, &TFormPlMessage::ReplyClick);
    connect(btnPrint_, &QPushButton::clicked, this, &TFormPlMessage::PrintClick);
    connect(btnDstNames_, &QToolButton::clicked, this, &TFormPlMessage::CopiesClick);
    FixedCaptions = false;
    resize(820, 520);
}

TFormPlMessage::~TFormPlMessage() = default;

// The database given to the card goes through MesDatabase first, with the current one as the
// fallback. The result can still be null, which FillLookups checks for.
TLwDatabase* TFormPlMessage::Database() const
{
    TLwDatabase* d = MesDatabase(db_);
    return d ? d : CurDatabase();
}

QString TFormPlMessage::GetBaseCaption() const
{
    return QStringLiteral("Сообщение");
}

// OK keeps the message as a draft; sending has its own button, see SendClick.
QString TFormPlMessage::GetOkCaption() const
{
    return QStringLiteral("В черновик");
}

QString TFormPlMessage::GetCancelCaption() const
{
    return InModeSet(Mode(), TModeSet::Edit) ? QStringLiteral("Отказ") : QStringLiteral("Выход");
}

// Reduces typed text to the part used for searching: "abc <def> x" gives "def", "abc <def" also
// gives "def", and "abc" stays as it is. An empty pair of brackets gives an empty string, which
// ResolveUser treats as no match.
QString TFormPlMessage::LookupText(const QString& typed)
{
    QString text = typed.trimmed();
    if (const qsizetype lt = text.indexOf(QLatin1Char('<')); lt >= 0) {
        text = text.mid(lt + 1).trimmed();
        if (const qsizetype gt = text.indexOf(QLatin1Char('>')); gt >= 0)
            text = text.left(gt).trimmed();
    }
    return text;
}

// Loads a message into the card. The order matters: message_ is set before the calls that read it,
// and the lookups are filled before Bind looks for the recipient in them. received_ keeps the
// untouched copy that ApplyRec compares with to see whether a draft has changed.
void TFormPlMessage::OpenMessage(int mode, const TPlMessage& message)
{
    message_ = message;
    received_ = message;
    confirmFailed_ = false;
    FillLookups();
    InitCard(mode, nullptr);
    Bind();
    ApplyModeToControls();
    UpdateButtons();
}

void TFormPlMessage::FillLookups()
{
    TLwDatabase* d = Database();
    if (!d)
        return;
    try {
        // Users marked as deleted and groups are left out, so a message is addressed to a single
        // existing user. The code is stored as item data, where Bind and ResolveUser find it.
        const PgResult users = d->Connection().Exec(
            QStringLiteral("SELECT Usl.UsrCode, Usl.UsrName FROM UsrList Usl WHERE COALESCE(Usl.Del,0)=0 AND "
                           "COALESCE(Usl.IsGrp,0)=0 ORDER BY Usl.UsrName"));
        eDstUsrCode_->clear();
        for (int i = 0; i < users.RowCount(); ++i)
            eDstUsrCode_->addItem(users.TextAt(i, 1), users.ValueAt(i, 0));
        eDstUsrCode_->setCurrentIndex(-1);
        const int me = MesUserCode(d);
        // Suggests the subjects this user has already used from this computer, not everybody's.
        FillTexts(eSubject_, d->Connection().ExecParams(
                                 QStringLiteral("SELECT DISTINCT Subject FROM PlMessages WHERE SrcUsrCode=$1 AND "
                                                "SrcCompName=$2 AND COALESCE(Subject,'')<>'' ORDER BY Subject"),
                                 {me, MesCompName()}));
        FillTexts(eDstProgID_, d->Connection().Exec(QStringLiteral("SELECT DISTINCT DstProgID FROM PlMessages WHERE "
                                                                   "COALESCE(DstProgID,'')<>'' ORDER BY DstProgID")));
        FillTexts(eDstCompName_,
                  d->Connection().Exec(QStringLiteral("SELECT DISTINCT DstCompName FROM PlMessages WHERE "
                                                      "COALESCE(DstCompName,'')<>'' ORDER BY DstCompName")));
    } catch (const EPgError& e) {
        // A failed query is reported and the card still opens, with the lists that were filled up
        // to then.
        ShowError(e.Message());
    }
}

void TFormPlMessage::Bind()
{
    eSrcUsrCode_->setText(message_.SrcUsrName);
    eSrcProgID_->setText(message_.SrcProgID);
    eSrcCompName_->setText(message_.SrcCompName);
    const int dst = eDstUsrCode_->findData(message_.DstUsrCode);
    // The index is set first because it changes the edit line. The name is written afterwards, so
    // a recipient who is missing from the list, for instance a deleted user, is still shown by
    // name.
    eDstUsrCode_->setCurrentIndex(message_.DstUsrCode != 0 ? dst : -1);
    eDstUsrCode_->setEditText(message_.DstUsrName);
    eDstNames_->setText(message_.DstNames.join(QLatin1Char(',')));
    eSubject_->setEditText(message_.Subject);
    eDstProgID_->setEditText(message_.DstProgID);
    eDstCompName_->setEditText(message_.DstCompName);
    eFlgReciept_->setChecked(message_.FlgReciept != 0);
    eFlgRead_->setChecked(message_.FlgRead != 0);
    eBody_->setPlainText(message_.Body);
    lUserName_->setText(message_.SrcUsrName);
    // Drafts and messages without an identifier have no receipt line. A database error here shows
    // asterisks instead of keeping the message from opening.
    if (message_.Status != 0 && !message_.ID.isEmpty()) {
        try {
            lNeedReciept_->setText(ReceiptLine(message_.ID, Database()));
        } catch (const EPgError& e) {
            lNeedReciept_->setText(QStringLiteral("***"));
        }
    } else {
        lNeedReciept_->clear();
    }
}

// Turns the text of the recipient box into a user code, trying the selected item, then a whole
// name in any letter case, then the first name that contains the searched part. Returns 0 for
// empty or unknown text, which CheckAll reports as a missing recipient.
int TFormPlMessage::ResolveUser(QComboBox* box)
{
    const QString typed = box->currentText().trimmed();
    if (typed.isEmpty())
        return 0;
    // Typing over a chosen name does not reset the current index, so the item counts just when its
    // text still equals what is in the edit line.
    if (box->currentIndex() >= 0 && box->itemText(box->currentIndex()) == typed)
        return box->itemData(box->currentIndex()).toInt();
    const int exact = box->findText(typed, Qt::MatchFixedString);
    if (exact >= 0)
        return box->itemData(exact).toInt();
    const QString part = LookupText(typed);
    for (int i = 0; i < box->count(); ++i)
        if (!part.isEmpty() && box->itemText(i).contains(part, Qt::CaseInsensitive)) {
            // Selecting the item also writes its full name into the box, so the user sees whom a
            // fragment was matched to and ReadControls picks up that name.
            box->setCurrentIndex(i);
            return box->itemData(i).toInt();
        }
    return 0;
}

// Copies the controls into message_ in the edit modes and leaves it untouched otherwise. The
// sender's fields are not read, because they cannot be edited; the copies are kept up to date by
// CopiesClick.
void TFormPlMessage::ReadControls()
{
    if (!InModeSet(Mode(), TModeSet::Edit))
        return;
    // Must run before the name is read on the next line, since resolving may replace the box's
    // text. An unknown name leaves both the code at 0 and the name empty, so the two do not
    // disagree.
    message_.DstUsrCode = ResolveUser(eDstUsrCode_);
    message_.DstUsrName = message_.DstUsrCode != 0 ? eDstUsrCode_->currentText().trimmed() : QString();
    message_.Subject = eSubject_->currentText().trimmed();
    message_.DstProgID = eDstProgID_->currentText().trimmed();
    message_.DstCompName = eDstCompName_->currentText().trimmed();
    message_.FlgReciept = eFlgReciept_->isChecked() ? 1 : 0;
    message_.FlgRead = eFlgRead_->isChecked() ? 1 : 0;
    message_.Body = eBody_->toPlainText();
}

void TFormPlMessage::FormShow()
{
    TChildFormAvto::FormShow();
    ApplyModeToControls();
    UpdateReceiptState();
    // The recipient box is enabled in the edit modes alone, so a message opened for viewing does
    // not get the focus moved there.
    if (eDstUsrCode_->isEnabled())
        eDstUsrCode_->setFocus();
}

void TFormPlMessage::UpdateButtons()
{
    TChildFormAvto::UpdateButtons();
    btnSend_->setVisible(!InModeSet(Mode(), TModeSet::View));
    BtnCancel()->setText(GetCancelCaption());
    BtnOk()->setText(GetOkCaption());
}

void TFormPlMessage::ApplyModeToControls()
{
    // The base class goes first, because the lines below override its result for single controls.
    TChildFormAvto::ApplyModeToControls();
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    for (QWidget* w : std::initializer_list<QWidget*>{eDstUsrCode_, eSubject_, eDstProgID_, eDstCompName_, eFlgReciept_,
                                                      eFlgRead_, btnDstNames_})
        w->setEnabled(edit);
    // The text stays enabled and becomes read-only instead, so a message that is just viewed can
    // still be scrolled, selected and copied.
    eBody_->setEnabled(true);
    eBody_->setReadOnly(!edit);
    eDstNames_->setEnabled(true);
    for (QLineEdit* e : {eSrcUsrCode_, eSrcProgID_, eSrcCompName_})
        e->setEnabled(false);
    pages_->setEnabled(true);
    if (QWidget* page = pages_->widget(1))
        page->setEnabled(true);
    const int me = MesUserCode(Database());
    // Received means a non-zero status and a sender other than the current user. Replying and
    // confirming make sense for those alone, and HasReceipt is not asked for the rest.
    const bool received = message_.Status != 0 && message_.SrcUsrCode != me;
    btnReply_->setEnabled(received);
    // One receipt per message: a recipient who confirmed it cannot confirm again.
    btnDone_->setEnabled(received && !(message_.DstUsrCode == me && HasReceipt(message_.ID, me, Database())));
    btnPrint_->setEnabled(!message_.ID.isEmpty());
}

// Records the viewing of a stored message when it is opened for change or view. A folder code of
// -1 turns the recording off, and a message without an identifier has nothing to refer to.
int TFormPlMessage::BeginEdit(int mode, TTableRec* rec)
{
    if (FolderCode != -1 && (mode == kOpChange || mode == kOpView) && !message_.ID.isEmpty()) {
        try {
            LogMessageView(message_.ID, message_.SrcUsrCode, message_.SrcCompName, Database());
        } catch (const std::exception&) {
            // A view that cannot be logged still shows the message.
        }
    }
    return TChildFormAvto::BeginEdit(mode, rec);
}

// While this holds, OK and Cancel are disabled. A failed confirmation lifts the block, otherwise a
// database error would leave the user with no button to close the card.
bool TFormPlMessage::Blocked() const
{
    return warning_ && !confirmFailed_;
}

// Works out whether the open message still lacks the receipt it demands, and sets the warning and
// buttons from that. It must run again after anything that changes the receipt or confirmFailed_,
// as DoneClick does.
void TFormPlMessage::UpdateReceiptState()
{
    const int me = MesUserCode(Database());
    warning_ = false;
    if (message_.Status != 0 && message_.SrcUsrCode != me && message_.FlgRead != 0
        && (Mode() == kOpChange || Mode() == kOpView) && !message_.ID.isEmpty())
        warning_ = !HasReceipt(message_.ID, message_.DstUsrCode, Database());
    // Follows warning_ and not Blocked(), so after a failed confirmation the red text stays
    // although the buttons work again.
    lWarning_->setVisible(warning_);
    BtnCancel()->setEnabled(!Blocked());
    BtnOk()->setEnabled(!Blocked());
    ApplyModeToControls();
}

// Reads the controls first, so the checks and the ApplyRec that follows see what is on the screen.
// Outside the edit modes nothing is required. The first empty field in the table's order is
// reported and the rest wait for the next try.
bool TFormPlMessage::CheckAll()
{
    ReadControls();
    if (!InModeSet(Mode(), TModeSet::Edit))
        return true;
    const struct {
        bool empty;
        QString caption;
        QWidget* control;
    } required[] = {
        {message_.Subject.trimmed().isEmpty(), QStringLiteral("Тема"), eSubject_},
        {message_.SrcUsrCode == 0, QStringLiteral("Отправитель"), eSrcUsrCode_},
        {message_.DstUsrCode == 0, QStringLiteral("Получатель"), eDstUsrCode_},
        {message_.Body.trimmed().isEmpty(), QStringLiteral("Содержание сообщения"), eBody_},
    };
    for (const auto& r : required)
        if (r.empty) {
            ShowMessage(QStringLiteral("Поле \"") + r.caption + QStringLiteral("\": Обязательный ввод!"));
            // The sender's field is disabled, so it can be reported as empty but cannot take the
            // focus.
            if (r.control->isEnabled())
                r.control->setFocus();
            // Cancels the request to send; otherwise a later OK, meant to save a draft, would send
            // the message.
            sending_ = false;
            return false;
        }
    return TChildFormAvto::CheckAll();
}

// Writes the card's message, as a draft or, with sending_ set, as a sent message. Returning false
// means that nothing was stored. The table record is not used, because the data lives in message_.
bool TFormPlMessage::ApplyRec(int state, TTableRec* rec)
{
    Q_UNUSED(state);
    Q_UNUSED(rec);
    TLwDatabase* d = Database();
    if (!InModeSet(Mode(), TModeSet::Edit))
        return true;
    if (!sending_) {
        // A new message, one without an identifier or one that differs from received_ is saved.
        // Pressing OK on an unchanged draft returns below without touching the database.
        const bool stamp =
            InModeSet(Mode(), TModeSet::Add) || message_.ID.isEmpty() || PlMessagesDiffer(message_, received_);
        if (!stamp && !message_.ID.isEmpty())
            return true;
        return SavePlDraft(message_, stamp, d);
    }
    sending_ = false;
    // The draft's last changes and its sending are one operation.
    try {
        PgTransaction transaction(d->Connection());
        // Works on a copy, and message_ takes it over after the commit. A failure on the way
        // leaves the card with the message as the user wrote it, ready for another try.
        TPlMessage sent = message_;
        // A message goes from where it is sent.
        sent.SrcProgID = MesProgID();
        sent.SrcCompName = MesCompName();
        // An existing draft is saved first, so that edits made since it was opened are stored
        // before it is sent. A message without an identifier has no draft to update.
        if (!sent.ID.isEmpty() && !SavePlDraft(sent, true, d))
            return false;
        if (!SendPlMessage(&sent, QString(), QString(), {}, QString(), nullptr, d))
            return false;
        transaction.Commit();
        message_ = sent;
    } catch (const EPgError& e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

// Closes the card as OK does, with sending_ telling ApplyRec to send. The flag is reset afterwards
// for the case that closing stopped before ApplyRec could clear it.
void TFormPlMessage::SendClick()
{
    sending_ = true;
    done(QDialog::Accepted);
    sending_ = false;
}

void TFormPlMessage::DoneClick()
{
    const TConfirmResult result = ConfirmPlMessage(message_, nullptr, Database());
    if (result == TConfirmResult::NotRecipient)
        return;
    // Remembered so that Blocked() lets the user out. The state is then worked out anew, and Bind
    // reloads the receipt line to show a confirmation that has just been made.
    if (result == TConfirmResult::Failed)
        confirmFailed_ = true;
    UpdateReceiptState();
    Bind();
}

// Saves the reply as a draft before its card opens, so the card works on a stored message in
// change mode. If the user leaves that card without accepting it, the draft is deleted again and
// no empty replies pile up.
void TFormPlMessage::ReplyClick()
{
    TLwDatabase* d = Database();
    TPlMessage reply = PrepareReply(message_, d);
    if (!SavePlDraft(reply, true, d))
        return;
    if (!ShowMessageCard(kOpChange, reply, d, this))
        DeleteOwnDrafts({reply.ID}, d);
}

void TFormPlMessage::PrintClick()
{
    PrintPlMessage(message_, Database());
}

// Lets the user tick who gets a copy. The chosen codes and names go into message_ when the dialog
// is accepted; Cancel leaves them as they were.
void TFormPlMessage::CopiesClick()
{
    TLwDatabase* d = Database();
    // Brings in a recipient that was just typed, since the query below leaves out the recipient
    // and the sender by their codes in message_.
    ReadControls();
    QDialog chooser(this);
    chooser.setObjectName(QStringLiteral("FormSelectUsers"));
    chooser.setWindowTitle(QStringLiteral("Список пользователей "));
    auto* layout = new QVBoxLayout(&chooser);
    auto* list = new QListWidget(&chooser);
    list->setObjectName(QStringLiteral("UsersList"));
    layout->addWidget(list);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &chooser);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, &chooser, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
    const PgResult users = d->Connection().ExecParams(
        QStringLiteral("SELECT Usl.UsrCode, Usl.UsrName FullName FROM UsrList Usl WHERE COALESCE(Usl.Del,0)=0 AND "
                       "COALESCE(Usl.IsGrp,0)=0 AND Usl.UsrCode NOT IN ($1, $2) ORDER BY FullName"),
        {message_.DstUsrCode, message_.SrcUsrCode});
    for (int i = 0; i < users.RowCount(); ++i) {
        auto* item = new QListWidgetItem(users.TextAt(i, 1), list);
        item->setData(Qt::UserRole, users.ValueAt(i, 0));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(message_.DstCodes.contains(users.ValueAt(i, 0).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    if (RunModal(chooser) != QDialog::Accepted)
        return;
    // Both lists are rebuilt from the ticked rows in the same order, so a code and its name share
    // a position. An earlier copy that is no longer offered drops out: with copies 5 and 7 and 7
    // now the recipient, 5 remains.
    message_.DstCodes.clear();
    message_.DstNames.clear();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) {
            message_.DstCodes << list->item(i)->data(Qt::UserRole).toInt();
            message_.DstNames << list->item(i)->text();
        }
    eDstNames_->setText(message_.DstNames.join(QLatin1Char(',')));
}

void TFormPlMessage::PageChanged(int index)
{
    if (index != 1 || message_.ID.isEmpty())
        return;
    QWidget* page = pages_->widget(1);
    // The grid is made on the first visit to the tab, so cards whose history is not looked at run
    // no query for it. Later visits reopen it to show views added since.
    if (!history_) {
        history_ = new TGridPlMessageLog(page);
        if (TLwDatabase* d = Database())
            history_->qSelect()->SetDatabaseName(d->DatabaseName());
        history_->Dock(page);
        page->layout()->addWidget(history_);
        // Has to come before Execute, because GetWhere builds the condition from this identifier.
        history_->SetMessageId(message_.ID);
        history_->Execute();
    } else {
        history_->SetMessageId(message_.ID);
        history_->Reopen();
    }
}

// Runs the card modally and returns whether it was accepted. The caller's message is replaced just
// in that case, so after a cancel it still holds what was passed in. An error while opening is
// reported and counts as not accepted.
bool ShowMessageCard(int mode, TPlMessage& message, TLwDatabase* db, QWidget* owner, int folder)
{
    TFormPlMessage card(owner);
    card.OwnerForm = owner;
    // Set before OpenMessage, which already reads the lookups from this database.
    card.SetDatabase(db);
    card.FolderCode = folder;
    try {
        card.OpenMessage(mode, message);
    } catch (const std::exception&) {
        ShowError(QStringLiteral("Невозможно показать форму!"));
        return false;
    }
    const bool ok = RunModal(card) == QDialog::Accepted;
    if (ok)
        message = card.Message();
    return ok;
}
