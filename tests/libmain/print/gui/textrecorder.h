#pragma once

#include "tests/libmain/print/engine/pagereader.h"

#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTransform>

// A page of paper for tests: a paint device that keeps every text drawn on
// it with its page and place, so a test reads a printout as the user would.
// Pages are A4 at 300 dots per inch unless resized.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        int page;
        QPointF at; // device units, after the painter's transform
        QString text;
    };

    TextRecorder() : engine_(this) {}
    ~TextRecorder() override = default;

    QList<Text> texts;
    int page = 1;
    int width = 2480;
    int height = 3508;

    // Starts the next page, as a printer's newPage does.
    bool NewPage()
    {
        ++page;
        return true;
    }
    QStringList PageTexts(int number) const
    {
        QStringList out;
        for (const Text& t : texts)
            if (t.page == number)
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
    QRect PageRect() const { return QRect(0, 0, width, height); }

    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&engine_); }

protected:
    int metric(PaintDeviceMetric metric) const override { return PaperMetric(metric, width, height, 300); }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* device) : QPaintEngine(AllFeatures), device_(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                transform_ = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawLines(const QLineF*, int) override {}
        void drawRects(const QRectF*, int) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            device_->texts << Text{device_->page, transform_.map(p), item.text()};
        }
        Type type() const override { return User; }

    private:
        TextRecorder* device_;
        QTransform transform_;
    };

    Engine engine_;
};
