#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "libmain/messages/messagestore.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TLwDatabase;

// "История просмотра": who opened one message, when, in which program and
// on which computer.
class TGridPlMessageLog : public TGridTools {
    Q_OBJECT

public:
    explicit TGridPlMessageLog(QWidget* parent = nullptr);

    void SetMessageId(const QString& id) { messageId_ = id; }
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override;

private:
    QString messageId_;
};

// The card "Сообщение" of one mail-like message: composes and edits a
// draft ("В черновик"), sends it ("Отправить"), shows a received or sent
// message, answers it ("Ответить"), confirms its receipt ("Подтвердить") and
// prints it ("Печать"). Its second page is the view history.
//
// A received message that asks for a confirmation of reading keeps its
// recipient in the card (no "Выход", no "В черновик") until a receipt is
// sent; a receipt that could not be sent lets the user leave all the same.
// A message gets one receipt from its recipient, whatever it asks for.
//
// The card writes its message itself (the base card's record road is off).
class TFormPlMessage : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormPlMessage(QWidget* parent = nullptr);
    ~TFormPlMessage() override;

    // The connection the card works on; the workstation's when none is given.
    void SetDatabase(TLwDatabase* db) { db_ = db; }
    TLwDatabase* Database() const;
    // Mode (1 add, 2 change, 4 view, 8 add as a copy) and the message.
    void OpenMessage(int mode, const TPlMessage& message);
    const TPlMessage& Message() const { return message_; }
    // The folder of the list the card was opened from; -1: none (nothing is
    // logged as viewed).
    int FolderCode = -1;

    QComboBox* EDstUsrCode() const { return eDstUsrCode_; }
    QLineEdit* EDstNames() const { return eDstNames_; }
    QComboBox* ESubject() const { return eSubject_; }
    QComboBox* EDstProgID() const { return eDstProgID_; }
    QComboBox* EDstCompName() const { return eDstCompName_; }
    QCheckBox* EFlgReciept() const { return eFlgReciept_; }
    QCheckBox* EFlgRead() const { return eFlgRead_; }
    QPlainTextEdit* EBody() const { return eBody_; }
    QLabel* LWarning() const { return lWarning_; }
    QLabel* LNeedReciept() const { return lNeedReciept_; }
    QPushButton* BtnSend() const { return btnSend_; }
    QPushButton* BtnReply() const { return btnReply_; }
    QPushButton* BtnDone() const { return btnDone_; }
    QPushButton* BtnPrint() const { return btnPrint_; }
    QTabWidget* Pages() const { return pages_; }
    TGridPlMessageLog* HistoryPage() const { return history_; }

    // The typed text of a user lookup as the list is filtered by it: trimmed;
    // after "<" only what follows it, and of that what stands before ">".
    static QString LookupText(const QString& typed);

    QString GetBaseCaption() const override;
    QString GetModeCaption() const override { return QString(); }
    QString GetOkCaption() const override;
    QString GetCancelCaption() const override;
    void UpdateButtons() override;
    void ApplyModeToControls() override;
    int BeginEdit(int mode, TTableRec* rec) override;
    bool CheckAll() override;
    bool ApplyRec(int state, TTableRec* rec) override;

    // The buttons' actions.
    void SendClick();
    void DoneClick();
    void ReplyClick();
    void PrintClick();
    void CopiesClick();

protected:
    void FormShow() override;

private:
    void FillLookups();
    void Bind();
    void ReadControls();
    // The warning line and the buttons that a confirmation unblocks.
    void UpdateReceiptState();
    bool Blocked() const;
    void PageChanged(int index);
    int ResolveUser(QComboBox* box);

    TLwDatabase* db_ = nullptr;
    TPlMessage message_;
    TPlMessage received_;
    bool sending_ = false;
    bool confirmFailed_ = false;
    bool warning_ = false;

    QLineEdit* eSrcUsrCode_;
    QLineEdit* eSrcProgID_;
    QLineEdit* eSrcCompName_;
    QComboBox* eDstUsrCode_;
    QLineEdit* eDstNames_;
    QToolButton* btnDstNames_;
    QComboBox* eSubject_;
    QComboBox* eDstProgID_;
    QComboBox* eDstCompName_;
    QCheckBox* eFlgReciept_;
    QCheckBox* eFlgRead_;
    QPlainTextEdit* eBody_;
    QLabel* lUserName_;
    QLabel* lNeedReciept_;
    QLabel* lWarning_;
    QTabWidget* pages_;
    QPushButton* btnSend_;
    QPushButton* btnReply_;
    QPushButton* btnDone_;
    QPushButton* btnPrint_;
    QPointer<TGridPlMessageLog> history_;
};

// Opens a card of the message modally in the mode; true when it closed with
// OK (saved as a draft or sent). The message comes back as written.
bool ShowMessageCard(int mode, TPlMessage& message, TLwDatabase* db, QWidget* owner = nullptr, int folder = -1);
