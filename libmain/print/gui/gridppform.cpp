/*
 * Edits a set of grid print parameters in a dialog and can print with the values on screen.
 * ShowParms() copies the set into the controls and StoreParms() copies them back, on OK for good
 * and in RunPrint() only while the print handler runs. The dialog works on the caller's set by
 * reference, so that set must outlive it; shown_ holds the copy RunPrint() restores. The recorder
 * from GetPrinterPreview() is shared state as well: its current printer follows the dialog and is
 * put back by the destructor. Most callers need only ShowGridPrintParams(), which builds and runs
 * the dialog.
 */
#include "libmain/print/gui/gridppform.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/gui/qtprinter.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// "Печать напрямую" is offered only to a program started with the switch.
bool DirectToPrinterOffered()
{
    const QStringList arguments = QCoreApplication::arguments();
    // Starts at 1 because argument 0 is the program itself.
    for (int i = 1; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        // Strips a single switch sign, so "/DirectToPrinter", "-directtoprinter" and the bare word
        // all match, while "--DirectToPrinter" keeps one dash and does not.
        if (argument.startsWith(u'/') || argument.startsWith(u'-'))
            argument.remove(0, 1);
        if (argument.compare(QStringLiteral("DirectToPrinter"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Entries "text;value".
void FillChoices(QComboBox* box, const QStringList& entries)
{
    // The last semicolon separates text from value: "По центру;2" gives the text "По центру" and
    // the number 2. A text may therefore contain semicolons itself.
    for (const QString& entry : entries)
        box->addItem(entry.section(u';', 0, -2), entry.section(u';', -1).toInt());
}

// Selects the row whose data equals value, whatever its position. An unknown value falls back to
// row 0, and a later StoreParms() then writes that row's value: an alignment of 7 would show as
// "Влево" and be stored as 0.
void Choose(QComboBox* box, int value)
{
    const int index = box->findData(value);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

// Returns the number attached to the current row, not the row index. A box with no current row
// gives 0.
int Chosen(const QComboBox* box)
{
    return box->currentData().toInt();
}

} // namespace

// The order in this constructor matters: the controls and their visibility come first, then the
// signal handlers, and ShowParms() last, because it relies on both.
TGridPPForm::TGridPPForm(TGridPrintParms& parms, std::function<void()> printSelected, std::function<void()> printAll,
                         bool isDefaultSet, QWidget* parent)
    : QDialog(parent),
      parms_(parms),
      printSelected_(std::move(printSelected)),
      printAll_(std::move(printAll)),
      isDefaultSet_(isDefaultSet)
{
    setObjectName(QStringLiteral("GridPPForm"));
    setWindowTitle(QStringLiteral("Параметры печати"));
    // Sets the object name and returns the widget with its own type, so creation, naming and
    // assignment fit in one expression.
    const auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    const auto check = [&](const char* name, const QString& caption) {
        return named(new QCheckBox(caption, this), name);
    };
    const auto choice = [&](const char* name, const QStringList& entries) {
        auto* box = named(new QComboBox(this), name);
        FillChoices(box, entries);
        return box;
    };
    // Lengths are in hundredths of a millimetre: 1500 is 15 mm, and the upper limit of 99999 is
    // 999.99 mm.
    const auto length = [&](const char* name) {
        auto* spin = named(new QSpinBox(this), name);
        spin->setRange(0, 99999);
        return spin;
    };
    // The numbers after the semicolons are the values written to the set, so the texts can be
    // changed or reordered freely but the numbers cannot.
    const QStringList positions = {QStringLiteral("Вверху;0"), QStringLiteral("Внизу;1")};
    const QStringList alignments = {QStringLiteral("Влево;0"), QStringLiteral("Вправо;1"),
                                    QStringLiteral("По центру;2")};
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout();
    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), "BtnOk");
    ok->setDefault(true);
    auto* cancel = named(new QPushButton(QStringLiteral("Отмена"), this), "BtnCancel");
    auto* defaults = named(new QPushButton(QStringLiteral("По умолчанию"), this), "BtnDefault");
    auto* printer = named(new QPushButton(QStringLiteral("Принтер ..."), this), "BtnPrinter");
    btnPrint_ = named(new QToolButton(this), "BtnPrint");
    btnPrint_->setText(QStringLiteral("Печать"));
    // The list type is spelled out because the buttons have different classes and the compiler
    // could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{ok, cancel, defaults, printer, btnPrint_})
        bar->addWidget(w);
    bar->addStretch();
    layout->addLayout(bar);

    auto* main = new QGroupBox(QStringLiteral(" Основные параметры "), this);
    auto* mainForm = new QFormLayout(main);
    eCaption_ = named(new QLineEdit(this), "ECaption");
    mainForm->addRow(QStringLiteral("Заголовок"), eCaption_);
    eOrientation_ = choice("EOrientation", {QStringLiteral("Книжная;0"), QStringLiteral("Альбомная;1")});
    mainForm->addRow(QStringLiteral("Ориентация страницы"), eOrientation_);
    ePaperSize_ = named(new QComboBox(this), "EPaperSize");
    mainForm->addRow(QStringLiteral("Размер бумаги"), ePaperSize_);
    ePrinterIndex_ = named(new QComboBox(this), "EPrinterIndex");
    mainForm->addRow(QStringLiteral("Принтер"), ePrinterIndex_);
    auto* checks = new QGridLayout();
    eRepeatFirstColumn_ = check("ERepeatFirstColumn", QStringLiteral("Повторять первый столбец"));
    eIsShowPreview_ = check("EIsShowPreview", QStringLiteral("Предварительный просмотр"));
    eDirectToPrinter_ = check("EDirectToPrinter", QStringLiteral("Печать напрямую"));
    ePrintSqlCaption_ = check("EPrintSqlCaption", QStringLiteral("Печатать условия фильтрации"));
    eCutColumn_ = check("ECutColumn", QStringLiteral("Резать столбцы"));
    eDetailAutoHeight_ = check("EDetailAutoHeight", QStringLiteral("Автовысота"));
    eDetailAutoHeight_->setToolTip(QStringLiteral("Автоматический подбор высоты печати записи"));
    eIsLargeCaption_ = check("EIsLargeCaption", QStringLiteral("Заголовок крупно"));
    eByPageWidth_ = check("EByPageWidth", QStringLiteral("По ширине страницы"));
    eByPageWidth_->setToolTip(QStringLiteral("Автоматический подбор ширины колонок по ширине страницы"));
    const QList<QCheckBox*> boxes = {eRepeatFirstColumn_, eIsShowPreview_,    eDirectToPrinter_, ePrintSqlCaption_,
                                     eCutColumn_,         eDetailAutoHeight_, eIsLargeCaption_,  eByPageWidth_};
    // Fills two columns row by row: box 5, eDetailAutoHeight_, goes to row 2, column 1.
    for (int i = 0; i < boxes.size(); ++i)
        checks->addWidget(boxes.at(i), i / 2, i % 2);
    mainForm->addRow(checks);
    auto* warning =
        named(new QLabel(QStringLiteral("Все расстояния измеряются в сотых долях миллиметра \r\n(100 = 1мм)"), this),
              "LWarning");
    warning->setAlignment(Qt::AlignCenter);
    mainForm->addRow(warning);
    layout->addWidget(main);

    templates_ = named(new QGroupBox(QStringLiteral(" Каталог шаблонов отчетов(документов) "), this), "GTemplates");
    auto* templatesRow = new QHBoxLayout(templates_);
    ePrnDirTmp_ = named(new QLineEdit(this), "EPrnDirTmp");
    auto* browse = named(new QToolButton(this), "BtnPrnDirTmp");
    browse->setText(QStringLiteral("..."));
    templatesRow->addWidget(ePrnDirTmp_);
    templatesRow->addWidget(browse);
    layout->addWidget(templates_);

    auto* halves = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    halves->addLayout(left, 1);
    halves->addLayout(right, 1);
    auto* pages = new QGroupBox(QStringLiteral(" Нумерация страниц "), this);
    auto* pagesForm = new QFormLayout(pages);
    ePgNmbPosition_ = choice("EPgNmbPosition", positions);
    ePgNmbAlignment_ = choice("EPgNmbAlignment", alignments);
    ePagination_ = check("EPagination", QStringLiteral("Печатать"));
    pagesForm->addRow(QStringLiteral("Позиция"), ePgNmbPosition_);
    pagesForm->addRow(QStringLiteral("Выравнивание"), ePgNmbAlignment_);
    pagesForm->addRow(ePagination_);
    left->addWidget(pages);
    auto* totals = new QGroupBox(QStringLiteral(" Итоги по столбцам "), this);
    auto* totalsForm = new QFormLayout(totals);
    eTotText_ = named(new QLineEdit(this), "ETotText");
    eTotFrmt_ = named(new QLineEdit(this), "ETotFrmt");
    eTotals_ = check("ETotals", QStringLiteral("Печатать"));
    totalsForm->addRow(QStringLiteral("Текст"), eTotText_);
    totalsForm->addRow(QStringLiteral("Числовой формат"), eTotFrmt_);
    totalsForm->addRow(eTotals_);
    left->addWidget(totals);
    auto* date = new QGroupBox(QStringLiteral(" Текущая дата "), this);
    auto* dateForm = new QFormLayout(date);
    eCurrentDatePosition_ = choice("ECurrentDatePosition", positions);
    eCurDatText_ = named(new QLineEdit(this), "ECurDatText");
    eCurrentDateAlignment_ = choice("ECurrentDateAlignment", alignments);
    eCurrentDateOptions_ = check("ECurrentDateOptions", QStringLiteral("Печатать"));
    dateForm->addRow(QStringLiteral("Позиция"), eCurrentDatePosition_);
    dateForm->addRow(QStringLiteral("Текст"), eCurDatText_);
    dateForm->addRow(QStringLiteral("Выравнивание"), eCurrentDateAlignment_);
    dateForm->addRow(eCurrentDateOptions_);
    right->addWidget(date);
    auto* margins = new QGroupBox(QStringLiteral(" Отступы "), this);
    auto* marginsForm = new QFormLayout(margins);
    eLMargin_ = length("ELMargin");
    eRMargin_ = length("ERMargin");
    eTMargin_ = length("ETMargin");
    eBMargin_ = length("EBMargin");
    eCaptionBMargin_ = length("ECaptionBMargin");
    eBetweenLine_ = length("EBetweenLine");
    marginsForm->addRow(QStringLiteral("Левый"), eLMargin_);
    marginsForm->addRow(QStringLiteral("Правый"), eRMargin_);
    marginsForm->addRow(QStringLiteral("Верхний"), eTMargin_);
    marginsForm->addRow(QStringLiteral("Нижний"), eBMargin_);
    marginsForm->addRow(QStringLiteral("После заголовка"), eCaptionBMargin_);
    marginsForm->addRow(QStringLiteral("Межстрочный интервал"), eBetweenLine_);
    right->addWidget(margins);
    layout->addLayout(halves);
    auto* lines = new QGroupBox(this);
    auto* linesForm = new QFormLayout(lines);
    eDrawType_ = choice("EDrawType", {QStringLiteral("По умолчанию;0"), QStringLiteral("Горизонтальные;1"),
                                      QStringLiteral("Вертикальные;2"), QStringLiteral("Таблица;3")});
    linesForm->addRow(QStringLiteral("Тип линий"), eDrawType_);
    layout->addWidget(lines);

    TPrinterPreview* recorder = GetPrinterPreview();
    // Must be read before ShowParms(), which may switch the recorder to the set's printer; the
    // destructor returns to this index. It stays -1 when there are no printers.
    startPrinter_ = recorder->GetPrinters().isEmpty() ? -1 : recorder->GetPrinterIndex();
    ePrinterIndex_->addItem(QStringLiteral("По умолчанию"), -1);
    const QStringList printers = recorder->GetPrinters();
    // The data of each row is the printer's index in the recorder's list, the same number
    // SelectPrinter() takes, with -1 for the default row.
    for (int i = 0; i < printers.size(); ++i)
        ePrinterIndex_->addItem(printers.at(i), i);

    // Visibility also decides what is transferred: ShowParms(), StoreParms() and accept() skip the
    // direct-printing box and the templates folder while they are hidden. These lines must
    // therefore precede the ShowParms() call below.
    eDirectToPrinter_->setVisible(DirectToPrinterOffered());
    templates_->setVisible(ReportTemplatesOption() && isDefaultSet_);
    // Unlike the two above, this box is still loaded and stored while hidden, so the default set
    // keeps its value.
    eByPageWidth_->setVisible(!isDefaultSet_);

    // With both handlers the button opens a menu, with one it prints directly, and with none it is
    // hidden.
    if (printSelected_ && printAll_) {
        auto* menu = new QMenu(btnPrint_);
        QAction* all = menu->addAction(QStringLiteral("Печать"));
        all->setObjectName(QStringLiteral("BtnPrintAll"));
        QAction* selected = menu->addAction(QStringLiteral("По выделенным"));
        selected->setObjectName(QStringLiteral("BtnPrintSel"));
        connect(all, &QAction::triggered, this, [this] { RunPrint(false); });
        connect(selected, &QAction::triggered, this, [this] { RunPrint(true); });
        btnPrint_->setMenu(menu);
        btnPrint_->setPopupMode(QToolButton::InstantPopup);
    } else if (printSelected_ || printAll_) {
        // Exactly one handler exists here, so a missing printAll_ means that printSelected_ is the
        // one to run.
        connect(btnPrint_, &QToolButton::clicked, this, [this] { RunPrint(!printAll_); });
    } else {
        btnPrint_->setVisible(false);
    }

    connect(ok, &QPushButton::clicked, this, &TGridPPForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TGridPPForm::reject);
    // Writes the defaults straight into the caller's set. ShowParms() then renews shown_ too, so a
    // later print restores these defaults and not the values from before the reset.
    connect(defaults, &QPushButton::clicked, this, [this] {
        parms_.AssignDefaults();
        ShowParms(parms_);
    });
    // activated fires only when the user picks a row. With currentIndexChanged, the Choose() calls
    // in this class would also run PrinterChosen() and reset the paper size.
    connect(ePrinterIndex_, &QComboBox::activated, this, [this] { PrinterChosen(); });
    connect(printer, &QPushButton::clicked, this, [this] {
        TPrinterPreview* rec = GetPrinterPreview();
        const int before = rec->GetPrinters().isEmpty() ? -1 : rec->GetPrinterIndex();
        // The system page setup is opened only when the recorder really works with the Qt printer;
        // with another printer object only the controls are refreshed.
        if (&rec->PrinterObject() == &QtPrinter()) {
            QPageSetupDialog setup(&QtPrinter().Printer(), this);
            // Cancelling the page setup leaves the printer, paper and orientation controls
            // untouched.
            if (RunModal(setup) != QDialog::Accepted)
                return;
        }
        const int now = rec->GetPrinters().isEmpty() ? -1 : rec->GetPrinterIndex();
        // Paper sizes are listed anew only for a different printer. With the same one, the paper
        // chosen in this dialog survives.
        if (now != before) {
            Choose(ePrinterIndex_, now);
            FillPapers();
            Choose(ePaperSize_, -1);
        }
        Choose(eOrientation_, rec->PrinterObject().Orientation());
    });
    // toggled fires for changes made in code as well, so ShowParms() gets the same coupling as a
    // click. Turning direct printing off enables the preview box again but does not check it.
    connect(eDirectToPrinter_, &QCheckBox::toggled, this, [this](bool on) {
        eIsShowPreview_->setEnabled(!on);
        if (on)
            eIsShowPreview_->setChecked(false);
    });
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString folder = Dialogs().ChooseFolder(QStringLiteral("Каталог шаблонов отчетов"), ePrnDirTmp_->text());
        // An empty answer keeps the folder already entered.
        if (!folder.isEmpty())
            ePrnDirTmp_->setText(folder);
    });

    ShowParms(parms_);
}

TGridPPForm::~TGridPPForm()
{
    // The recorder may be absent by now, hence the null test. The restore happens after OK as well
    // as after cancel: the accepted printer lives on only as PrinterName in the set.
    TPrinterPreview* recorder = PrinterPreviewIfAny();
    if (recorder && !recorder->GetPrinters().isEmpty() && recorder->GetPrinterIndex() != startPrinter_)
        recorder->SelectPrinter(startPrinter_);
}

// Clears the selection along with the list, so each caller follows it with Choose(). The first
// row, -1, is what Choose() falls back to for a size the list lacks.
void TGridPPForm::FillPapers()
{
    ePaperSize_->clear();
    ePaperSize_->addItem(QStringLiteral("По умолчанию"), -1);
    for (const auto& [code, name] : PrinterPapers())
        ePaperSize_->addItem(name, code);
}

void TGridPPForm::PrinterChosen()
{
    const int index = Chosen(ePrinterIndex_);
    TPrinterPreview* recorder = GetPrinterPreview();
    // The printer is switched before the papers are listed, because PrinterPapers() is not told
    // which printer is meant.
    if (!recorder->GetPrinters().isEmpty())
        recorder->SelectPrinter(index);
    FillPapers();
    // The old paper code may not exist for the new printer, so the choice starts again from the
    // default.
    Choose(ePaperSize_, -1);
}

// Runs once from the constructor and again after a reset to defaults. It also switches the
// recorder's printer, so it does more than fill controls.
void TGridPPForm::ShowParms(const TGridPrintParms& parms)
{
    eCaption_->setText(parms.Caption);
    eTotText_->setText(parms.Totals.Text);
    eTotFrmt_->setText(parms.Totals.Format);
    eCurDatText_->setText(parms.CurrentDate.Text);
    eRepeatFirstColumn_->setChecked(parms.RepeatFirstColumn);
    eCutColumn_->setChecked(parms.CutColumn);
    eIsShowPreview_->setChecked(parms.IsShowPreview);
    eIsLargeCaption_->setChecked(parms.IsLargeCaption);
    ePagination_->setChecked(parms.Pagination.Enabled);
    eTotals_->setChecked(parms.Totals.Enabled);
    eCurrentDateOptions_->setChecked(parms.CurrentDate.Enabled);
    // isVisibleTo() works before the dialog is on screen, when isVisible() would still be false
    // for every control. The box is set after eIsShowPreview_ so that, when this turns it on, the
    // toggled handler clears the preview: a set with both options on opens with the preview
    // unchecked.
    if (eDirectToPrinter_->isVisibleTo(this))
        eDirectToPrinter_->setChecked(parms.DirectToPrinter);
    eCaptionBMargin_->setValue(parms.CaptionBMargin);
    eBetweenLine_->setValue(parms.BetweenLine);
    eDetailAutoHeight_->setChecked(parms.DetailAutoHeight);
    eByPageWidth_->setChecked(parms.ByPageWidth);
    eLMargin_->setValue(parms.LMargin);
    eRMargin_->setValue(parms.RMargin);
    eTMargin_->setValue(parms.TMargin);
    eBMargin_->setValue(parms.BMargin);
    Choose(eOrientation_, parms.Orientation);
    Choose(eCurrentDatePosition_, parms.CurrentDate.Position);
    Choose(eCurrentDateAlignment_, parms.CurrentDate.Alignment);
    Choose(ePgNmbPosition_, parms.Pagination.Position);
    Choose(ePgNmbAlignment_, parms.Pagination.Alignment);
    Choose(eDrawType_, parms.DrawingType);
    ePrintSqlCaption_->setChecked(parms.PrintSqlCaption);
    // The templates folder is a program-wide value and not a field of the set, so it is read
    // separately here and written back in accept().
    if (templates_->isVisibleTo(this))
        ePrnDirTmp_->setText(ReportTemplatesDir());
    // The set's printer becomes the current one while the dialog is open.
    TPrinterPreview* recorder = GetPrinterPreview();
    int printer = -1;
    if (!parms.PrinterName.isEmpty()) {
        // A printer no longer in the list gives -1: the recorder stays as it is and the box shows
        // "По умолчанию".
        printer = int(recorder->GetPrinters().indexOf(parms.PrinterName));
        if (printer >= 0 && printer != recorder->GetPrinterIndex())
            recorder->SelectPrinter(printer);
    }
    Choose(ePrinterIndex_, printer);
    // The list has to be rebuilt before the paper is chosen, or Choose() would search the previous
    // printer's sizes.
    FillPapers();
    Choose(ePaperSize_, parms.PaperSize);
    // Copies the set itself and not the controls, so RunPrint() can undo its temporary changes
    // exactly.
    shown_ = parms_;
}

// The counterpart of ShowParms(): a new setting needs a line in both, or it will be either not
// shown or not saved. It writes over an existing set, so hidden direct printing keeps the value it
// had.
void TGridPPForm::StoreParms(TGridPrintParms& parms) const
{
    parms.Caption = eCaption_->text();
    parms.Totals.Text = eTotText_->text();
    parms.Totals.Format = eTotFrmt_->text();
    parms.CurrentDate.Text = eCurDatText_->text();
    parms.RepeatFirstColumn = eRepeatFirstColumn_->isChecked();
    parms.CutColumn = eCutColumn_->isChecked();
    parms.IsShowPreview = eIsShowPreview_->isChecked();
    parms.IsLargeCaption = eIsLargeCaption_->isChecked();
    parms.Pagination.Enabled = ePagination_->isChecked();
    parms.Totals.Enabled = eTotals_->isChecked();
    parms.CurrentDate.Enabled = eCurrentDateOptions_->isChecked();
    if (eDirectToPrinter_->isVisibleTo(this))
        parms.DirectToPrinter = eDirectToPrinter_->isChecked();
    parms.CaptionBMargin = eCaptionBMargin_->value();
    parms.BetweenLine = eBetweenLine_->value();
    parms.PaperSize = Chosen(ePaperSize_);
    const int printer = Chosen(ePrinterIndex_);
    // The name is stored and not the index, since indexes shift when printers are added or
    // removed. The default row gives an empty name, which ShowParms() reads back as -1.
    parms.PrinterName = printer < 0 ? QString() : ePrinterIndex_->currentText();
    parms.SetDetailAutoHeight(eDetailAutoHeight_->isChecked());
    parms.ByPageWidth = eByPageWidth_->isChecked();
    parms.LMargin = eLMargin_->value();
    parms.RMargin = eRMargin_->value();
    parms.TMargin = eTMargin_->value();
    parms.BMargin = eBMargin_->value();
    parms.Orientation = Chosen(eOrientation_);
    parms.CurrentDate.Position = Chosen(eCurrentDatePosition_);
    parms.CurrentDate.Alignment = Chosen(eCurrentDateAlignment_);
    parms.Pagination.Position = Chosen(ePgNmbPosition_);
    parms.Pagination.Alignment = Chosen(ePgNmbAlignment_);
    parms.DrawingType = Chosen(eDrawType_);
    parms.PrintSqlCaption = ePrintSqlCaption_->isChecked();
}

// The set is written before the dialog closes, so the caller finds the new values as soon as the
// modal run returns. Cancel goes to reject() and skips this.
void TGridPPForm::accept()
{
    StoreParms(parms_);
    if (templates_->isVisibleTo(this))
        ReportTemplatesDir() = ePrnDirTmp_->text();
    QDialog::accept();
}

// The handlers take no arguments, so the values on screen are passed to them through the set. If
// the caption was "A" and the field now reads "B", the handler sees "B"; afterwards the set holds
// "A" again, the field still reads "B", and OK would store it.
void TGridPPForm::RunPrint(bool selected)
{
    const std::function<void()>& handler = selected ? printSelected_ : printAll_;
    if (!handler)
        return;
    StoreParms(parms_);
    handler();
    // Puts back the whole set, so changes the handler itself made to it are dropped too.
    parms_ = shown_;
}

bool ShowGridPrintParams(TGridPrintParms& parms, std::function<void()> printSelected, std::function<void()> printAll,
                         QWidget* parent)
{
    CheckPrinter();
    // Compares addresses, not contents: a copy of the default set is edited like any ordinary set,
    // without the templates folder and with the page-width box.
    const bool isDefault = &parms == &DefaultGridPrintParms();
    TGridPPForm dialog(parms, std::move(printSelected), std::move(printAll), isDefault, parent);
    // The program's own folder is the current one while the templates
    // folder is chosen, so a relative folder means the same everywhere.
    const QString previous = QDir::currentPath();
    if (isDefault && ReportTemplatesOption())
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    const bool ok = RunModal(dialog) == QDialog::Accepted;
    // Restores the working directory after OK and cancel alike, under the same condition that
    // changed it.
    if (isDefault && ReportTemplatesOption())
        QDir::setCurrent(previous);
    return ok;
}

// With no print handlers the print button is hidden, and passing the default set itself turns on
// the default-set mode.
bool EditDefaultGridPrintParms(QWidget* parent)
{
    TGridPrintParms& parms = DefaultGridPrintParms();
    // Cancelling skips the save, so a reset to defaults made before it stays in memory but is not
    // saved here.
    if (!ShowGridPrintParams(parms, {}, {}, parent))
        return false;
    SaveGridPrintParmsDefault();
    return true;
}
