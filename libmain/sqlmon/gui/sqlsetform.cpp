#include "libmain/sqlmon/gui/sqlsetform.h"

#include "libmain/comp/sqlhighlighter.h"
#include "libmain/forms/editstrings.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlmon/gui/dialogparts.h"
#include "libmain/sqlmon/gui/sqldialogrunner.h"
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
const QString kNoCustomColor = QStringLiteral("FFFFFFFF");

QLabel* Shape(const char* name, QWidget* parent)
{
    auto* shape = new QLabel(parent);
    shape->setObjectName(QString::fromLatin1(name));
    shape->setFixedSize(40, 20);
    shape->setFrameShape(QFrame::Box);
    shape->setAutoFillBackground(true);
    return shape;
}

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

int TColorOf(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void LoadCustomColors(const IniFile& ini)
{
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        const QString key = QStringLiteral("Color") + QChar(u'A' + i);
        const QString value = ini.ReadString(kCustomColors, key, kNoCustomColor);
        bool ok = false;
        const uint number = value.toUInt(&ok, 16);
        if (ok && value.compare(kNoCustomColor, Qt::CaseInsensitive) != 0)
            QColorDialog::setCustomColor(i, ToQColor(static_cast<int>(number)));
    }
}

void SaveCustomColors(IniFile& ini)
{
    ini.EraseSection(kCustomColors);
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        const QColor c = QColorDialog::customColor(i);
        if (c == QColor(Qt::white))
            continue;
        ini.WriteString(kCustomColors, QStringLiteral("Color") + QChar(u'A' + i),
                        QStringLiteral("%1").arg(TColorOf(c), 8, 16, QChar(u'0')).toUpper());
    }
}

} // namespace

TSqlSetForm::TSqlSetForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SqlSetForm"));
    setWindowTitle(QStringLiteral("Настройка редактора"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;

    auto* edges = new QGroupBox(QStringLiteral(" Границы "), this);
    auto* edgesLayout = new QGridLayout(edges);
    eGutter_ = Number("eGutter", 200, edges);
    eEdge_ = Number("eEdge", 300, edges);
    sGuteColor_ = Shape("sGuteColor", edges);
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

    auto* params = new QGroupBox(QStringLiteral(" Параметры "), this);
    auto* paramsLayout = new QVBoxLayout(params);
    eParams_ = new QListWidget(params);
    eParams_->setObjectName(QStringLiteral("eParams"));
    paramsLayout->addWidget(eParams_);
    auto* colors = new QGroupBox(QStringLiteral(" Цвет "), params);
    auto* colorsLayout = new QGridLayout(colors);
    sForeColor_ = Shape("sForeColor", colors);
    sBackColor_ = Shape("sBackColor", colors);
    QPushButton* foreColor = NamedButton("BtnForeColor", QStringLiteral("Выбрать"), colors);
    QPushButton* backColor = NamedButton("BtnBackColor", QStringLiteral("Выбрать"), colors);
    colorsLayout->addWidget(new QLabel(QStringLiteral("Тон:"), colors), 0, 0);
    colorsLayout->addWidget(sForeColor_, 0, 1);
    colorsLayout->addWidget(foreColor, 0, 2);
    colorsLayout->addWidget(new QLabel(QStringLiteral("Фон:"), colors), 1, 0);
    colorsLayout->addWidget(sBackColor_, 1, 1);
    colorsLayout->addWidget(backColor, 1, 2);
    paramsLayout->addWidget(colors);
    auto* styles = new QGroupBox(QStringLiteral(" Стиль "), params);
    auto* stylesLayout = new QHBoxLayout(styles);
    cbBold_ = new QCheckBox(QStringLiteral("Ж"), styles);
    cbBold_->setObjectName(QStringLiteral("cbBold"));
    cbItalic_ = new QCheckBox(QStringLiteral("К"), styles);
    cbItalic_->setObjectName(QStringLiteral("cbItalic"));
    cbUnder_ = new QCheckBox(QStringLiteral("Ч"), styles);
    cbUnder_->setObjectName(QStringLiteral("cbUnder"));
    cbStrike_ = new QCheckBox(QStringLiteral("П"), styles);
    cbStrike_->setObjectName(QStringLiteral("cbStrike"));
    for (QCheckBox* box : {cbBold_, cbItalic_, cbUnder_, cbStrike_}) {
        stylesLayout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &TSqlSetForm::ApplyStyle);
    }
    paramsLayout->addWidget(styles);
    QPushButton* tables = NamedButton("BtnTables", QStringLiteral("Table names words"), params);
    paramsLayout->addWidget(tables);
    side->addWidget(params);

    auto* buttons = new QHBoxLayout;
    QPushButton* ok = NamedButton("BtnOk", QStringLiteral("Применить"), this);
    QPushButton* cancel = NamedButton("BtnCancel", QStringLiteral("Отказ"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    side->addLayout(buttons);
    layout->addLayout(side);

    eSql_ = new TSqlEdit(this);
    eSql_->setObjectName(QStringLiteral("eSql"));
    eSql_->setMinimumSize(420, 360);
    layout->addWidget(eSql_, 1);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(eParams_, &QListWidget::currentRowChanged, this, &TSqlSetForm::ShowSelected);
    connect(foreColor, &QPushButton::clicked, this, [this] { ChooseAttributeColor(true); });
    connect(backColor, &QPushButton::clicked, this, [this] { ChooseAttributeColor(false); });
    connect(gutterColor, &QPushButton::clicked, this, &TSqlSetForm::ChooseGutterColor);
    connect(font, &QPushButton::clicked, this, &TSqlSetForm::ChooseEditorFont);
    connect(tables, &QPushButton::clicked, this, &TSqlSetForm::EditTableNames);
    // Every keystroke counts, a half-typed number too, so the line editor
    // of the spin box is watched rather than its value.
    connect(eGutter_->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this](const QString& text) { eSql_->SetGutterWidth(TypedNumber(text)); });
    connect(eEdge_->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this](const QString& text) { eSql_->SetRightEdge(TypedNumber(text)); });

    if (const IniFile* ini = ProgramSettings())
        LoadCustomColors(*ini);
}

void TSqlSetForm::LoadFrom(const TSqlEdit& editor)
{
    CopySqlEditorLook(editor, *eSql_);
    BuildSample();
    eParams_->clear();
    if (TSqlHighlighter* h = eSql_->Highlighter()) {
        const auto attributes = h->Attributes();
        for (int i = 0; i < attributes.size(); ++i) {
            auto* item = new QListWidgetItem(attributes[i]->Name, eParams_);
            item->setData(Qt::UserRole, i);
        }
    }
    Paint(sGuteColor_, ToQColor(editor.GutterColor()));
    const int gutter = editor.GutterWidth();
    const int edge = editor.RightEdge();
    eGutter_->setValue(gutter >= -1 && gutter <= 200 ? gutter : 30);
    eEdge_->setValue(edge >= -1 && edge <= 300 ? edge : 80);
}

void TSqlSetForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (eParams_->currentRow() < 0 && eParams_->count() > 0)
        eParams_->setCurrentRow(0);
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
    if (!tableNames.isEmpty()) {
        lines << QString() << QStringLiteral("Table names words:");
        for (const QString& name : tableNames)
            lines << QStringLiteral("  ") + name;
    }
    return lines.join(u'\n');
}

void TSqlSetForm::BuildSample()
{
    const QStringList names = eSql_->Highlighter() ? eSql_->Highlighter()->TableNames() : QStringList();
    eSql_->setPlainText(SampleText(names));
}

TSqlHighlighterAttribute* TSqlSetForm::Selected() const
{
    TSqlHighlighter* h = eSql_->Highlighter();
    const QListWidgetItem* item = eParams_->currentItem();
    if (!h || !item)
        return nullptr;
    return h->Attributes().value(item->data(Qt::UserRole).toInt());
}

void TSqlSetForm::Paint(QLabel* shape, const QColor& color)
{
    QPalette p = shape->palette();
    p.setColor(QPalette::Window, color.isValid() ? color : shape->parentWidget()->palette().color(QPalette::Window));
    shape->setPalette(p);
    shape->setText(color.isValid() ? QString() : QStringLiteral("нет"));
}

void TSqlSetForm::ShowSelected()
{
    const TSqlHighlighterAttribute* a = Selected();
    if (!a)
        return;
    fore_ = a->Foreground;
    back_ = a->Background;
    Paint(sForeColor_, fore_);
    Paint(sBackColor_, back_);
    const std::pair<QCheckBox*, int> boxes[] = {
        {cbBold_, fsBold}, {cbItalic_, fsItalic}, {cbUnder_, fsUnderline}, {cbStrike_, fsStrikeOut}};
    for (const auto& [box, bit] : boxes) {
        const QSignalBlocker quiet(box);
        box->setChecked(a->Style & bit);
    }
}

void TSqlSetForm::ApplyStyle()
{
    TSqlHighlighterAttribute* a = Selected();
    if (!a)
        return;
    a->Foreground = fore_;
    a->Background = back_;
    a->Style = (cbBold_->isChecked() ? fsBold : 0) | (cbItalic_->isChecked() ? fsItalic : 0)
               | (cbUnder_->isChecked() ? fsUnderline : 0) | (cbStrike_->isChecked() ? fsStrikeOut : 0);
    eSql_->Highlighter()->rehighlight();
}

void TSqlSetForm::ChooseAttributeColor(bool foreground)
{
    if (!Selected())
        return;
    QColor chosen;
    if (!ChooseColor(foreground ? fore_ : back_, chosen))
        return;
    (foreground ? fore_ : back_) = chosen;
    Paint(foreground ? sForeColor_ : sBackColor_, chosen);
    ApplyStyle();
}

void TSqlSetForm::ChooseGutterColor()
{
    QColor chosen;
    if (!ChooseColor(ToQColor(eSql_->GutterColor()), chosen))
        return;
    Paint(sGuteColor_, chosen);
    eSql_->SetGutterColor(TColorOf(chosen));
}

void TSqlSetForm::ChooseEditorFont()
{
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
    const int row = eParams_->currentRow();
    h->SetTableNames(names);
    BuildSample();
    eParams_->setCurrentRow(row);
}

void EditSqlEditorSettings(TSqlEdit* editor)
{
    if (!editor || !editor->Highlighter())
        return;
    TSqlSetForm form(editor->window());
    form.LoadFrom(*editor);
    if (RunSqlDialog(form) != QDialog::Accepted)
        return;
    if (TLwSqlIniFile* ini = ProgramSettings()) {
        SaveSqlEditorLook(*ini, *form.Sample());
        SaveCustomColors(*ini);
    }
    CopySqlEditorLook(*form.Sample(), *editor);
    editor->viewport()->update();
}
