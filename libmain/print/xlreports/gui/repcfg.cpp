/*
 * Holds each report's print settings in memory, moves them to and from the program settings,
 * prints with them and builds the menu items that offer a report. A TRepCfg reads and writes the
 * section named after it, and Print applies its values to the shared printer recorder and to the
 * form for one run, then undoes the recorder's part. TRepCfgList owns the entries and looks them
 * up by name, ignoring case. RepCfgList gives the program's one list and, on its first call, hooks
 * LoadAll into the start-up loading of settings. Menu building goes from the report's item to its
 * kind items, and the default kind must be known before the kind items are made.
 */
#include "libmain/print/xlreports/gui/repcfg.h"

#include "libmain/arm/reportsettings.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/print/engine/gridprintparms.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/xlreports/gui/repcfgform.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// One output kind's caption, in UTF-8, and the number of its picture; -1 means the item gets no
// picture.
struct KindInfo {
    const char* caption;
    int image;
};

// Indexed by kind minus 1, so the order is fixed: kind 6 is entry 5, "Настройка" with picture 10.
// A kind added here also needs the bounds 1..8 widened in ReportKindCaption, AddKindItems and
// AddKindItem.
const KindInfo kKinds[] = {
    {"Печать", 7},       {"Просмотр", 9},   {"Печать выбранных", 18}, {"Печать с тек. позиции", -1},
    {"Печать всех", -1}, {"Настройка", 10}, {"Редакция шаблона", 42}, {"Редакция шаблона Excel", 45},
};

// The copies dialog: "Количество копий:", "Выполнить", "Отмена".
class TCopyCntForm : public QDialog {
public:
    TCopyCntForm(const QString& caption, int count)
    {
        setObjectName(QStringLiteral("CopyCntForm"));
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        auto* row = new QHBoxLayout();
        row->addWidget(new QLabel(QStringLiteral("Количество копий:"), this));
        edit_ = new QLineEdit(QString::number(count), this);
        edit_->setObjectName(QStringLiteral("ECount"));
        row->addWidget(edit_);
        layout->addLayout(row);
        auto* buttons = new QHBoxLayout();
        auto* run = new QPushButton(QStringLiteral("Выполнить"), this);
        run->setObjectName(QStringLiteral("BtnOk"));
        run->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
        cancel->setObjectName(QStringLiteral("BtnCancel"));
        buttons->addStretch();
        buttons->addWidget(run);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        connect(run, &QPushButton::clicked, this, &TCopyCntForm::accept);
        connect(cancel, &QPushButton::clicked, this, &TCopyCntForm::reject);
    }

    // Closes the dialog only for a non-zero whole number; otherwise it reports the problem, puts
    // the focus back in the field and stays open. A negative number gets through here, and Print
    // then refuses it with its own message.
    void accept() override
    {
        QString text = edit_->text();
        // QString::toInt accepts no group separators, so blanks, no-break blanks and the locale's
        // separator go first: "1 000" becomes "1000". Text left empty counts as 0 and so gets the
        // "required value" message, not the "invalid" one.
        text.remove(u' ').remove(QChar(0x00A0)).remove(QLocale().groupSeparator());
        bool ok = true;
        const int value = text.isEmpty() ? 0 : text.toInt(&ok);
        if (!ok) {
            ShowError(QStringLiteral("Недопустимое значение!"));
            edit_->setFocus();
            return;
        }
        if (value == 0) {
            ShowError(QStringLiteral("Обязательное значение"));
            edit_->setFocus();
            return;
        }
        count = value;
        QDialog::accept();
    }

    // Holds the result only after a successful accept; AskCopies reads it once the dialog has
    // returned Accepted.
    int count = 0;

private:
    QLineEdit* edit_;
};

// A band's font is also the font of every label that follows it (one that
// still has the band's font); labels given a font of their own keep theirs.
void GiveBandFont(TPrintPanel& band, const QFont& font)
{
    // Labels are compared with the band's old font, so the band itself must change last. Were it
    // set first, the labels that followed the old font would no longer match and would keep it.
    for (const auto& control : band.Controls())
        if (auto* label = dynamic_cast<TPrCustomLabel*>(control.get()); label && label->Font == band.Font)
            label->Font = font;
    band.Font = font;
}

// The fonts kept for the report: the blank font for the title band (and the
// detail band), then the data font for every data label (Tag 1).
void GiveStoredFonts(TPrTitleForm& form, const QString& section)
{
    // The form's own font is the starting value, and it stays in force when the report has no
    // stored blank font.
    TLwFont blank;
    blank.Assign(form.TitleFont);
    if (ReadReportFont(section, QStringLiteral("BlankFont"), blank)) {
        form.TitleFont = blank.ToQFont();
        GiveBandFont(*form.TitlePP, form.TitleFont);
        if (auto* detail = dynamic_cast<TPrDetailForm*>(&form))
            GiveBandFont(*detail->DetailPP, form.TitleFont);
    }
    // The data font comes after the blank font on purpose: a Tag 1 label in the title band that
    // shares the band's font first receives the blank font and then ends up with the data font.
    TLwFont data;
    data.Assign(form.DataFont);
    if (!ReadReportFont(section, QStringLiteral("DataFont"), data))
        return;
    form.DataFont = data.ToQFont();
    for (const auto& panel : form.Panels())
        for (const auto& control : panel->Controls())
            if (auto* label = dynamic_cast<TPrCustomLabel*>(control.get()); label && label->Tag == 1)
                label->Font = form.DataFont;
}

} // namespace

TRepMenuItem::TRepMenuItem(QObject* owner) : QAction(owner)
{}

// Kinds count from 1 and the table from 0; the range check keeps a kind of 0 (none chosen) from
// reading before the table.
QString ReportKindCaption(int kind)
{
    if (kind < 1 || kind > 8)
        return QString();
    return QString::fromUtf8(kKinds[kind - 1].caption);
}

// Returned by reference so that the caller can set it. AddKindItem reads it when an item is made,
// so a later change does not show or hide items that already exist.
bool& MayEditReportTemplates()
{
    static bool may = true;
    return may;
}

// The comparison ignores case, so a change of letter case alone leaves the name as it was. The
// duplicate check runs before anything is changed, and a report outside a list skips it.
void TRepCfg::SetName(const QString& value)
{
    if (value.compare(Name, Qt::CaseInsensitive) == 0)
        return;
    if (list_) {
        TRepCfg* other = list_->FindByName(value);
        if (other && other != this)
            throw Exception(QStringLiteral("Отчет ") + value + QStringLiteral(" уже есть"));
    }
    // The caption follows the name only while it is the same text; a caption of its own survives
    // the renaming. This must run before Name is overwritten.
    if (Caption.compare(Name, Qt::CaseInsensitive) == 0)
        Caption = value;
    Name = value;
}

// Missing keys give the same defaults that Save leaves out. Without a settings store the values
// stay as they are and the load still counts as successful, so LoadAll opens no dialog for this
// class; only an override that returns false leads there.
bool TRepCfg::Load()
{
    const TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return true;
    LMargin = ini->ReadInteger(Name, QStringLiteral("LMargin"), 0);
    TMargin = ini->ReadInteger(Name, QStringLiteral("TMargin"), 0);
    Count = ini->ReadInteger(Name, QStringLiteral("Count"), 1);
    BlankCount = ini->ReadInteger(Name, QStringLiteral("BlankCount"), 1);
    CountFromUser = ini->ReadBool(Name, QStringLiteral("CountFromUser"), false);
    if (HasOrientation)
        Orientation = ini->ReadInteger(Name, QStringLiteral("Orientation"), 0);
    DateFmt = ini->ReadInteger(Name, QStringLiteral("DateFmt"), 0);
    PaperSize = ini->ReadInteger(Name, QStringLiteral("PaperSize"), -1);
    PrinterName = ini->ReadString(Name, QStringLiteral("PrinterName"), QString());
    // The running counts start from the stored ones, so the first Print without resetCount offers
    // the configured number.
    CurrentCount = Count;
    CurrentBlankCount = BlankCount;
    return true;
}

// Each value is passed with its default, which has to stay equal to the default Load uses for the
// same key: -1 for PaperSize, 1 for the two counts, 0 or empty for the others.
void TRepCfg::Save() const
{
    TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return;
    ini->WriteIntegerDef(Name, QStringLiteral("LMargin"), 0, LMargin);
    ini->WriteIntegerDef(Name, QStringLiteral("TMargin"), 0, TMargin);
    ini->WriteIntegerDef(Name, QStringLiteral("Count"), 1, Count);
    ini->WriteIntegerDef(Name, QStringLiteral("BlankCount"), 1, BlankCount);
    ini->WriteBoolDef(Name, QStringLiteral("CountFromUser"), false, CountFromUser);
    ini->WriteIntegerDef(Name, QStringLiteral("Orientation"), 0, Orientation);
    ini->WriteIntegerDef(Name, QStringLiteral("DateFmt"), 0, DateFmt);
    ini->WriteIntegerDef(Name, QStringLiteral("PaperSize"), -1, PaperSize);
    ini->WriteStringDef(Name, QStringLiteral("PrinterName"), QString(), PrinterName);
}

bool TRepCfg::Edit()
{
    // CheckPrinter returns true when work must stop, here and in Print.
    if (CheckPrinter())
        return false;
    std::unique_ptr<TFormRepCfg> dialog = SettingsFormClass ? SettingsFormClass() : std::make_unique<TFormRepCfg>();
    if (!dialog)
        return false;
    // SetReport finds the report by name in the program's list, so a TRepCfg that is not
    // registered there ends in an exception. It has to come before OpenWith, which does nothing
    // until the dialog has a report; the record passed to OpenWith is ignored in favour of the
    // dialog's own.
    dialog->SetReport(Name);
    dialog->OpenWith(kOpChange, dialog->GetRec());
    return RunModal(*dialog) == QDialog::Accepted;
}

void TRepCfg::AdjustForm(TFormRepCfg& dialog)
{
    dialog.LBlankCount()->setVisible(true);
    dialog.EBlankCount()->setVisible(true);
    dialog.PDateFmt()->setVisible(HasDateFmt);
}

// Gives a reference to the one shared function, so assigning to it replaces the question for all
// reports.
std::function<bool(const QString& caption, int& count)>& TRepCfg::CopiesAsker()
{
    static std::function<bool(const QString&, int&)> asker = AskCopies;
    return asker;
}

bool TRepCfg::Print(const std::function<std::unique_ptr<TPrTitleForm>()>& formClass, int key, bool previewMode,
                    bool resetCount, TPrTitleForm* form)
{
    if (CheckPrinter())
        return false;
    // The caller's maker wins over the report's own, and a ready form makes both unnecessary.
    const auto& maker = formClass ? formClass : ReportFormClass;
    if (!form && !maker)
        return false;
    // Refers to one of two running counters, for documents or for blanks (key 0), so the
    // assignments below change the member itself. With Count 2, a user who enters 5 is offered 5
    // next time when resetCount is false and 2 when it is true.
    int& current = key != 0 ? CurrentCount : CurrentBlankCount;
    if (resetCount)
        current = key != 0 ? Count : BlankCount;
    int count = current;
    if (CountFromUser && !CopiesAsker()(Caption, count))
        return false;
    if (count <= 0) {
        ShowError(QStringLiteral("Не задано количество копий"));
        return false;
    }
    // Stored only after the count has passed the check, so a cancelled question or a refused
    // number does not become the next suggestion.
    current = count;

    TPrinterPreview* recorder = GetPrinterPreview();
    const bool hasPrinters = !recorder->GetPrinters().isEmpty();
    const int printer = hasPrinters ? recorder->GetPrinterIndex() : -1;
    // Has to be read before another printer is selected, since it is the paper to return to on the
    // present one. It is read only when this report sets a paper, the same condition under which
    // it is put back.
    const int paper = PaperSize != -1 ? GetPrinterPaperSize() : -1;
    const bool savedMode = recorder->ShowPreviewMode;
    const int savedCopies = recorder->GetNumCopies();
    std::unique_ptr<TPrTitleForm> made;
    // Declared after "made" and so run before it is destroyed; it drops the form itself first,
    // while the recorder still has this report's settings. If the recorder is no longer the
    // current one, the pointer is not touched. The printer goes back before the paper, because the
    // saved paper belongs to that printer.
    const auto restore = qScopeGuard([&] {
        made.reset();
        if (PrinterPreviewIfAny() != recorder)
            return;
        recorder->ShowPreviewMode = savedMode;
        recorder->SetNumCopies(savedCopies);
        if (hasPrinters && recorder->GetPrinterIndex() != printer)
            recorder->SelectPrinter(printer);
        if (PaperSize != -1)
            SetPrinterPaperSize(paper);
    });
    // A stored printer that is not in the list gives -1, and the report then goes to the current
    // printer.
    if (!PrinterName.isEmpty()) {
        const int wanted = int(recorder->GetPrinters().indexOf(PrinterName));
        if (wanted >= 0 && wanted != printer)
            recorder->SelectPrinter(wanted);
    }
    // Follows the choice of printer, so that the size is set on the printer that will be used.
    if (PaperSize != -1)
        SetPrinterPaperSize(PaperSize);
    if (!form) {
        made = maker();
        form = made.get();
    }
    if (!form)
        return false;
    recorder->ShowPreviewMode = previewMode;
    // The setting counts from 1 and the form from 0: portrait 1 becomes 0 and landscape 2 becomes
    // 1. A setting of 0 keeps the form's own value, which the recorder then receives.
    if (Orientation == 1 || Orientation == 2)
        form->Orientation = Orientation - 1;
    recorder->SetOrientation(form->Orientation);
    if (HasFonts)
        GiveStoredFonts(*form, Name);
    form->LeftMargin = LMargin;
    form->TopMargin = TMargin;
    form->ReportTitle = Caption;
    // Copies are multiplied in one place only. For 3 copies of a detail form with CopiesByPrinter
    // the recorder gets 3 and the form 1; otherwise the form gets 3 and the recorder's number
    // stays as it was.
    if (dynamic_cast<TPrDetailForm*>(form) && CopiesByPrinter) {
        recorder->SetNumCopies(count);
        form->Copies = 1;
    } else {
        form->Copies = count;
    }
    // An error while printing is shown and turned into false, and the guard above still restores
    // the recorder. An exception from the form's maker lies outside this block and reaches the
    // caller.
    try {
        return PrintTitleFormByKey(*form, key);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

TRepCfg* TRepCfgList::Add(const QString& name, const QString& caption)
{
    auto item = std::make_unique<TRepCfg>(this);
    item->Name = name;
    item->Caption = caption.isEmpty() ? name : caption;
    return Add(std::move(item));
}

// The item must not be null. The list owns it and the returned pointer holds until Remove or
// Clear; adding more reports does not move it, since the vector stores pointers. A refused
// duplicate is destroyed with the argument.
TRepCfg* TRepCfgList::Add(std::unique_ptr<TRepCfg> item)
{
    if (FindByName(item->Name))
        throw Exception(QStringLiteral("Отчет ") + item->Name + QStringLiteral(" уже есть"));
    item->list_ = this;
    if (item->Caption.isEmpty())
        item->Caption = item->Name;
    items_.push_back(std::move(item));
    return items_.back().get();
}

// Destroys the entry, so pointers obtained earlier become invalid; its stored settings are not
// deleted.
void TRepCfgList::Remove(const QString& name)
{
    std::erase_if(items_, [&](const auto& item) { return item->Name.compare(name, Qt::CaseInsensitive) == 0; });
}

TRepCfg* TRepCfgList::FindByName(const QString& name) const
{
    for (const auto& item : items_)
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

TRepCfg* TRepCfgList::GetByName(const QString& name) const
{
    TRepCfg* item = FindByName(name);
    if (!item)
        throw Exception(QStringLiteral("Отчет ") + name + QStringLiteral(" не найден"));
    return item;
}

// Stops at the first cancelled dialog, leaving the later entries unloaded. Edit changes the
// settings only in memory, which is why Save follows it.
bool TRepCfgList::LoadAll()
{
    for (const auto& item : items_) {
        if (item->Load())
            continue;
        if (!item->Edit())
            return false;
        item->Save();
    }
    return true;
}

// An unregistered report still gets an item, captioned with its name. The owner deletes the item,
// but the menu has no parent, so it is tied to the item's destruction instead.
TRepMenuItem* TRepCfgList::CreateReportItem(QObject* owner, const QString& name, const TRepMenuHandler& onClick)
{
    auto* item = new TRepMenuItem(owner);
    const TRepCfg* cfg = FindByName(name);
    item->setText(cfg ? cfg->Caption : name);
    item->ReportName = name;
    SetActionTag(item, 1000);
    item->subMenu_ = new QMenu(item->text());
    item->setMenu(item->subMenu_);
    QObject::connect(item, &QObject::destroyed, item->subMenu_, &QObject::deleteLater);
    if (onClick)
        QObject::connect(item, &QAction::triggered, item, [item, onClick] { onClick(*item); });
    return item;
}

void TRepCfgList::AddKindItems(TRepMenuItem* parent, const QString& name, const TRepMenuHandler& onClick,
                               const std::set<int>& kinds)
{
    TGridPrintParms grid;
    // Chooses what a click on the report's item produces: preview when the print parameters ask
    // for it and it is offered, else plain print. For kinds {1, 2, 6} that is 2 or 1; for {6, 7}
    // it stays 0. It must precede the loop, because AddKindItem marks the default by comparing
    // with parent->Kind.
    grid.AssignDefaults();
    if (grid.IsShowPreview && kinds.count(2))
        parent->Kind = 2;
    else if (kinds.count(1))
        parent->Kind = 1;
    for (int kind = 1; kind <= 8; ++kind)
        if (kinds.count(kind))
            AddKindItem(parent, name, onClick, kind);
}

TRepMenuItem* TRepCfgList::AddKindItem(TRepMenuItem* parent, const QString& name, const TRepMenuHandler& onClick,
                                       int kind)
{
    // The kind item belongs to the parent's owner, not to the parent or its menu, so it outlives a
    // deleted drop-down.
    auto* item = new TRepMenuItem(parent->parent());
    item->ReportName = name;
    item->Kind = kind;
    item->setText(ReportKindCaption(kind));
    if (kind >= 1 && kind <= 8 && kKinds[kind - 1].image >= 0)
        DMBmp().SetItemImage(item, kKinds[kind - 1].image);
    // The item is hidden, not left out, so it still counts in kindItems_ and a report with one
    // hidden kind is still treated as having one way.
    if ((kind == 7 || kind == 8) && !MayEditReportTemplates())
        item->setVisible(false);
    if (parent->Kind == kind) {
        item->IsDefaultItem = true;
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    if (onClick)
        QObject::connect(item, &QAction::triggered, item, [item, onClick] { onClick(*item); });
    if (kind >= 1 && kind <= 5)
        SetActionTag(item, 2000);
    if (!parent->subMenu_) {
        parent->subMenu_ = new QMenu(parent->text());
        parent->setMenu(parent->subMenu_);
        QObject::connect(parent, &QObject::destroyed, parent->subMenu_, &QObject::deleteLater);
    }
    parent->subMenu_->addAction(item);
    parent->kindItems_ << item;
    return item;
}

TRepMenuItem* TRepCfgList::AddReportMenuItem(QObject* owner, const QString& name, const TRepMenuHandler& onClick,
                                             const std::set<int>& kinds)
{
    TRepMenuItem* item = CreateReportItem(owner, name, onClick);
    AddKindItems(item, name, onClick, kinds);
    // With preview switched off, a report offering only kind 2 has no default yet, so it takes the
    // kind of its single item. With no kinds at all the item keeps an empty drop-down.
    if (item->kindItems_.size() == 1) {
        if (item->Kind == 0)
            item->Kind = item->kindItems_.first()->Kind;
        // One way only: a plain button producing it.
        item->setMenu(nullptr);
        // Detached from the item before it is deleted. The kind item is not the menu's child and
        // stays valid in kindItems_.
        delete item->subMenu_;
        item->subMenu_ = nullptr;
    }
    return item;
}

TRepCfgList& RepCfgList()
{
    // The workstation loads the registered reports' settings at start,
    // before its sections; a module registers its reports before that.
    static TRepCfgList& list = []() -> TRepCfgList& {
        static TRepCfgList registry;
        // Runs once, with the list's creation, so LoadAll is entered a single time. The registry
        // is static, which lets the stored function use it without capturing it.
        ReportSettingsList().append(TReportSettingsEntry{[] { return registry.LoadAll(); }});
        return registry;
    }();
    return list;
}

// On cancel the caller's count is left unchanged.
bool AskCopies(const QString& caption, int& count)
{
    TCopyCntForm dialog(caption, count);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    count = dialog.count;
    return true;
}
