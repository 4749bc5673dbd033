// The RTF reader on arbitrary bytes: no crash, no hang, no memory blow-up. What it reads is
// written back and read again, so the writer sees every model the reader can make, and written
// as fixed-width text.
#include "reports/plaintext/TWPVmrWriter.h"
#include "reports/rtf/TRTFReader.h"
#include "reports/rtf/TRTFWriter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

using namespace vmr::reports;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    TReportDocument document;
    TRTFReader().Read(buffer, document);

    TWPVmrWriter().Write(document);
    QByteArray written = TRTFWriter().Write(document);
    QBuffer again(&written);
    again.open(QIODevice::ReadOnly);
    TReportDocument reread;
    TRTFReader().Read(again, reread);
    return 0;
}
