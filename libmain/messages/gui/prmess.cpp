/*
 * Prints one message as a report form: a title band with subject, sender and dates, and a detail
 * band with the text. The constructor lays out the fields, FillPrMess fills the captions and
 * points the detail query at the message, and PrintPlMessage runs these steps in order and starts
 * the report. The captions come from the message passed in, while the body is read from the
 * database by its ID.
 */
#include "libmain/messages/gui/prmess.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

TPrMess::TPrMess()
{
    ReportTitle = QStringLiteral("Сообщение");
    TitlePP->Height = 130;
    int top = 6;
    // Leaves top alone, so the value added next lands on the same line; value then moves down by
    // 22. The lines start at 6, 28, 50 and 72, and the last caption at 94 ends at 112, inside the
    // height of 130.
    auto caption = [this, &top](const QString& text) {
        auto* l = TitlePP->Add<TprLabel>(8, top, 150, 18);
        l->Caption = text;
        l->Font.setBold(true);
    };
    auto value = [this, &top](const char* name) {
        auto* l = TitlePP->Add<TprLabel>(165, top, 590, 18, QString::fromLatin1(name));
        l->AutoSize = false;
        l->WordWrap = true;
        l->Tag = 1;
        top += 22;
        return l;
    };
    caption(QStringLiteral("Тема"));
    prSubject = value("prSubject");
    caption(QStringLiteral("От кого"));
    prSrcUsrName = value("prSrcUsrName");
    caption(QStringLiteral("Дата отправки"));
    prRegDate = value("prRegDate");
    caption(QStringLiteral("Дата просмотра"));
    prViewDate = value("prViewDate");
    caption(QStringLiteral("Текст сообщения"));
    PageHeaderPP->Visible = false;
    PageHeaderPP->Height = 0;
    DetailPP->Height = 300;
    prBody = DetailPP->Add<TprDBText>(8, 2, 750, 296, QStringLiteral("prBody"));
    prBody->WordWrap = true;
    prBody->DataSource = &DetailDS;
    prBody->DataField = QStringLiteral("Body");
}

QString PrMessDate(TDateTime value)
{
    // A zero date prints as nothing. Otherwise the day is padded to two digits, so the 5th gives
    // "05", followed by the month name and the year.
    if (value.IsZero())
        return QString();
    const QDate d = value.ToQDateTime().date();
    return QStringLiteral("%1 %2 %3").arg(d.day(), 2, 10, QLatin1Char('0')).arg(MonthNameGen(d.month())).arg(d.year());
}

void FillPrMess(TPrMess& form, const TPlMessage& message, TLwDatabase* db)
{
    // Takes the earliest view in the log, whoever made it; no log row means the message has not
    // been read.
    const PgResult views = db->Connection().ExecParams(
        QStringLiteral("SELECT ViewDate FROM PlMessagesLog WHERE MessageID=$1::uuid ORDER BY ViewDate LIMIT 1"),
        {message.ID});
    form.prViewDate->Caption =
        views.RowCount() > 0 ? PrMessDate(views.ValueAt(0, 0).value<TDateTime>()) : QStringLiteral(" не прочитано");
    form.prSubject->Caption = message.Subject;
    form.prSrcUsrName->Caption = message.SrcUsrName;
    form.prRegDate->Caption = PrMessDate(message.RegDate);
    form.DetailQR->SetDatabaseName(db->DatabaseName());
    // Supplies the Body field to which prBody is bound.
    form.DetailQR->SetSqlText(QStringLiteral("SELECT * FROM PlMessages WHERE ID = ") + SqlStr(message.ID)
                              + QStringLiteral("::uuid"));
}

bool PrintPlMessage(const TPlMessage& message, TLwDatabase* db)
{
    // FillPrMess uses db unchecked and casts the ID to uuid, so a null connection or a message
    // without an ID must stop here.
    if (!db || message.ID.isEmpty())
        return false;
    TPrMess form;
    FillPrMess(form, message, db);
    return RunGridFormReport(form, true);
}
