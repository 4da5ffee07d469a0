/*
 * Shows the program's messages, line questions and file choices as modal Qt windows. Message
 * boxes, line questions and file choices are built without a parent and then run by
 * ExecOverActiveWindow, which hangs them on the active window and lets a callback read the answer
 * before deletion; ChooseFolder uses Qt's static call instead. Message boxes carry their answers
 * as properties, set at building and read after closing. File and folder choices share one
 * remembered folder for the run. InstallQtDialogs puts all this in place of the console
 * implementation.
 */
#include "platform/gui/qtdialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

#include <functional>

namespace {

// Dynamic property names: the first, on a button, holds its TModalResult; the second, on the box,
// holds the button set, so MessageDialogResult needs nothing but the box.
const char kResultProperty[] = "lwModalResult";
const char kButtonsProperty[] = "lwButtons";

struct ButtonInfo {
    TMsgDlgBtn button;
    QMessageBox::StandardButton standard;
    const char16_t* text;
};

// In the order the buttons are added; the platform's button layout then
// arranges them by role. "All" has no standard button of its own.
const ButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes, u"Да"},
    {mbNo, QMessageBox::No, u"Нет"},
    {mbOK, QMessageBox::Ok, u"OK"},
    {mbCancel, QMessageBox::Cancel, u"Отмена"},
    {mbAbort, QMessageBox::Abort, u"Прервать"},
    {mbRetry, QMessageBox::Retry, u"Повторить"},
    {mbIgnore, QMessageBox::Ignore, u"Пропустить"},
    {mbAll, QMessageBox::NoButton, u"Все"},
    {mbNoToAll, QMessageBox::NoToAll, u"Нет для всех"},
    {mbYesToAll, QMessageBox::YesToAll, u"Да для всех"},
    {mbHelp, QMessageBox::Help, u"Справка"},
};

QString TypeCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning:
        return QStringLiteral("Предупреждение");
    case TMsgDlgType::Error:
        return QStringLiteral("Ошибка");
    case TMsgDlgType::Information:
        return QStringLiteral("Информация");
    case TMsgDlgType::Confirmation:
        return QStringLiteral("Подтверждение");
    case TMsgDlgType::Custom:
        break;
    }
    return QGuiApplication::applicationDisplayName();
}

QMessageBox::Icon TypeIcon(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning:
        return QMessageBox::Warning;
    case TMsgDlgType::Error:
        return QMessageBox::Critical;
    case TMsgDlgType::Information:
        return QMessageBox::Information;
    case TMsgDlgType::Confirmation:
        return QMessageBox::Question;
    case TMsgDlgType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

QWidget* ActiveWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Runs a dialog over the active window. The parent may be destroyed while the
// dialog is open (a window closed by a timer or a message), taking the dialog
// with it; the dialog is therefore watched, not owned, once it has a parent.
// Answers the dialog's result, or QDialog::Rejected when it went with its parent.
template <typename Dialog>
int ExecOverActiveWindow(std::unique_ptr<Dialog> dialog, const std::function<void(Dialog&)>& done = {})
{
    // The flags are passed on because setParent without them would turn the dialog into a plain
    // child widget inside the parent.
    dialog->setParent(ActiveWindow(), dialog->windowFlags());
    QPointer<Dialog> watched(dialog.get());
    // Released before exec: the parent deletes its children, and a unique_ptr still holding the
    // dialog would delete it a second time.
    Dialog* raw = dialog.release();
    const int result = raw->exec();
    if (!watched)
        return QDialog::Rejected;
    // done runs while the dialog still exists, and not at all when it went with its parent, so
    // callers preset what they return in that case.
    if (done)
        done(*raw);
    delete raw;
    return result;
}

} // namespace

std::unique_ptr<QMessageBox> CreateMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                                 const QString& caption, const QString& detail)
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(TypeIcon(type));
    box->setWindowTitle(caption.isEmpty() ? TypeCaption(type) : caption);
    box->setText(text);
    if (!detail.trimmed().isEmpty())
        box->setDetailedText(detail.trimmed());
    box->setProperty(kButtonsProperty, buttons);

    const int closeAnswer = CloseAnswer(buttons);
    QPushButton* defaultButton = nullptr;
    for (const ButtonInfo& info : kButtons) {
        if (!(buttons & info.button))
            continue;
        const QString label = QString::fromUtf16(info.text);
        QPushButton* button = info.standard != QMessageBox::NoButton ? box->addButton(info.standard)
                                                                     : box->addButton(label, QMessageBox::YesRole);
        // Replaces the text Qt gives a standard button, so the label is Russian even without the
        // Qt translations.
        button->setText(label);
        const int result = ModalResultOf(info.button);
        button->setProperty(kResultProperty, result);
        // Yes, No and Cancel make Cancel the Escape button. When no shown button gives
        // closeAnswer, as with Abort and Retry, none is set here.
        if (result == closeAnswer)
            box->setEscapeButton(button);
        // kButtons lists Yes before OK, so Yes must check the whole set for OK rather than rely on
        // order. OK and Cancel give OK, Yes and No give Yes, Abort and Retry give Retry; a set
        // with none of the three leaves the pointer null.
        if (info.button == mbOK || (info.button == mbYes && !(buttons & mbOK))
            || (info.button == mbRetry && !(buttons & (mbOK | mbYes))))
            defaultButton = button;
    }
    if (defaultButton)
        box->setDefaultButton(defaultButton);
    return box;
}

int MessageDialogResult(const QMessageBox& box)
{
    // The answer comes from the property and not from exec, whose value follows Qt's own
    // numbering. A button without the property falls through to CloseAnswer.
    if (const QAbstractButton* button = box.clickedButton()) {
        const QVariant result = button->property(kResultProperty);
        if (result.isValid())
            return result.toInt();
    }
    return CloseAnswer(box.property(kButtonsProperty).toUInt());
}

int QtDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption)
{
    return MessageDlgDetailed(text, QString(), type, buttons, caption);
}

int QtDialogs::MessageDlgDetailed(const QString& text, const QString& detail, TMsgDlgType type, TMsgDlgButtons buttons,
                                  const QString& caption)
{
    // Preset for a box destroyed with its parent: the callback is then skipped and the caller gets
    // the answer of a closed box.
    int answer = CloseAnswer(buttons);
    ExecOverActiveWindow<QMessageBox>(CreateMessageDialog(text, type, buttons, caption, detail),
                                      [&](QMessageBox& box) { answer = MessageDialogResult(box); });
    return answer;
}

namespace {

// A line question; choices, when given, are offered in an editable list.
bool AskLine(const QString& caption, const QString& prompt, const QStringList* choices, QString& value)
{
    auto dialog = std::make_unique<QInputDialog>();
    dialog->setWindowTitle(caption);
    dialog->setLabelText(prompt);
    if (choices) {
        dialog->setComboBoxItems(*choices);
        dialog->setComboBoxEditable(true);
    }
    // Comes after the list is made editable, so a value that is not among the choices can still be
    // shown.
    dialog->setTextValue(value);
    dialog->setOkButtonText(QStringLiteral("OK"));
    dialog->setCancelButtonText(QStringLiteral("Отмена"));
    QString entered;
    const int result =
        ExecOverActiveWindow<QInputDialog>(std::move(dialog), [&](QInputDialog& d) { entered = d.textValue(); });
    // value is written only on acceptance; a cancel or a vanished parent leaves it as it was.
    if (result != QDialog::Accepted)
        return false;
    value = entered;
    return true;
}

} // namespace

bool QtDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    return AskLine(caption, prompt, nullptr, value);
}

bool QtDialogs::InputChoice(const QString& caption, const QString& prompt, const QStringList& choices, QString& value)
{
    return AskLine(caption, prompt, &choices, value);
}

namespace {

// Empty until the first choice of the run; written by RememberFileDialogChoice and read by
// FileDialogStart.
QString& LastFileFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString FileDialogStart(const QString& dir)
{
    // With /data/out remembered, an empty dir gives /data/out and report.dbf gives
    // /data/out/report.dbf; an absolute path is returned untouched.
    const QString folder = LastFileFolder().isEmpty() ? QDir::homePath() : LastFileFolder();
    if (dir.trimmed().isEmpty())
        return folder;
    // A bare file name is proposed in that folder, not in the program's
    // working folder.
    if (QFileInfo(dir).isRelative())
        return QDir(folder).filePath(dir);
    return dir;
}

void RememberFileDialogChoice(const QString& path)
{
    // An empty path is a cancelled choice and must not wipe the remembered folder.
    if (path.isEmpty())
        return;
    const QFileInfo chosen(path);
    // A file to be saved may not exist yet; it is then no folder, so its parent folder is kept.
    LastFileFolder() = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
}

std::unique_ptr<QFileDialog> CreateFileDialog(bool save, const QString& caption, const QString& dir,
                                              const QString& filter)
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, caption, FileDialogStart(dir), filter);
    dialog->setObjectName(QStringLiteral("FileDialog"));
    // The desktop's own dialog would speak the desktop's language; Qt's own
    // speaks the program's, which the loaded translations make Russian.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets a new name be typed for saving; ExistingFile refuses names that are not there.
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    return dialog;
}

namespace {

QString ChooseFile(bool save, const QString& caption, const QString& dir, const QString& filter)
{
    QString chosen;
    const int result = ExecOverActiveWindow<QFileDialog>(CreateFileDialog(save, caption, dir, filter),
                                                         [&](QFileDialog& d) { chosen = d.selectedFiles().value(0); });
    if (result != QDialog::Accepted)
        return QString();
    RememberFileDialogChoice(chosen);
    return chosen;
}

} // namespace

QString QtDialogs::OpenFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return ChooseFile(false, caption, dir, filter);
}

QString QtDialogs::SaveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return ChooseFile(true, caption, dir, filter);
}

QString QtDialogs::ChooseFolder(const QString& caption, const QString& dir)
{
    const QString chosen = QFileDialog::getExistingDirectory(
        ActiveWindow(), caption, FileDialogStart(dir), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    RememberFileDialogChoice(chosen);
    return chosen;
}

void QtDialogs::Beep()
{
    QApplication::beep();
}

bool LoadQtTranslations()
{
    // The application keeps the translator for the rest of the run.
    static QPointer<QTranslator> loaded;
    // QPointer turns null when the application object deletes the translator, so it is still alive
    // here. A failed load leaves the pointer null, and a later call tries again.
    if (loaded)
        return true;
    auto* translator = new QTranslator(qApp);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    loaded = translator;
    return true;
}

void InstallQtDialogs()
{
    // Static because SetDialogs keeps a bare pointer; a second call installs the same object
    // again.
    static QtDialogs dialogs;
    SetDialogs(&dialogs);
}
