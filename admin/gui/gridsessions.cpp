/*
 * Lists the running programs and the server's connections in two grids that differ in their SQL,
 * columns and filter fields. Each constructor sets the key, the default order, the filter and the
 * permitted operations; PrepareQuery then builds the statement from the current filter and order,
 * and GetColumnDefs names the columns to show. The connection list also takes over the delete
 * operation, which ends the selected connection after a question instead of deleting a row.
 */
#include "admin/gui/gridsessions.h"

#include "admin/admsessions.h"
#include "admin/gui/admlists.h"
#include "libmain/comp/listoperations.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "platform/dialogs.h"

TGridRunPrograms::TGridRunPrograms(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridRunPrograms"));
    SetBaseCaption(QStringLiteral("Запущенные программы"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("ID"));
    // The latest entries come first; programs that entered at the same moment are ordered by
    // program, user and computer.
    DefaultOrderBy = QStringLiteral("LoginTime DESC,ProgId,loginame,HostName");
    GetFilter()->Title = QStringLiteral("Фильтр запущенных программ");
    AddAdmFilterFields(*this, {{TAdmFlt::Date, "LoginTime", u"Время захода", "FltLoginTime"},
                               {TAdmFlt::String, "ProgId", u"Программа", "FltProgId"},
                               {TAdmFlt::String, "loginame", u"Пользователь", "Fltloginame"},
                               {TAdmFlt::String, "HostName", u"Компьютер", "FltHostName"},
                               {TAdmFlt::String, "DbName", u"База", "FltDbName"}});
    GrantAllRights(*this);
    // All rights are granted, but the list offers only filter, sort and refresh, so its rows
    // cannot be edited from here.
    SetOperations(ActionSetOf({kOpFilter, kOpSort, kOpRefresh}));
    resize(900, 420);
}

// The statement is built anew at each preparation, so a changed filter or order takes effect when
// the list is next opened.
void TGridRunPrograms::PrepareQuery()
{
    TGridTools::PrepareQuery();
    qSelect()->SetSql(RunProgramsSql(GetWhereClause(), GetOrderByClause()));
}

void TGridRunPrograms::GetColumnDefs(QStringList& lines)
{
    // A time of entry is a date with its time: 19 characters, in a column
    // that shows them whole.
    lines = QStringList{QStringLiteral("Время захода;LoginTime;15"),
                        QStringLiteral("Номер процесса;SpId;15"),
                        QStringLiteral("База;DbName;15"),
                        QStringLiteral("Программа;ProgID;20"),
                        QStringLiteral("От;ProgDate;20"),
                        QStringLiteral("Версия;VerName;15"),
                        QStringLiteral("Пользователь;loginame;12"),
                        QStringLiteral("Компьютер;HostName;10")};
}

TProcessListGrid::TProcessListGrid(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("ProcessListGrid"));
    SetBaseCaption(QStringLiteral("Соединения с сервером"));
    setWindowTitle(BaseCaption());
    // The process number is the row key and also what ExecuteOperation reads to know which
    // connection to end.
    SetKeyFieldName(QStringLiteral("spid"));
    DefaultOrderBy = QStringLiteral("spid");
    GetFilter()->Title = QStringLiteral("Фильтр по соединениям с сервером");
    AddAdmFilterFields(*this, {{TAdmFlt::String, "dbname", u"База данных", "Fltdbname"},
                               {TAdmFlt::String, "Hostname", u"Имя компьютера", "FltHostname"},
                               {TAdmFlt::String, "Program_Name", u"Программа", "FltProgram_Name"},
                               {TAdmFlt::String, "Loginame", u"Вх.идентификатор", "FltLoginame"},
                               {TAdmFlt::Date, "Login_time", u"Время подключения", "FltLogin_time"},
                               {TAdmFlt::Date, "Last_batch", u"Последняя операция", "FltLast_batch"}});
    GrantAllRights(*this);
    // Delete is offered here, unlike in the list of programs; ExecuteOperation gives it its own
    // meaning.
    SetOperations(ActionSetOf({kOpDelete, kOpFilter, kOpSort, kOpRefresh}));
    resize(900, 420);
}

void TProcessListGrid::PrepareQuery()
{
    TGridTools::PrepareQuery();
    qSelect()->SetSql(ConnectionsSql(GetWhereClause(), GetOrderByClause()));
}

// The process number has no column here, although the query must still return it as the key and
// for the delete.
void TProcessListGrid::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{
        QStringLiteral("База данных;dbname;20"),           QStringLiteral("Имя компьютера;Hostname;20"),
        QStringLiteral("Программа;Program_Name;20"),       QStringLiteral("Вх.идентификатор;Loginame;20"),
        QStringLiteral("Время подключения;Login_time;20"), QStringLiteral("Последняя операция;Last_batch;20")};
}

// Only the delete is handled here and the rest goes to the base class. False means that nothing
// was ended: the list was empty or the user did not answer yes.
bool TProcessListGrid::ExecuteOperation(int code)
{
    if (code != kOpDelete)
        return TGridTools::ExecuteOperation(code);
    if (!HasRows())
        return false;
    const TLwDataSet* data = GetDataSet();
    // The number and the computer are read before the question, so the connection ended is the one
    // named in it, even if the current row changes meanwhile.
    const int pid = data->RowValue(data->CurrentRow(), data->FieldIndex(QStringLiteral("spid"))).toInt();
    const QString host = data->RowValue(data->CurrentRow(), data->FieldIndex(QStringLiteral("Hostname"))).toString();
    if (Dialogs().MessageDlg(QStringLiteral("Завершить соединение %1 (%2)?").arg(pid).arg(host.trimmed()),
                             TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Соединения с сервером"))
        != mrYes)
        return false;
    TLwQuery query(qSelect()->DatabaseName());
    // An exception from the server is not caught here and reaches the caller; true is returned
    // only when the call came back normally.
    EndConnection(query, pid);
    return true;
}
