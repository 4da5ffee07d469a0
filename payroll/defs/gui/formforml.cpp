/*
 * Edits one formula record: its text on the first page, its selectors on the second, with
 * colouring, completion and hints for the formula language. BindControls copies the record into
 * the controls, and CanSave checks the text and the selectors before it writes them back. ApplyRec
 * then decides whether the change counts as one to be stamped, by comparing with the values
 * remembered in loaded_. The words for colouring, completion and argument hints come from
 * vocabulary_, which BuildVocabulary fills when the form is shown and again after the calculation
 * settings are changed. Word hints come from the shared catalogue rebuilt in the same step.
 */
#include "payroll/defs/gui/formforml.h"

#include "libmain/comp/bracketmatcher.h"
#include "libmain/forms/formdataset.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "libmain/sqlmon/gui/synsearch.h"
#include "payroll/calc/gui/calcsetform.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/calc/zpsysparsedata.h"
#include "payroll/defs/gui/formwgbkset.h"
#include "payroll/defs/gui/gridrange.h"
#include "payroll/defs/zpfrmsrec.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QCompleter>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// One selector field of the record. The field name also makes the object name of its edit, "e" +
// field, by which SelectorEdit finds it; label stands on the selector page and shortLabel in the
// caption line.
struct SelectorDef {
    const char* field;
    const char* label;
    const char* shortLabel;
};

// In the order of the "Характеристики" page.
const SelectorDef kSelectors[] = {
    {"Podr", "Подразделение", "Подр.: "}, {"Kat", "Группа кат.", " Группа кат.: "}, {"GrpCode", "Группа", " Груп.: "},
    {"ClcID", "Расчет", "Расч.: "},       {"VidOpl", "Система оплат", ", Опл.: "},
};

// The formula text: while the completion list is open, the keys that pick
// from it or close it are the list's, not the text's.
class TFormulaEdit : public TSqlEdit {
public:
    explicit TFormulaEdit(QWidget* parent) : TSqlEdit(parent, false) { SetRightEdge(0); }
    QCompleter* Completer = nullptr;

    // The font of the settings, with a gutter wide enough for three digits
    // of line numbers.
    void ShowFont(const QFont& font)
    {
        TLwFont lwFont = EditorFont();
        lwFont.Assign(font);
        SetEditorFont(lwFont);
        // The width is measured in the new font, so it has to be set again with each font change.
        SetGutterWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("999")) + 8);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (Completer && Completer->popup()->isVisible()) {
            switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                // QCompleter passes the keys of its popup to this widget first and acts on those
                // left unaccepted. Were Enter accepted here, it would put a line break into the
                // text instead of picking the row.
                event->ignore();
                return;
            default:
                break;
            }
        }
        TSqlEdit::keyPressEvent(event);
    }
};

// A small framed label over the text, hidden until a hint is shown in it.
QLabel* NewHintLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Box);
    // A label paints no background of its own by default, and the formula text would show through.
    label->setAutoFillBackground(true);
    label->hide();
    return label;
}

QTimer* NewSingleShot(QObject* parent, int msec)
{
    // Starting such a timer while it runs begins the interval anew, so it fires once, counted from
    // the last start.
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(msec);
    return timer;
}

QLineEdit* NewEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// Builds the controls, the menu and the editor's helpers; the record's values come later, in
// BindControls. The editor must exist before the highlighter, the bracket matcher, the completer
// and the hint labels, which are all attached to it.
TFormForml::TFormForml(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormForml"));
    setWindowTitle(QStringLiteral("Формула"));
    // A new formula reaches the table only when it is saved: a blank one
    // inserted in advance would be picked by a calculation meanwhile.
    NoBeginEdit = true;

    auto* layout = new QVBoxLayout(Body());
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_);

    textPage_ = new QWidget(pages_);
    textPage_->setObjectName(QStringLiteral("tsText"));
    auto* text = new QVBoxLayout(textPage_);
    captionLine_ = new QLabel(textPage_);
    captionLine_->setObjectName(QStringLiteral("lCaption"));
    text->addWidget(captionLine_);
    auto* editor = new TFormulaEdit(textPage_);
    editor_ = editor;
    editor_->setObjectName(QStringLiteral("mBody"));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The form sees the editor's keys before the editor does; eventFilter takes Insert, Ctrl+Space
    // and the hint keys there.
    editor_->installEventFilter(this);
    text->addWidget(editor_, 1);
    auto* statusBar = new QWidget(textPage_);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    auto* statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    // The panels are, in order, the caret position, the modified mark, the insert or overwrite
    // mode and the syntax error. The last one takes the remaining width; UpdateStatus and CanSave
    // address them by index.
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(statusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        statusLayout->addWidget(panel, i == 3 ? 1 : 0);
        status_.append(panel);
    }
    text->addWidget(statusBar);
    auto* dates = new QHBoxLayout();
    begDate_ = NewEdit(textPage_, QStringLiteral("eBegDate"));
    endDate_ = NewEdit(textPage_, QStringLiteral("eEndDate"));
    dates->addWidget(new QLabel(QStringLiteral("Действует с"), textPage_));
    dates->addWidget(begDate_);
    dates->addWidget(new QLabel(QStringLiteral("по"), textPage_));
    dates->addWidget(endDate_);
    lastChange_ = new QLabel(textPage_);
    lastChange_->setObjectName(QStringLiteral("lLastChange"));
    dates->addWidget(lastChange_, 1);
    btnRange_ = new QPushButton(QStringLiteral("Порядок вычислений"), textPage_);
    btnRange_->setObjectName(QStringLiteral("BtnRange"));
    dates->addWidget(btnRange_);
    connect(btnRange_, &QPushButton::clicked, this, [this] {
        // The record is asked for at the click, not kept from the construction; without one the
        // button does nothing.
        if (TTableRec* rec = GetRec())
            ShowCalcOrder(rec->FieldByName(QStringLiteral("NuCode"))->GetAsInteger(), this);
    });
    text->addLayout(dates);
    pages_->addTab(textPage_, QStringLiteral("Текст"));

    selectorPage_ = new QWidget(pages_);
    selectorPage_->setObjectName(QStringLiteral("tsPrz"));
    auto* form = new QFormLayout(selectorPage_);
    for (const SelectorDef& s : kSelectors) {
        // Gives names such as "ePodr" and "eKat".
        QLineEdit* edit = NewEdit(selectorPage_, QStringLiteral("e") + QLatin1String(s.field));
        edit->setValidator(new QIntValidator(0, 2147483647, edit));
        form->addRow(QString::fromUtf8(s.label), edit);
        selectors_.append(edit);
    }
    pages_->addTab(selectorPage_, QStringLiteral("Характеристики"));

    auto* menuBar = new QMenuBar(Body());
    menuBar->setObjectName(QStringLiteral("MainMenu"));
    layout->setMenuBar(menuBar);
    QMenu* textMenu = menuBar->addMenu(QStringLiteral("Текст"));
    const auto addItem = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& key) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        // The action belongs to the menu, which is where MenuAction finds it by name; adding it to
        // the form as well lets the shortcut work from the form itself.
        addAction(action);
        return action;
    };
    connect(addItem(textMenu, "nFind", QStringLiteral("Поиск ..."), QKeySequence(Qt::ALT | Qt::Key_F3)),
            &QAction::triggered, this, [this] {
                SynSearchOptions().TakeFromEditor = true;
                SynShowSearchDialog(editor_, false);
            });
    connect(addItem(textMenu, "nReplace", QStringLiteral("Замена ..."), QKeySequence(Qt::CTRL | Qt::Key_R)),
            &QAction::triggered, this, [this] {
                SynSearchOptions().TakeFromEditor = true;
                // A hit that already reads as the replacement is not asked about.
                SynShowSearchDialog(editor_, true, true);
            });
    connect(addItem(textMenu, "nFindNext", QStringLiteral("Повтор"), QKeySequence(Qt::Key_F3)), &QAction::triggered,
            this, [this] { SynSearchNext(editor_, false, SynSearchOptions().Backward); });
    actSave_ = addItem(textMenu, "ActSave", QStringLiteral("Сохранение"), QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(actSave_, &QAction::triggered, this, &TFormForml::SaveText);
    QMenu* setupMenu = menuBar->addMenu(QStringLiteral("Настройка"));
    connect(addItem(setupMenu, "nEditorSettings", QStringLiteral("Редактора"), QKeySequence()), &QAction::triggered,
            this, &TFormForml::EditSettings);
    actGlobals_ = addItem(setupMenu, "nGlobals", QStringLiteral("Глобальных переменных"), QKeySequence());
    connect(actGlobals_, &QAction::triggered, this, [this] {
        // The vocabulary is rebuilt only when the settings window reports true, so that new global
        // variables are coloured and offered at once.
        if (OpenCalcSettings(GetCalculator(), false))
            BuildVocabulary();
    });

    connect(editor_, &QPlainTextEdit::textChanged, this, &TFormForml::UpdateStatus);
    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &TFormForml::UpdateStatus);

    highlighter_ = new TSynWgbkSyn(editor_->document());
    // A bracket counts where the language reads it: not in strings or
    // comments.
    brackets_ = new TBracketMatcher(editor_, [this](const QTextDocument& document, int position) {
        const QChar c = document.characterAt(position);
        if (!QStringLiteral("()[]{}").contains(c))
            return false;
        const QTextBlock block = document.findBlock(position);
        // The tokens of the last line asked about are kept, so several positions in one line cost
        // a single Tokenize. Another block number, or a new revision of the block, makes them be
        // read again.
        if (block.blockNumber() != bracketLine_.Block || block.revision() != bracketLine_.Revision) {
            bracketLine_.Block = block.blockNumber();
            bracketLine_.Revision = block.revision();
            bracketLine_.Tokens = highlighter_->Keywords().Tokenize(block.text());
        }
        const int column = position - block.position();
        const QList<TWgbkToken>& tokens = bracketLine_.Tokens;
        // Tokens stand in the order of the line: the last one starting at
        // or before the column is the only one that may hold it.
        auto after = std::upper_bound(tokens.begin(), tokens.end(), column,
                                      [](int c, const TWgbkToken& t) { return c < t.Start; });
        if (after == tokens.begin())
            return false;
        const TWgbkToken& t = *std::prev(after);
        // The column may lie past the end of the token found: one with Start 4 and Length 3 holds
        // columns 4 to 6.
        return column < t.Start + t.Length && (t.Kind == TWgbkTokenKind::Keyword || t.Kind == TWgbkTokenKind::Symbol);
    });
    settings_.Font = DefaultWgbkFont();
    // The casts to TFormulaEdit in this form rely on editor_ being created as one above; a
    // different editor class there would break them.
    static_cast<TFormulaEdit*>(editor_)->ShowFont(settings_.Font);

    completionModel_ = new QStandardItemModel(this);
    completer_ = new QCompleter(completionModel_, this);
    completer_->setObjectName(QStringLiteral("Completer"));
    completer_->setWidget(editor_);
    // Column 0 holds the category, 1 the word and 2 the description; the typed prefix is matched
    // against the word.
    completer_->setCompletionColumn(1);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    auto* popup = new QTreeView();
    popup->setObjectName(QStringLiteral("CompletionList"));
    popup->setRootIsDecorated(false);
    popup->header()->hide();
    popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The completer takes ownership of the view, which is why it is created without a parent.
    completer_->setPopup(popup);
    static_cast<TFormulaEdit*>(editor_)->Completer = completer_;
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
        // The row may be activated in any column, so the word's column is taken from it. The text
        // to insert is kept under UserRole and may be longer than the word shown, as with a
        // function and its arguments.
        InsertCompletion(index.siblingAtColumn(1).data(Qt::UserRole).toString());
    });

    // The hint labels are children of the viewport, because cursorRect gives its position in
    // viewport coordinates.
    argHint_ = NewHintLabel(editor_->viewport(), QStringLiteral("ArgHint"));
    argTimer_ = NewSingleShot(this, 600);
    connect(argTimer_, &QTimer::timeout, this, &TFormForml::ShowArgumentHint);
    // While the hint is open it follows the caret: the argument in bold changes, and the hint
    // closes when the caret leaves the call.
    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (argHint_->isVisible())
            ShowArgumentHint();
    });

    wordHint_ = NewHintLabel(editor_->viewport(), QStringLiteral("WordHint"));
    wordHintTimer_ = NewSingleShot(this, 500);
    // From this moment a mouse move may hide the word hint. Before that it stays for half a
    // second, or the slightest move after the click would close it.
    connect(wordHintTimer_, &QTimer::timeout, this, [this] { wordHintExpired_ = true; });
    // Without tracking, moves arrive only while a button is held, and the word hint would not
    // close on a plain move.
    editor_->viewport()->setMouseTracking(true);
    // Mouse events go to the viewport and key events to the editor, so both need the filter.
    editor_->viewport()->installEventFilter(this);
}

QAction* TFormForml::MenuAction(const QString& name) const
{
    // The search goes through all levels of children, which reaches the actions inside the menus;
    // an unknown name gives null.
    return findChild<QAction*>(name);
}

void TFormForml::EditSettings()
{
    if (EditEditorSettings(*highlighter_, settings_, GetHintData().Ready(), this))
        static_cast<TFormulaEdit*>(editor_)->ShowFont(settings_.Font);
}

void TFormForml::FormShow()
{
    TChildFormAvto::FormShow();
    BuildVocabulary();
}

// BeginRebuild opens the hint catalogue, the build feeds it and FinishRebuild closes it, so the
// three calls keep this order. The vocabulary is made anew each time, even when the catalogue is
// still current and drops the items.
void TFormForml::BuildVocabulary()
{
    TZpSysParseData data;
    data.DictionaryChangeNumber();
    TZpHintData& hints = GetHintData();
    hints.BeginRebuild();
    vocabulary_ = BuildFormulaVocabulary(data, hints);
    hints.FinishRebuild();
    highlighter_->SetProcWords(vocabulary_.ProcWords);
    highlighter_->SetVarWords(vocabulary_.VarWords);
    highlighter_->SetExtWords(vocabulary_.ExtWords);
    // Without program settings the font and the other settings stay as they are.
    if (TLwSqlIniFile* ini = ProgramSettings())
        LoadWgbkSettings(*ini, *highlighter_, settings_);
    static_cast<TFormulaEdit*>(editor_)->ShowFont(settings_.Font);
}

void TFormForml::ShowCompletion()
{
    // The list is filled anew at each call, because the local variables depend on the text as it
    // stands now. They come before the words of the vocabulary.
    completionModel_->clear();
    const auto addRow = [this](const QString& category, const QString& word, const QString& description,
                               const QString& insert) {
        auto* wordItem = new QStandardItem(word);
        wordItem->setData(insert, Qt::UserRole);
        QFont bold = wordItem->font();
        bold.setBold(true);
        wordItem->setFont(bold);
        completionModel_->appendRow({new QStandardItem(category), wordItem, new QStandardItem(description)});
    };
    for (const QString& local : FormulaLocalVariables(editor_->toPlainText()))
        addRow(QStringLiteral("Локальная переменная"), local, QString(), local);
    for (const TCompletionItem& item : vocabulary_.Items)
        addRow(item.Category, item.Word, item.Description, item.Insert);
    QTextCursor cursor = editor_->textCursor();
    const QString line = cursor.block().text();
    int start = cursor.positionInBlock();
    // The prefix runs from the start of the word to the caret; letters after the caret are not
    // part of it. With the caret after "Печ" in "х = Печать" the prefix is "Печ".
    while (start > 0 && IsFormulaIdentChar(line[start - 1]))
        --start;
    completer_->setCompletionPrefix(line.mid(start, cursor.positionInBlock() - start));
    auto* view = static_cast<QTreeView*>(completer_->popup());
    for (int column = 0; column < 3; ++column)
        view->resizeColumnToContents(column);
    QRect rect = editor_->cursorRect();
    // The popup takes its width from this rectangle; the caret's own would be far too narrow for
    // three columns, so their total width and the scroll bar are used.
    rect.setWidth(view->header()->length() + view->verticalScrollBar()->sizeHint().width());
    completer_->complete(rect);
    // Makes the first match current, so Enter picks it without an arrow key.
    if (completer_->completionCount() > 0)
        view->setCurrentIndex(completer_->completionModel()->index(0, 0));
}

void TFormForml::InsertCompletion(const QString& insert)
{
    QTextCursor cursor = editor_->textCursor();
    const QString line = cursor.block().text();
    int start = cursor.positionInBlock();
    while (start > 0 && IsFormulaIdentChar(line[start - 1]))
        --start;
    // The anchor stays where it was while the position moves to the start of the word. With
    // nothing selected beforehand, this selects the typed prefix, and insertText replaces it
    // instead of adding to it.
    cursor.setPosition(cursor.block().position() + start, QTextCursor::KeepAnchor);
    cursor.insertText(insert);
    editor_->setTextCursor(cursor);
}

// Shows a hint just below the caret, sized to one line. The label is a child of the viewport and
// is raised above what else lies there.
void TFormForml::ShowPopupLabel(QLabel* label, const QString& html)
{
    label->setText(html);
    const QRect caret = editor_->cursorRect();
    const QFontMetrics metrics(label->font());
    // The width is measured without the tags: "<b>Дата</b>,Сумма" counts as "Дата,Сумма". The
    // removal works on a copy, and the label keeps its markup.
    label->resize(metrics.horizontalAdvance(label->text().remove(QRegularExpression(QStringLiteral("<[^>]*>")))) + 8,
                  metrics.height() + 2);
    label->move(caret.left(), caret.bottom() + 1);
    label->raise();
    label->show();
}

void TFormForml::ShowArgumentHint()
{
    // While the system data are not there, no name counts as a characteristic, and only the
    // functions of the vocabulary are recognised.
    const auto isCharacteristic = [](const QString& name) {
        TZpSysData* sys = ZpSysData();
        return sys && sys->Characteristics().FindByShifr(name) != nullptr;
    };
    // The cursor position can serve as an index into the plain text, since each block break counts
    // as one character in both.
    const TArgumentHint hint =
        FindArgumentHint(editor_->toPlainText(), editor_->textCursor().position(), vocabulary_, isCharacteristic);
    if (!hint.Found) {
        argHint_->hide();
        return;
    }
    QStringList args;
    // Current may go past the last argument when more commas are typed than the function takes;
    // then none is bold. The names are escaped because the label reads the string as markup.
    for (int i = 0; i < hint.Args.size(); ++i)
        args << (i == hint.Current ? QStringLiteral("<b>") + hint.Args[i].toHtmlEscaped() + QStringLiteral("</b>")
                                   : hint.Args[i].toHtmlEscaped());
    ShowPopupLabel(argHint_, args.join(u','));
}

void TFormForml::ShowWordHint()
{
    // Nothing is shown when hints are switched off in the settings, or while the catalogue is not
    // completely built.
    if (!settings_.Hint || !GetHintData().Ready())
        return;
    const QTextCursor cursor = editor_->textCursor();
    const QString word = FormulaWordAt(cursor.block().text(), cursor.positionInBlock());
    const QString hint = word.isEmpty() ? QString() : GetHintData().FindHint(word);
    if (hint.isEmpty())
        return;
    ShowPopupLabel(wordHint_, hint.toHtmlEscaped());
    // Each hint shown starts its minimum time again, so a flag left from the previous one cannot
    // close it early.
    wordHintExpired_ = false;
    wordHintTimer_->start();
}

// Returns null for a field that is not a selector. The callers here use the result unchecked, so
// they must pass names from kSelectors.
QLineEdit* TFormForml::SelectorEdit(const QString& field) const
{
    for (QLineEdit* edit : selectors_)
        if (edit->objectName().compare(u'e' + field, Qt::CaseInsensitive) == 0)
            return edit;
    return nullptr;
}

// With the name "X" on the owner's card and NuCode 12 the caption reads "Формула : X 12". The name
// is left out when the owner is no list or has no master record; without a record the code is left
// out too.
QString TFormForml::GetBaseCaption() const
{
    TTableRec* rec = GetRec();
    QString owner;
    // A list on a code's card names the code as well.
    if (auto* list = qobject_cast<TFormDataSet*>(OwnerForm.data()); list && list->MasterRec())
        if (TFldRec* name = list->MasterRec()->FindField(QStringLiteral("Name")))
            owner = name->GetAsString() + u' ';
    return QStringLiteral("Формула : ") + owner
           + (rec ? rec->FieldByName(QStringLiteral("NuCode"))->GetAsString() : QString());
}

// Fills the controls from the record and then takes the starting point for later comparison: the
// text counts as unmodified and loaded_ holds the stamped fields.
void TFormForml::BindControls()
{
    TChildFormAvto::BindControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    for (const SelectorDef& s : kSelectors) {
        TFldRec* field = rec->FieldByName(QLatin1String(s.field));
        // Zero means no restriction and is shown as an empty field; UpdateCaptionLine reads it
        // back as "ВСЕ".
        SelectorEdit(QLatin1String(s.field))->setText(field->GetAsInteger() == 0 ? QString() : field->GetAsString());
    }
    begDate_->setText(rec->FieldByName(QStringLiteral("BegDate"))->GetAsString());
    endDate_->setText(rec->FieldByName(QStringLiteral("EndDate"))->GetAsString());
    const QString changed = rec->FieldByName(QStringLiteral("ChgDate"))->GetAsString();
    lastChange_->setText(changed.isEmpty() ? QString() : QStringLiteral("Изменено: ") + changed);
    QString body;
    if (Mode() == kOpAdd)
        body = NewFormulaBody();
    else {
        body = rec->FieldByName(QStringLiteral("Body"))->GetAsString();
        if (body.isEmpty())
            body = QStringLiteral(" ");
    }
    // The editor keeps lines with "\n"; the table keeps them as typed on
    // the workstations, with "\r\n".
    editor_->setPlainText(QString(body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Putting in the stored text is not an edit. A flag left set would show "Изменено" and make
    // ApplyRec stamp a formula nobody touched.
    editor_->document()->setModified(false);
    loaded_ = StampedValues(*rec);
    UpdateCaptionLine();
    UpdateStatus();
}

// The values whose change makes a formula count as changed. The body is not among them, since the
// editor's modified flag answers for it. Both sides of the comparison in ApplyRec come from here,
// so the field order matters only in being the same.
QStringList TFormForml::StampedValues(TTableRec& rec) const
{
    QStringList values;
    for (const char* field : {"BegDate", "EndDate", "Kat", "ClcID", "Podr", "GrpCode", "VidOpl"})
        values << rec.FieldByName(QLatin1String(field))->GetAsString();
    return values;
}

void TFormForml::UpdateCaptionLine()
{
    QString line;
    for (const SelectorDef& s : kSelectors) {
        const QString value = SelectorEdit(QLatin1String(s.field))->text().trimmed();
        // With group category 3 and the rest empty the line begins "Подр.: ВСЕ Группа кат.: 3
        // Груп.: ВСЕ".
        line += QString::fromUtf8(s.shortLabel) + (value.isEmpty() || value == u"0" ? QStringLiteral("ВСЕ") : value);
    }
    captionLine_->setText(line);
}

// Outside the edit modes the text can still be read and searched, but not changed or saved.
void TFormForml::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    const bool editing = InModeSet(Mode(), TModeSet::Edit);
    editor_->setReadOnly(!editing);
    for (QLineEdit* edit : selectors_)
        edit->setReadOnly(!editing);
    begDate_->setReadOnly(!editing);
    endDate_->setReadOnly(!editing);
    actSave_->setEnabled(editing);
    actGlobals_->setEnabled(editing);
    // The calculation order is offered only for an existing record opened for change, not for one
    // being added.
    btnRange_->setEnabled(Mode() == kOpChange);
    if (editing)
        editor_->setFocus();
}

void TFormForml::UpdateStatus()
{
    const QTextCursor cursor = editor_->textCursor();
    status_[0]->setText(QStringLiteral("%1:%2")
                            .arg(cursor.positionInBlock() + 1, 2, 10, QLatin1Char('0'))
                            .arg(cursor.blockNumber() + 1, 2, 10, QLatin1Char('0')));
    status_[1]->setText(editor_->document()->isModified() ? QStringLiteral("Изменено") : QString());
    status_[2]->setText(editor_->overwriteMode() ? QStringLiteral("Замена") : QStringLiteral("Вставка"));
}

// Returning true keeps the event from the editor, so the keys handled here leave no mark in the
// text. Everything else goes on to the base class.
bool TFormForml::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            editor_->setOverwriteMode(!editor_->overwriteMode());
            // Switching the mode neither changes the text nor moves the caret, so no signal would
            // refresh the status line.
            UpdateStatus();
            return true;
        }
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::ControlModifier) {
            ShowCompletion();
            return true;
        }
        if (key->key() == Qt::Key_Space && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
            ShowArgumentHint();
            return true;
        }
        // Escape is taken only while the argument hint is open; otherwise it keeps its usual
        // meaning for the form.
        if (key->key() == Qt::Key_Escape && argHint_->isVisible()) {
            argHint_->hide();
            return true;
        }
        // The key is not swallowed. The bracket gets into the text first, and the hint is looked
        // up 600 ms later, when the caret already stands behind it.
        if (key->text() == u"(")
            argTimer_->start();
    }
    if (watched == editor_->viewport()) {
        // The zero delay lets the editor finish handling the release, so the hint is made for the
        // final caret position.
        if (event->type() == QEvent::MouseButtonRelease)
            QTimer::singleShot(0, this, &TFormForml::ShowWordHint);
        else if (event->type() == QEvent::MouseMove && wordHintExpired_ && wordHint_->isVisible())
            wordHint_->hide();
    }
    return TChildFormAvto::eventFilter(watched, event);
}

// Copies the selectors and dates, not the text, into the record. The normalising comes last
// because it works on the values just written.
void TFormForml::WriteControls(TTableRec& rec) const
{
    for (const SelectorDef& s : kSelectors)
        rec.FieldByName(QLatin1String(s.field))->SetAsString(SelectorEdit(QLatin1String(s.field))->text().trimmed());
    rec.FieldByName(QStringLiteral("BegDate"))->SetAsString(begDate_->text().trimmed());
    rec.FieldByName(QStringLiteral("EndDate"))->SetAsString(endDate_->text().trimmed());
    NormaliseFormulaSelectors(rec);
}

// Checks in a fixed order: the base class, the syntax, then the selectors. The first failure stops
// the save, opens the page concerned and puts the focus where the correction is made. Outside the
// edit modes there is nothing to check or write.
bool TFormForml::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    // One copy of the text serves the check, the caret position and the stored body, so the error
    // position fits the text it was found in.
    const QString text = editor_->toPlainText();
    const TFormulaCheck check = CheckFormulaSyntax(text);
    if (!check.Ok) {
        QTextCursor cursor = editor_->textCursor();
        cursor.setPosition(FormulaErrorCaret(text, check.Pos));
        editor_->setTextCursor(cursor);
        status_[3]->setText(QStringLiteral("Строка %1: %2").arg(check.Line).arg(check.Message));
        pages_->setCurrentWidget(textPage_);
        editor_->setFocus();
        ShowMessage(QStringLiteral("Ошибка в строке %1: %2.").arg(check.Line).arg(check.Message));
        return false;
    }
    // Removes the message of an earlier failed attempt, which otherwise stays in the panel.
    status_[3]->clear();
    // The uniqueness test is given the record and not the controls, so the typed values must be in
    // it first. The body follows only after the test has passed.
    WriteControls(*rec);
    if (!FormulaSelectorsUnique(*rec)) {
        pages_->setCurrentWidget(selectorPage_);
        SelectorEdit(QStringLiteral("Podr"))->setFocus();
        ShowMessage(DuplicateFormulaMessage());
        return false;
    }
    // Undoes the conversion made in BindControls. The editor's plain text has "\n" alone, so no
    // "\r" is doubled.
    rec->FieldByName(QStringLiteral("Body"))->SetAsString(QString(text).replace(u'\n', QStringLiteral("\r\n")));
    return true;
}

// Saves without leaving the form. False means that the form is not in an edit mode or that the
// save did not go through; the modified mark then stays.
bool TFormForml::SaveText()
{
    if (!InModeSet(Mode(), TModeSet::Edit) || !SaveNow())
        return false;
    editor_->document()->setModified(false);
    UpdateStatus();
    return true;
}

bool TFormForml::ApplyRec(int state, TTableRec* rec)
{
    // Must be set before the base class writes the record. A change with the text untouched and
    // the same dates and selectors is not stamped; a new record, an edited text or a different
    // value in one of those fields is.
    if (auto* frms = dynamic_cast<TLogRecCustom*>(rec))
        frms->Stamping = state != kOpChange || editor_->document()->isModified() || StampedValues(*rec) != loaded_;
    if (!TChildFormAvto::ApplyRec(state, rec))
        return false;
    // The saved state becomes the new starting point, so a second save without edits is not
    // stamped. After a failure the old one is kept, and the next attempt still sees the change.
    loaded_ = StampedValues(*rec);
    editor_->document()->setModified(false);
    UpdateStatus();
    return true;
}
