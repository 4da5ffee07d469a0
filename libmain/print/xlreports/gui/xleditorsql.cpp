/*
 * Lets the user edit one SQL text in a cut-down SQL console with completion of template tags. The
 * constructor loads the entries into a model for the completer and redirects the save commands;
 * FormShow then loads the caller's lines, and SaveScript writes them back through the same
 * pointer. While typing, eventFilter decides which key opens, moves or accepts the list, and
 * CompletionStart tells both OpenCompletion and InsertCompletion which part of the line is the
 * tag. The document's modified flag links saving with the question asked in done.
 */
#include "libmain/print/xlreports/gui/xleditorsql.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/print/xlreportpoints.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "platform/dialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QCompleter>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeView>

namespace {

// Cuts a text of several lines to its first one: "a" and "b" on two lines give "a...", while a
// single line comes back unchanged.
QString FirstLine(const QString& text)
{
    const QStringList lines = text.split(u'\n');
    return lines.size() > 1 ? lines.first() + QStringLiteral("...") : text;
}

// Indexed by a parameter's ParType from 0 to 4; XLCompletions checks the range against this
// length, so a new name needs that check widened.
const char* const kTypeNames[] = {"Строковый", "Дата", "Целый", "Вещественный", "Логический"};

} // namespace

const QList<TXLCompletionEntry>& XLFixedCompletions()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const QList<TXLCompletionEntry> entries = [] {
        const char* const table[][2] = {
            {"<#GetPointName >", "Возвращает текущую точку вызова"},
            {"<#FilterSQL >", "Возвращает WHERE по всему фильтру"},
            {"<#FilterOn >", "Определяет включен фильтр или нет"},
            {"<#FltOn >", "Определяет включено ли поле фильтра или нет"},
            {"<#FltMinOn >", "Определяет включено ли минимальное поле фильтра или нет"},
            {"<#FltMaxOn >", "Определяет включено ли максимальное поле фильтра или нет"},
            {"<#FltValue >", "Определяет значение поля фильтра"},
            {"<#FltMinValue >", "Определяет значение \"минимум\" поля фильтра"},
            {"<#FltMaxValue >", "Определяет значение \"максимум\" поля фильтра"},
            {"<#FltSqlValue >", "Формирует фрагмент SQL-запроса"},
            {"<#ParValue >", "Определяет значение параметра"},
            {"<#ParSqlValue >", "Формирует фрагмент SQL-запроса с параметром"},
            {"<#IsNullSqlValue >", "Определеяет значения поля или параметра"},
            {"<#IsNullValue >", "Формирует фрагмент SQL-запроса с полем или параметром"},
            {"<#Дата_прописью >",
             "Добавляет в результат поле (param2) со строковым значением даты (param1) «01 января 2000г»"},
            {"<#Дата_прописью_Доп >",
             "Добавляет в результат поле (param2) со строковым значением даты (param1) вида «\"01\" января 2000г»"},
            {"<#Дата_прописью_Год >",
             "Добавляет в результат поле (param2) со строковым значением даты (param1) постоянной ширины"},
            {"<#Период_прописью >",
             "Добавляет в результат поле (param3) со строковым значением периода дат (param1, param2)"},
            {"<#Число_прописью >", "Добавляет в результат поле (param2) со строковым значением числа (param1)"},
            {"<#Вес_прописью >",
             "Добавляет в результат поле (param2) со значением веса в строковом написании (param1)"},
            {"<#Сумма_прописью >",
             "Добавляет в результат поле (param2) со строковым значением суммы (param1) вида «Пять рублей 40 копеек»"},
            {"<#Сумма_прописью_без_копеек >",
             "Добавляет в результат поле (param2) со строковым значением суммы (param1) вида «Пять рублей»"},
            {"<#Сумма_центробанка >",
             "Добавляет в результат поле (param2) со строковым значением суммы (param1) вида «5–40» или «5=»"},
            {"<#Сумма_центробанка_прописью >",
             "Добавляет в результат поле (param2) со строковым значением суммы (param1) по формату ЦБ"},
            {"<#Месяц_прописью >", "Добавляет в результат поле (param2) с наименованием месяца (param1)"},
            {"<#Месяц_короткий_прописью >",
             "Добавляет в результат поле (param2) с наименованием месяца (param1) вида «Янв.»"},
            {"<#ФИО_Инициалы >",
             "Добавляет в результат поле (param2) преобразуюя строку (param1) к виду «Иванов И.И.»"},
        };
        QList<TXLCompletionEntry> list;
        for (const auto& row : table)
            list.append({QStringLiteral("Функция"), QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
        return list;
    }();
    return entries;
}

QList<TXLCompletionEntry> XLCompletions(const TXLObject& object)
{
    // This is a copy: the appends below do not touch the shared fixed list.
    QList<TXLCompletionEntry> list = XLFixedCompletions();
    auto tag = [](const QString& name) { return QStringLiteral("<#") + name + u'>'; };
    for (int i = 0; i < object.Filters.Count(); ++i) {
        const TXLFltItem* item = object.Filters.Item(i);
        list.append({QStringLiteral("Фильтр"), tag(item->Name), item->Title});
    }
    for (int i = 0; i < object.Params.Count(); ++i) {
        const TXLParamItem* item = object.Params.Item(i);
        if (!item->FltName.isEmpty())
            continue;
        const int type = item->ParType;
        // A type outside the table, such as 5, gives an empty description instead of reading past
        // the array.
        list.append({QStringLiteral("Параметр"), tag(item->Name),
                     type >= 0 && type < 5 ? QString::fromUtf8(kTypeNames[type]) : QString()});
    }
    const TXLReportPointData& points = GetXLReportPoints();
    for (int i = 0; i < points.Count(); ++i) {
        const TXLReportPointItem& point = points.GetItem(i);
        // The point's ID goes into the kind, which tells apart parameters of the same name at
        // different points.
        for (const TXLPointParam& param : point.Params)
            list.append({QStringLiteral("Пар.\"") + point.PointID + u'"', tag(param.Name), FirstLine(param.Caption)});
    }
    return list;
}

TFormXLSqlEdit::TFormXLSqlEdit(const TXLObject& object, QWidget* parent)
    : TformSqlExec(parent),
      entries_(XLCompletions(object)),
      model_(new QStandardItemModel(this)),
      completer_(new QCompleter(this))
{
    setObjectName(QStringLiteral("FormXLSqlEdit"));
    QFont bold = font();
    bold.setBold(true);
    for (const TXLCompletionEntry& entry : entries_) {
        auto* insert = new QStandardItem(entry.Insert);
        insert->setFont(bold);
        // The column order matters: completion matches on column 1, and eventFilter reads the text
        // to insert from the same column.
        model_->appendRow({new QStandardItem(entry.Kind), insert, new QStandardItem(entry.Description)});
    }
    completer_->setObjectName(QStringLiteral("cpFunc"));
    completer_->setModel(model_);
    completer_->setCompletionColumn(1);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setFilterMode(Qt::MatchStartsWith);
    // The completer is merely attached to the editor, as a plain text edit has no completion of
    // its own. The form therefore sets the prefix, opens the list and inserts the text itself.
    completer_->setWidget(eSql());
    auto* popup = new QTreeView;
    popup->setObjectName(QStringLiteral("cpFuncList"));
    popup->setRootIsDecorated(false);
    popup->setHeaderHidden(true);
    popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The completer takes ownership of the popup, so the view needs no parent here.
    completer_->setPopup(popup);
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) { InsertCompletion(text); });
    // The list narrows as the name is typed.
    connect(eSql(), &QPlainTextEdit::textChanged, this, [this] {
        // Typing refreshes a list that is already open but does not open one.
        if (completer_->popup()->isVisible())
            OpenCompletion();
    });

    // "Сохранить" gives the text to the caller instead of a file.
    for (QObject* sender : {static_cast<QObject*>(findChild<QToolButton*>(QStringLiteral("BtnSave"))),
                            static_cast<QObject*>(findChild<QAction*>(QStringLiteral("nSave")))}) {
        if (!sender)
            continue;
        // Every connection from this sender to the form is cut, those made by the base class
        // included; otherwise a click would run the earlier handler besides SaveScript.
        disconnect(sender, nullptr, this, nullptr);
        if (auto* button = qobject_cast<QToolButton*>(sender))
            connect(button, &QToolButton::clicked, this, &TFormXLSqlEdit::SaveScript);
        else
            connect(static_cast<QAction*>(sender), &QAction::triggered, this, &TFormXLSqlEdit::SaveScript);
    }
}

void TFormXLSqlEdit::FormShow()
{
    TformSqlExec::FormShow();
    const QString text = script_ ? script_->join(u'\n') : QString();
    // An empty script is shown as a single blank. SaveScript trims before testing, so that blank
    // is stored as no lines at all.
    eSql()->setPlainText(text.isEmpty() ? QStringLiteral(" ") : text);
    // done asks its question by this flag, so loading the text must not count as an edit.
    eSql()->document()->setModified(false);
    DoEditorChange();
    eAliases()->setEnabled(false);
    if (auto* saveAs = findChild<QAction*>(QStringLiteral("nSaveAs")))
        saveAs->setVisible(false);
    for (const char* name : {"nExec", "nResultAsGrid"}) {
        if (auto* item = findChild<QAction*>(QString::fromLatin1(name))) {
            item->setVisible(false);
            item->setEnabled(false);
        }
    }
    auto* exec = findChild<QToolButton*>(QStringLiteral("BtnExec"));
    auto* drop = findChild<QToolButton*>(QStringLiteral("BtnDrop"));
    if (exec && drop) {
        exec->hide();
        if (auto* layout = qobject_cast<QBoxLayout*>(exec->parentWidget()->layout())) {
            // The button is taken out and put back at index 0, the head of the row, now that the
            // run button is hidden.
            layout->removeWidget(drop);
            layout->insertWidget(0, drop);
        }
    }
    // Only the script's own text: no running, no result pages.
    Pages()->setTabVisible(1, false);
    Pages()->setTabVisible(2, false);
}

void TFormXLSqlEdit::SaveScript()
{
    if (!script_)
        return;
    // The flag is not reset later: after one save EditSqlScript returns true even if further edits
    // are discarded on closing.
    saved_ = true;
    const QString text = eSql()->toPlainText();
    // Blank text empties the list instead of leaving one blank line, so callers can test it with
    // isEmpty. Other text is split at line feeds, the reverse of the join in FormShow.
    if (text.trimmed().isEmpty())
        script_->clear();
    else
        *script_ = text.split(u'\n');
    eSql()->document()->setModified(false);
    DoEditorChange();
}

void TFormXLSqlEdit::done(int result)
{
    if (eSql()->document()->isModified()) {
        const int answer = Dialogs().MessageDlg(QStringLiteral("Сохранить изменения в скрипте?"), TMsgDlgType::Warning,
                                                mbYes | mbNo | mbCancel, QStringLiteral("Сохранение изменений"));
        // Returning without the base call keeps the dialog open. A question closed without an
        // answer counts as Cancel.
        if (answer == mrCancel || answer == mrNone)
            return;
        if (answer == mrYes)
            SaveScript();
        else
            eSql()->document()->setModified(false);
    }
    TformSqlExec::done(result);
}

// Returns the document position where the tag begins. For "where <#Flt" with the caret at the end,
// the hash is at 7 and the bracket before it moves the start to 6, counted from the start of the
// block. With no hash, or with a blank after it, the caret position itself comes back, so there is
// nothing to replace.
int TFormXLSqlEdit::CompletionStart() const
{
    // The tag being typed: from its "<#" (or a lone "#") to the caret.
    const QTextCursor cursor = eSql()->textCursor();
    const QString line = cursor.block().text().left(cursor.positionInBlock());
    const int hash = int(line.lastIndexOf(u'#'));
    if (hash < 0 || line.mid(hash).contains(u' '))
        return cursor.position();
    const int start = hash > 0 && line[hash - 1] == u'<' ? hash - 1 : hash;
    return cursor.block().position() + start;
}

void TFormXLSqlEdit::OpenCompletion()
{
    QTextCursor cursor = eSql()->textCursor();
    const int start = CompletionStart();
    // This cursor is a copy, so selecting with it to read the prefix leaves the user's caret and
    // selection alone.
    cursor.setPosition(start, QTextCursor::KeepAnchor);
    QString prefix = cursor.selectedText();
    // Entries begin with "<#", so a tag started with a lone hash is completed first: "#Flt" is
    // searched as "<#Flt".
    if (prefix.startsWith(u'#'))
        prefix.prepend(u'<');
    completer_->setCompletionPrefix(prefix);
    QRect rect = eSql()->cursorRect();
    // The popup takes its width from this rectangle, and the caret's own is far too narrow for
    // three columns.
    rect.setWidth(600);
    completer_->complete(rect);
    auto* view = static_cast<QTreeView*>(completer_->popup());
    for (int column = 0; column < 3; ++column)
        view->resizeColumnToContents(column);
    // The first column keeps at least the width of this word plus 12 pixels, however short the
    // kinds left after filtering are.
    view->setColumnWidth(
        0, qMax(view->columnWidth(0), view->fontMetrics().horizontalAdvance(QStringLiteral("Параметр")) + 12));
}

void TFormXLSqlEdit::InsertCompletion(const QString& text)
{
    QTextCursor cursor = eSql()->textCursor();
    // The selection covers the part already typed, so the insertion replaces it instead of adding
    // a second "<#".
    cursor.setPosition(CompletionStart(), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    eSql()->setTextCursor(cursor);
    // Hiding comes last: the insertion fires textChanged while the list is still visible, and that
    // handler opens the completion again.
    completer_->popup()->hide();
}

bool TFormXLSqlEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eSql() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QAbstractItemView* popup = completer_->popup();
        // Modifiers are not looked at here, so this test comes before the Ctrl+Space one and wins
        // while the list is open.
        if (popup->isVisible()
            && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            const QModelIndex current = popup->currentIndex();
            // The current index may be in any column, hence the step to column 1 of its row. With
            // no row chosen the completer's own current match is taken; if that is empty too, the
            // key goes on as usual.
            const QString text = current.isValid() ? current.sibling(current.row(), 1).data().toString()
                                                   : completer_->currentCompletion();
            if (!text.isEmpty()) {
                InsertCompletion(text);
                return true;
            }
        }
        if (popup->isVisible() && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            QAbstractItemModel* model = popup->model();
            const int rows = model->rowCount();
            if (rows > 0) {
                // With nothing chosen the row starts at -1, so Down goes to row 0 and Up is held
                // at 0. At the ends the choice stays put: with 3 rows, Down from row 2 gives 2.
                int row = popup->currentIndex().isValid() ? popup->currentIndex().row() : -1;
                row = key->key() == Qt::Key_Down ? qMin(rows - 1, row + 1) : qMax(0, row - 1);
                popup->setCurrentIndex(model->index(row, 0));
            }
            return true;
        }
        if (key->key() == Qt::Key_Space && key->modifiers().testFlag(Qt::ControlModifier)) {
            OpenCompletion();
            return true;
        }
        // The typed text is compared, not the key code, so the keyboard layout does not matter.
        // The hash has to be in the document before OpenCompletion reads the line, so the base
        // class gets the key first and the character is inserted here if it did not take it.
        // Returning true then prevents a second hash.
        if (key->text() == QStringLiteral("#")) {
            const bool handled = TformSqlExec::eventFilter(watched, event);
            if (!handled)
                eSql()->textCursor().insertText(QStringLiteral("#"));
            OpenCompletion();
            return true;
        }
    }
    return TformSqlExec::eventFilter(watched, event);
}

bool EditSqlScript(QStringList& script, const TXLObject& object, QWidget* parent)
{
    // The form writes straight into the caller's lines, which must outlive it; the modal run
    // guarantees that here.
    TFormXLSqlEdit form(object, parent);
    form.SetScript(&script);
    form.SetFileName(QString());
    RunModal(form);
    return form.Saved();
}
