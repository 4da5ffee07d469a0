#pragma once

#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/printerpreview.h"

#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <memory>

// The metrics of a sheet of paper width × height device pixels at dpi
// dots per inch, for the paint devices of tests.
inline int PaperMetric(QPaintDevice::PaintDeviceMetric metric, int width, int height, int dpi)
{
    switch (metric) {
    case QPaintDevice::PdmWidth:
        return width;
    case QPaintDevice::PdmHeight:
        return height;
    case QPaintDevice::PdmWidthMM:
        return width * 254 / (dpi * 10);
    case QPaintDevice::PdmHeightMM:
        return height * 254 / (dpi * 10);
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY:
        return dpi;
    case QPaintDevice::PdmNumColors:
        return 256;
    case QPaintDevice::PdmDepth:
        return 32;
    case QPaintDevice::PdmDevicePixelRatio:
        return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}

class PaperDevice;

// What was drawn on paper for tests, page by page, with its place after the
// painter's transform, so a test reads a recorded page as it prints. The
// paper is a device of the page geometry (600 pixels per inch).
class PageReader {
public:
    struct Text {
        int page;
        QPointF at; // the text's baseline start, device pixels
        QString text;
        qreal pixelHeight; // the font's size on the device
    };
    struct Line {
        int page;
        QLineF line;
        qreal width;
    };
    struct Shape {
        int page;
        QRectF rect;
        bool ellipse;
    };

    QList<Text> texts;
    QList<Line> lines;
    QList<Shape> shapes;
    int page = 1;

    // Replays a recorded page as page n.
    inline void Read(const QPicture& picture, int n = 1);
    // Replays printed page n of a recorder.
    inline void ReadPrinted(const TPrinterPreview& recorder, int n);
    QStringList PageTexts(int n) const
    {
        QStringList out;
        for (const Text& t : texts)
            if (t.page == n)
                out << t.text;
        return out;
    }
    QStringList All() const
    {
        QStringList out;
        for (const Text& t : texts)
            out << t.text;
        return out;
    }
    // The first text that reads so; nullptr when none.
    const Text* Find(const QString& text) const
    {
        for (const Text& t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }
};

// The paper: a paint device that writes what is drawn into a PageReader.
class PaperDevice : public QPaintDevice {
public:
    explicit PaperDevice(PageReader* sink) : engine_(sink) {}
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&engine_); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        return PaperMetric(metric, kPageWidthPortrait, kPageHeightPortrait, 600);
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(PageReader* sink) : QPaintEngine(AllFeatures), sink_(sink) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                transform_ = state.transform();
            if (state.state() & DirtyPen)
                penWidth_ = state.pen().widthF();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
        {
            sink_->shapes << PageReader::Shape{sink_->page, transform_.mapRect(r), false};
        }
        // Wide lines come as polylines.
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
        {
            if (mode != PolylineMode) {
                QPolygonF polygon;
                for (int i = 0; i < count; ++i)
                    polygon << points[i];
                sink_->shapes << PageReader::Shape{sink_->page, transform_.map(polygon).boundingRect(), false};
                return;
            }
            for (int i = 1; i < count; ++i)
                sink_->lines << PageReader::Line{sink_->page, transform_.map(QLineF(points[i - 1], points[i])),
                                                 penWidth_};
        }
        void drawPath(const QPainterPath& path) override
        {
            sink_->shapes << PageReader::Shape{sink_->page, transform_.map(path).boundingRect(), false};
        }
        void drawLines(const QLineF* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                sink_->lines << PageReader::Line{sink_->page, transform_.map(lines[i]), penWidth_};
        }
        void drawLines(const QLine* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                sink_->lines << PageReader::Line{sink_->page, transform_.map(QLineF(lines[i])), penWidth_};
        }
        void drawRects(const QRectF* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                sink_->shapes << PageReader::Shape{sink_->page, transform_.mapRect(rects[i]), false};
        }
        void drawRects(const QRect* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                sink_->shapes << PageReader::Shape{sink_->page, transform_.mapRect(QRectF(rects[i])), false};
        }
        void drawEllipse(const QRectF& r) override
        {
            sink_->shapes << PageReader::Shape{sink_->page, transform_.mapRect(r), true};
        }
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const qreal size =
                item.font().pixelSize() > 0 ? item.font().pixelSize() : item.font().pointSizeF() * 600 / 72;
            sink_->texts << PageReader::Text{sink_->page, transform_.map(p), item.text(), size * transform_.m22()};
        }
        Type type() const override { return User; }

    private:
        PageReader* sink_;
        QTransform transform_;
        qreal penWidth_ = 1;
    };

    Engine engine_;
};

void PageReader::Read(const QPicture& picture, int n)
{
    page = n;
    PaperDevice paper(this);
    QPainter painter(&paper);
    PlayPicture(painter, 0, 0, picture);
}

void PageReader::ReadPrinted(const TPrinterPreview& recorder, int n)
{
    page = n;
    PaperDevice paper(this);
    QPainter painter(&paper);
    recorder.DrawPage(painter, n);
}

// A printer for tests: its printers and whether its device opens are set
// by the test; what it prints is read by a PageReader.
class FakePrinter : public TPlatformPrinter {
public:
    QStringList names;
    bool deviceOpens = true;
    // A printer that passes the device check and then fails: it starts no
    // document, refuses page refusedPage, or refuses the finished document.
    bool beginFails = false;
    int refusedPage = 0;
    bool endFails = false;
    int selected = -1;
    bool defaultSelected = false;
    int documents = 0;
    PageReader paper;
    PaperDevice device{&paper};

    QStringList Printers() const override { return names; }
    QList<QPageSize::PageSizeId> PageSizes() const override { return {QPageSize::A4, QPageSize::A3}; }
    int PrinterIndex() const override { return selected; }
    void SetPrinterIndex(int index) override { selected = index; }
    void SelectDefault() override
    {
        defaultSelected = true;
        selected = names.isEmpty() ? -1 : 0;
    }
    bool SelectByName(const QString& device) override
    {
        selected = int(names.indexOf(device));
        return selected >= 0;
    }
    QPaintDevice* Device() override { return deviceOpens ? &device : nullptr; }
    QPainter* BeginDoc() override
    {
        if (!deviceOpens || beginFails)
            return nullptr;
        ++documents;
        paper.page = 1;
        painter_ = std::make_unique<QPainter>(&device);
        return painter_.get();
    }
    bool NewPage() override
    {
        if (paper.page + 1 == refusedPage)
            return false;
        ++paper.page;
        return true;
    }
    bool EndDoc() override
    {
        painter_.reset();
        return !endFails;
    }
    void Abort() override { painter_.reset(); }
    bool Printing() const override { return painter_ != nullptr; }
    QPainter* Canvas() override { return painter_.get(); }
    int PageNumber() const override { return painter_ ? paper.page : 0; }

private:
    std::unique_ptr<QPainter> painter_;
};
