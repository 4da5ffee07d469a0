/*
 * Provides three administrator lists over log tables: events, program starts and program versions.
 * Each constructor sets the key, order, filter and permitted operations, and each PrepareQuery
 * lets the base class prepare first and then puts its own SQL into the shared select query. The
 * lists of starts and versions also cope with databases that lack a certain column: they look for
 * it once, remember the answer and use it when building the SQL. The events and starts can just be
 * viewed, while versions are edited through a card.
 */
#include "admin/gui/gridlwlogs.h"

#include "admin/admlogs.h"
#include "admin/gui/admlists.h"
#include "admin/gui/formlwversions.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/filter/dbflt.h"
#include "libmain/records/tablerec.h"

#include <QAction>
#include <QMenuBar>

TGridLwEvents::TGridLwEvents(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridLwEvents"));
    SetBaseCaption(QStringLiteral("События"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("ID"));
    DefaultOrderBy = QStringLiteral("EventDate,LogID");
    GetFilter()->Title = QStringLiteral("Фильтр событий");
    AddAdmFilterFields(*this, {{TAdmFlt::Date, "EventDate", u"Дата", "FltEventDate"},
                               {TAdmFlt::String, "LogID", u"Метка", "FltLogID"},
                               {TAdmFlt::String, "TblName", u"Таблица (тема)", "FltTblName"},
                               {TAdmFlt::String, "Comm", u"Комментарий", "FltComm"},
                               {TAdmFlt::String, "UsrName", u"Пользователь", "FltUsrName"}});
    GrantAllRights(*this);
    // No add, change or delete is offered, so the log can be filtered and sorted here but not
    // edited.
    SetOperations(ActionSetOf({kOpFilter, kOpSort}));
    resize(900, 420);
}

void TGridLwEvents::PrepareQuery()
{
    // The base call comes first, so that the statement set after it is the one that gets run.
    TGridTools::PrepareQuery();
    qSelect()->SetSql(LwEventsSql(GetWhereClause(), GetOrderByClause()));
}

void TGridLwEvents::GetColumnDefs(QStringList& lines)
{
    // The date of an event carries its time: a column that shows both.
    lines = QStringList{QStringLiteral("Дата;EventDate;15"), QStringLiteral("Метка;LogID;15"),
                        QStringLiteral("Таблица (тема);TblName;15"), QStringLiteral("Комментарий;Comm;20"),
                        QStringLiteral("Пользователь;UsrName;10")};
}

TGridLwPrograms::TGridLwPrograms(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridLwPrograms"));
    SetBaseCaption(QStringLiteral("Последние запуски версий программ"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("ID"));
    // The newest starts come first; starts with the same date are then ordered by program, user
    // and computer, which keeps their order steady between openings.
    DefaultOrderBy = QStringLiteral("LastDate DESC,ProgId,UsrName,CompName");
    GetFilter()->Title = QStringLiteral("Фильтр запусков программ");
    AddAdmFilterFields(*this, {{TAdmFlt::Date, "LastDate", u"Дата", "FltLastDate"},
                               {TAdmFlt::String, "ProgId", u"Метка", "FltProgId"},
                               {TAdmFlt::String, "ProgName", u"Программа", "FltProgName"},
                               {TAdmFlt::String, "UsrName", u"Пользователь", "FltUsrName"},
                               {TAdmFlt::String, "CompName", u"Компьютер", "FltCompName"}});
    lastItem_ = MenuBar()->addAction(QStringLiteral("Последние"));
    lastItem_->setObjectName(QStringLiteral("NLast"));
    lastItem_->setToolTip(QStringLiteral("Последние запуски"));
    lastItem_->setCheckable(true);
    // Checked from the beginning, so the first opening shows the last starts. The handler below
    // listens to triggered, which setChecked does not emit, so this line does not open the list
    // early.
    lastItem_->setChecked(true);
    connect(lastItem_, &QAction::triggered, this, [this] {
        // The current row's key is taken before the reopening, because the rows are replaced by it
        // and the position could not be read afterwards.
        SyncKeyFromDataSet();
        Reopen();
    });
    AlignFieldRight(*this, QStringLiteral("VerName"));
    GrantAllRights(*this);
    SetOperations(ActionSetOf({kOpFilter, kOpSort, kOpRefresh}));
    resize(900, 420);
}

// Tells whether the program log has the ProgDate column. The field has three states: -1 not asked,
// 0 absent, 1 present. The database is asked on the first call and the answer holds for the life
// of this window, so a column added meanwhile is seen in the next one.
bool TGridLwPrograms::HasProgDate()
{
    if (hasProgDate_ < 0)
        hasProgDate_ =
            ColumnExists(qSelect()->DatabaseName(), QStringLiteral("LwProgramLog"), QStringLiteral("ProgDate")) ? 1 : 0;
    return hasProgDate_ == 1;
}

void TGridLwPrograms::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The menu item is read at each preparation, so its click handler needs to do no more than
    // reopen the list. The column check is passed along so that the SQL can be built for either
    // form of the table.
    qSelect()->SetSql(LwProgramsSql(lastItem_->isChecked(), HasProgDate(), GetWhereClause(), GetOrderByClause()));
}

void TGridLwPrograms::GetColumnDefs(QStringList& lines)
{
    // The last start carries its time: a column that shows both.
    lines = QStringList{QStringLiteral("Дата;LastDate;15"), QStringLiteral("Версия;VerName;15"),
                        QStringLiteral("Метка;ProgId;15"), QStringLiteral("Программа;ProgName;20")};
    // Uses the same remembered answer as the SQL, so the column is listed just when the query was
    // told that the field exists.
    if (HasProgDate())
        lines << QStringLiteral("От;ProgDate;20");
    lines << QStringLiteral("Пользователь;UsrName;12") << QStringLiteral("Компьютер;CompName;10");
}

TGridLwVersions::TGridLwVersions(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridLwVersions"));
    SetBaseCaption(QStringLiteral("Версии"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("LwVersionLog");
    DefaultOrderBy = QStringLiteral("EventDate,ProgID");
    // Ties the add, change and view operations to this card class; InitCardForm below expects the
    // same class when it hands over its setting.
    CardClass = CardClassOf<TFormLwVersions>();
    GetFilter()->Title = QStringLiteral("Фильтр версий");
    AddAdmFilterFields(*this, {{TAdmFlt::Date, "EventDate", u"Дата", "FltEventDate"},
                               {TAdmFlt::String, "ProgID", u"Программа", "FltLogID"},
                               {TAdmFlt::String, "Comm", u"Комментарий", "FltComm"}});
    AlignFieldRight(*this, QStringLiteral("VerStr"));
    GrantAllRights(*this);
    // The one list of the three that permits editing, which is why it alone names a table, a card
    // and a data record.
    SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpFilter, kOpSort}));
    resize(900, 420);
}

// Works like HasProgDate: -1 until the first call, then 0 or 1 for the life of the window. Both
// the SQL and the card depend on it, so they agree about the column.
bool TGridLwVersions::HasCheckP()
{
    if (hasCheckP_ < 0)
        hasCheckP_ =
            ColumnExists(qSelect()->DatabaseName(), QStringLiteral("LwVersionLog"), QStringLiteral("CheckP")) ? 1 : 0;
    return hasCheckP_ == 1;
}

void TGridLwVersions::PrepareQuery()
{
    TGridTools::PrepareQuery();
    qSelect()->SetSql(LwVersionsSql(HasCheckP(), GetWhereClause(), GetOrderByClause()));
}

void TGridLwVersions::GetColumnDefs(QStringList& lines)
{
    // The CheckP column is listed in both cases, unlike ProgDate in the list of starts; the
    // difference between databases is left to the SQL builder, which gets the flag.
    lines = QStringList{QStringLiteral("Дата;EventDate;10"), QStringLiteral("Программа;ProgID;15"),
                        QStringLiteral("Версия;VerStr;12"), QStringLiteral("Обязательная;CheckP;12"),
                        QStringLiteral("Комментарий;Comm;40")};
}

// Gives the caller a new record that it owns, bound to the same database as the list and to the ID
// key that the list uses.
std::unique_ptr<TTableRec> TGridLwVersions::CreateDataRecord()
{
    return std::make_unique<TTableRec>(qSelect()->DatabaseName(), QStringLiteral("LwVersionLog"), QStringLiteral("ID"));
}

void TGridLwVersions::InitCardForm(int code, QDialog* card)
{
    // The flag is set before the base class initialises the card, so it is already in place during
    // that step. A card of another class gives a null cast and goes through with the base handling
    // alone.
    if (auto* form = qobject_cast<TFormLwVersions*>(card))
        form->ShowCheckP = HasCheckP();
    TGridTools::InitCardForm(code, card);
}
