/*
 * Reports a failed query in a window with the error message and the SQL text, and lets the user
 * search the SQL, save the report or mail it. InstallSqlErrorWindow registers a handler that
 * creates the window, calls Fill and runs it modally. The first show restores the size and editor
 * settings, and closing saves the size. BuildReport reads the text back from the controls, so
 * saving and mailing both include changes the user made to the SQL. Fill has to come before the
 * run, as it supplies the database and the focused widget for the report.
 */
#include "libmain/forms/formsqlcall.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/bracketmatcher.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/sqlhighlighter.h"
#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/gui/fontsettings.h"
#include "libmain/settings/gui/formsize.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/update/versioninfo.h"
#include "libmain/util/dates.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// These literals contain Cyrillic letters as UTF-8 bytes, so BuildReport converts them with
// fromUtf8; fromLatin1, which serves for the object names, would garble them.
const char* const kInfoLine =
    "/* ----------------------------- Информация о системе -------------------------------- */";
const char* const kMessageLine =
    "/* ----------------------------- Сообщение об ошибке --------------------------------- */";
const char* const kSqlLine =
    "/* -------------------------------- Текст запроса ------------------------------------ */";
const char* const kEndLine =
    "/* ----------------------------------------------------------------------------------- */";

// The editor's font before the settings name another.
TLwFont DefaultEditorFont()
{
    TLwFont font;
    font.Name = QStringLiteral("Courier New");
    font.Pitch = TFontPitch::fpFixed;
    font.SetSize(10);
    return font;
}

QPushButton* Button(const char* name, const QString& text, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // Push buttons in a dialog react to Enter by default; this stops Enter from saving, mailing or
    // closing by accident.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFormSQLcall::TFormSQLcall(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSQLcall"));
    setWindowTitle(QStringLiteral("Ошибка выполнения запроса"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(640, 480);

    lCaption_ = new QLabel(this);
    lCaption_->setObjectName(QStringLiteral("lCaption"));
    lCaption_->setAlignment(Qt::AlignCenter);
    lCaption_->setWordWrap(true);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    mError_ = new QPlainTextEdit(splitter);
    mError_->setObjectName(QStringLiteral("mError"));
    // The message is fixed, while the SQL editor below stays editable.
    mError_->setReadOnly(true);
    auto* sqlPane = new QWidget(splitter);
    auto* sqlLayout = new QVBoxLayout(sqlPane);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    auto* sqlLabel = new QLabel(QStringLiteral("при выполнении запроса:"), sqlPane);
    sqlLabel->setAlignment(Qt::AlignCenter);
    eSql_ = new QPlainTextEdit(sqlPane);
    eSql_->setObjectName(QStringLiteral("eSql"));
    eSql_->setFont(DefaultEditorFont().ToQFont());
    // Without wrapping, a line on screen is a line of the query, so the position shown in lCoor_
    // matches what the user sees.
    eSql_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Replaces the editor's standard menu: the editor sends a signal instead, and the handler
    // connected below opens menu_.
    eSql_->setContextMenuPolicy(Qt::CustomContextMenu);
    lCoor_ = new QLabel(sqlPane);
    lCoor_->setObjectName(QStringLiteral("lCoor"));
    sqlLayout->addWidget(sqlLabel);
    sqlLayout->addWidget(eSql_);
    sqlLayout->addWidget(lCoor_);
    highlighter_ = new TSqlHighlighter(eSql_->document());
    brackets_ = new TBracketMatcher(eSql_, highlighter_);

    btnSave_ = Button("BtnSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить текст ошибки в файл"), this);
    btnMail_ = Button("BtnMail", QStringLiteral("Создать письмо"),
                      QStringLiteral("Создать письмо с сообщением об ошибке"), this);
    btnCancel_ = Button("btnCancel", QStringLiteral("Выход"), QString(), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave_);
    buttons->addWidget(btnMail_);
    buttons->addWidget(btnCancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lCaption_);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("menu"));
    QAction* find = menu_->addAction(QStringLiteral("Поиск ..."), this, &TFormSQLcall::nFindClick);
    find->setObjectName(QStringLiteral("nFind"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction* again = menu_->addAction(QStringLiteral("Повтор"), this, &TFormSQLcall::nFindAgainClick);
    again->setObjectName(QStringLiteral("nFindAgain"));
    again->setShortcut(QKeySequence(Qt::Key_F3));
    // The menu is only a pop-up, so its actions are added to the window as well; this makes Ctrl+F
    // and F3 work while the menu is closed.
    addAction(find);
    addAction(again);

    connect(eSql_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(eSql_->mapToGlobal(at)); });
    connect(eSql_, &QPlainTextEdit::cursorPositionChanged, this, &TFormSQLcall::UpdateCoor);
    connect(btnSave_, &QPushButton::clicked, this, &TFormSQLcall::BtnSaveClick);
    connect(btnMail_, &QPushButton::clicked, this, &TFormSQLcall::BtnMailClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    UpdateCoor();
}

void TFormSQLcall::Fill(const EQueryException& e, QWidget* focused)
{
    focused_ = focused;
    // The lookup may find nothing. The pointer is then null, and BuildReport leaves out the server
    // lines.
    database_ = FindDatabase(e.DatabaseName());
    // With no session of that name the caption names no alias.
    lCaption_->setText(QStringLiteral("Произошла ошибка при обращении к базе данных ")
                       + (database_ ? database_->AliasName() : QString()));
    mError_->setPlainText(e.Message());
    eSql_->setPlainText(e.Sql().join(u'\n'));
    // The search runs from the cursor onwards, so the first one covers the query from its
    // beginning.
    eSql_->moveCursor(QTextCursor::Start);
    UpdateCoor();
}

// Without user settings the editor keeps the font from the constructor and the highlighter is left
// as it was created.
void TFormSQLcall::LoadEditorSettings()
{
    TLwIniFile* ini = UserSettings();
    if (!ini)
        return;
    highlighter_->LoadSettings(*ini, QStringLiteral("SQLHLSets"));
    TLwFont font = DefaultEditorFont();
    IniReadFont(*ini, font, QStringLiteral("SQLEdit"), QStringLiteral("Font"));
    eSql_->setFont(font.ToQFont());
}

void TFormSQLcall::showEvent(QShowEvent* event)
{
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored. Together with shown_ this limits loading to the first real show, so a size the
    // user has changed since is not overwritten.
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        LoadFormSize(this, QString());
        LoadEditorSettings();
    }
    QDialog::showEvent(event);
}

// The exit button, Esc and the close box all arrive here through reject, so the size is saved
// whichever way the window is closed.
void TFormSQLcall::done(int result)
{
    // The window's place is a convenience: a settings file that cannot be
    // written must not keep the report window from closing.
    try {
        SaveFormSize(this, QString());
    } catch (const std::exception&) {
    }
    QDialog::done(result);
}

// Takes the first name that is not blank: the product name, then the caption from Arm() when there
// is one, then the title of a main window. The result may still be blank when none of them gives a
// name.
QString TFormSQLcall::GetProgramCaption()
{
    QString caption = GetProductName();
    if (caption.trimmed().isEmpty() && Arm())
        caption = Arm()->GetMainFormCaption();
    if (caption.trimmed().isEmpty()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w))
                return w->windowTitle();
    }
    return caption;
}

// Joins the parts in a fixed order: time, program and version, server, message, SQL and the chain
// of widgets. The server part needs a database and the version needs LoadVersionInfo to succeed;
// the rest does not depend on them.
QString TFormSQLcall::BuildReport() const
{
    QStringList lines;
    lines << QString::fromUtf8(kInfoLine) << QString();
    lines << QStringLiteral("Время: ") + Now().ToQDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    lines << QStringLiteral("АРМ");
    QString arm = QStringLiteral("  ") + GetProgramCaption();
    if (LoadVersionInfo())
        arm += u' ' + GetVersionText(true);
    lines << arm;
    if (database_) {
        lines << QStringLiteral("Сервер") << QStringLiteral("  Название ") + database_->ServerName
              << QStringLiteral("  Версия ") + database_->ServerVersionText
              << QStringLiteral("  Текущая база ") + database_->DbName;
    }
    lines << QString() << QString::fromUtf8(kMessageLine) << QString();
    lines << mError_->toPlainText();
    lines << QString() << QString::fromUtf8(kSqlLine) << QString();
    lines << eSql_->toPlainText();
    lines << QString() << QString::fromUtf8(kEndLine);
    AddControlStack(lines);
    return lines.join(u'\n');
}

// Walks from the focused widget up through its parents, one line for each. A line edit named eCode
// that holds 125 gives "  QLineEdit.eCode(125)"; a widget without a name or text gives just its
// class. The walk does not stop at a dialog that has a parent, so the owning window is listed too.
void TFormSQLcall::AddControlStack(QStringList& lines) const
{
    if (!focused_)
        return;
    lines << QStringLiteral("Стек визуальных компонент:");
    for (QWidget* w = focused_; w; w = w->parentWidget()) {
        QString line = QStringLiteral("  ") + QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            line += u'.' + w->objectName();
        // The report is saved and mailed: what a password field holds stays out.
        const auto* edit = qobject_cast<const QLineEdit*>(w);
        // Any echo mode but Normal counts, including the one that shows no characters at all. The
        // empty QVariant is not valid, so the test below adds no text for such a field.
        const bool secret = edit && edit->echoMode() != QLineEdit::Normal;
        const QVariant text = secret ? QVariant() : w->property("text");
        if (text.isValid() && !text.toString().trimmed().isEmpty())
            line += u'(' + text.toString().trimmed() + u')';
        lines << line;
    }
}

void TFormSQLcall::BtnSaveClick()
{
    QString name = Dialogs().SaveFileName(QStringLiteral("Сохранение сообщения об ошибке"), LastReportFileName(),
                                          QStringLiteral("Текстовый файл (*.txt)"));
    if (name.isEmpty())
        return;
    // "report" becomes "report.txt", while "report.log" keeps its own extension.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    // Remembered before the file is opened, so the next attempt offers the same name even if this
    // one fails.
    LastReportFileName() = name;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        ShowError(QStringLiteral("Не удалось записать файл %1: %2").arg(name, file.errorString()));
        return;
    }
    file.write((BuildReport() + u'\n').toUtf8());
}

void TFormSQLcall::BtnMailClick()
{
    // The report contains line breaks and may contain "&" or "?", which would cut the mail address
    // apart; encoded, "&" becomes "%26".
    auto encode = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    // All three values go into one arg call, which replaces the markers in a single pass. With
    // chained calls, an encoded space "%20" in the subject would itself be taken for a marker and
    // spoil the text.
    const QUrl url(QStringLiteral("mailto:%1?subject=%2&body=%3")
                       .arg(SupportAddress(),
                            encode(QStringLiteral("'%1' Сообщение об ошибке").arg(GetProgramCaption())),
                            encode(BuildReport())));
    // An empty function counts as failure, just like one that returns false, and the user gets the
    // message.
    const auto& opener = MailOpener();
    if (!opener || !opener(url))
        ShowError(QStringLiteral("Почтовая программа по умолчанию не найдена или письмо не создано"));
}

// Proposes the selected text, else the word under the cursor, else the last search. Cancelling or
// clearing the prompt leaves searchText_ unchanged, so F3 goes on with the previous text.
void TFormSQLcall::nFindClick()
{
    QString text = eSql_->textCursor().selectedText();
    if (text.isEmpty()) {
        // The word is selected on a copy of the cursor, so the selection in the editor does not
        // change.
        QTextCursor c = eSql_->textCursor();
        c.select(QTextCursor::WordUnderCursor);
        text = c.selectedText();
    }
    if (text.isEmpty())
        text = searchText_;
    if (!Dialogs().InputQuery(QStringLiteral("Поиск"), QStringLiteral("Искать:"), text) || text.isEmpty())
        return;
    searchText_ = text;
    nFindAgainClick();
}

void TFormSQLcall::nFindAgainClick()
{
    if (searchText_.isEmpty())
        return;
    // find goes forward from the cursor, ignores case and does not start again at the top. A hit
    // becomes the selection, so the next call continues behind it; after the last hit the message
    // appears.
    if (!eSql_->find(searchText_))
        ShowMessage(QStringLiteral("Искомая строка '") + searchText_ + QStringLiteral("' не найдена"));
    UpdateCoor();
}

void TFormSQLcall::UpdateCoor()
{
    const QTextCursor c = eSql_->textCursor();
    lCoor_->setText(QStringLiteral("Строка %1, столбец %2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
}

// The reference to the static function lets a caller replace how mail is opened; the replacement
// then holds for every window until the program ends.
std::function<bool(const QUrl&)>& TFormSQLcall::MailOpener()
{
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

QString TFormSQLcall::SupportAddress()
{
    return QStringLiteral("support@lwsuite.example");
}

// Shared by all report windows and returned by reference so that BtnSaveClick can assign to it. It
// is empty until a name is first chosen and lasts as long as the program.
QString& TFormSQLcall::LastReportFileName()
{
    static QString name;
    return name;
}

void InstallSqlErrorWindow()
{
    SetQueryErrorWindow([](const EQueryException& e) {
        // The focus must be read before the window opens, because the window takes it and the
        // report would then list the window's own controls.
        QWidget* focused = QApplication::focusWidget();
        TFormSQLcall form(QApplication::activeWindow());
        form.Fill(e, focused);
        // The window lives on the stack and runs modally, so the handler returns to the failed
        // query's code after the user closes it.
        RunModal(form);
    });
    // Qt keeps override cursors on a stack, so each call with true needs a matching one with
    // false; a missing one would leave the wait cursor on.
    SetSqlWaitCursor([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}
