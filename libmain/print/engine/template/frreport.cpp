/*
 * Reads an XML report template into bands of labels and prints them on the shared page recorder.
 * LoadFromText builds the bands; PrepareReport runs the start script, opens the template's own
 * queries and passes the bands to PrintBand, which evaluates scripts, conditions and bracketed
 * expressions and calls PageBreak when a band does not fit. The position is kept in y_, top_,
 * left_ and bottom_, all screen pixels. current_ is the dataset whose rows are being printed,
 * through which ResolveField answers field names given without a dataset. The template and the
 * caller's datasets must be in place before PrepareReport.
 */
#include "libmain/print/engine/template/frreport.h"

#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printpanel.h"
#include "libmain/print/engine/printunits.h"
#include "libmain/util/numbers.h"
#include "platform/currency.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

// One text or line element. The label belongs to the band's panel; text is the unexpanded source,
// from which each printing makes the Caption anew.
struct TFrReport::TText {
    TprLabel* label = nullptr;
    QString text;
    QString format;
    QString printIf;
};

// A query declared in the template. query is null until OpenOwnQueries makes it; datasets_ then
// holds a plain pointer to it, so that entry has to go before the query does.
struct TFrReport::TOwnQuery {
    QString name;
    QString sql;
    std::unique_ptr<TLwQuery> query;
};

// The order of Kind must match the names in KindOf, whose index is cast to it. The panel cannot be
// copied, so bands are held by pointer, which also keeps their addresses fixed while bands_ grows.
struct TFrReport::TBand {
    enum Kind { Title, PageHeader, Header, Data, Footer, PageFooter, Summary };
    Kind kind = Data;
    QString dataset;
    QString script;
    QString printIf;
    TPrintPanel panel;
    std::vector<TText> texts;
};

namespace {

bool KindOf(const QString& name, int& kind)
{
    static const QStringList names = {
        QStringLiteral("title"),  QStringLiteral("page-header"), QStringLiteral("header"), QStringLiteral("data"),
        QStringLiteral("footer"), QStringLiteral("page-footer"), QStringLiteral("summary")};
    // An unknown name leaves kind at -1, so the result must be checked before the cast to
    // TBand::Kind.
    kind = int(names.indexOf(name.trimmed().toLower()));
    return kind >= 0;
}

// A missing or blank attribute gives def. Text that is not a whole number throws, and the catch in
// LoadFromText then discards the half-read template.
int IntAttr(const QXmlStreamAttributes& a, const char* name, int def)
{
    const QString text = a.value(QLatin1String(name)).toString().trimmed();
    if (text.isEmpty())
        return def;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("атрибут %1=\"%2\" должен быть целым числом").arg(QLatin1String(name), text));
    return n;
}

bool BoolAttr(const QXmlStreamAttributes& a, const char* name)
{
    const QString text = a.value(QLatin1String(name)).toString().trimmed().toLower();
    return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes");
}

// Words it does not know are skipped: "top, left" gives LwFrTop | LwFrLeft, which is 5.
TLwFrameTypes FrameOf(const QString& text)
{
    TLwFrameTypes frame = 0;
    for (const QString& part : text.toLower().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p == QLatin1String("all"))
            frame |= LwFrTop | LwFrBottom | LwFrLeft | LwFrRight;
        else if (p == QLatin1String("top"))
            frame |= LwFrTop;
        else if (p == QLatin1String("bottom"))
            frame |= LwFrBottom;
        else if (p == QLatin1String("left"))
            frame |= LwFrLeft;
        else if (p == QLatin1String("right"))
            frame |= LwFrRight;
    }
    return frame;
}

// Database values as the expression language knows them.
QVariant LanguageValue(const QVariant& v)
{
    // Null is tested first and becomes an invalid QVariant, which Expand prints as nothing.
    // Currency becomes a double, the integer types listed below become qint64, and the types not
    // named pass unchanged.
    if (VarIsEmptyOrNull(v))
        return QVariant();
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().ToDouble();
    if (VarIsDate(v))
        return QVariant::fromValue(VarToDateTime(v));
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return qint64(v.toLongLong());
    default:
        return v;
    }
}

} // namespace

TFrReport::TFrReport()
{
    // The resolver captures this, so a report copied or moved elsewhere would go on looking fields
    // up in the old object.
    ev_.FieldResolver = [this](const QString& name, QVariant& value) { return ResolveField(name, value); };
}

TFrReport::~TFrReport()
{
    // datasets_ may hold pointers to queries of own_, so the pointers go first.
    datasets_.clear();
    own_.clear();
}

QStringList TFrReport::OwnDatasets() const
{
    QStringList names;
    for (const auto& q : own_)
        names << q->name;
    return names;
}

// Runs after the start script, so variables set there can serve as parameters. A repeated print
// makes new queries, and AddDataset puts each in place of the entry of the same name, even one the
// caller added.
void TFrReport::OpenOwnQueries()
{
    for (auto& own : own_) {
        own->query = std::make_unique<TLwQuery>();
        own->query->SetSql({own->sql});
        // Parameters (":Name", not a "::" cast) take the values of the
        // variables of their names; a variable never set is NULL.
        static const QRegularExpression marker(QStringLiteral("(?<![:\\w]):([A-Za-z_\\x{0400}-\\x{04FF}]\\w*)"));
        own->query->ParamCheck = true;
        // The colon must not follow a word character or another colon, and a digit may not come
        // after it, so "12:30" and "x::int" give no parameters. A name used twice is simply set
        // twice.
        for (auto it = marker.globalMatch(own->sql); it.hasNext();) {
            const QString name = it.next().captured(1);
            own->query->SetParam(name, ev_.HasVariable(name) ? ev_.Variable(name) : VarNull());
        }
        RunQuery(own->query.get(), true);
        AddDataset(own->name, own->query.get());
    }
}

// Forgets the template but leaves ev_ and the datasets added by the caller alone, so those may be
// added before loading.
void TFrReport::Clear(const QString& fileName)
{
    bands_.clear();
    // Entries of the template's queries leave datasets_ before own_ destroys the queries they
    // point to.
    for (const auto& own : own_) {
        datasets_.erase(std::remove_if(datasets_.begin(), datasets_.end(),
                                       [&own](const auto& d) { return d.second == own->query.get(); }),
                        datasets_.end());
    }
    own_.clear();
    declared_.clear();
    startScript_.clear();
    FileName = fileName;
    Title.clear();
    Orientation = 0;
    // Margins are print units: 750 is 0.3 inch, or 29 screen pixels by MulDivScreen, and 1000 is
    // 38.
    leftMargin_ = topMargin_ = 750;
    bottomMargin_ = 1000;
}

// False means that the file is missing or cannot be opened, and the report loaded before stays. A
// malformed template throws instead and leaves the report empty.
bool TFrReport::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    LoadFromText(QString::fromUtf8(file.readAll()), path);
    FileName = path;
    return true;
}

// One pass over the XML. band points to the band element being read, or is null outside one; it
// decides whose script is read and which elements are allowed. The attributes are copied before
// readElementText moves the reader on to the closing tag.
void TFrReport::LoadFromText(const QString& xml, const QString& sourceName)
{
    Clear(sourceName);
    QXmlStreamReader reader(xml);
    TBand* band = nullptr;
    auto fail = [&](const QString& why) {
        throw Exception(QStringLiteral("Шаблон отчета %1 испорчен (строка %2): %3")
                            .arg(sourceName, QString::number(reader.lineNumber()), why));
    };
    try {
        bool root = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isEndElement() && reader.name() == QLatin1String("band")) {
                band = nullptr;
                continue;
            }
            if (!reader.isStartElement())
                continue;
            const auto name = reader.name();
            const QXmlStreamAttributes a = reader.attributes();
            if (!root) {
                if (name != QLatin1String("report"))
                    fail(QStringLiteral("ожидался элемент report"));
                root = true;
                Title = a.value(QLatin1String("title")).toString();
                Orientation = a.value(QLatin1String("orientation")) == QLatin1String("landscape") ? 1 : 0;
                leftMargin_ = IntAttr(a, "left-margin", leftMargin_);
                topMargin_ = IntAttr(a, "top-margin", topMargin_);
                bottomMargin_ = IntAttr(a, "bottom-margin", bottomMargin_);
            } else if (name == QLatin1String("variable")) {
                const QString var = a.value(QLatin1String("name")).toString().trimmed();
                if (var.isEmpty())
                    fail(QStringLiteral("у переменной нет имени"));
                declared_.append(var);
            } else if (name == QLatin1String("dataset") && !band) {
                // Inside a band a dataset element falls through to the unknown-element failure.
                // The SQL is only stored here and runs in OpenOwnQueries.
                auto own = std::make_unique<TOwnQuery>();
                own->name = a.value(QLatin1String("name")).toString().trimmed();
                if (own->name.isEmpty())
                    fail(QStringLiteral("у набора данных нет имени"));
                own->sql = reader.readElementText().trimmed();
                own_.push_back(std::move(own));
            } else if (name == QLatin1String("script")) {
                // Outside the bands a later script element replaces the start script read before
                // it.
                const QString text = reader.readElementText();
                if (band)
                    band->script = text;
                else
                    startScript_ = text;
            } else if (name == QLatin1String("band")) {
                int kind = 0;
                if (!KindOf(a.value(QLatin1String("kind")).toString(), kind))
                    fail(QStringLiteral("неизвестный вид полосы \"%1\"").arg(a.value(QLatin1String("kind"))));
                auto b = std::make_unique<TBand>();
                b->kind = TBand::Kind(kind);
                b->dataset = a.value(QLatin1String("dataset")).toString().trimmed();
                b->printIf = a.value(QLatin1String("print-if")).toString();
                b->panel.Border = false;
                b->panel.Height = IntAttr(a, "height", 20);
                // Must be set before texts are added, since Add copies the panel's font into each
                // label; a text without a size attribute therefore gets 9 points.
                b->panel.Font = QFont(QStringLiteral("Arial"), 9);
                if (b->kind == TBand::Data && b->dataset.isEmpty())
                    fail(QStringLiteral("у полосы данных нет набора данных"));
                // The plain pointer stays valid after the move below, which hands over ownership
                // without moving the band itself.
                band = b.get();
                bands_.push_back(std::move(b));
            } else if (name == QLatin1String("text") || name == QLatin1String("line")) {
                if (!band)
                    fail(QStringLiteral("элемент %1 вне полосы").arg(name));
                // A line is a label without text, one pixel high by default, with only its top
                // frame drawn.
                const bool line = name == QLatin1String("line");
                TText t;
                t.label = band->panel.Add<TprLabel>(IntAttr(a, "left", 0), IntAttr(a, "top", 0),
                                                    IntAttr(a, "width", 100), IntAttr(a, "height", line ? 1 : 18));
                TprLabel& label = *t.label;
                label.AutoSize = false;
                label.Transparent = true;
                label.HMargin = line ? 0 : 2;
                label.WordWrap = BoolAttr(a, "wrap");
                const QString align = a.value(QLatin1String("align")).toString().toLower();
                label.Alignment = align == QLatin1String("right") ? 1 : align == QLatin1String("center") ? 2 : 0;
                label.Layout = 1;
                label.Font.setPointSize(IntAttr(a, "size", label.Font.pointSize()));
                label.Font.setBold(BoolAttr(a, "bold"));
                label.Font.setItalic(BoolAttr(a, "italic"));
                label.FrameType = line ? TLwFrameTypes(LwFrTop) : FrameOf(a.value(QLatin1String("frame")).toString());
                label.Brush = Qt::NoBrush;
                t.format = a.value(QLatin1String("format")).toString();
                t.printIf = a.value(QLatin1String("print-if")).toString();
                if (!line)
                    t.text = reader.readElementText();
                band->texts.push_back(std::move(t));
            } else {
                fail(QStringLiteral("неизвестный элемент %1").arg(name));
            }
        }
        // An error ends the loop, as atEnd then answers true. This includes a child element met by
        // readElementText, which accepts text only.
        if (reader.hasError())
            fail(reader.errorString());
        if (!root)
            fail(QStringLiteral("файл пуст"));
    } catch (...) {
        // Without this a failed load would leave the bands read so far, ready to be printed as if
        // they were the whole report.
        Clear(sourceName);
        throw;
    }
}

// The pointer is kept without ownership, so the dataset must outlive its entry here. Names are
// unique with case ignored: a known name gets the new data in its old place.
void TFrReport::AddDataset(const QString& name, TLwDataSet* data)
{
    for (auto& d : datasets_) {
        if (d.first.compare(name, Qt::CaseInsensitive) == 0) {
            d.second = data;
            return;
        }
    }
    datasets_.emplace_back(name, data);
}

// Entries of the template's own queries go too; OpenOwnQueries registers them again at the next
// print.
void TFrReport::ClearDatasets()
{
    datasets_.clear();
}

// Tries the whole name on current_, then reads it as dataset.field, split at the first dot. While
// current_ is null only the second form can succeed. False means no such field or a dataset that
// is not open; a field without a current row is found, with an empty value.
bool TFrReport::ResolveField(const QString& name, QVariant& value) const
{
    auto fieldOf = [&](const TLwDataSet* data, const QString& field) {
        if (!data || !data->Active())
            return false;
        const int col = data->FieldIndex(field);
        if (col < 0)
            return false;
        value = data->RowCount() > 0 && data->CurrentRow() >= 0 ? LanguageValue(data->Value(col)) : QVariant();
        return true;
    };
    if (current_ && fieldOf(current_, name))
        return true;
    const int dot = int(name.indexOf(QLatin1Char('.')));
    if (dot <= 0)
        return false;
    const QString set = name.left(dot);
    for (const auto& d : datasets_) {
        if (d.first.compare(set, Qt::CaseInsensitive) == 0)
            return fieldOf(d.second, name.mid(dot + 1));
    }
    return false;
}

// Copies text, replacing each bracketed expression with its value. format applies to dates and
// numbers; strings and booleans ignore it, and null adds nothing.
QString TFrReport::Expand(const QString& text, const QString& format)
{
    QString out;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            out += c;
            ++i;
            continue;
        }
        // The expression runs to the matching bracket; quoted texts may hold
        // brackets.
        int depth = 0;
        bool quoted = false;
        // j starts on the opening bracket, which raises depth to 1. In "[F('[')]" the quoted
        // bracket is passed over, the last one brings depth to 0, and F('[') is evaluated.
        int j = i;
        for (; j < n; ++j) {
            const QChar d = text[j];
            if (d == QLatin1Char('\''))
                quoted = !quoted;
            else if (!quoted && d == QLatin1Char('['))
                ++depth;
            else if (!quoted && d == QLatin1Char(']') && --depth == 0)
                break;
        }
        if (j >= n)
            throw Exception(QStringLiteral("В тексте \"%1\" нет закрывающей скобки").arg(text));
        const QVariant v = ev_.Evaluate(text.mid(i + 1, j - i - 1));
        if (!v.isValid() || VarIsEmptyOrNull(v)) {
            // nothing
        } else if (!format.isEmpty() && TFrEvaluator::IsDate(v)) {
            out += v.value<TDateTime>().ToQDateTime().toString(format);
        } else if (!format.isEmpty() && v.typeId() != QMetaType::QString && v.typeId() != QMetaType::Bool) {
            out += FormatDisplayNumber(format, TFrEvaluator::ToFloat(v));
        } else {
            out += TFrEvaluator::ToStr(v);
        }
        i = j + 1;
    }
    return out;
}

bool TFrReport::Fits(const TBand& band) const
{
    // bottom_ already leaves out the bottom margin and the page footers, so a band that ends
    // exactly on it fits.
    return y_ + band.panel.Height <= bottom_;
}

// The script runs first, even for a band that printIf then drops, so that the conditions and texts
// see what it has set. A dropped band takes no height and causes no page break.
void TFrReport::PrintBand(TBand& band)
{
    if (!band.script.trimmed().isEmpty())
        ev_.RunScript(band.script);
    if (!band.printIf.trimmed().isEmpty() && !TFrEvaluator::ToBool(ev_.Evaluate(band.printIf)))
        return;
    for (TText& t : band.texts) {
        t.label->Visible = t.printIf.trimmed().isEmpty() || TFrEvaluator::ToBool(ev_.Evaluate(t.printIf));
        if (t.label->Visible)
            t.label->Caption = Expand(t.text, t.format);
    }
    // Page headers and footers skip this test because PageBreak prints them through this method: a
    // footer placed at bottom_ would not fit and would call PageBreak again without end. The break
    // is made once, so a band taller than a page is printed anyway. The captions are already
    // filled, so scripts run during the break no longer change them.
    if (band.kind != TBand::PageHeader && band.kind != TBand::PageFooter && !Fits(band))
        PageBreak();
    PrintPanel(band.panel, y_, left_);
    y_ += band.panel.Height;
}

// Closes the page with its footers, placed at bottom_ in the room PrepareReport set aside, and
// starts the next with its headers. current_ stays set, so within a data band these bands read the
// row whose band is about to be printed.
void TFrReport::PageBreak()
{
    for (auto& b : bands_) {
        if (b->kind == TBand::PageFooter) {
            y_ = bottom_;
            PrintBand(*b);
        }
    }
    GetPrinterPreview()->NewPage();
    y_ = top_;
    for (auto& b : bands_) {
        if (b->kind == TBand::PageHeader)
            PrintBand(*b);
    }
}

// Answers false, before changing anything, when the recorder is printing and its update count is
// 0. Errors after BeginDoc abort the document and are thrown on.
bool TFrReport::PrepareReport()
{
    TPrinterPreview* recorder = GetPrinterPreview();
    if (recorder->UpdateCount() == 0 && recorder->GetPrinting())
        return false;
    current_ = nullptr;
    top_ = MulDivScreen(topMargin_);
    left_ = MulDivScreen(leftMargin_);
    recorder->SetOrientation(Orientation);
    // A footer's height counts even if its print-if drops it later, since bottom_ is fixed once
    // for the whole document.
    int pageFooter = 0;
    for (auto& b : bands_) {
        if (b->kind == TBand::PageFooter)
            pageFooter += b->panel.Height;
    }
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    recorder->SetTitle(program.isEmpty() ? Title : program + QStringLiteral(" - ") + Title);
    recorder->BeginDoc();
    try {
        // Brought to screen pixels, the unit of the panels. With a content height of 6600 printer
        // pixels, the default margin and a footer of 20 this is 1056 - 38 - 20 = 998.
        bottom_ = ScaleToScreenY(recorder->ContentHeight()) - MulDivScreen(bottomMargin_) - pageFooter;
        y_ = top_;
        if (!startScript_.trimmed().isEmpty())
            ev_.RunScript(startScript_);
        OpenOwnQueries();
        // Titles stand above the page header of the first page; after a break PageBreak prints the
        // headers alone.
        for (auto& b : bands_) {
            if (b->kind == TBand::Title)
                PrintBand(*b);
        }
        for (auto& b : bands_) {
            if (b->kind == TBand::PageHeader)
                PrintBand(*b);
        }
        // These bands print in the template's order. A header band prints once, at its place, and
        // is not repeated after a page break.
        for (auto& b : bands_) {
            switch (b->kind) {
            case TBand::Header:
            case TBand::Footer:
                PrintBand(*b);
                break;
            case TBand::Data: {
                TLwDataSet* data = nullptr;
                for (const auto& d : datasets_) {
                    if (d.first.compare(b->dataset, Qt::CaseInsensitive) == 0)
                        data = d.second;
                }
                if (!data)
                    throw Exception(QStringLiteral("Набор данных \"%1\" не задан").arg(b->dataset));
                if (!data->Active())
                    data->Open();
                current_ = data;
                for (int row = 0; row < data->RowCount(); ++row) {
                    // The row must be made current before PrintBand, as ResolveField reads field
                    // values from the dataset's current row.
                    data->SetCurrentRow(row);
                    PrintBand(*b);
                }
                // Bands after this one must name the dataset to reach its fields; they then read
                // the last row, where the loop left it.
                current_ = nullptr;
                break;
            }
            default:
                break;
            }
        }
        for (auto& b : bands_) {
            if (b->kind == TBand::Summary)
                PrintBand(*b);
        }
        // PageBreak closes only the pages before the last, so the last one gets its footers here.
        for (auto& b : bands_) {
            if (b->kind == TBand::PageFooter) {
                y_ = bottom_;
                PrintBand(*b);
            }
        }
    } catch (...) {
        // The error may come in the middle of the rows; with current_ left set, later lookups
        // would still go to that dataset.
        current_ = nullptr;
        recorder->Abort();
        throw;
    }
    recorder->EndDoc();
    return true;
}
