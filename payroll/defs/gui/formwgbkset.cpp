/*
 * Lets the user try colours, font and the click hint on a sample formula before they reach the
 * real editor. LoadFrom copies the editor's look into the sample's own highlighter, the panel
 * changes that copy, and its Changed signal redraws the sample. EditEditorSettings copies the look
 * back and stores it once the dialog is accepted; on cancel the editor's highlighter and settings
 * stay untouched.
 */
#include "payroll/defs/gui/formwgbkset.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/settings/gui/fontsettings.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlmon/gui/dialogparts.h"
#include "libmain/sqlmon/gui/hlattributespanel.h"
#include "libmain/sqlmon/gui/sqlsetform.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The colour dialog's custom colours of this dialog.
const QString kCustomColors = QStringLiteral("FormWgbkSet_CustomColors");

} // namespace

TFormWgbkSet::TFormWgbkSet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormWgbkSet"));
    setWindowTitle(QStringLiteral("Настройка редактора"));
    auto* layout = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;

    params_ = new THlAttributesPanel(this);
    side->addWidget(params_);
    QPushButton* font = NamedButton("BtnFont", QStringLiteral("Шрифт"), this);
    side->addWidget(font);
    cbHint_ = new QCheckBox(QStringLiteral("Подсказка на щелчок"), this);
    cbHint_->setObjectName(QStringLiteral("cbHint"));
    side->addWidget(cbHint_);

    AddApplyCancelButtons(this, side);
    layout->addLayout(side);

    sample_ = new QPlainTextEdit(this);
    sample_->setObjectName(QStringLiteral("eSample"));
    sample_->setLineWrapMode(QPlainTextEdit::NoWrap);
    sample_->setMinimumSize(420, 300);
    sampleSyn_ = new TSynWgbkSyn(sample_->document());
    sample_->setPlainText(SampleText());
    layout->addWidget(sample_, 1);

    connect(params_, &THlAttributesPanel::Changed, sampleSyn_, &TSynWgbkSyn::rehighlight);
    connect(font, &QPushButton::clicked, this, &TFormWgbkSet::ChooseEditorFont);
    // Missing program settings are tolerated: the dialog then opens without its saved custom
    // colours, and EditEditorSettings skips the saving.
    if (const IniFile* ini = ProgramSettings())
        LoadCustomColors(*ini, kCustomColors);
}

QString TFormWgbkSet::SampleText()
{
    return QStringList{QStringLiteral("// пример раскраски"),
                       QStringLiteral("переменная_1;переменная_2;"),
                       QStringLiteral("{"),
                       QStringLiteral("переменная_1 = _10;"),
                       QStringLiteral("если переменная_1 == 0 то"),
                       QStringLiteral("переменная_2 = ОКЛ"),
                       QStringLiteral("иначе"),
                       QStringLiteral("переменная_2 = День(переменная_1) - 1;"),
                       QStringLiteral("Рез := переменная_2;"),
                       QStringLiteral("Печать('Результат',Рез);"),
                       QStringLiteral("}")}
        .join(u'\n');
}

void TFormWgbkSet::LoadFrom(const TSynWgbkSyn& highlighter, const TWgbkEditorSettings& settings, bool hintsReady)
{
    sampleSyn_->Assign(highlighter);
    sample_->setFont(settings.Font);
    cbHint_->setChecked(settings.Hint);
    // Disabling the box leaves its tick alone, so Settings returns the stored hint choice even
    // when hints are not ready.
    cbHint_->setEnabled(hintsReady);
    QList<TSqlHighlighterAttribute*> attributes;
    for (TSqlHighlighterAttribute& a : sampleSyn_->Attributes())
        attributes << &a;
    // The panel gets pointers into sampleSyn_, not copies, so its edits show in the sample and are
    // picked up by the later Assign. The attributes must stay in place while the panel uses them.
    params_->SetAttributes(attributes);
}

TWgbkEditorSettings TFormWgbkSet::Settings() const
{
    TWgbkEditorSettings settings;
    settings.Font = sample_->font();
    settings.Hint = cbHint_->isChecked();
    return settings;
}

// The chosen font is kept in the sample widget itself, where Settings reads it; a declined font
// dialog leaves it as it was.
void TFormWgbkSet::ChooseEditorFont()
{
    TLwFont font;
    font.Assign(sample_->font());
    if (ChooseFont(font))
        sample_->setFont(font.ToQFont());
}

bool EditEditorSettings(TSynWgbkSyn& highlighter, TWgbkEditorSettings& settings, bool hintsReady, QWidget* parent)
{
    TFormWgbkSet form(parent);
    form.LoadFrom(highlighter, settings, hintsReady);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    settings = form.Settings();
    highlighter.Assign(*form.SampleHighlighter());
    // The highlighter and settings must already hold the new look here, since they are what gets
    // written. Without program settings the look still applies to this editor, and the result is
    // true.
    if (TLwSqlIniFile* ini = ProgramSettings()) {
        SaveWgbkSettings(*ini, highlighter, settings);
        SaveCustomColors(*ini, kCustomColors);
    }
    return true;
}
