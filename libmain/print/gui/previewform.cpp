/*
 * Builds the preview dialog around a preview box and keeps its toolbar, scale menu and status line
 * in step with that box. User actions go from the toolbar to the box or its recorder, and the box
 * reports back through the callbacks set in the constructor. The recorder's opening of a preview
 * leads to ShowWindow, which runs the dialog modally and then calls CloseWindow to detach the
 * recorder and free the form. While the printer is printing, the dialog refuses to close.
 * InstallPreviewWindow must run first, so that a request for a recorder creates such a form.
 */
#include "libmain/print/gui/previewform.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/lwtoolbar.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/print/engine/pagesdocx.h"
#include "libmain/print/engine/pdfprinter.h"
#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/waitcursor.h"
#include "libmain/print/gui/lwpreviewbox.h"
#include "libmain/print/gui/qtprinter.h"
#include "platform/dialogs.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The toolbar has to exist before the first AddButton(), and the box, the status line and all the
// buttons before UpdateNavigation() at the end, which touches them.
TPreviewForm::TPreviewForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(808, 578);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // On a screen narrower than the window the buttons wrap onto a second
    // row, "Закрыть" among them, instead of hiding behind the bar's edge.
    toolBar_ = new TLwToolBar(QString(), this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    layout->addWidget(toolBar_);
    box_ = new TLwPreviewBox(this);
    layout->addWidget(box_, 1);
    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setSizeGripEnabled(false);
    layout->addWidget(status_);

    btnPrint_ = AddButton("BtnPrint", QStringLiteral("Печать"), 7, QStringLiteral("Печать"));
    connect(btnPrint_, &QAction::triggered, this, [this] { box_->PrintDocument(); });

    auto* scaleMenu = new QMenu(QStringLiteral("Масштаб"), this);
    scaleMenu->setObjectName(QStringLiteral("BtnScaleMenu"));
    QAction* scale = scaleMenu->menuAction();
    scale->setObjectName(QStringLiteral("BtnScale"));
    DMBmp().SetItemImage(scale, 9);
    toolBar_->addAction(scale);
    // With InstantPopup a click anywhere on the button opens the menu, as the scale button has no
    // action of its own.
    if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(scale)))
        button->setPopupMode(QToolButton::InstantPopup);
    scales_ = new QActionGroup(this);
    // The position in this table is the scale index passed to SetScale() and compared with
    // ScaleIndex(): "500%" is 0 and "Вся страница" is 9. Reordering the rows would make the menu
    // select and tick the wrong scales.
    const struct {
        const char* name;
        const char* caption;
    } items[] = {{"mni500", "500%"},         {"mni200", "200%"}, {"mni150", "150%"},
                 {"mni100", "100%"},         {"mni75", "75%"},   {"mni50", "50%"},
                 {"mni25", "25%"},           {"mni10", "10%"},   {"mniWidth", "По ширине страницы"},
                 {"mniFull", "Вся страница"}};
    for (int tag = 0; tag < 10; ++tag) {
        QAction* item = scaleMenu->addAction(QString::fromUtf8(items[tag].caption));
        item->setObjectName(QLatin1String(items[tag].name));
        item->setCheckable(true);
        item->setData(tag);
        scales_->addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] {
            box_->SetScale(tag);
            box_->Layout();
        });
    }
    // Ticks "Вся страница" as the starting item. setChecked() does not emit triggered, so the box
    // is not told to change its scale.
    scales_->actions().last()->setChecked(true);

    btnFirst_ = AddButton("BtnFirst", QStringLiteral("В начало"), -1);
    btnFirst_->setIcon(QIcon(QStringLiteral(":/icons/first.svg")));
    connect(btnFirst_, &QAction::triggered, this, [this] { Go(1); });
    btnPrior_ = AddButton("BtnPrior", QStringLiteral("Предыдущ."), -1);
    btnPrior_->setIcon(QIcon(QStringLiteral(":/icons/left.svg")));
    connect(btnPrior_, &QAction::triggered, this, [this] { Go(box_->CurrentPage() - 1); });
    btnNext_ = AddButton("BtnNext", QStringLiteral("Следующ."), -1);
    btnNext_->setIcon(QIcon(QStringLiteral(":/icons/right.svg")));
    connect(btnNext_, &QAction::triggered, this, [this] { Go(box_->CurrentPage() + 1); });
    btnLast_ = AddButton("BtnLast", QStringLiteral("На конец"), -1);
    btnLast_->setIcon(QIcon(QStringLiteral(":/icons/last.svg")));
    connect(btnLast_, &QAction::triggered, this, [this] { Go(box_->Recorder()->PrintedPageCount()); });
    btnPrnSet_ = AddButton("BtnPrnSet", QStringLiteral("Настройка"), 10);
    connect(btnPrnSet_, &QAction::triggered, this, [this] { box_->PrinterSetup(); });
    toClipboard_ = AddButton("NToClipboard", QStringLiteral("Копировать"), 40,
                             QStringLiteral("Текущую страницу копировать в буфер обмена"));
    connect(toClipboard_, &QAction::triggered, this, [this] { CopyPage(); });
    toWord_ = AddButton("NToWord", QStringLiteral("В Word"), -1, QStringLiteral("Сохранить в Word"));
    toWord_->setIcon(QIcon(QStringLiteral(":/icons/word.svg")));
    connect(toWord_, &QAction::triggered, this, [this] { ToWord(); });
    toPdf_ = AddButton("NToPdf", QStringLiteral("В PDF"), -1, QStringLiteral("Сохранить в PDF"));
    toPdf_->setIcon(QIcon(QStringLiteral(":/icons/save.svg")));
    connect(toPdf_, &QAction::triggered, this, [this] { ToPdf(); });
    btnStop_ = AddButton("BtnStop", QStringLiteral("Стоп"), 72);
    // Stopping aborts the job on the recorder's printer and releases the buttons at once, without
    // waiting for OnEndPrinting.
    connect(btnStop_, &QAction::triggered, this, [this] {
        box_->Recorder()->PrinterObject().Abort();
        SetPrintingButtons(false);
    });
    btnClose_ = AddButton("BtnClose", QStringLiteral("Закрыть"), 25);
    connect(btnClose_, &QAction::triggered, this, [this] { close(); });

    box_->OnBeforeOpenPreview = [this](TPrinterPreview& recorder) { BeforeOpenPreview(recorder); };
    // Follows scale changes made in the box itself. value() yields null for an index outside the
    // list, so such a scale leaves the tick where it was; the group is exclusive, so ticking one
    // item clears the previous one.
    box_->OnChangeScale = [this](TLwPreviewBox& box) {
        if (QAction* item = scales_->actions().value(box.ScaleIndex()))
            item->setChecked(true);
    };
    box_->OnBeginPrinting = [this](TLwPreviewBox&) { SetPrintingButtons(true); };
    box_->OnEndPrinting = [this](TLwPreviewBox&) { SetPrintingButtons(false); };
    box_->OnPageChange = [this](TLwPreviewBox&) { UpdateNavigation(); };
    box_->OnOpenPreview = [this] { ShowWindow(); };
    box_->OnClosePreview = [this] { CloseWindow(); };
    UpdateNavigation();
}

TPreviewForm::~TPreviewForm() = default;

// A negative image number means that the caller sets the icon itself. With an empty hint the
// tooltip stays Qt's default, which is taken from the caption.
QAction* TPreviewForm::AddButton(const char* name, const QString& caption, int image, const QString& hint)
{
    QAction* action = toolBar_->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        action->setToolTip(hint);
    if (image >= 0)
        DMBmp().SetItemImage(action, image);
    return action;
}

bool TPreviewForm::PrinterPrinting() const
{
    return box_->Recorder()->PrinterObject().Printing();
}

// Stop and Close are opposites: while a job runs it can be stopped but the window cannot be
// closed. Printing and set-up also need an empty PrintRefusal(); a non-empty one disables both
// buttons and becomes part of their tooltips.
void TPreviewForm::SetPrintingButtons(bool printing)
{
    btnStop_->setEnabled(printing);
    btnClose_->setEnabled(!printing);
    const QString refusal = box_->Recorder()->PrintRefusal();
    const bool canPrint = !printing && refusal.isEmpty();
    btnPrint_->setEnabled(canPrint);
    btnPrnSet_->setEnabled(canPrint);
    // A greyed-out item says why, so the user is not left guessing.
    const QString why = printing ? QStringLiteral("Идет печать документа") : refusal;
    btnPrint_->setToolTip(why.isEmpty() ? QStringLiteral("Печать") : QStringLiteral("Печать: ") + why);
    btnPrnSet_->setToolTip(why.isEmpty() ? QStringLiteral("Настройка") : QStringLiteral("Настройка: ") + why);
}

void TPreviewForm::BeforeOpenPreview(TPrinterPreview& recorder)
{
    SetPrintingButtons(PrinterPrinting());
    UpdateNavigation();
    if (QAction* item = scales_->actions().value(box_->ScaleIndex()))
        item->setChecked(true);
    setWindowTitle(QStringLiteral("Предварительный просмотр - ") + recorder.GetTitle());
    box_->Layout();
}

// Reads the state afresh from the box and the recorder, so it can be called at any time after
// construction. With 8 printed pages, page 1 disables First and Prior, page 3 enables all four
// buttons, and page 8 disables Next and Last.
void TPreviewForm::UpdateNavigation()
{
    const int pages = box_->PageCount;
    const int current = box_->CurrentPage();
    const int printed = box_->Recorder()->PrintedPageCount();
    btnFirst_->setEnabled(pages >= 1 && current > 1);
    btnPrior_->setEnabled(pages >= 1 && current > 1);
    btnLast_->setEnabled(pages >= 1 && current < printed);
    btnNext_->setEnabled(pages >= 1 && current < printed);
    toClipboard_->setEnabled(pages > 0);
    toWord_->setEnabled(pages > 0);
    toPdf_->setEnabled(pages > 0);
    status_->showMessage(QStringLiteral("Страница %1 из %2").arg(current).arg(printed));
}

// Makes no range check of its own: the toolbar relies on UpdateNavigation() having disabled the
// buttons that would lead past either end.
void TPreviewForm::Go(int page)
{
    box_->GotoPage(page);
    UpdateNavigation();
}

void TPreviewForm::CopyPage()
{
    TPrinterPreview* recorder = box_->Recorder();
    // A recorded page may be printed as several parts, and the current page counts parts. With 3
    // parts per page, printed page 5 gives (5 - 1) / 3 = 1, the second recorded page, so the whole
    // page is copied and not just the part in view.
    const int index = (box_->CurrentPage() - 1) / recorder->PartsPerPage();
    if (index < 0 || index >= recorder->PageCount())
        return;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    auto* data = new QMimeData;
    data->setImageData(PageImage(*recorder, index, 150));
    QApplication::clipboard()->setMimeData(data);
}

bool TPreviewForm::SaveToWord(const QString& fileName)
{
    return SavePagesToDocx(*box_->Recorder(), fileName);
}

bool TPreviewForm::SaveToPdf(const QString& fileName)
{
    TPrinterPreview* recorder = box_->Recorder();
    return SavePagesToPdf(*recorder, recorder->GetOrientation(), fileName);
}

void TPreviewForm::ToWord()
{
    const QString fileName =
        Dialogs().SaveFileName(QStringLiteral("Сохранить в Word"), QString(), QStringLiteral("Документ Word (*.docx)"));
    if (fileName.isEmpty())
        return;
    // The inner block ends the wait cursor's life before the error box can appear.
    bool saved;
    {
        TWaitCursor wait;
        saved = SaveToWord(fileName);
    }
    if (!saved)
        ShowError(QStringLiteral("Не удалось записать файл %1").arg(fileName));
}

void TPreviewForm::ToPdf()
{
    const QString fileName =
        Dialogs().SaveFileName(QStringLiteral("Сохранить в PDF"), QString(), QStringLiteral("Документ PDF (*.pdf)"));
    if (fileName.isEmpty())
        return;
    bool saved;
    {
        TWaitCursor wait;
        saved = SaveToPdf(fileName);
    }
    if (!saved)
        ShowError(QStringLiteral("Не удалось записать файл %1").arg(fileName));
}

// RunModal() blocks until the dialog ends, and CloseWindow() then releases it. The form must not
// be used after that by anyone who kept a pointer to it.
void TPreviewForm::ShowWindow()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    RunModal(*this);
    CloseWindow();
}

// Can be reached twice, from the box's OnClosePreview and again when ShowWindow() gets control
// back; closing_ makes the second call do nothing.
void TPreviewForm::CloseWindow()
{
    if (closing_)
        return;
    closing_ = true;
    // The recorder goes with the window: the next report makes new ones.
    if (PrinterPreviewIfAny() == box_->Recorder())
        SetPrinterPreview(nullptr);
    hide();
    // Deletion is deferred to the event loop because this may run inside a callback of the box,
    // which is a child of the form.
    deleteLater();
}

// accept(), reject() and the Esc key all end here, so this check blocks the ways out that send no
// close event while a job is printing.
void TPreviewForm::done(int result)
{
    if (PrinterPrinting())
        return;
    QDialog::done(result);
}

void TPreviewForm::closeEvent(QCloseEvent* event)
{
    if (PrinterPrinting()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The box is laid out again because its size may have changed between construction and display.
void TPreviewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    box_->Layout();
}

void InstallPreviewWindow()
{
    SetPlatformPrinter(&QtPrinter());
    // The form is not stored anywhere here: the caller gets its recorder, and the form frees
    // itself in CloseWindow().
    SetPreviewMaker([] {
        auto* form = new TPreviewForm(QApplication::activeWindow());
        return form->PreviewBox()->Recorder();
    });
}
