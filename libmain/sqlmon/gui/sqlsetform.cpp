/*
 * Lets the user change the look of an SQL editor on a sample text and applies it only after
 * confirmation. EditSqlEditorSettings creates the dialog, LoadFrom copies the editor's look into
 * the sample, and the controls then work on the sample and its highlighter. On acceptance the
 * sample's look is saved to the program's settings and copied back to the editor; a cancelled
 * dialog skips both steps. LoadFrom has to run before the dialog is shown, because showEvent
 * selects a row of the attribute list only when there is one.
 */
#include "libmain/sqlmon/gui/sqlsetform.h"

#include "libmain/comp/colorchooser.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/sqlhighlighter.h"
#include "libmain/forms/editstrings.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlmon/gui/dialogparts.h"
#include "libmain/sqlmon/gui/hlattributespanel.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "libmain/sqlmon/gui/sqleditlook.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kCustomColors = QStringLiteral("SqlSetForm_CustomColors");
// Serves as the default for an absent key. It is a valid hexadecimal number, so LoadCustomColors
// has to compare the text to tell an empty slot from a stored colour.
const QString kNoCustomColor = QStringLiteral("FFFFFFFF");

QSpinBox* Number(const char* name, int maximum, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(-1, maximum);
    return box;
}

// What the width and edge fields mean while being typed: blank, "-" and
// "+" are 0, anything else its number (0 when it is none).
int TypedNumber(const QString& text)
{
    return text.trimmed().toInt();
}

// Packs the colour with red in the lowest byte and drops alpha: red 0x12, green 0x34, blue 0x56
// give 0x563412.
int TColorOf(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

} // namespace

// Slot 0 is read from "ColorA", slot 1 from "ColorB" and so on. An absent or unreadable value
// leaves the slot as it is. The slots belong to QColorDialog itself, so they are shared by the
// whole application.
void LoadCustomColors(const IniFile& ini, const QString& section)
{
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        const QString key = QStringLiteral("Color") + QChar(u'A' + i);
        const QString value = ini.ReadString(section, key, kNoCustomColor);
        bool ok = false;
        // Eight hexadecimal digits may exceed the range of int, so the value is parsed as unsigned
        // and converted afterwards.
        const uint number = value.toUInt(&ok, 16);
        if (ok && value.compare(kNoCustomColor, Qt::CaseInsensitive) != 0)
            QColorDialog::setCustomColor(i, ToQColor(static_cast<int>(number)));
    }
}

void SaveCustomColors(IniFile& ini, const QString& section)
{
    // White slots are skipped below, so without erasing first, the old key of a slot that has
    // since turned white would bring its former colour back on the next load.
    ini.EraseSection(section);
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        const QColor c = QColorDialog::customColor(i);
        if (c == QColor(Qt::white))
            continue;
        // Eight upper-case hexadecimal digits in TColorOf's byte order: red 255, green 128, blue 0
        // is written as "000080FF".
        ini.WriteString(section, QStringLiteral("Color") + QChar(u'A' + i),
                        QStringLiteral("%1").arg(TColorOf(c), 8, 16, QChar(u'0')).toUpper());
    }
}

TSqlSetForm::TSqlSetForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SqlSetForm"));
    setWindowTitle(QStringLiteral("Настройка редактора"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;

    auto* edges = new QGroupBox(QStringLiteral(" Границы "), this);
    auto* edgesLayout = new QGridLayout(edges);
    // The maxima 200 and 300 are repeated in LoadFrom, which replaces values outside them; change
    // both places together.
    eGutter_ = Number("eGutter", 200, edges);
    eEdge_ = Number("eEdge", 300, edges);
    sGuteColor_ = THlAttributesPanel::Shape("sGuteColor", edges);
    QPushButton* gutterColor = NamedButton("BtnGuteColor", QStringLiteral("Выбрать"), edges);
    QPushButton* font = NamedButton("BtnEdit", QStringLiteral("Шрифт редактора"), edges);
    edgesLayout->addWidget(new QLabel(QStringLiteral("Левая"), edges), 0, 0);
    edgesLayout->addWidget(eGutter_, 0, 1);
    edgesLayout->addWidget(new QLabel(QStringLiteral("Правая"), edges), 1, 0);
    edgesLayout->addWidget(eEdge_, 1, 1);
    edgesLayout->addWidget(new QLabel(QStringLiteral("Цвет границ"), edges), 2, 0);
    edgesLayout->addWidget(sGuteColor_, 2, 1);
    edgesLayout->addWidget(gutterColor, 2, 2);
    edgesLayout->addWidget(font, 3, 0, 1, 3);
    side->addWidget(edges);

    params_ = new THlAttributesPanel(this);
    QPushButton* tables = NamedButton("BtnTables", QStringLiteral("Table names words"), params_);
    params_->Layout()->addWidget(tables);
    side->addWidget(params_);

    AddApplyCancelButtons(this, side);
    layout->addLayout(side);

    eSql_ = new TSqlEdit(this);
    eSql_->setObjectName(QStringLiteral("eSql"));
    eSql_->setMinimumSize(420, 360);
    layout->addWidget(eSql_, 1);

    // The panel works on the attributes of the sample's highlighter, so a change there shows only
    // once the text is highlighted again.
    connect(params_, &THlAttributesPanel::Changed, this, [this] {
        if (eSql_->Highlighter())
            eSql_->Highlighter()->rehighlight();
    });
    connect(gutterColor, &QPushButton::clicked, this, &TSqlSetForm::ChooseGutterColor);
    connect(font, &QPushButton::clicked, this, &TSqlSetForm::ChooseEditorFont);
    connect(tables, &QPushButton::clicked, this, &TSqlSetForm::EditTableNames);
    // Every keystroke counts, a half-typed number too, so the line editor
    // of the spin box is watched rather than its value.
    connect(eGutter_->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this](const QString& text) { eSql_->SetGutterWidth(TypedNumber(text)); });
    connect(eEdge_->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this](const QString& text) { eSql_->SetRightEdge(TypedNumber(text)); });

    // Without program settings the colour dialog keeps the custom colours it already has.
    if (const IniFile* ini = ProgramSettings())
        LoadCustomColors(*ini, kCustomColors);
}

// The look is copied first because the later steps read it back from the sample: BuildSample takes
// the table names from there, and the panel gets the attributes of the sample's highlighter, not
// those of the editor.
void TSqlSetForm::LoadFrom(const TSqlEdit& editor)
{
    CopySqlEditorLook(editor, *eSql_);
    BuildSample();
    params_->SetAttributes(eSql_->Highlighter() ? eSql_->Highlighter()->Attributes()
                                                : QList<TSqlHighlighterAttribute*>());
    THlAttributesPanel::Paint(sGuteColor_, ToQColor(editor.GutterColor()));
    const int gutter = editor.GutterWidth();
    const int edge = editor.RightEdge();
    // A width outside the box's range is replaced, not clamped: 250 becomes 30, while 200 stays.
    // Setting the box changes its text, and the textChanged handler passes the new number on to
    // the sample.
    eGutter_->setValue(gutter >= -1 && gutter <= 200 ? gutter : 30);
    eEdge_->setValue(edge >= -1 && edge <= 300 ? edge : 80);
}

// Selects the first attribute when none is selected, so the panel opens with something to edit; a
// row chosen earlier survives hiding and showing again.
void TSqlSetForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (params_->Params()->currentRow() < 0 && params_->Params()->count() > 0)
        params_->Params()->setCurrentRow(0);
}

QString TSqlSetForm::SampleText(const QStringList& tableNames)
{
    QStringList lines = {
        QStringLiteral("/************************************/"),
        QStringLiteral("/*     Скрипт, просто скрипт        */"),
        QStringLiteral("/*                                  */"),
        QStringLiteral("/************************************/"),
        QString(),
        QStringLiteral("DECLARE @Переменная INT"),
        QStringLiteral("SELECT @Переменная = :Параметр"),
        QString(),
        QStringLiteral("CREATE TABLE #Временная_Таблица("),
        QStringLiteral("  I INT NULL,"),
        QStringLiteral("  Name VARCHAR(30) NULL)"),
        QString(),
        QStringLiteral("INSERT #Временная_Таблица(I,Name)"),
        QStringLiteral("SELECT Code, Shifr + ' строка ' + Name"),
        QStringLiteral("FROM Reference"),
        QStringLiteral("WHERE Code > @Переменная AND Code <> 0"),
    };
    // The names are listed so that their highlighting can be seen; without names the heading is
    // left out too.
    if (!tableNames.isEmpty()) {
        lines << QString() << QStringLiteral("Table names words:");
        for (const QString& name : tableNames)
            lines << QStringLiteral("  ") + name;
    }
    return lines.join(u'\n');
}

// Replaces the whole sample text, so anything typed into it is lost. It has to follow a change of
// the table names, because it reads them from the highlighter.
void TSqlSetForm::BuildSample()
{
    const QStringList names = eSql_->Highlighter() ? eSql_->Highlighter()->TableNames() : QStringList();
    eSql_->setPlainText(SampleText(names));
}

void TSqlSetForm::ChooseGutterColor()
{
    QColor chosen;
    if (!ChooseColor(ToQColor(eSql_->GutterColor()), chosen))
        return;
    // The swatch is a separate label that does not follow the sample, so both have to be set.
    THlAttributesPanel::Paint(sGuteColor_, chosen);
    eSql_->SetGutterColor(TColorOf(chosen));
}

void TSqlSetForm::ChooseEditorFont()
{
    // The font dialog works on this copy, and the sample takes it only when the choice is
    // confirmed.
    TLwFont font = eSql_->EditorFont();
    if (ChooseFont(font))
        eSql_->SetEditorFont(font);
}

void TSqlSetForm::EditTableNames()
{
    TSqlHighlighter* h = eSql_->Highlighter();
    if (!h)
        return;
    QStringList names = h->TableNames();
    if (!EditStringsDialog(QStringLiteral("Table names words"), names, true, this))
        return;
    // The row is remembered before SetAttributes hands the list to the panel again, and restored
    // afterwards so the user stays on the same attribute.
    const int row = params_->Params()->currentRow();
    h->SetTableNames(names);
    BuildSample();
    params_->SetAttributes(h->Attributes());
    params_->Params()->setCurrentRow(row);
}

// The dialog lives only for this call, so everything worth keeping is taken from its sample before
// returning.
void EditSqlEditorSettings(TSqlEdit* editor)
{
    if (!editor || !editor->Highlighter())
        return;
    TSqlSetForm form(editor->window());
    form.LoadFrom(*editor);
    if (RunModal(form) != QDialog::Accepted)
        return;
    // Missing settings only skip the saving; the editor still takes the new look below.
    if (TLwSqlIniFile* ini = ProgramSettings()) {
        SaveSqlEditorLook(*ini, *form.Sample());
        SaveCustomColors(*ini, kCustomColors);
    }
    CopySqlEditorLook(*form.Sample(), *editor);
    editor->viewport()->update();
}
