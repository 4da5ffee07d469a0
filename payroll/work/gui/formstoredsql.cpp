/*
 * Runs SQL texts stored under a numeric code with parameters taken from the form, and lets an
 * administrator edit them. A derived form adds its fields and then calls LoadSql, which reads the
 * text into body_ and sets the mode. CheckAll confirms the text and calls the derived Run, which
 * fills in Params() and executes it. EditSql opens TFormStoredSqlConsole, which hands a changed
 * text back through a callback that stores it and updates body_.
 */
#include "payroll/work/gui/formstoredsql.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/runquery.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A current database must exist before any call, since the pointer is used directly; IsAdmin, in
// contrast, also works without one.
PgConnection& Connection()
{
    return CurDatabase()->Connection();
}

} // namespace

TFormStoredSqlConsole::TFormStoredSqlConsole(const QString& text, const QString& hint, const QString& caption,
                                             std::function<void(const QString&)> save, QWidget* parent)
    : TformSqlExec(parent), caption_(caption), save_(std::move(save))
{
    SetDatabase(QString());
    eSql()->setPlainText(text);
    eSql()->setToolTip(hint);
    eSql()->setStatusTip(hint);
    // Connected after the initial text is set, so that filling the editor does not count as a
    // change. The flag records that an edit took place, not a difference: typing a letter and
    // deleting it still leads to the question.
    connect(eSql()->document(), &QTextDocument::contentsChanged, this, [this] { changed_ = true; });
}

// Accepting, rejecting and closing a QDialog all end here, so one question covers every way out.
// "Yes" saves and closes, "No" closes without saving, and any other answer returns before the base
// call and so keeps the console open. The callback reports a failed save by throwing.
void TFormStoredSqlConsole::done(int result)
{
    if (changed_ && save_) {
        switch (Dialogs().MessageDlg(QStringLiteral("Запрос изменился! Сохранить?"), TMsgDlgType::Confirmation,
                                     mbYes | mbNo | mbCancel, caption_)) {
        case mrYes:
            try {
                save_(eSql()->toPlainText());
            } catch (const std::exception& e) {
                // Not saved: the console stays open with the edit.
                ShowQueryError(e);
                return;
            }
            break;
        case mrNo:
            break;
        default:
            return;
        }
        // Cleared so that a further call of done does not ask about the same edit again.
        changed_ = false;
    }
    TformSqlExec::done(result);
}

TFormStoredSql::TFormStoredSql(int sqlCode, const QString& caption, const QString& paramsHint, QWidget* parent)
    : TChildFormAvto(parent), sqlCode_(sqlCode), caption_(caption), paramsHint_(paramsHint)
{
    setWindowTitle(caption);
    DbBound = false;
    FixedCaptions = true;
    BtnOk()->setText(QStringLiteral("Выполнить"));
    BtnCancel()->setText(QStringLiteral("Выйти"));
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("MainMenu"));
    QMenu* utils = menuBar_->addMenu(QStringLiteral("Утилиты"));
    utils->menuAction()->setObjectName(QStringLiteral("NUtils"));
    editSql_ = utils->addAction(QStringLiteral("Редактировать SQL"));
    editSql_->setObjectName(QStringLiteral("NEditSql"));
    showSql_ = utils->addAction(QStringLiteral("Текст SQL"));
    showSql_->setObjectName(QStringLiteral("NShowSql"));
    connect(editSql_, &QAction::triggered, this, &TFormStoredSql::EditSql);
    connect(showSql_, &QAction::triggered, this, &TFormStoredSql::ShowSqlText);
    // Decided once, when the form is built; later changes of the user's rights do not show or hide
    // the menu.
    menuBar_->setVisible(IsAdmin());
    layout()->setMenuBar(menuBar_);
    fields_ = new QWidget(Body());
    fields_->setObjectName(QStringLiteral("Fields"));
    new QFormLayout(fields_);
    // The parameter fields go above whatever the body already holds; a layout is made only where
    // the body has no vertical one.
    auto* body = qobject_cast<QVBoxLayout*>(Body()->layout());
    if (body)
        body->insertWidget(0, fields_);
    else
        (new QVBoxLayout(Body()))->addWidget(fields_);
}

// Without a current database the user counts as an ordinary one.
bool TFormStoredSql::IsAdmin()
{
    TLwDatabase* db = CurDatabase();
    return db && db->IsAdmin;
}

// Relies on the form layout the constructor gave fields_, which makes the cast valid. Rows appear
// in the order of the calls.
TMonthYearEdit* TFormStoredSql::AddMonth(const char* name, const QString& caption, TDateTime month)
{
    auto* edit = new TMonthYearEdit(fields_);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDate(month);
    static_cast<QFormLayout*>(fields_->layout())->addRow(caption, edit);
    return edit;
}

// Called at the end of the derived constructors, when the fields exist and the mode can be applied
// to them. A missing text still gives an administrator the change mode, as he can write one; other
// users get the view mode and a note in the caption. A load error is shown and the form stays
// open.
void TFormStoredSql::LoadSql(const QString& defaultText)
{
    bool exists = false;
    try {
        body_ = LoadStoredSql(Connection(), sqlCode_, &exists, defaultText);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    if (exists || IsAdmin()) {
        SetMode(kOpChange);
    } else {
        SetMode(kOpView);
        caption_ += QStringLiteral(" (Нет SQL)");
        setWindowTitle(caption_);
    }
    ApplyModeToControls();
    UpdateButtons();
}

void TFormStoredSql::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    // Without a text there is nothing to run.
    BtnOk()->setEnabled(InModeSet(Mode(), TModeSet::Edit));
}

// An empty string means the text may run. The check is needed beside the mode, because an
// administrator gets the change mode even when there is no text yet.
QString TFormStoredSql::Refusal()
{
    return body_.trimmed().isEmpty() ? QStringLiteral("Нет запроса") : QString();
}

// The run is part of the check: a declined confirmation or an SQL error gives false just as a
// wrongly filled field does.
bool TFormStoredSql::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    const QString refusal = Refusal();
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        return false;
    }
    try {
        // The text runs with this user's rights: one another user changed
        // is shown and asked about first.
        if (!ConfirmStoredSql(Connection(), sqlCode_, caption_, body_))
            return false;
        return Run();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

void TFormStoredSql::EditSql()
{
    TFormStoredSqlConsole console(body_, paramsHint_, caption_, [this](const QString& text) {
        // Another administrator's text is not overwritten unseen: the save
        // is refused once, and the next one replaces the text now seen.
        if (!SaveStoredSql(Connection(), sqlCode_, text, &body_)) {
            // Suppose body_ is A, another user has stored B, and this user saves C. The first save
            // is refused and body_ becomes B; the throw keeps the console open with C, and the
            // next save is compared with B and goes through.
            body_ = LoadStoredSql(Connection(), sqlCode_);
            throw Exception(QStringLiteral("Текст запроса изменен другим пользователем. Изменения не сохранены."));
        }
        // Set only after a successful save, so the form runs the new text without loading it
        // again.
        body_ = text;
    });
    console.setWindowState(Qt::WindowMaximized);
    RunModal(console);
    ReleaseSqlConsoleConnection();
}

// Shows the text with the present field values put in, as a run would use it. This console has no
// save callback, so edits made here never reach the stored text.
void TFormStoredSql::ShowSqlText()
{
    TformSqlExec console;
    console.SetDatabase(QString());
    console.eSql()->setPlainText(ExpandStoredSql(body_, Params()));
    console.setWindowState(Qt::WindowMaximized);
    RunModal(console);
    ReleaseSqlConsoleConnection();
}

TFormRecalcOsnDox::TFormRecalcOsnDox(QWidget* parent)
    : TFormStoredSql(kRecalcOsnDoxSqlCode, QStringLiteral("Пересчет Основного дохода"),
                     QStringLiteral("Параметры: <#MinMY>, <#MaxMY>"), parent)
{
    setObjectName(QStringLiteral("FormRecalcOsnDox"));
    // Both ends start at the current calculation month, so the period is one month unless the user
    // widens it.
    const TDateTime month = ZpCurrent().CurCalcMY;
    eMinMY_ = AddMonth("EMinMY", QStringLiteral("Начало периода"), month);
    eMaxMY_ = AddMonth("EMaxMY", QStringLiteral("Конец периода"), month);
    LoadSql();
}

TStoredSqlParams TFormRecalcOsnDox::Params() const
{
    return RecalcOsnDoxParams(eMinMY_->GetDate(), eMaxMY_->GetDate());
}

// The result is not needed; a failure arrives as an exception, which CheckAll shows and turns into
// false.
bool TFormRecalcOsnDox::Run()
{
    RunStoredSql(Connection(), SqlBody(), Params());
    return true;
}

TFormChkClc::TFormChkClc(QWidget* parent)
    : TFormStoredSql(kCheckCalcsSqlCode, QStringLiteral("Проверка незакрытых расчетов"),
                     QStringLiteral("Параметры: <#MY>, <#Place>"), parent)
{
    setObjectName(QStringLiteral("FormChkClc"));
    eMY_ = AddMonth("EMY", QStringLiteral("Расчетный период"), ZpCurrent().CurCalcMY);
    ePlace_ = new QComboBox(Fields());
    ePlace_->setObjectName(QStringLiteral("ePlace"));
    try {
        // A place without a name gets an empty label instead of a null, and KeyPlc settles the
        // order where Shifr is equal. If the query fails the form still opens, with an empty list.
        const PgResult places =
            Connection().Exec(QStringLiteral("SELECT KeyPlc, COALESCE(Name,'') FROM ZpPlace ORDER BY Shifr, KeyPlc"));
        for (int i = 0; i < places.RowCount(); ++i)
            ePlace_->addItem(places.TextAt(i, 1), places.TextAt(i, 0).toInt());
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // If the current place is not in the list nothing is selected, and Params then passes 0 as the
    // place.
    ePlace_->setCurrentIndex(ePlace_->findData(ZpCurrent().CurPlaceCode));
    static_cast<QFormLayout*>(Fields()->layout())->addRow(QStringLiteral("Расчетное место"), ePlace_);
    LoadSql(CheckCalcsDefaultSql());
}

TStoredSqlParams TFormChkClc::Params() const
{
    return CheckCalcsParams(eMY_->GetDate(), ePlace_->currentData().toInt());
}

// The result is copied into plain strings, so the report knows nothing of the database. With no
// rows found it still opens, showing the headers alone.
bool TFormChkClc::Run()
{
    const PgResult last = RunStoredSql(Connection(), SqlBody(), Params());
    QStringList headers;
    for (int c = 0; c < last.ColumnCount(); ++c)
        headers << last.ColumnName(c);
    QList<QStringList> rows;
    for (int r = 0; r < last.RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < last.ColumnCount(); ++c)
            row << last.TextAt(r, c);
        rows << row;
    }
    ShowRowsReport(QStringLiteral("Список расчетов"), headers, rows);
    return true;
}

void ShowRowsReport(const QString& title, const QStringList& headers, const QList<QStringList>& rows)
{
    QDialog report;
    report.setObjectName(QStringLiteral("FormRowsReport"));
    report.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&report);
    auto* grid = new QTableWidget(int(rows.size()), int(headers.size()), &report);
    grid->setObjectName(QStringLiteral("GridReport"));
    grid->setHorizontalHeaderLabels(headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The headers set the width: with three headers, a row of two values gets a blank third cell,
    // because value() returns an empty string past the end, and a fourth value would be left out.
    // The grid owns the items.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headers.size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows.at(r).value(c)));
    grid->resizeColumnsToContents();
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), &report);
    close->setObjectName(QStringLiteral("BtnClose"));
    QObject::connect(close, &QPushButton::clicked, &report, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    RunModal(report);
}
