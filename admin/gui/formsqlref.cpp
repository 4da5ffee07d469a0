/*
 * Gives the book of stored SQL queries its list window, its edit card and a modal script window,
 * and registers the first two by class name. The list adds a theme name and the start of the query
 * text to what the base list selects. The card keeps the theme in its record, but the text takes
 * another path: BtnSqlClick first makes sure the row exists, then hands the script window a
 * function that writes the text through the card's record. The script window reports back whether
 * anything was written, and from then on the card can't be cancelled.
 */
#include "admin/gui/formsqlref.h"

#include "admin/admsqlref.h"
#include "admin/gui/gridrefreg.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/operationcodes.h"
#include "libmain/records/rowversion.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

// --- the list ---

TGridSqlRef::TGridSqlRef(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridSqlRef"));
}

QString TGridSqlRef::GetSelectSql()
{
    // The addition starts with a comma because it continues the base's column list. TName needs
    // the alias T that DoSelectGroup joins, so the two methods change together. Only the first 255
    // characters of the text are fetched for the list.
    return TGridSpr::GetSelectSql() + QStringLiteral(",T.name TName,left(") + Book()->AliasPrefix()
           + QStringLiteral("SqlText,255) VSQL");
}

void TGridSqlRef::DoSelectGroup(QStringList& sql)
{
    TGridSpr::DoSelectGroup(sql);
    // An outer join keeps a query in the list when its theme code matches no row of reference; its
    // TName is then null.
    sql << QStringLiteral("LEFT OUTER JOIN reference T ON T.code=") + Book()->AliasPrefix()
               + QStringLiteral("ThemeCode");
}

void TGridSqlRef::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    // The middle part of each line must match a column alias given in GetSelectSql.
    lines << QStringLiteral("Тема;TName;15") << QStringLiteral("Запрос;VSQL;50");
}

void TGridSqlRef::GetOrderItems(QStringList& items)
{
    TGridSpr::GetOrderItems(items);
    AddOrderItem(items, QStringLiteral("Тема"), QStringLiteral("TName"));
}

// --- the card ---

TFormSqlRef::TFormSqlRef(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormSqlRef"));
    auto* panel = new QWidget(Body());
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Тема"), panel);
    eTheme_ = new QComboBox(panel);
    eTheme_->setObjectName(QStringLiteral("ETheme"));
    caption->setBuddy(eTheme_);
    layout->addWidget(caption);
    layout->addWidget(eTheme_, 1);
    btnSql_ = new QPushButton(QStringLiteral("SQL Запрос"), Body());
    btnSql_->setObjectName(QStringLiteral("BtnSql"));
    btnSql_->setToolTip(QStringLiteral("Текст SQL запроса"));
    if (auto* box = qobject_cast<QBoxLayout*>(Body()->layout())) {
        box->addWidget(panel);
        box->addWidget(btnSql_);
    }
    connect(btnSql_, &QPushButton::clicked, this, [this] { BtnSqlClick(); });
    setMinimumWidth(480);
}

void TFormSqlRef::SetupControls()
{
    TFormRef::SetupControls();
    TTableRec* rec = GetRec();
    eTheme_->clear();
    // The empty item carries 0, the value CanSave refuses as "no theme". It is added before the
    // early return, so the box has it even without a book or a record.
    eTheme_->addItem(QString(), 0);
    if (!Book || !rec)
        return;
    const int current = rec->FieldByName(QStringLiteral("ThemeCode"))->GetAsInteger();
    RunRefWindowStep([&] {
        TLwQuery query(Book->GetDatabaseName());
        // A null del counts as 0, so only themes marked with another value are left out.
        query.SetSql({QStringLiteral("SELECT code,name FROM reference WHERE type=")
                          + SqlQuoteStr(QStringLiteral("TopType")) + QStringLiteral(" AND COALESCE(del,0)=0"),
                      QStringLiteral("ORDER BY name,code")});
        RunQuery(&query, true);
        for (query.First(); !query.Eof(); query.Next())
            eTheme_->addItem(query.Field(1).AsString().trimmed(), query.Field(0).AsInteger());
        query.Close();
    });
    // A theme missing from the list gives -1 and falls back to the empty item. For example, a
    // query with ThemeCode 7 whose theme has del=1 opens with no theme, and in an editing mode
    // CanSave then asks for a new one.
    const int index = eTheme_->findData(current);
    eTheme_->setCurrentIndex(index < 0 ? 0 : index);
}

void TFormSqlRef::ApplyModeToControls()
{
    TFormRef::ApplyModeToControls();
    eTheme_->setEnabled(InModeSet(Mode(), TModeSet::Edit));
    // The text can be looked at in every mode; the script window decides
    // what may be done with it.
    btnSql_->setEnabled(true);
}

void TFormSqlRef::UpdateButtons()
{
    TFormRef::UpdateButtons();
    // The text in the database is the card's work already: it cannot be
    // cancelled any more.
    if (textSaved_)
        BtnCancel()->setEnabled(false);
}

bool TFormSqlRef::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    const int theme = eTheme_->currentData().toInt();
    if (theme == 0) {
        ShowMessage(QStringLiteral("Обязательное значение!"));
        eTheme_->setFocus();
        return false;
    }
    // The choice in the box reaches the record only here, after the base's checks and the test for
    // 0 have passed.
    rec->FieldByName(QStringLiteral("ThemeCode"))->SetAsInteger(theme);
    return true;
}

bool TFormSqlRef::BtnSqlClick()
{
    TTableRec* rec = GetRec();
    if (!rec || !Book)
        return false;
    // A new query gets its row first: its text needs one to be written to.
    if (InModeSet(EditState(), TModeSet::Add) && !SaveNow())
        return false;
    // Read after SaveNow, so that for a new query it is taken from the record once its row has
    // been saved.
    const int id = rec->FieldByName(QStringLiteral("ID"))->GetAsInteger();
    const QString name = rec->FieldByName(QStringLiteral("Name"))->GetAsString().trimmed();
    // The text goes through the card's record, guarded by the version the
    // card read: another administrator's change of the query meanwhile is
    // refused with his name instead of being overwritten, and the card's
    // own save afterwards finds the row as it left it.
    const auto save = [rec](const QString& text) {
        TFldRec* field = rec->FindField(QStringLiteral("SqlText"));
        if (!field)
            throw Exception(QStringLiteral("В записи запроса нет поля SqlText"));
        // A row this card has just inserted carries no version read yet.
        if (rec->RowVersion().isEmpty())
            rec->RestoreRowVersion(ReadRowVersion(*rec));
        // Kept so that a refused write puts the old text back; otherwise the record would go on
        // holding text the database did not accept.
        const QString before = field->GetAsString();
        field->SetAsString(text);
        QString version = rec->RowVersion();
        // Only SqlText is named for writing, so other changes on the card wait for its own save.
        // On a refusal the record keeps the version it had, and another attempt is checked against
        // that same one.
        if (UpdateRowIfUnchanged(*rec, {QStringLiteral("SqlText")}, version) != TRowWriteResult::Written) {
            field->SetAsString(before);
            return false;
        }
        rec->RestoreRowVersion(version);
        return true;
    };
    if (!EditSqlRefScript(this, Book->GetDatabaseName(), id, name, EditState(), save))
        return false;
    // UpdateButtons reads this flag and keeps the cancel button disabled at each later refresh;
    // the direct call below covers the time until then.
    textSaved_ = true;
    SetPosted(true);
    BtnCancel()->setEnabled(false);
    return true;
}

// --- the script window ---

TformSqlEdit::TformSqlEdit(const QString& database, int id, const QString& name, int mode,
                           std::function<bool(const QString& text)> save, QWidget* parent)
    : TformSqlExec(parent), database_(database), id_(id), mode_(mode), save_(std::move(save))
{
    setObjectName(QStringLiteral("formSqlEdit"));
    caption_ = QStringLiteral("Скрипт ") + name;
    setWindowTitle(caption_);
    QMenu* file = MainMenu()->findChild<QMenu*>(QStringLiteral("nFile"));
    nSaveDb_ = new QAction(QStringLiteral("Сохранить в базе"), this);
    nSaveDb_->setObjectName(QStringLiteral("nSaveDb"));
    // In an empty menu value(0) is null, and insertAction then appends the item instead of placing
    // it first.
    if (file)
        file->insertAction(file->actions().value(0), nSaveDb_);
    connect(nSaveDb_, &QAction::triggered, this, [this] { nSaveDbClick(); });
}

bool TformSqlEdit::Editable() const
{
    // Every mode except view and delete counts as editable, adding and copying included.
    return mode_ != kOpView && mode_ != kOpDelete;
}

void TformSqlEdit::FormShow()
{
    TformSqlExec::FormShow();
    // Set again after the base's FormShow, so the query's name stands whatever title the base
    // gives.
    setWindowTitle(caption_);
    QString text;
    // Adding and copying start without reading the database.
    if (mode_ != kOpAdd && mode_ != kOpCopy)
        RunRefWindowStep([&] {
            TLwQuery query(database_);
            text = LoadSqlText(query, id_);
        });
    // An empty text is shown as one space, and that space is what a save without typing passes on.
    // Clearing the modified mark afterwards lets an untouched window close without a question.
    eSql()->setPlainText(text.isEmpty() ? QStringLiteral(" ") : text);
    eSql()->document()->setModified(false);
    eSql()->setReadOnly(!Editable());
    if (!Editable()) {
        if (auto* exec = findChild<QAction*>(QStringLiteral("nExec")))
            exec->setEnabled(false);
        if (auto* button = findChild<QToolButton*>(QStringLiteral("BtnExec")))
            button->setEnabled(false);
    }
}

bool TformSqlEdit::nSaveDbClick()
{
    if (!Editable()) {
        nSaveAsClick();
        return false;
    }
    const QString text = eSql()->toPlainText();
    // Stays false when save_ refuses or the step ends early; the document then remains modified,
    // and reject asks again.
    bool written = false;
    RunRefWindowStep([&] {
        if (save_) {
            written = save_(text);
            return;
        }
        TLwQuery query(database_);
        SaveSqlText(query, id_, text);
        written = true;
    });
    if (!written)
        return false;
    // Nothing here resets this, so one successful save counts even if a later one is refused.
    savedInDb_ = true;
    eSql()->document()->setModified(false);
    return true;
}

void TformSqlEdit::reject()
{
    if (Editable() && eSql()->document()->isModified()) {
        const int answer =
            Dialogs().MessageDlg(QStringLiteral("Сохранить изменения в скрипте?"), TMsgDlgType::Confirmation,
                                 mbYes | mbNo | mbCancel, QStringLiteral("Сохранение изменений"));
        if (answer == mrCancel)
            return;
        // "Yes" closes the window only if the save succeeded, "No" drops the changes since the
        // last save, and "Cancel" leaves the window open.
        if (answer == mrYes && !nSaveDbClick())
            return;
    }
    TformSqlExec::reject();
}

bool EditSqlRefScript(QWidget* parent, const QString& database, int id, const QString& name, int mode,
                      const std::function<bool(const QString& text)>& save)
{
    TformSqlEdit window(database, id, name, mode, save, parent);
    window.SetDatabase(database);
    window.SetFileName(QString());
    // Returns once the window is closed; SavedInDb is final only then.
    RunModal(window);
    ReleaseSqlConsoleConnection();
    return window.SavedInDb();
}

void RegisterSqlRefWindows()
{
    RegisterRefListClass(QStringLiteral("TGridSqlRef"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridSqlRef(owner); });
    RegisterRefCardClass(QStringLiteral("TFormSqlRef"),
                         [](QWidget* owner) -> TFormRef* { return new TFormSqlRef(owner); });
}
