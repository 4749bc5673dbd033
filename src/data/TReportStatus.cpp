/*
 * Supplies a fixed list of report status codes, each joined to its description by an equals sign,
 * and the process-wide pointer through which other code can share it.
 */
#include "data/TReportStatus.h"

namespace vmr::data {

// Null until assigned, so it must be set before anything dereferences it.
std::unique_ptr<TReportStatus> gReportStatus;

TReportStatus::TReportStatus()
    : FEntries{QStringLiteral("UN=UNTYPED"), QStringLiteral("UH=HOLD"), QStringLiteral("UE=EXPORTED"),
        QStringLiteral("ND=NO DICTATION"), QStringLiteral("TR=TRANSCRIBED"), QStringLiteral("NR=ON REVIEW"),
        QStringLiteral("RH=REVIEW HOLD"), QStringLiteral("SR=SITE REVIEW"),
        QStringLiteral("PR=PROVIDER REVIEW"), QStringLiteral("RC=REVIEW COMPLETE"),
        QStringLiteral("ES=ON E-SIGN"), QStringLiteral("DP=DISTRIB PENDING"), QStringLiteral("DE=DELIVERED"),
        QStringLiteral("AL=ALL"), QStringLiteral("AU=ALL UNTYPED"), QStringLiteral("UD=UNDELIVERED"),
        QStringLiteral("RD=DELETED")}
{
}

} // namespace vmr::data
