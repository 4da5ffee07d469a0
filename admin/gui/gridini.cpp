/*
 * Lists stored settings by computer, file, section and identifier, and gives one new value to
 * several of them at once. ChangeMarked leads the way: it reads the current row into the list's
 * record, asks for the value in a small card, collects the ids of the marked rows and passes them
 * to SetIniValues together. The card serves as a plain question there, while the list's ordinary
 * change operation uses the same card class. After the write the marks are cleared and the list is
 * reopened.
 */
#include "admin/gui/gridini.h"

#include "admin/admini.h"
#include "admin/gui/admlists.h"
#include "admin/gui/usersguihelp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QToolBar>

TFormIniChgSel::TFormIniChgSel(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormIniChgSel"));
    auto* form = new QFormLayout(Body());
    eValue_ = new QLineEdit(Body());
    eValue_->setObjectName(QStringLiteral("eValue"));
    form->addRow(QStringLiteral("Значение"), eValue_);
    setMinimumWidth(420);
}

QString TFormIniChgSel::GetBaseCaption() const
{
    return QStringLiteral("Изменение отмеченных");
}

void TFormIniChgSel::BindControls()
{
    TChildFormAvto::BindControls();
    if (TTableRec* rec = GetRec())
        eValue_->setText(rec->FieldByName(QStringLiteral("Value"))->GetAsString());
}

// The whole text is selected, so that typing replaces the old value at once.
void TFormIniChgSel::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    eValue_->setReadOnly(!InModeSet(Mode(), TModeSet::Edit));
    eValue_->setFocus();
    eValue_->selectAll();
}

// The value goes into the record exactly as typed: it is not trimmed, and an empty one is
// accepted. In a mode without editing the record is left alone.
bool TFormIniChgSel::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    if (TTableRec* rec = GetRec(); rec && InModeSet(Mode(), TModeSet::Edit))
        rec->FieldByName(QStringLiteral("Value"))->SetAsString(eValue_->text());
    return true;
}

namespace {

// On cancel the result is false and value is left untouched. After acceptance the text is read
// from the card's field, which is still there because the card lives until this function returns.
bool AskValueInCard(TGridIni& list, QString& value)
{
    TFormIniChgSel card(&list);
    // The card only asks: the list writes every row in one transaction.
    card.DbBound = false;
    card.InitCard(kOpChange, list.DataRec());
    if (RunModal(card) != QDialog::Accepted)
        return false;
    value = card.EValue()->text();
    return true;
}

} // namespace

TGridIni::TGridIni(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridIni"));
    SetBaseCaption(QStringLiteral("Значения по умолчанию"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("Id"));
    TableName = QStringLiteral("LwSqlIniFile");
    DefaultOrderBy = QStringLiteral("Host,FileName,Val.FileId,Val.Section,Val.Ident");
    CardClass = CardClassOf<TFormIniChgSel>();
    GetFilter()->Title = QStringLiteral("Фильтр значений");
    // The prefixes are needed: both Fil and Val have columns Section and Ident, and a bare name
    // would be ambiguous. They must match the aliases used in the text IniSelectSql builds.
    AddAdmFilterFields(*this, {{TAdmFlt::String, "Fil.Section", u"Компьютер", "FltHost"},
                               {TAdmFlt::String, "Fil.Ident", u"Файл", "FltFile"},
                               {TAdmFlt::String, "Val.Section", u"Секция", "FltSection"},
                               {TAdmFlt::String, "Val.Ident", u"Идентификатор", "FltIdent"},
                               {TAdmFlt::String, "Val.Value", u"Значение", "FltValue"},
                               {TAdmFlt::String, "Val.Comm", u"Комментарий", "FltComm"}});
    Grid()->SetMultiSelected(true);
    btnChgSel_ = AddBarButton(*this, "BtnChgSel", QStringLiteral("Изменить отмеченные"),
                              QStringLiteral("Изменить отмеченные"), 45);
    connect(btnChgSel_, &QAction::triggered, this, [this] { ChangeMarked(); });
    GrantAllRights(*this);
    SetOperations(ActionSetOf({kOpChange, kOpFilter, kOpSort}));
    resize(1000, 480);
}

void TGridIni::PrepareQuery()
{
    TGridTools::PrepareQuery();
    qSelect()->SetSql(IniSelectSql(GetWhere(), GetOrderByClause()));
}

void TGridIni::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Компьютер;Host;10"), QStringLiteral("Файл;FileName;20"),
                        QStringLiteral("Секция;Section;20"), QStringLiteral("Идентификатор;Ident;20"),
                        QStringLiteral("Значение;Value;10"), QStringLiteral("Комментарий;Comm;12")};
}

// The record covers LwSqlIniFile alone, so it finds a row by its Id and knows nothing of the names
// Host and FileName that the select gives.
std::unique_ptr<TTableRec> TGridIni::CreateDataRecord()
{
    return std::make_unique<TTableRec>(qSelect()->DatabaseName(), QStringLiteral("LwSqlIniFile"), QStringLiteral("Id"));
}

// Returns true only after the values were passed on; an empty list or a cancelled card changes
// nothing and keeps the marks.
bool TGridIni::ChangeMarked()
{
    if (!HasRows())
        return false;
    // The card starts from the current row's value, whichever rows are marked. With marks on ids
    // 10 and 12 and the cursor on 11, the card shows the value of 11, but 10 and 12 get the new
    // one.
    SetKeyValue(ReadKeyFromDataSet());
    if (!RereadRecord())
        ShowMessage(QStringLiteral("Не могу прочитать запись"));
    QString value;
    if (!AskValueInCard(*this, value))
        return false;
    const TLwDataSet* data = GetDataSet();
    const int idField = data->FieldIndex(QStringLiteral("Id"));
    QList<int> ids;
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0)
            ids << data->RowValue(row, idField).toInt();
    // With no usable mark the change applies to the current row alone.
    if (ids.isEmpty())
        ids << data->RowValue(data->CurrentRow(), idField).toInt();
    TLwQuery query(qSelect()->DatabaseName());
    SetIniValues(query, ids, value);
    // Cleared after the write, so that the next change does not reach the same rows by surprise.
    Grid()->ClearMarks();
    Reopen();
    return true;
}
