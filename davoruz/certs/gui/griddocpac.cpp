/*
 * Lists the certificates of one year grouped into packets and runs the work done on a whole
 * packet: opening its certificates, XML export, printing, renumbering and import. Operations on a
 * row start from CurrentPacket, and RowKeys turns the row back into certificate keys by adding the
 * row's condition to the list's own WHERE. LivePacketColumns is asked once, at construction,
 * whether Bad and Reg exist; the filter, the grid columns and the row conditions all follow that
 * answer. Whether the current place is a payroll place is read anew for each query, as it decides
 * the tables and the place column.
 */
#include "davoruz/certs/gui/griddocpac.h"
#include "libmain/util/dates.h"

#include "davoruz/certs/certdocs.h"
#include "davoruz/certs/gui/certcommands.h"
#include "davoruz/certs/gui/griddocs.h"
#include "davoruz/core/gui/formgetrenum.h"
#include "davoruz/core/gui/yearregpanel.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incplacefilter.h"
#include "davoruz/core/incrights.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/xml/ndfl2import.h"
#include "davoruz/xml/ndfl2xml.h"
#include "davoruz/xml/packetlock.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/validate.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/forms/formdate.h"
#include "libmain/forms/formstring.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/personname.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zpfilters.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>

#include <algorithm>

namespace davoruz {

namespace {

const QString kImportPackKey = QStringLiteral("ImportPack");

// Takes the title of the window that holds the list; a list that is its own window, or a holder
// without a title, gives the fixed name instead.
QString ProgramCaptionOf(const QWidget* list)
{
    const QWidget* top = list->window();
    return top && top != list && !top->windowTitle().isEmpty() ? top->windowTitle() : QStringLiteral("Davoruz");
}

const TSqlTStrings& EnterprisePars()
{
    static TIncSqlTStrings empty;
    const TSqlTStrings* pars = CurrentEnterprisePars();
    return pars ? *pars : empty;
}

// The single owner of the summary dialog, shared by SummaryDialog, which fills it, and
// FreeSummaryDialog, which empties it.
std::unique_ptr<TForm2_NDFL_Svod>& SummaryDialogHolder()
{
    static std::unique_ptr<TForm2_NDFL_Svod> dialog;
    return dialog;
}

} // namespace

TFormGetPackNum::TFormGetPackNum(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormGetPackNum"));
    setWindowTitle(QStringLiteral("Список пакетов"));
    SetBaseCaption(QStringLiteral("Список пакетов"));
    DbBound = false;
    FixedCaptions = true;
    SetMode(kOpChange);
    auto* form = new QFormLayout(Body());
    ePackNum_ = AddLabeledEdit(Body(), form, QStringLiteral("Сменить номер реестра на"), "EPackNum");
    BtnOk()->setText(GetOkCaption());
    resize(360, 110);
}

// The form layout made the label, so it is found through the editor it belongs to; when either
// lookup fails the text stays as it was.
void TFormGetPackNum::SetLabel(const QString& text)
{
    if (auto* form = qobject_cast<QFormLayout*>(Body()->layout()))
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(ePackNum_)))
            label->setText(text);
}

bool TFormGetPackNum::CheckAll()
{
    int number = 0;
    if (!ValidateIntControl(number, ePackNum_, true))
        return false;
    // Stored only after validation, so Number() never returns a half-typed value.
    number_ = number;
    return TChildFormAvto::CheckAll();
}

// The number goes both ways: it is shown as the starting value and overwritten only on OK, so a
// cancelled dialog leaves the caller's value alone. An empty caption or label keeps the dialog's
// own text.
bool AskPacketNumber(int& number, const QString& caption, const QString& label)
{
    TFormGetPackNum dialog;
    if (!caption.isEmpty()) {
        dialog.setWindowTitle(caption);
        dialog.SetBaseCaption(caption);
    }
    if (!label.isEmpty())
        dialog.SetLabel(label);
    dialog.EPackNum()->setText(QString::number(number));
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    number = dialog.Number();
    return true;
}

TForm2_NDFL_Svod::TForm2_NDFL_Svod(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("Form2_NDFL_Svod"));
    setWindowTitle(QStringLiteral("Сводная справка о доходах физических лиц"));
    SetBaseCaption(windowTitle());
    DbBound = false;
    FixedCaptions = true;
    SetMode(kOpChange);
    auto* form = new QFormLayout(Body());
    eDate_ = AddLabeledEdit(Body(), form, QStringLiteral("Дата составления"), "EDate");
    eNum_ = AddLabeledEdit(Body(), form, QStringLiteral("№"), "ENum");
    eBoss_ = AddLabeledEdit(Body(), form, QStringLiteral("Руководитель"), "EBoss");
    eBuh_ = AddLabeledEdit(Body(), form, QStringLiteral("Главный бухгалтер"), "EBuh");
    // The date and the two names are filled in here, once. SummaryDialog keeps the form between
    // uses, so later openings show what the user last left in these fields.
    eDate_->setText(Today().ToQDate().toString(QStringLiteral("dd.MM.yyyy")));
    const TSqlTStrings& pars = EnterprisePars();
    eBoss_->setText(ShortFullName(pars.GetValue(QStringLiteral("Руководитель")).trimmed()));
    eBuh_->setText(ShortFullName(pars.GetValue(QStringLiteral("Главный бухгалтер")).trimmed()));
    BtnOk()->setText(GetOkCaption());
    // Sized to its fields.
    resize(400, 190);
}

TSummaryHeading TForm2_NDFL_Svod::Heading() const
{
    // The values are matched by position, so their order must follow TSummaryHeading: number,
    // date, then the two names.
    return {eNum_->text().trimmed(), eDate_->text().trimmed(), eBoss_->text().trimmed(), eBuh_->text().trimmed()};
}

bool TForm2_NDFL_Svod::CheckAll()
{
    // An empty date passes. 31.02.2024 fits the pattern but is no real day, so it is refused and
    // the focus returns to the field.
    const QString date = eDate_->text().trimmed();
    // The date is printed as typed; a typed one must be a date.
    if (!date.isEmpty() && !QDate::fromString(date, QStringLiteral("dd.MM.yyyy")).isValid()) {
        ShowMessage(QStringLiteral("Неверная дата составления: ") + date);
        eDate_->setFocus();
        return false;
    }
    return TChildFormAvto::CheckAll();
}

void TForm2_NDFL_Svod::showEvent(QShowEvent* event)
{
    TChildFormAvto::showEvent(event);
    eDate_->setFocus();
}

// Creates the dialog on first use and returns the same one afterwards, until FreeSummaryDialog
// drops it.
TForm2_NDFL_Svod& SummaryDialog()
{
    auto& dialog = SummaryDialogHolder();
    if (!dialog)
        dialog = std::make_unique<TForm2_NDFL_Svod>();
    return *dialog;
}

// A widget has to be destroyed before the QApplication, whereas a static is destroyed only after
// main returns; hence the explicit release. A later SummaryDialog call builds a new form.
void FreeSummaryDialog()
{
    SummaryDialogHolder().reset();
}

// Sets up the filter, the year box, the menus and the save button. columns_ is set in the
// initializer list because the body already uses it to decide on the error filter.
TGridDocPac::TGridDocPac(QWidget* parent) : TGridTools(parent), columns_(LivePacketColumns())
{
    setObjectName(QStringLiteral("GridDocPac"));
    setWindowTitle(QStringLiteral("Список пакетов"));
    SetBaseCaption(windowTitle());
    // The packet number is the key of a row, which is why ReopenOn can pass a packet to
    // SetKeyValue.
    SetKeyFieldName(QStringLiteral("Packet"));
    TableName = QStringLiteral("IncDocs");
    // Filtering is open to everyone; adding needs document right 1 and changing needs right 2.
    TActionSet ops = ActionSetOf({kOpFilter});
    if (IncRights().CanDocs(1))
        ops.set(kOpAdd);
    if (IncRights().CanDocs(2))
        ops.set(kOpChange);
    SetOperations(ops);

    GetFilter()->Title = QStringLiteral("Фильтр пакетов");
    fltPlace_ = AddIncPlaceFilter(*GetFilter(), nullptr, PlaceColumn());
    fltPlace_->SetMultiSelected(false);
    if (columns_.Bad) {
        fltBad_ = new TFltIntSimple(this);
        fltBad_->SetName(QStringLiteral("FltBad"));
        fltBad_->SetTitle(QStringLiteral("С ошибками"));
        // COALESCE makes a NULL count as 0, so certificates without the mark are found by the
        // value 0.
        fltBad_->SetFieldName(QStringLiteral("COALESCE(Doc.Bad,0)"));
        fltBad_->SetFilter(GetFilter());
    }

    auto* panel = new TYearRegPanel(this);
    yearEdit_ = panel->AddYear("YearEdit", 1900, 2900);
    panel->Finish();
    // A year set while the list is hidden runs no query; GetWhere reads the box when the list is
    // opened.
    connect(yearEdit_, &QSpinBox::valueChanged, this, [this] {
        if (isVisible())
            Reopen();
    });

    QMenu* prints = MenuBar()->findChild<QMenu*>(QStringLiteral("nPrintsMenu"));
    QMenu* summary = new QMenu(QStringLiteral("Сводная справка о доходах физических лиц"), MenuBar());
    summary->menuAction()->setObjectName(QStringLiteral("nSummary"));
    const char* const kinds[][2] = {
        {"nSummaryPrint", "Печать"}, {"nSummaryPreview", "Просмотр"}, {"nSummarySel", "Печать выделенных"}};
    // k is captured by value, and SummaryClick receives 1 to print, 2 to preview and 3 to print
    // the marked rows.
    for (int k = 0; k < 3; ++k) {
        QAction* item = summary->addAction(QString::fromUtf8(kinds[k][1]));
        item->setObjectName(QString::fromLatin1(kinds[k][0]));
        connect(item, &QAction::triggered, this, [this, k] { SummaryClick(k + 1); });
    }
    QAction* reg = new QAction(QStringLiteral("Печать реестра"), MenuBar());
    reg->setObjectName(QStringLiteral("nPrintReestr"));
    connect(reg, &QAction::triggered, this, &TGridDocPac::PrintRegisterClick);
    if (prints) {
        // Both inserts use the same old first item, so the menu begins with the summary, then the
        // register, then what was there before. In an empty menu first is null and Qt appends
        // instead.
        QAction* first = prints->actions().value(0);
        prints->insertMenu(first, summary);
        prints->insertAction(first, reg);
    }

    utils_ = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils_->setObjectName(QStringLiteral("nUtils"));
    renumber_ = utils_->addAction(QStringLiteral("Изменить номер пакета"));
    renumber_->setObjectName(QStringLiteral("nRenumber"));
    connect(renumber_, &QAction::triggered, this, &TGridDocPac::RenumberClick);
    QAction* import = utils_->addAction(QStringLiteral("Импортировать справки"));
    import->setObjectName(QStringLiteral("nImport"));
    connect(import, &QAction::triggered, this, &TGridDocPac::ImportClick);
    // Whether there is a packet to renumber is decided as the menu opens.
    connect(utils_, &QMenu::aboutToShow, this, [this] {
        const TLwDataSet* rows = GetDataSet();
        renumber_->setEnabled(rows && rows->Active() && rows->RowCount() > 0);
    });

    save_ = new QAction(QStringLiteral("Сохранить"), this);
    save_->setObjectName(QStringLiteral("BtnSave"));
    save_->setToolTip(QStringLiteral("Сохранить в файл"));
    SetActionTag(save_, 2000);
    DMBmp().SetItemImage(save_, 49);
    connect(save_, &QAction::triggered, this, &TGridDocPac::SaveXmlClick);
    // Inserted before the button at index 1, so it becomes the second one; with fewer than two
    // buttons value(1) is null and it goes to the end.
    ButtonBar()->insertAction(ButtonBar()->actions().value(1), save_);
}

int TGridDocPac::Year() const
{
    return yearEdit_->value();
}

QString TGridDocPac::From() const
{
    return PacketFrom(IncMainParams().IsZpPlace);
}

// Gives 0 when the place filter is off, meaning that no place is chosen.
int TGridDocPac::Place() const
{
    return fltPlace_->IsOn() ? fltPlace_->SelectedCode().toInt() : 0;
}

int TGridDocPac::Execute()
{
    // Puts the current place into the filter before the list opens, unless there is no current
    // place or the filter already shows it.
    if (IncMainParams().Place != 0 && Place() != IncMainParams().Place)
        PresetIncPlace(*fltPlace_);
    return TGridTools::Execute();
}

QString TGridDocPac::PlaceColumn()
{
    // A certificate's place is its card's at a payroll place, its own
    // otherwise; the current place may change while the list is open.
    return IncMainParams().IsZpPlace ? QStringLiteral("Card.Place") : QStringLiteral("Doc.Place");
}

QString TGridDocPac::GetWhere()
{
    // The place is the filter's: its condition comes with the list's filter.
    fltPlace_->SetFieldName(PlaceColumn());
    // The column name must be set before the inherited GetWhere is called below, since that call
    // brings in the place filter's condition.
    QString where = PacketConditions(Year(), IncMainParams().IsZpPlace);
    AppendAnd(where, TGridTools::GetWhere());
    return where;
}

void TGridDocPac::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The inherited preparation runs first; its statement is then replaced as a whole by the
    // grouped packet query.
    qSelect()->SetSql(PacketListSql(columns_, From(), GetWhere()));
}

void TGridDocPac::GetColumnDefs(QStringList& lines)
{
    lines =
        QStringList{QStringLiteral("№ Реестра;Packet;12"),          QStringLiteral("Количество справок;amount;18"),
                    QStringLiteral("Доход; BasicInc;20"),           QStringLiteral("Облагаемая база; BasicTaxBase;20"),
                    QStringLiteral("Налог начисленный;TaxCalc;20"), QStringLiteral("Налог удержанный; Tax;20")};
    // The order of the two inserts matters. Reg goes in at 1, right after the packet, and Bad then
    // goes in at 0, giving Bad, Packet, Reg. The other way round, Reg would land between Bad and
    // Packet.
    if (columns_.Reg)
        lines.insert(1, QStringLiteral("Отдел;Reg;6"));
    if (columns_.Bad)
        lines.insert(0, QStringLiteral("Ош.;Bad;6"));
}

void TGridDocPac::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    SetCurrencyDisplayFormat(*query, QStringLiteral("#,##0.00;-#,##0.00;0,00"));
    // The grid shows a star for any non-zero mark and nothing for zero; a request for the plain
    // text still gets the number.
    if (columns_.Bad)
        query->SetOnGetText(QStringLiteral("Bad"), [](const TLwField& field, QString& text, bool displayText) {
            text = displayText ? (field.AsInteger() != 0 ? QStringLiteral("*") : QString()) : field.AsString();
        });
}

// Reads the row by index without checking the data set, so callers must first have made sure,
// through CurrentPacket, that it is open.
TPacketRow TGridDocPac::RowAt(int index) const
{
    const TLwDataSet* rows = GetDataSet();
    TPacketRow row;
    const auto value = [rows, index](const char* name) {
        const int column = rows->FieldIndex(QString::fromLatin1(name));
        // A column the query does not have reads as 0. This is how Bad and Reg come out when
        // columns_ lacks them, and PacketRowCondition gets columns_ along with the row.
        return column < 0 ? 0 : rows->RowValue(index, column).toInt();
    };
    row.Packet = value("Packet");
    row.Bad = value("Bad");
    row.Reg = value("Reg");
    return row;
}

// Fills the row and returns true only for an open, non-empty list with a current row; otherwise
// the argument is left untouched.
bool TGridDocPac::CurrentPacket(TPacketRow& row) const
{
    const TLwDataSet* rows = GetDataSet();
    if (!rows || !rows->Active() || rows->RowCount() == 0 || rows->CurrentRow() < 0)
        return false;
    row = RowAt(rows->CurrentRow());
    return true;
}

// Repeats the list's conditions as they are now and narrows them to the row, so the year, the
// place and any user filter also limit the keys returned.
QList<int> TGridDocPac::RowKeys(const TPacketRow& row)
{
    QString where = GetWhere();
    AppendAnd(where, PacketRowCondition(columns_, row));
    return PacketKeys(From(), where);
}

void TGridDocPac::ReopenOn(int packet)
{
    // The key is set before the reopening, so that the fresh list can be positioned on this
    // packet.
    SetKeyValue(packet);
    Reopen();
}

// Adding creates certificates and changing opens the packet's own list, so neither uses the key.
// Both return true even when nothing came of them, which keeps the inherited handling from running
// as well.
bool TGridDocPac::DoOperation(int code, QVariant& key)
{
    if (code == kOpAdd) {
        int packet = 0;
        if (CreateCertificatesForPlaces(packet, Year()))
            ReopenOn(packet);
        return true;
    }
    if (code == kOpChange) {
        TPacketRow row;
        if (CurrentPacket(row))
            OpenPacket(row);
        return true;
    }
    return TGridTools::DoOperation(code, key);
}

// Opens the certificates of a row in a child list, carrying the row's values over as switched-on
// filters. The new list deletes itself on closing, so no pointer to it is kept.
void TGridDocPac::OpenPacket(const TPacketRow& row)
{
    // When this list is itself the top window the new one gets no parent, so it does not hang on
    // the packet list.
    auto* list = new TGridDocs(window() != this ? window() : nullptr);
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->SetDirection(kDocOutgoing);
    list->SetPlace(Place());
    list->SetPacket(-1);
    // Finds the filter by its object name and does nothing if the list has no such filter. An
    // empty column keeps the filter's own field name.
    const auto filterOn = [list](const char* name, const QString& column, int value) {
        auto* field = list->findChild<TFltIntSimple*>(QString::fromLatin1(name));
        if (!field)
            return;
        if (!column.isEmpty())
            field->SetFieldName(column);
        field->SetRowText(0, QString::number(value));
        field->SetIsOn(true);
    };
    filterOn("FltPacket", QString(), row.Packet);
    filterOn("FltIYear", QString(), Year());
    // The list shows exactly the certificates the row counts.
    if (columns_.Bad)
        filterOn("FltBad", QStringLiteral("COALESCE(i.Bad,0)"), row.Bad);
    // This filter is redirected to Reg under the alias i, which belongs to the opened list's
    // query; here the same table is called Doc.
    if (columns_.Reg)
        filterOn("FltCouLst", QStringLiteral("COALESCE(i.Reg,0)"), row.Reg);
    list->Execute();
}

void TGridDocPac::SaveXmlClick()
{
    TPacketRow row;
    if (!CurrentPacket(row))
        return;
    bool saved = false;
    try {
        const QList<int> keys = RowKeys(row);
        // With no keys the export is not called at all, and the user gets the same failure message
        // as for a failed export.
        saved = !keys.isEmpty() && SaveNdfl2Xml(keys, Year(), EnterprisePars(), ProgramCaptionOf(this));
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    ShowMessage(saved ? QStringLiteral("Экспорт произведен") : QStringLiteral("Ошибка экспорта"));
}

void TGridDocPac::PrintRegisterClick()
{
    TPacketRow row;
    if (!CurrentPacket(row))
        return;
    TDateTime date = Today();
    if (!InputDateDialog(QStringLiteral("Дата представления в ГНИ"), date, true))
        return;
    try {
        // The keys are queried while the form is built, so this line too must stand inside the
        // try.
        TpReestrForm form(RowKeys(row), row.Packet, Year(), date, EnterprisePars());
        RunGridFormReport(form, true);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

void TGridDocPac::RenumberClick()
{
    TPacketRow row;
    if (!CurrentPacket(row))
        return;
    int number = row.Packet;
    // Typing the same number again is treated like Cancel: no lock is taken and nothing is
    // reopened.
    if (!AskPacketNumber(number) || number == row.Packet)
        return;
    {
        // The lock is on the old number and lives until the end of this block, so it covers the
        // whole renumbering and is released before the list is reopened. Going from 5 to 8, packet
        // 5 is locked.
        const TPacketLock lock(row.Packet);
        if (!lock.Held()) {
            // A refusal may come without a text; the renumbering is then given up silently.
            if (!lock.Refusal().isEmpty())
                ShowMessage(lock.Refusal());
            return;
        }
        QString where = GetWhere();
        // Narrowed to the current row just as in RowKeys, so the renumbering works on the same
        // certificates as the export and the register.
        AppendAnd(where, PacketRowCondition(columns_, row));
        try {
            RenumberPacket(From(), where, row.Packet, number);
        } catch (const std::exception& e) {
            ShowQueryError(e);
        }
    }
    ReopenOn(number);
}

void TGridDocPac::ImportClick()
{
    // Import is refused while the current place is a payroll place; the message asks the user to
    // switch to another one.
    if (IncMainParams().IsZpPlace) {
        ShowMessage(QStringLiteral("В данное текущее рабочее место импортировать справки нельзя\r\n"
                                   "Сделайте текущим место без привязки к \"Вагебуку\""));
        return;
    }
    TLwSqlIniFile* settings = ProgramSettings();
    QString text = settings ? settings->ReadString(kTaxFileSection, kImportPackKey, QString()) : QString();
    if (!EditStringDialog(QStringLiteral("Задайте пакет"), QStringLiteral("Целое число"), nullptr, text, true, 0))
        return;
    // Stored as typed, before the check below, so that a mistyped text is offered again for
    // correction.
    if (settings)
        settings->WriteString(kTaxFileSection, kImportPackKey, text);
    bool ok = false;
    // toInt returns 0 for a text such as "12a", so only the flag tells it from a real 0.
    const int packet = text.trimmed().toInt(&ok);
    // A packet typed wrongly is never taken for packet 0.
    if (!ok) {
        ShowMessage(QStringLiteral("Номер пакета должен быть целым числом: \"%1\"").arg(text));
        return;
    }
    ImportNdfl2Xml(packet);
    ReopenOn(packet);
}

// Kinds 1 and 2 take the current row, whatever is marked; kind 3 takes the marked rows. A current
// row is needed in every case, as it supplies the number offered in the dialog.
void TGridDocPac::SummaryClick(int kind)
{
    TPacketRow current;
    if (!CurrentPacket(current))
        return;
    TForm2_NDFL_Svod& dialog = SummaryDialog();
    // The dialog is shared between calls, so the number left from the previous packet has to be
    // replaced each time.
    dialog.ENum()->setText(QString::number(current.Packet));
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    try {
        QList<TPacketRow> rows{current};
        if (kind == 3) {
            QList<int> marks = Grid()->Marks();
            std::sort(marks.begin(), marks.end());
            rows.clear();
            for (int index : marks)
                rows << RowAt(index);
            // With nothing marked, the current row is marked and used, so the grid shows what is
            // being printed.
            if (rows.isEmpty()) {
                Grid()->SetCurrentRowMarked(true);
                rows << current;
            }
        }
        // Each certificate once, however many rows name it.
        QList<int> keys;
        for (const TPacketRow& row : rows)
            keys << RowKeys(row);
        // std::unique drops only neighbouring repeats, so the keys are sorted first: 7, 3, 7
        // becomes 3, 7, 7 and then 3, 7.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        PrintSummaryCertificate(keys, dialog.Heading(), EnterprisePars(), kind == 2);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

// Brings an already open child list to the front instead of opening a second one. The search is
// made anew on each call because a closed list deletes itself and a remembered pointer would
// dangle.
void ShowPacketList(QWidget* mainForm)
{
    for (TGridDocPac* open : mainForm->findChildren<TGridDocPac*>())
        if (open->IsChild) {
            open->BringToFront();
            return;
        }
    auto* list = new TGridDocPac(mainForm);
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
}

} // namespace davoruz
