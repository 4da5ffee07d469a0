/*
 * Implements the print settings dialog of a report and the dialog for its two fonts. The settings
 * dialog copies a TRepCfg into a record held only in memory, lets the bound controls edit that
 * record and copies it back when the input passes the check. The order is SetReport, which finds
 * the report and makes the record, then OpenWith, which fills it and opens the form, then CheckAll
 * on confirmation. While it is open the dialog may switch the shared recorder's printer to list
 * that printer's papers, and its destructor switches it back. Fonts go another way: their dialog
 * writes straight to the program settings on OK, under the report's section, where ReadReportFont
 * finds them.
 */
#include "libmain/print/xlreports/gui/repcfgform.h"

#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/print/engine/gridprintparms.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These are field names of the dialog's record, not keys of the settings store: the field DocCount
// carries the setting kept there as Count, and PrinterIndex is not stored at all.
const QString kLMargin = QStringLiteral("LMargin");
const QString kTMargin = QStringLiteral("TMargin");
const QString kDocCount = QStringLiteral("DocCount");
const QString kBlankCount = QStringLiteral("BlankCount");
const QString kCountFromUser = QStringLiteral("CountFromUser");
const QString kOrientation = QStringLiteral("Orientation");
const QString kDateFmt = QStringLiteral("DateFmt");
const QString kPaperSize = QStringLiteral("PaperSize");
const QString kPrinterIndex = QStringLiteral("PrinterIndex");
const QString kPrinterName = QStringLiteral("PrinterName");
// Choices are written as "caption;code", and the code is what a numeric box puts in its field; -1
// stands for no choice of the report's own.
const QString kDefaultChoice = QStringLiteral("По умолчанию;-1");

// Gives -1 when there are no printers, without asking the recorder for an index.
int CurrentPrinter(TPrinterPreview* recorder)
{
    return recorder->GetPrinters().isEmpty() ? -1 : recorder->GetPrinterIndex();
}

// A drop-down whose "none" is -1: the box leaves the field null for it.
int ChoiceField(const TTableRec& rec, const QString& name)
{
    const TFldRec* field = rec.FieldByName(name);
    // Null has to turn back into -1, the value by which TRepCfg::PaperSize says that the report
    // sets no paper.
    return field->IsNull() ? -1 : field->GetAsInteger();
}

// Makes a control tied to a record field by name; values flow once the form has a record. The
// parent owns the control.
template <class T>
T* Bound(QWidget* parent, const char* name, const QString& field)
{
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    control->SetFieldName(field);
    return control;
}

} // namespace

TFormRepCfg::TFormRepCfg(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormRepCfg"));
    SetBaseCaption(QStringLiteral("Параметры печати"));
    FixedCaptions = true;
    // The settings live in the settings store, not in a table.
    DbBound = false;
    BtnOk()->setText(QStringLiteral("OK"));
    BtnCancel()->setText(QStringLiteral("Отмена"));
    btnFont_ = new QPushButton(QStringLiteral("Шрифт"), PanelBtn());
    btnFont_->setObjectName(QStringLiteral("BtnFont"));
    // Keeps Enter from pressing this button in place of the form's default one.
    btnFont_->setAutoDefault(false);
    btnFont_->setFixedWidth(94);
    if (auto* buttons = qobject_cast<QHBoxLayout*>(PanelBtn()->layout()))
        buttons->insertWidget(0, btnFont_);
    connect(btnFont_, &QPushButton::clicked, this, [this] {
        // There is no report until SetReport, and a click before that does nothing.
        if (report_)
            ShowDocFonts(report_->Name, this);
    });

    auto* layout = new QVBoxLayout(Body());
    auto* note = new QLabel(QStringLiteral("Все расстояния измеряются в сотых долях миллиметра (100 = 1мм)"), Body());
    note->setObjectName(QStringLiteral("LNote"));
    layout->addWidget(note);

    auto* grid = new QGridLayout();
    // Puts a label and its editor in neighbouring columns, so a second pair in the same row starts
    // at column 2. The label is returned for the blank count, whose label is shown or hidden
    // together with its editor by TRepCfg::AdjustForm.
    const auto labelled = [&](int row, int column, const QString& caption, QWidget* editor) {
        auto* label = new QLabel(caption, Body());
        label->setBuddy(editor);
        if (auto* edit = qobject_cast<TLwEditCustom*>(editor))
            edit->SetLabelControl(label);
        grid->addWidget(label, row, column);
        grid->addWidget(editor, row, column + 1);
        return label;
    };
    labelled(0, 0, QStringLiteral("Левый отступ"), Bound<TFldEdit>(Body(), "ELMargin", kLMargin));
    labelled(0, 2, QStringLiteral("Верхний отступ"), Bound<TFldEdit>(Body(), "ETMargin", kTMargin));
    labelled(1, 0, QStringLiteral("Кол-во копий"), Bound<TFldEdit>(Body(), "EDocCount", kDocCount));
    eBlankCount_ = Bound<TFldEdit>(Body(), "EBlankCount", kBlankCount);
    lBlankCount_ = labelled(1, 2, QStringLiteral("Кол-во бланков"), eBlankCount_);
    lBlankCount_->setObjectName(QStringLiteral("LBlankCount"));
    layout->addLayout(grid);

    auto* countFromUser = Bound<TFldCheckBox>(Body(), "ECountFromUser", kCountFromUser);
    countFromUser->setText(QStringLiteral("при печати запрашивать количество копий"));
    layout->addWidget(countFromUser);

    // The printer and paper boxes share a panel so that BindControls can hide both at once; the
    // date format has a panel for the same reason.
    pPrinter_ = new QWidget(Body());
    pPrinter_->setObjectName(QStringLiteral("PPrinter"));
    auto* printer = new QGridLayout(pPrinter_);
    printer->setContentsMargins(0, 0, 0, 0);
    ePrinterIndex_ = Bound<TFldComboBox>(pPrinter_, "EPrinterIndex", kPrinterIndex);
    ePrinterIndex_->SetIsNumeric(true);
    ePaperSize_ = Bound<TFldComboBox>(pPrinter_, "EPaperSize", kPaperSize);
    ePaperSize_->SetIsNumeric(true);
    auto* printerLabel = new QLabel(QStringLiteral("Принтер"), pPrinter_);
    printerLabel->setBuddy(ePrinterIndex_);
    auto* paperLabel = new QLabel(QStringLiteral("Размер страницы"), pPrinter_);
    paperLabel->setBuddy(ePaperSize_);
    printer->addWidget(printerLabel, 0, 0);
    printer->addWidget(ePrinterIndex_, 0, 1);
    printer->addWidget(paperLabel, 1, 0);
    printer->addWidget(ePaperSize_, 1, 1);
    printer->setColumnStretch(1, 1);
    layout->addWidget(pPrinter_);

    auto* orientation = new QHBoxLayout();
    eOrientation_ = Bound<TFldComboBox>(Body(), "EOrientation", kOrientation);
    eOrientation_->SetIsNumeric(true);
    // The codes are those of TRepCfg::Orientation, where 0 leaves the form's own orientation.
    eOrientation_->SetChoiceList(
        {QStringLiteral("По умолчанию;0"), QStringLiteral("Книжная;1"), QStringLiteral("Альбомная;2")});
    auto* orientationLabel = new QLabel(QStringLiteral("Ориентация страницы"), Body());
    orientationLabel->setBuddy(eOrientation_);
    orientation->addWidget(orientationLabel);
    orientation->addWidget(eOrientation_, 1);
    layout->addLayout(orientation);

    pDateFmt_ = new QWidget(Body());
    pDateFmt_->setObjectName(QStringLiteral("PDateFmt"));
    auto* dateFmt = new QHBoxLayout(pDateFmt_);
    dateFmt->setContentsMargins(0, 0, 0, 0);
    auto* monthInWords = Bound<TFldCheckBox>(pDateFmt_, "EDateFmt", kDateFmt);
    monthInWords->setText(QStringLiteral("в дате документа печатать месяц прописью"));
    dateFmt->addWidget(monthInWords);
    layout->addWidget(pDateFmt_);
    layout->addStretch(1);

    TPrinterPreview* recorder = GetPrinterPreview();
    // Remembered before LoadRecord or PrinterChosen can select another printer, since the
    // destructor returns to it.
    startPrinter_ = CurrentPrinter(recorder);
    QStringList printers{kDefaultChoice};
    const QStringList names = recorder->GetPrinters();
    // The code is the position in the recorder's list: printers A and B give "A;0" and "B;1" after
    // the default entry. PrinterChosen uses the same number to select the printer and to look up
    // its name.
    for (int i = 0; i < names.size(); ++i)
        printers << names.at(i) + u';' + QString::number(i);
    ePrinterIndex_->SetChoiceList(printers);
    ePrinterIndex_->OnChange = [this](QObject*) { PrinterChosen(); };
    resize(460, 300);
}

TFormRepCfg::~TFormRepCfg()
{
    // The controls let go of the record before it goes.
    SetRec(nullptr);
    // The printer is put back on OK as well as on cancel: the choice made here lives in the
    // report's settings and is applied by Print, not left on the shared recorder. With no recorder
    // or no printers there is nothing to put back.
    TPrinterPreview* recorder = PrinterPreviewIfAny();
    if (recorder && !recorder->GetPrinters().isEmpty() && recorder->GetPrinterIndex() != startPrinter_)
        recorder->SelectPrinter(startPrinter_);
}

void TFormRepCfg::SetReport(const QString& name)
{
    // Throws for an unregistered name before anything in the dialog has changed. The pointer
    // belongs to the registry, so the report must stay registered while the dialog is in use.
    report_ = RepCfgList().GetByName(name);
    SetBaseCaption(QStringLiteral("Параметры печати. ") + report_->Caption);
    setWindowTitle(GetBaseCaption());
    // The controls must let go of the old record before the next line destroys it, which matters
    // when SetReport is called a second time.
    SetRec(nullptr);
    record_ = CreateRecord();
}

std::unique_ptr<TTableRec> TFormRepCfg::CreateRecord()
{
    auto rec = std::make_unique<TTableRec>();
    DefineFields(*rec);
    return rec;
}

// Each entry is a field name and its type. The two check boxes are integer fields too, holding 0
// or 1.
void TFormRepCfg::DefineFields(TTableRec& rec)
{
    rec.AddFields({kLMargin + QStringLiteral(" INT"), kTMargin + QStringLiteral(" INT"),
                   kDocCount + QStringLiteral(" INT"), kBlankCount + QStringLiteral(" INT"),
                   kCountFromUser + QStringLiteral(" INT"), kOrientation + QStringLiteral(" INT"),
                   kDateFmt + QStringLiteral(" INT"), kPaperSize + QStringLiteral(" INT"),
                   kPrinterIndex + QStringLiteral(" INT"), kPrinterName + QStringLiteral(" VARCHAR(255)")});
}

// Needs report_, which OpenWith ensures by going on only when SetReport has made the record. A
// report without HasPrinter leaves the printer and paper fields unset, and StoreRecord skips them
// under the same condition.
void TFormRepCfg::LoadRecord(TTableRec& rec)
{
    const TRepCfg& cfg = *report_;
    rec.FieldByName(kLMargin)->SetAsInteger(cfg.LMargin);
    rec.FieldByName(kTMargin)->SetAsInteger(cfg.TMargin);
    rec.FieldByName(kDocCount)->SetAsInteger(cfg.Count);
    rec.FieldByName(kBlankCount)->SetAsInteger(cfg.BlankCount);
    rec.FieldByName(kCountFromUser)->SetAsInteger(cfg.CountFromUser ? 1 : 0);
    rec.FieldByName(kOrientation)->SetAsInteger(cfg.Orientation);
    rec.FieldByName(kDateFmt)->SetAsInteger(cfg.DateFmt);
    if (!cfg.HasPrinter)
        return;
    rec.FieldByName(kPrinterName)->SetAsString(cfg.PrinterName);
    TPrinterPreview* recorder = GetPrinterPreview();
    // A stored printer missing from the list gives -1 and appears as the default choice, but its
    // name stays in the name field. Confirming therefore keeps that name unless PrinterChosen has
    // overwritten it.
    const int printer = cfg.PrinterName.isEmpty() ? -1 : int(recorder->GetPrinters().indexOf(cfg.PrinterName));
    rec.FieldByName(kPrinterIndex)->SetAsInteger(printer);
    // The papers offered are those of the report's printer; an empty name
    // means whichever printer is current, so the current one stays.
    if (printer >= 0 && printer != recorder->GetPrinterIndex())
        recorder->SelectPrinter(printer);
    // Comes after the selection above, because the list is built for the current printer, and
    // before the paper field is set, so that the stored code finds its entry.
    FillPapers();
    rec.FieldByName(kPaperSize)->SetAsInteger(cfg.PaperSize);
}

// Changes the report's settings in memory only; writing them to the store is left to
// TRepCfg::Save.
void TFormRepCfg::StoreRecord(TTableRec& rec)
{
    TRepCfg& cfg = *report_;
    cfg.LMargin = rec.FieldByName(kLMargin)->GetAsInteger();
    cfg.TMargin = rec.FieldByName(kTMargin)->GetAsInteger();
    cfg.Count = rec.FieldByName(kDocCount)->GetAsInteger();
    cfg.BlankCount = rec.FieldByName(kBlankCount)->GetAsInteger();
    cfg.CountFromUser = rec.FieldByName(kCountFromUser)->GetAsInteger() != 0;
    cfg.Orientation = rec.FieldByName(kOrientation)->GetAsInteger();
    cfg.DateFmt = rec.FieldByName(kDateFmt)->GetAsInteger();
    // The running counts follow the new settings, so the next Print without resetCount does not
    // offer a number left from an earlier run.
    cfg.CurrentCount = cfg.Count;
    cfg.CurrentBlankCount = cfg.BlankCount;
    if (!cfg.HasPrinter)
        return;
    // For a report without HasPrinter this part is skipped, and its PaperSize and PrinterName keep
    // their values. The printer is kept by name, since its position in the list may differ another
    // time.
    cfg.PaperSize = ChoiceField(rec, kPaperSize);
    cfg.PrinterName = rec.FieldByName(kPrinterName)->GetAsString();
}

// The report's own choice of visible controls is applied after the base has bound them. AdjustForm
// is virtual, so a report class can show or hide further controls here.
void TFormRepCfg::BindControls()
{
    TChildFormAvto::BindControls();
    if (!report_)
        return;
    report_->AdjustForm(*this);
    btnFont_->setVisible(report_->HasFonts);
    pPrinter_->setVisible(report_->HasPrinter);
}

// The base sets the controls for the mode first; disabling the orientation afterwards makes it
// hold in whatever mode the form is opened.
void TFormRepCfg::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    if (report_ && !report_->HasOrientation)
        eOrientation_->setEnabled(false);
}

void TFormRepCfg::OpenWith(int mode, TTableRec* rec)
{
    // The dialog edits its own record, so the one passed in is ignored. Without a preceding
    // SetReport there is no record and the call returns without opening anything.
    Q_UNUSED(rec);
    if (!record_)
        return;
    // The record is filled before the base receives it, so the controls start from the report's
    // present settings.
    LoadRecord(*record_);
    TChildFormAvto::OpenWith(mode, record_.get());
}

// Input that the base check refuses never reaches the report's settings. When it passes, they are
// changed at once, so the caller of a confirmed dialog finds them already in the TRepCfg.
bool TFormRepCfg::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    if (report_ && record_)
        StoreRecord(*record_);
    return true;
}

// The default entry is there even without printers, so -1 can be shown in either case. A paper
// with code 9 and name A4 becomes "A4;9".
void TFormRepCfg::FillPapers()
{
    QStringList papers{kDefaultChoice};
    if (!GetPrinterPreview()->GetPrinters().isEmpty())
        for (const auto& [code, name] : PrinterPapers())
            papers << name + u';' + QString::number(code);
    ePaperSize_->SetChoiceList(papers);
}

void TFormRepCfg::PrinterChosen()
{
    TTableRec* rec = GetRec();
    // A change may be signalled while the form holds no record, and then there is nothing to
    // update.
    if (!rec)
        return;
    const int printer = ePrinterIndex_->GetCode();
    TPrinterPreview* recorder = GetPrinterPreview();
    const QStringList names = recorder->GetPrinters();
    if (!names.isEmpty())
        recorder->SelectPrinter(printer);
    ePrinterIndex_->StoreValue();
    // Keeps the name in step with the index, because StoreRecord saves only the name. The default
    // choice, -1, gives an empty name.
    rec->FieldByName(kPrinterName)->SetAsString(printer < 0 ? QString() : names.value(printer));
    FillPapers();
    // The old paper code belonged to the previous printer and may be missing from the new list, so
    // the paper returns to the default.
    rec->FieldByName(kPaperSize)->SetAsInteger(-1);
}

// --- fonts ---

bool ReadReportFont(const QString& section, const QString& prefix, TLwFont& font)
{
    const TLwSqlIniFile* ini = ProgramSettings();
    if (!ini || ini->ReadString(section, prefix + QStringLiteral(".Name"), QString()).isEmpty())
        return false;
    IniReadFont(*ini, font, section, prefix);
    return true;
}

TDocFontForm::TDocFontForm(const QString& reportName, QWidget* parent) : QDialog(parent), section_(reportName)
{
    setObjectName(QStringLiteral("DocFontForm"));
    blank_.key = "BlankFont";
    data_.key = "DataFont";
    const TRepCfg* cfg = RepCfgList().FindByName(reportName);
    setWindowTitle(QStringLiteral("Шрифты. ") + (cfg ? cfg->Caption : QString()) + u'.');
    // A form is made only to learn its own two fonts and is destroyed right away. Without a maker
    // the defaults stay as TLwFont creates them.
    if (cfg && cfg->ReportFormClass) {
        if (std::unique_ptr<TPrTitleForm> form = cfg->ReportFormClass()) {
            blank_.defaultFont.Assign(form->TitleFont);
            data_.defaultFont.Assign(form->DataFont);
        }
    }
    // The lookup ignores case, so the registered spelling replaces the caller's; Print reads the
    // fonts from the section of that same name.
    if (cfg)
        section_ = cfg->Name;

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    layout->addLayout(grid);
    // Fills one row. The handlers below keep a reference to it, so a row has to live as long as
    // the dialog; blank_ and data_ do, being its members.
    const auto addRow = [&](FontRow& row, int line, const QString& caption, const char* name) {
        // Starts from the form's font, and a stored one replaces it on the next line. Whether one
        // was found decides if "По умолчанию" is ticked.
        row.font = row.defaultFont;
        const bool stored = ReadReportFont(section_, QLatin1String(row.key), row.font);
        row.text = new QLineEdit(this);
        row.text->setObjectName(QStringLiteral("E") + QLatin1String(name));
        row.text->setReadOnly(true);
        row.text->setMinimumWidth(260);
        auto* label = new QLabel(caption, this);
        label->setBuddy(row.text);
        row.choose = new QToolButton(this);
        row.choose->setObjectName(QStringLiteral("Btn") + QLatin1String(name));
        row.choose->setText(QStringLiteral("?"));
        row.isDefault = new QCheckBox(QStringLiteral("По умолчанию"), this);
        // The last four letters, "Font", are cut from the name: "BlankFont" gives "CbBlankDefault"
        // and "DataFont" gives "CbDataDefault".
        row.isDefault->setObjectName(QStringLiteral("Cb") + QLatin1String(name).chopped(4) + QStringLiteral("Default"));
        row.isDefault->setChecked(!stored);
        grid->addWidget(label, line, 0);
        grid->addWidget(row.text, line, 1);
        grid->addWidget(row.choose, line, 2);
        grid->addWidget(row.isDefault, line, 3);
        // Ticking the box drops the chosen font for the form's own. Unticking it does not bring
        // the earlier font back; the row goes on from the default one.
        connect(row.isDefault, &QCheckBox::toggled, this, [this, &row](bool on) {
            if (on)
                row.font = row.defaultFont;
            ShowRow(row);
        });
        connect(row.choose, &QToolButton::clicked, this, [this, &row] {
            if (ChooseFont(row.font))
                ShowRow(row);
        });
        // The box was set before its signal was connected, so the row has to be shown explicitly
        // the first time.
        ShowRow(row);
    };
    addRow(blank_, 0, QStringLiteral("Шрифт бланка:"), "BlankFont");
    addRow(data_, 1, QStringLiteral("Шрифт данных:"), "DataFont");

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("ОК"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TDocFontForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TDocFontForm::reject);
}

TDocFontForm::~TDocFontForm() = default;

// The check box alone decides whether the row can be edited: a row left at its default shows the
// font but disables both the text and the choice button.
void TDocFontForm::ShowRow(FontRow& row)
{
    const bool own = !row.isDefault->isChecked();
    row.text->setText(FontToText(&row.font));
    row.text->setEnabled(own);
    row.choose->setEnabled(own);
}

void TDocFontForm::accept()
{
    // A font marked "По умолчанию" is the form's own: its keys go, so the
    // box is ticked again next time and the form's font is used.
    if (TLwSqlIniFile* ini = ProgramSettings()) {
        for (const FontRow* row : {&blank_, &data_}) {
            const QString prefix = QLatin1String(row->key);
            // An unticked row is written even if its font equals the default. It then counts as
            // the report's own font, and later changes to the form's font no longer affect it.
            if (row->isDefault->isChecked())
                IniDeleteFont(*ini, section_, prefix);
            else
                IniWriteFont(*ini, row->font, section_, prefix);
        }
    }
    QDialog::accept();
}

// The fonts are already stored when this returns true. Cancelling the settings dialog that opened
// it does not take them back.
bool ShowDocFonts(const QString& reportName, QWidget* parent)
{
    TDocFontForm dialog(reportName, parent);
    return RunModal(dialog) == QDialog::Accepted;
}
