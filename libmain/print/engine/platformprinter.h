#pragma once

#include <QList>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <memory>

class QPaintDevice;
class QPainter;

// The printer behind the page recorder. This base is "no printer
// installed": an empty list, no device, no document. The windows layer
// installs one over the system's printers; "Сохранить в PDF" and the tests
// use a PDF file as a printer (TPdfPrinter).
//
// A document's painter draws in the recorder's geometry: 600 pixels per
// inch, the origin at the top left of the printable area, so a recorded page
// is replayed on it unchanged.
class TPlatformPrinter {
public:
    virtual ~TPlatformPrinter() = default;

    virtual QStringList Printers() const { return {}; }
    // -1 when there is none.
    virtual int PrinterIndex() const { return -1; }
    virtual void SetPrinterIndex(int index) { Q_UNUSED(index); }
    virtual void SelectDefault() {}
    // Selects the printer of that device name; false when there is none.
    virtual bool SelectByName(const QString& device)
    {
        Q_UNUSED(device);
        return false;
    }

    // The printer's device, or nullptr when it cannot be opened (the
    // "device context" the printer check asks for).
    virtual QPaintDevice* Device() { return nullptr; }

    virtual int Copies() const { return copies_; }
    virtual void SetCopies(int copies) { copies_ = copies; }
    // 0 portrait, 1 landscape.
    virtual int Orientation() const { return orientation_; }
    virtual void SetOrientation(int orientation) { orientation_ = orientation; }
    // The paper sizes the printer takes, in its order, and the one set.
    virtual QList<QPageSize::PageSizeId> PageSizes() const { return {}; }
    virtual QPageSize::PageSizeId PageSize() const { return pageSize_; }
    virtual void SetPageSize(QPageSize::PageSizeId id) { pageSize_ = id; }
    virtual QString Title() const { return title_; }
    virtual void SetTitle(const QString& title) { title_ = title; }

    // A document: nullptr (and nothing started) when the printer cannot
    // start one; the painter lives until EndDoc or Abort.
    virtual QPainter* BeginDoc() { return nullptr; }
    virtual bool NewPage() { return false; }
    virtual bool EndDoc() { return false; }
    virtual void Abort() {}
    virtual bool Printing() const { return false; }
    virtual bool Aborted() const { return false; }
    // The painter of the open document, else nullptr.
    virtual QPainter* Canvas() { return nullptr; }
    // The page being printed, 1 for the first; 0 without a document.
    virtual int PageNumber() const { return 0; }

private:
    int copies_ = 1;
    int orientation_ = 0;
    QPageSize::PageSizeId pageSize_ = QPageSize::A4;
    QString title_;
};

// A printer that prints on a paint device of its own: the document's
// painter, its pages and its abort are kept here; the painter draws in the
// page geometry, scaled to the device's resolution.
class TDevicePrinter : public TPlatformPrinter {
public:
    TDevicePrinter();
    ~TDevicePrinter() override;

    QPainter* BeginDoc() override;
    bool NewPage() override;
    bool EndDoc() override;
    void Abort() override;
    bool Printing() const override { return painter_ != nullptr; }
    bool Aborted() const override { return aborted_; }
    QPainter* Canvas() override { return painter_.get(); }
    int PageNumber() const override { return painter_ ? page_ : 0; }

protected:
    // The device a document begins on; nullptr when none can start.
    virtual QPaintDevice* StartDevice() = 0;
    virtual bool NextDevicePage() = 0;
    // Called while the painter still paints, before an abort ends it.
    virtual void AbortDevice() {}
    // After the document ended (aborted or not).
    virtual void DeviceEnded(bool aborted) { Q_UNUSED(aborted); }

private:
    std::unique_ptr<QPainter> painter_;
    int page_ = 0;
    bool aborted_ = false;
};

// The installed printer (not owned; nullptr puts back "no printer"); the
// previous one is returned. Recorders created afterwards use it.
TPlatformPrinter* SetPlatformPrinter(TPlatformPrinter* printer);
TPlatformPrinter& PlatformPrinter();
