#pragma once

#include "platform/exception.h"

#include <QString>
#include <QStringList>

class QPaintDevice;
class QPainter;
class TPlatformPrinter;

// A printer error ("Printer index out of range").
class EPrinter : public Exception {
public:
    using Exception::Exception;
};

// The geometry of every page the suite prints: the printable area of an A4
// sheet at 600 pixels per inch (198 × 285 mm), with the sheet's
// non-printable border of 130 pixels across and 150 down. Pages are laid
// out on it whatever printer is installed, so they break alike everywhere.
inline constexpr int kPageWidthPortrait = 4676;
inline constexpr int kPageHeightPortrait = 6744;
inline constexpr int kPageOffsetX = 130;
inline constexpr int kPageOffsetY = 150;
inline constexpr int kPageMillimetresShort = 198;
inline constexpr int kPageMillimetresLong = 285;

// A thin printer interface: every operation forwards to the platform
// printer (PlatformPrinter()). The page recorder derives from it and
// records instead. Canvas positions are printer pixels of the page geometry
// above.
class TVirtualPrinter {
public:
    TVirtualPrinter() = default;
    virtual ~TVirtualPrinter() = default;
    TVirtualPrinter(const TVirtualPrinter&) = delete;
    TVirtualPrinter& operator=(const TVirtualPrinter&) = delete;

    virtual bool GetAborted();
    virtual QPainter* GetCanvas();
    virtual int GetCapabilities();
    virtual QStringList GetFonts();
    // The printer's device; nullptr when it cannot be opened.
    virtual QPaintDevice* GetHandle();
    virtual int GetNumCopies();
    // 0 portrait, 1 landscape.
    virtual int GetOrientation();
    virtual int GetPageHeight();
    virtual int GetPageNumber();
    virtual int GetPageWidth();
    virtual int GetPrinterIndex();
    virtual QStringList GetPrinters();
    virtual bool GetPrinting();
    virtual QString GetTitle();
    virtual void SetNumCopies(int copies);
    virtual void SetOrientation(int orientation);
    virtual void SetPrinterIndex(int index);
    virtual void SetTitle(const QString& title);
    virtual void Abort();
    virtual void BeginDoc();
    virtual void EndDoc();
    virtual void NewPage();
    // Device, driver and port of the selected printer (the driver and the
    // port are empty: the print system knows printers by name).
    virtual void GetPrinter(QString& device, QString& driver, QString& port);
    virtual void SetPrinter(const QString& device, const QString& driver, const QString& port);
    // -1 the system's default printer, 0 .. count - 1 a printer of the
    // list; anything else throws EPrinter "Printer index out of range".
    virtual void SelectPrinter(int index);
    // Reads the printer list again.
    virtual void Refresh();

protected:
    // The platform printer the operations forward to.
    virtual TPlatformPrinter& Printer();
};
