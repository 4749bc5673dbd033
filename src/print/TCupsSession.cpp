#include "print/TCupsSession.h"

#include "print/EPrinterError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

// The PPD routines are the only way to read a queue's InputSlot choices with their texts
// on CUPS 2.4; they are marked deprecated there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace vmr::print {

namespace {

// Connecting and each request give up after this; a local scheduler answers at once.
constexpr int ConnectTimeoutMs = 5000;
constexpr double RequestTimeoutSeconds = 30.0;

struct TIppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using TIppPtr = std::unique_ptr<ipp_t, TIppDeleter>;

struct TDests {
    int Count = 0;
    cups_dest_t* List = nullptr;
    ~TDests() { cupsFreeDests(Count, List); }
};

QString LastCupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

bool CupsFailed()
{
    return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
}

QString Quoted(const QString& printer)
{
    return QLatin1Char('"') + printer + QLatin1Char('"');
}

QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

QByteArray JobUri(int jobId)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(
        HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", jobId);
    return QByteArray(uri);
}

ipp_t* JobRequest(ipp_op_t operation, int jobId)
{
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, JobUri(jobId).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

} // namespace

TCupsSession::TCupsSession()
{
    const char* server = cupsServer();
    const int port = ippPort();
    errno = 0;
    FHttp = httpConnect2(server, port, nullptr, AF_UNSPEC, cupsEncryption(), 1, ConnectTimeoutMs, nullptr);
    if (!FHttp) {
        const QString reason = cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE || !errno
            ? LastCupsError()
            : QString::fromLocal8Bit(std::strerror(errno));
        throw EPrinterError(QStringLiteral("The print system (CUPS at ") + ServerName()
                + QStringLiteral(") does not answer. Start the CUPS service or ask the "
                                 "administrator, then try again."),
            reason);
    }
    httpSetTimeout(FHttp, RequestTimeoutSeconds, nullptr, nullptr);
}

TCupsSession::~TCupsSession()
{
    httpClose(FHttp);
}

QString TCupsSession::ServerName()
{
    const QString server = QString::fromUtf8(cupsServer());
    if (server.startsWith(QLatin1Char('/')))
        return server;
    return server.contains(QLatin1Char(':')) ? server
                                             : server + QLatin1Char(':') + QString::number(ippPort());
}

QString TCupsSession::PrinterUri(const QString& printer) const
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
        "/printers/%s", Utf8(printer).constData());
    return QString::fromUtf8(uri);
}

QStringList TCupsSession::PrinterNames(QString& defaultName)
{
    TDests dests;
    dests.Count = cupsGetDests2(FHttp, &dests.List);
    if (dests.Count == 0 && CupsFailed() && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
        throw EPrinterError(
            QStringLiteral("The list of printers could not be read from the print system."), LastCupsError());
    QStringList names;
    defaultName.clear();
    for (int i = 0; i < dests.Count; ++i) {
        const cups_dest_t& dest = dests.List[i];
        if (dest.instance)
            continue;
        const QString name = QString::fromUtf8(dest.name);
        names.append(name);
        if (dest.is_default)
            defaultName = name;
    }
    return names;
}

TPrinterStatus TCupsSession::PrinterStatus(const QString& printer)
{
    static const char* const attributes[]
        = {"printer-state", "printer-state-message", "printer-state-reasons", "printer-is-accepting-jobs"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
        Utf8(PrinterUri(printer)).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
        static_cast<int>(std::size(attributes)), nullptr, attributes);
    TIppPtr response(cupsDoRequest(FHttp, request, "/"));

    TPrinterStatus status;
    status.CupsReason = LastCupsError();
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return status;
    if (!response || CupsFailed())
        throw EPrinterError(QStringLiteral("The state of printer ") + Quoted(printer)
                + QStringLiteral(" could not be read from the print system."),
            status.CupsReason);
    status.Exists = true;
    if (ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
        status.Stopped = ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    if (ipp_attribute_t* accepting
        = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        status.Accepting = ippGetBoolean(accepting, 0) != 0;
    if (ipp_attribute_t* message = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT))
        status.Message = QString::fromUtf8(ippGetString(message, 0, nullptr));
    if (ipp_attribute_t* reasons
        = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
        QStringList list;
        for (int i = 0; i < ippGetCount(reasons); ++i) {
            const QString reason = QString::fromUtf8(ippGetString(reasons, i, nullptr));
            if (reason != QLatin1String("none"))
                list.append(reason);
        }
        status.Reasons = list.join(QStringLiteral(", "));
    }
    return status;
}

QList<TTrayChoice> TCupsSession::Trays(const QString& printer, bool& ppd)
{
    char ppdFile[1024] = "";
    time_t modified = 0;
    const http_status_t got
        = cupsGetPPD3(FHttp, Utf8(printer).constData(), &modified, ppdFile, sizeof ppdFile);
    if (got == HTTP_STATUS_OK) {
        ppd = true;
        QList<TTrayChoice> trays = PpdTrays(QString::fromLocal8Bit(ppdFile));
        ::unlink(ppdFile);
        return trays;
    }
    if (got != HTTP_STATUS_NOT_FOUND)
        throw EPrinterError(
            QStringLiteral("The trays of printer ") + Quoted(printer) + QStringLiteral(" could not be read."),
            LastCupsError());
    ppd = false;
    return IppTrays(printer);
}

QList<TTrayChoice> TCupsSession::PpdTrays(const QString& ppdFile)
{
    QList<TTrayChoice> trays;
    ppd_file_t* ppd = ppdOpenFile(ppdFile.toLocal8Bit().constData());
    if (!ppd)
        throw EPrinterError(QStringLiteral("The printer's description (PPD) could not be read."),
            QString::fromUtf8(ppdErrorString(ppdLastError(nullptr))));
    if (ppd_option_t* slot = ppdFindOption(ppd, "InputSlot")) {
        for (int i = 0; i < slot->num_choices; ++i) {
            const ppd_choice_t& choice = slot->choices[i];
            TTrayChoice tray;
            tray.Choice = QString::fromUtf8(choice.choice);
            tray.DisplayName = choice.text[0] ? QString::fromUtf8(choice.text) : tray.Choice;
            trays.append(tray);
        }
    }
    ppdClose(ppd);
    return trays;
}

QList<TTrayChoice> TCupsSession::IppTrays(const QString& printer)
{
    TDests dests;
    dests.Count = cupsGetDests2(FHttp, &dests.List);
    cups_dest_t* dest = cupsGetDest(Utf8(printer).constData(), nullptr, dests.Count, dests.List);
    if (!dest)
        throw EPrinterError(QStringLiteral("Printer ") + Quoted(printer)
                + QStringLiteral(" does not exist any more. Choose another printer."),
            LastCupsError());
    QList<TTrayChoice> trays;
    cups_dinfo_t* info = cupsCopyDestInfo(FHttp, dest);
    if (!info)
        return trays;
    if (ipp_attribute_t* sources = cupsFindDestSupported(FHttp, dest, info, "media-source")) {
        for (int i = 0; i < ippGetCount(sources); ++i) {
            const char* keyword = ippGetString(sources, i, nullptr);
            if (!keyword)
                continue;
            const char* shown = cupsLocalizeDestValue(FHttp, dest, info, "media-source", keyword);
            trays.append({QString::fromUtf8(keyword), QString::fromUtf8(shown ? shown : keyword)});
        }
    }
    cupsFreeDestInfo(info);
    return trays;
}

int TCupsSession::SubmitHeldPdfJob(const QString& printer, const QString& title, const QString& pdfFile,
    const std::vector<std::pair<QString, QString>>& options)
{
    QFile file(pdfFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EPrinterError(QStringLiteral("The print file ") + pdfFile + QStringLiteral(" cannot be read."),
            file.errorString());

    cups_option_t* list = nullptr;
    int count = cupsAddOption("job-hold-until", "indefinite", 0, &list);
    for (const auto& [name, value] : options)
        count = cupsAddOption(Utf8(name).constData(), Utf8(value).constData(), count, &list);
    const QByteArray name = Utf8(printer);
    const int jobId = cupsCreateJob(FHttp, name.constData(), Utf8(title).constData(), count, list);
    cupsFreeOptions(count, list);
    if (jobId <= 0)
        throw EPrinterError(
            QStringLiteral("Printer ") + Quoted(printer) + QStringLiteral(" refused the print job."),
            LastCupsError());

    bool sent = cupsStartDocument(FHttp, name.constData(), jobId, Utf8(title).constData(), CUPS_FORMAT_PDF, 1)
        == HTTP_STATUS_CONTINUE;
    while (sent && !file.atEnd()) {
        const QByteArray block = file.read(64 * 1024);
        if (block.isEmpty() && file.error() != QFileDevice::NoError)
            sent = false;
        else
            sent = cupsWriteRequestData(FHttp, block.constData(), static_cast<size_t>(block.size()))
                == HTTP_STATUS_CONTINUE;
    }
    // Finishing also reads the scheduler's answer when sending broke off.
    const ipp_status_t finished = cupsFinishDocument(FHttp, name.constData());
    if (!sent || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const QString reason = LastCupsError();
        CancelJob(printer, jobId);
        throw EPrinterError(
            QStringLiteral("The document could not be sent to printer ") + Quoted(printer) + QLatin1Char('.'),
            reason);
    }
    return jobId;
}

void TCupsSession::ReleaseJob(int jobId)
{
    TIppPtr response(cupsDoRequest(FHttp, JobRequest(IPP_OP_RELEASE_JOB, jobId), "/jobs/"));
    if (CupsFailed())
        throw EPrinterError(
            QStringLiteral("Print job ") + QString::number(jobId) + QStringLiteral(" could not be started."),
            LastCupsError());
}

TJobStatus TCupsSession::JobStatus(int jobId)
{
    static const char* const attributes[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    ipp_t* request = JobRequest(IPP_OP_GET_JOB_ATTRIBUTES, jobId);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
        static_cast<int>(std::size(attributes)), nullptr, attributes);
    TIppPtr response(cupsDoRequest(FHttp, request, "/jobs/"));
    if (!response || CupsFailed())
        throw EPrinterError(QStringLiteral("The state of print job ") + QString::number(jobId)
                + QStringLiteral(" could not be read from the print system."),
            LastCupsError());
    TJobStatus status;
    if (ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM))
        status.State = ippGetInteger(state, 0);
    if (ipp_attribute_t* message
        = ippFindAttribute(response.get(), "job-printer-state-message", IPP_TAG_TEXT))
        status.PrinterMessage = QString::fromUtf8(ippGetString(message, 0, nullptr));
    if (ipp_attribute_t* reasons = ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD)) {
        QStringList list;
        for (int i = 0; i < ippGetCount(reasons); ++i)
            list.append(QString::fromUtf8(ippGetString(reasons, i, nullptr)));
        status.Reasons = list.join(QStringLiteral(", "));
    }
    return status;
}

void TCupsSession::CancelJob(int jobId)
{
    TIppPtr response(cupsDoRequest(FHttp, JobRequest(IPP_OP_CANCEL_JOB, jobId), "/jobs/"));
}

void TCupsSession::CancelJob(const QString& printer, int jobId)
{
    cupsCancelJob2(FHttp, Utf8(printer).constData(), jobId, 0);
}

} // namespace vmr::print

#pragma GCC diagnostic pop
