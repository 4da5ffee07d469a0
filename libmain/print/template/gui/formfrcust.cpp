/*
 * Drives a template report from a small window: a click or F5 ends in DoPreview, DoPrint or
 * DoDesign, which make the program's folder current around the matching Run method. Preview and
 * print share RunPages, which loads the template, lets the derived window fill it through
 * BeforeRun and AfterLoad, and then builds the pages. The report object, its print-dialog flag and
 * the shared preview recorder are changed during a run, and scope guards put the flag and the
 * recorder's mode back on every exit. The Run methods rely on the folder switch, because the
 * template path may be relative.
 */
#include "libmain/print/template/gui/formfrcust.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printunits.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/gui/qtprinter.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

const QString kFrReportsSection = QStringLiteral("Reports");

// Holds the replacement dialog in a function-local static, built at first use, so a runner can
// also be installed during another file's static initialisation.
TFrPrintDialog& PrintDialogRunner()
{
    static TFrPrintDialog runner;
    return runner;
}

// The platform's print dialog on the Qt printer; other printers (a test's)
// have none to show.
bool ShowPrintDialog(TPlatformPrinter& printer, int pageCount)
{
    // An installed runner takes precedence over everything below, whichever printer is passed, and
    // it is not told the page count.
    if (PrintDialogRunner())
        return PrintDialogRunner()(printer);
    if (&printer != &QtPrinter())
        return true;
    QPrinter& device = QtPrinter().Printer();
    QPrintDialog dialog(&device);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    // A count of 0 means the pages are not known yet; the dialog then gets no limits for the page
    // range.
    if (pageCount > 0)
        dialog.setMinMax(1, pageCount);
    return RunModal(dialog) == QDialog::Accepted;
}

} // namespace

TFrPrintDialog SetFrPrintDialog(TFrPrintDialog runner)
{
    TFrPrintDialog previous = std::move(PrintDialogRunner());
    PrintDialogRunner() = std::move(runner);
    return previous;
}

TFormFrCust::TFormFrCust(QWidget* parent)
    : TChildFormAvto(parent),
      report_(std::make_unique<TFrReport>()),
      ownRec_(std::make_unique<TTableRec>()),
      query_(std::make_unique<TLwQuery>(GetCurDatabaseName()))
{
    setObjectName(QStringLiteral("FormFrCust"));
    SetBaseCaption(QStringLiteral("Отчет"));
    // A dialog: no mode in the caption, OK writes nothing.
    FixedCaptions = true;
    DbBound = false;
    BtnOk()->setText(QStringLiteral("Просмотр"));
    BtnCancel()->setText(QStringLiteral("Выход"));

    // The button panel goes to the top, the body stays empty.
    if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
        // removeWidget only takes the panel out of the layout and leaves its parent alone, so the
        // same widget can be inserted again at index 0.
        layout->removeWidget(PanelBtn());
        layout->insertWidget(0, PanelBtn());
    }
    auto* buttons = qobject_cast<QHBoxLayout*>(PanelBtn()->layout());
    btnPrint_ = new QPushButton(QStringLiteral("Печатать"), PanelBtn());
    btnPrint_->setObjectName(QStringLiteral("BtnPrint"));
    btnPrint_->setToolTip(QStringLiteral("F5"));
    btnPrint_->setAutoDefault(false);
    btnPrint_->setFixedWidth(94);
    eShowPrintDialog_ = new QCheckBox(QStringLiteral("Диалог печати"), PanelBtn());
    eShowPrintDialog_->setObjectName(QStringLiteral("EShowPrintDialog"));
    if (buttons) {
        buttons->insertWidget(0, eShowPrintDialog_);
        // Index count() - 1 places the button just before the layout's last item. The check box
        // inserted above makes the count at least 1, so the index cannot be negative.
        buttons->insertWidget(buttons->count() - 1, btnPrint_);
    }
    mainMenu_ = new QMenuBar(this);
    mainMenu_->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* util = mainMenu_->addMenu(QStringLiteral("Настройка"));
    util->setObjectName(QStringLiteral("NUtil"));
    nDesign_ = util->addAction(QStringLiteral("Редакция"));
    nDesign_->setObjectName(QStringLiteral("NDesign"));
    this->layout()->setMenuBar(mainMenu_);
    Body()->hide();
    resize(420, 60);

    SetEditRec(ownRec_.get());
    // A provisional key: the concrete class name is not known while this constructor runs, so a
    // derived constructor calls SetIniKey again and the check box is read anew.
    SetIniKey(QStringLiteral("TFormFrCust"));
    connect(btnPrint_, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(nDesign_, &QAction::triggered, this, [this] { DesignClick(); });
    // clicked, unlike toggled, is not emitted by setChecked, so loading the setting in SetIniKey
    // does not write it back.
    connect(eShowPrintDialog_, &QCheckBox::clicked, this, [this](bool on) { PrintDialogClick(on); });
}

// Defined here because the header only forward-declares TLwQuery, and unique_ptr needs the
// complete type to delete it.
TFormFrCust::~TFormFrCust() = default;

void TFormFrCust::SetIniKey(const QString& className)
{
    // "TFormFrCust" becomes "FormFrCust", which gives the settings key "FormFrCust_DialogPrint". A
    // name without the leading T is taken as it is.
    iniKey_ = className.startsWith(QLatin1Char('T')) ? className.mid(1) : className;
    bool on = report_->PrintDialog;
    // Without program settings the report's own flag decides the state of the check box.
    if (const TLwSqlIniFile* settings = ProgramSettings())
        on = settings->ReadBool(kFrReportsSection, DialogPrintKey(iniKey_), report_->PrintDialog);
    const QSignalBlocker block(eShowPrintDialog_);
    eShowPrintDialog_->setChecked(on);
}

void TFormFrCust::PrintDialogClick(bool on)
{
    // Without settings the choice lives only in the check box. A failed write is reported and the
    // box keeps its new state, which ApplyPrintDialog uses for the next run.
    if (TLwSqlIniFile* settings = ProgramSettings()) {
        try {
            settings->WriteBoolDef(kFrReportsSection, DialogPrintKey(iniKey_), true, on);
        } catch (const std::exception& e) {
            ShowQueryError(e);
        }
    }
}

TTableRec* TFormFrCust::GetEditRec() const
{
    return ownRec_.get();
}

// The result is relative when the templates folder is, so callers make it absolute while the
// program's folder is current. An absolute TemplateName comes back unchanged.
QString TFormFrCust::GetTemplatePath() const
{
    return QDir(ReportTemplatesDir()).filePath(TemplateName);
}

void TFormFrCust::EnterProgramDir()
{
    // Only one folder is remembered, so Enter and Leave must come in pairs and not nest: a second
    // Enter would overwrite the folder to return to.
    savedDir_ = QDir::currentPath();
    const QString programDir = QCoreApplication::applicationDirPath();
    if (!programDir.isEmpty())
        QDir::setCurrent(programDir);
}

void TFormFrCust::LeaveProgramDir()
{
    if (!savedDir_.isEmpty())
        QDir::setCurrent(savedDir_);
}

bool TFormFrCust::LoadTemplate()
{
    if (!report_->LoadFromFile(QFileInfo(GetTemplatePath()).absoluteFilePath()))
        return false;
    // Set after loading, so the window's title replaces any title the load has set.
    report_->Title = windowTitle();
    return true;
}

void TFormFrCust::ApplyPrintDialog()
{
    savedPrintDialog_ = report_->PrintDialog;
    report_->PrintDialog = eShowPrintDialog_->isChecked();
}

void TFormFrCust::RestorePrintDialog()
{
    report_->PrintDialog = savedPrintDialog_;
}

bool TFormFrCust::BuildPages()
{
    return report_->PrepareReport();
}

bool TFormFrCust::RunPages(bool toPrinter)
{
    // Asked before the template is touched, so a refusal leaves the report as the last run left
    // it.
    if (!CanRun())
        return false;
    if (!LoadTemplate()) {
        ShowMessage(QStringLiteral("Шаблон отчета не найден"));
        return false;
    }
    BeforeRun();
    AfterLoad();
    ApplyPrintDialog();
    // Created right after the flag is changed, so a cancelled dialog or an exception from
    // BuildPages also restores it.
    const auto restore = qScopeGuard([this] { RestorePrintDialog(); });
    TPrinterPreview* recorder = GetPrinterPreview();
    const bool savedMode = recorder->ShowPreviewMode;
    // The recorder may be gone or replaced when the run ends; the pointer is compared with the
    // current one first and used only if they match.
    const auto restoreMode = qScopeGuard([recorder, savedMode] {
        if (PrinterPreviewIfAny() == recorder)
            recorder->ShowPreviewMode = savedMode;
    });
    if (toPrinter) {
        TPlatformPrinter& printer = recorder->PrinterObject();
        // Shown before BuildPages, hence the page count 0. Cancelling ends the run with nothing
        // built; without installed printers the question is skipped.
        if (report_->PrintDialog && !printer.Printers().isEmpty() && !ShowPrintDialog(printer, 0))
            return false;
    }
    recorder->ShowPreviewMode = !toPrinter;
    recorder->SetOrientation(report_->Orientation);
    BuildPages();
    return true;
}

void TFormFrCust::RunPreview()
{
    RunPages(false);
}

void TFormFrCust::RunPrint()
{
    RunPages(true);
}

void TFormFrCust::RunDesigner()
{
    if (!CanRun())
        return;
    const QString path = QFileInfo(GetTemplatePath()).absoluteFilePath();
    if (QFileInfo::exists(path)) {
        if (LoadTemplate())
            BeforeRun();
    } else {
        // A new template is started under that path.
        report_->Clear(path);
        BeforeRun();
        QFile file(path);
        // NewOnly makes the open fail if the file has appeared since the check above, so an
        // existing template is never overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            ShowError(QStringLiteral("Не удалось создать шаблон отчета %1").arg(QDir::toNativeSeparators(path)));
            return;
        }
        // Escaping the title keeps the XML well formed: a title with a quote or an ampersand would
        // otherwise break the attribute.
        file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report title=\"%1\">\n</report>\n")
                       .arg(windowTitle().toHtmlEscaped())
                       .toUtf8());
    }
    AfterLoad();
    ApplyPrintDialog();
    const auto restore = qScopeGuard([this] { RestorePrintDialog(); });
    OpenDocument(path);
}

void TFormFrCust::DoPreview()
{
    EnterProgramDir();
    const auto leave = qScopeGuard([this] { LeaveProgramDir(); });
    RunPreview();
}

void TFormFrCust::DoPrint()
{
    EnterProgramDir();
    const auto leave = qScopeGuard([this] { LeaveProgramDir(); });
    RunPrint();
}

void TFormFrCust::DoDesign()
{
    EnterProgramDir();
    const auto leave = qScopeGuard([this] { LeaveProgramDir(); });
    RunDesigner();
}

// Serves the OK button: the preview runs inside the close query and the close is then refused,
// whether the preview succeeded or not. EAbort ends the run silently, other standard exceptions
// are shown.
void TFormFrCust::AfterCloseQuery(bool& canClose)
{
    TChildFormAvto::AfterCloseQuery(canClose);
    try {
        DoPreview();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // Clears the dialog result, since the window stays open and must not keep the value of an
    // accepted dialog.
    setResult(0);
    canClose = false;
}

void TFormFrCust::PrintClick()
{
    if (!CheckAll())
        return;
    try {
        DoPrint();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

void TFormFrCust::DesignClick()
{
    if (!CheckAll())
        return;
    try {
        DoDesign();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

void TFormFrCust::keyPressEvent(QKeyEvent* event)
{
    TChildFormAvto::keyPressEvent(event);
    // The base class sees the key first; what it has accepted is finished, except F5, which is
    // handled here in any case.
    if (event->isAccepted() && event->key() != Qt::Key_F5)
        return;
    if (event->key() == Qt::Key_F5
        && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        event->accept();
        if (btnPrint_->isVisible() && btnPrint_->isEnabled()) {
            // Moving the focus first lets the field being edited finish its focus-out handling. If
            // the focus does not stay on the button, for example because a field takes it back,
            // nothing is printed.
            btnPrint_->setFocus();
            if (btnPrint_->hasFocus())
                btnPrint_->click();
        }
    }
}
