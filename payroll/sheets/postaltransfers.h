#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class PgConnection;
class TSqlTStrings;

// Postal transfers of the alimony-to-post list: the settings of their
// printing, the work table of the forms and registers, the order in which
// the two sides of the forms are printed, and the texts of the registers.
// No widgets: the forms and windows stand on this.

// The settings list "Печать перечислений" of ZpIniFile. Every value is
// text read as an integer, 0 when missing or no number. Offsets are
// hundredths of a millimetre (print units).
struct TTransferPrintSettings {
    int LMargin = 0;             // "ОтступСлева"
    int TMargin = 0;             // "ОтступСверху"
    int CMargin = 0;             // "ОтступПоЦентру": the right form beyond the middle
    int CenterLineMargin = 0;    // "ОтступЛинииПоЦентру": the line and the right form
    bool NoMessage = false;      // "БезСообщения"
    bool NoBankAccount = false;  // "БезБанковскихРеквизитов"
    int PrintOrder = 0;          // "ПорядокПечати": 0 all fronts then all backs, 1 by document
    bool PrintDelimiter = false; // "ПечатьРазделительнойЛинии"
};

// The names of the list's entries, in the order above.
const QStringList& TransferPrintEntryNames();
// The list, loaded from the current database.
std::unique_ptr<TSqlTStrings> LoadTransferPrintList();
TTransferPrintSettings ReadTransferPrintSettings(const TSqlTStrings& list);
// Replaces the section by the list in one transaction, one clerk at a
// time: two clerks saving at once leave one clerk's whole list, never a
// mix of both. False when the database refused (shown to the user).
bool SaveTransferPrintList(TSqlTStrings& list);

// An address split into its postal index and the rest: a text that begins
// (after blanks) with six characters forming an integer and is longer than
// five characters gives those six as the index and the rest after them,
// leading blanks and then one leading "," removed ("123456, ул" gives
// " ул"); any other text is all rest, unchanged.
struct TSplitAddress {
    QString Index;
    QString Rest;
};
TSplitAddress SplitPostAddress(const QString& address);

// One character of text per cell, count cells; cells beyond the text are
// empty, characters beyond the cells are dropped.
QStringList TextCells(const QString& text, int count);

// A row of the list as shown (its amounts follow the list's sum type).
struct TPerLstSource {
    int NN = 0; // 1 a position; the totals row (2) is never printed
    int EmpCode = 0;
    int Podr = 0;
    QString NameRec;
    QString Address;
    Currency AllNach;
    Currency PostPerev;
    Currency NalogNaDoh;
    Currency PostSbor;
};

// The session's work table of one print run (one row per form), named
// without the "#" of a server-side temporary name.
inline const QString kPerLstTable = QStringLiteral("PerLst");
// Creates the work table afresh and fills it from the positions among
// rows, in their order, with the employee's personnel number and name and
// the subdivision's name; one transaction. Answers the rows written.
int FillPerLst(PgConnection& connection, const QList<TPerLstSource>& rows);
void DropPerLst(PgConnection& connection);

// One form to print, a row of the work table.
struct TPerLstRow {
    int Id = 0;
    QString NameRec;
    QString Address;
    Currency SumTrns;
    Currency SumPost;
    Currency SumNach;
    Currency SumNal;
};
// order "Podr, TabNum" (the forms) or "Id" (the registers).
QList<TPerLstRow> ReadPerLst(PgConnection& connection, bool byId);

// The sender of the forms: a legal entity of the book Firm.
struct TPostSender {
    QString Name;
    QString Address;
    QString Account;
    QString Bank;
    QString Inn;
    QString CorrAccount;
    QString Bik;
    QString Kpp;
};
// The entity's data; empty texts when there is no such entity.
TPostSender LoadPostSender(PgConnection& connection, int firmCode);
// What the older form prints after "От кого": the name, then " р/с " and
// the account and " в " and the bank when they are given, unless
// noBankAccount.
QString PostSenderLine(const TPostSender& sender, bool noBankAccount);
// What the newer form receives: bank and account emptied with
// noBankAccount; ИНН, correspondent account and БИК are kept.
TPostSender NewFormSender(const TPostSender& sender, bool noBankAccount);

// The steps of printing the forms, in order: a print job begins, a side is
// placed, the dividing line is drawn, a new page, a message to the clerk,
// the job ends.
struct TPostPrintStep {
    enum Kind { BeginJob, Front, Back, Line, NewPage, Message, EndJob };
    Kind What = BeginJob;
    int Record = -1;    // Front, Back: the record (0-based)
    bool Right = false; // Front, Back: placed on the right half (older form)
    QString Text;       // Message
    bool operator==(const TPostPrintStep&) const = default;
};
// The older form (two forms side by side, landscape) when twoUp, the newer
// (one form a sheet, portrait) otherwise.
QList<TPostPrintStep> PostPrintPlan(bool twoUp, const TTransferPrintSettings& settings, int records);

// Where the forms stand on the page, printer pixels of the recorder (600
// a inch): the left form, the right form and the dividing line of the
// older form, and the top of both. With every offset 0 the left form
// stands at the page's origin and the right one and the line exactly at
// the middle of pageWidth.
struct TPostFormPlaces {
    int LeftX = 0;
    int RightX = 0;
    int LineX = 0;
    int Y = 0;
};
TPostFormPlaces PostFormPlaces(const TTransferPrintSettings& settings, int pageWidth);

// The particulars of a register, kept for the program's run.
struct TRegisterParams {
    int ListNum = 0;
    int SenderCode = 0;
    QString SenderText;
    QString FromText; // "отправленных через"
    QString PlpNum;
    TDateTime PlpDate;
};
TRegisterParams& RememberedRegisterParams();
// The legal entity chosen last as the sender of forms and registers, for
// the program's run.
int& RememberedPostSender();

// "ИНН i КПП k name", the parts that are given.
QString RegisterSenderText(const QString& inn, const QString& kpp, const QString& name);
// "Список № n", or "Список №" for 0.
QString RegisterTitle(int listNum);
// "Заявка на кассовый расход № n от dd месяца yyyyг.", the parts that are
// given; empty when neither is.
QString RegisterRequestLine(const QString& plpNum, TDateTime plpDate);
// The signatures: the post (or its default) and "/name/" when the name is
// not blank.
QString RegisterSignPost(const QString& post, const QString& defaultPost);
QString RegisterSignName(const QString& name);
// "0.00".
QString RegisterAmount(Currency sum);
// The count in words, masculine ("Три", "Двадцать один").
QString RegisterCountInWords(int count);
