/*
 * Reads site, order and exam records from database tables and hands them over as plain structs.
 * The tables are used in place: Site() and FindExam() move their table to the row they look up,
 * while Order() takes the row its table is already on. A table that is null or not active counts
 * as not open and gives no record.
 */
#include "reports/site/TTableSiteRecords.h"

#include "data/TExamsTable.h"
#include "data/TOrdersTable.h"
#include "data/TSitesTable.h"

namespace vmr::reports {

namespace {

QStringList MemoLines(data::TOrnAdsTable& table, const QString& field)
{
    // The table loads the memo into its own FMemoLines; returning by value gives the record lines
    // that a later memo read cannot change.
    table.SaveMemoToStrings(field);
    return table.FMemoLines;
}

} // namespace

// Any of the three tables may be null, since each read tests its pointer first. They must outlive
// this object as long as it is used.
TTableSiteRecords::TTableSiteRecords(
    data::TSitesTable* sites, QString siteCode, data::TOrdersTable* orders, data::TExamsTable* exams)
    : FSites(sites), FSiteCode(std::move(siteCode)), FOrders(orders), FExams(exams)
{
}

// Reads the current row, so the caller must have placed the table on the site first, as Site()
// does.
TSiteSettings TTableSiteRecords::ReadSite(data::TSitesTable& sites)
{
    auto real = [&sites](const char* field) { return sites.vReal(QLatin1String(field)); };
    auto flag = [&sites](const char* field) { return sites.vBool(QLatin1String(field)); };
    auto text = [&sites](const char* field) { return sites.vStr(QLatin1String(field)).trimmed(); };
    auto whole = [&sites](const char* field) { return static_cast<int>(sites.vInt(QLatin1String(field))); };
    TSiteSettings site;
    site.Site = text("SITE");
    site.LeftMargin = real("left_marg");
    site.RightMargin = real("right_marg");
    site.TopMargin = real("top_marg");
    site.BottomMargin = real("bot_marg");
    site.HeaderMargin = real("head_marg");
    site.FooterMargin = real("foot_marg");
    site.PageWidth = real("pagewidth");
    site.PageHeight = real("pageheight");
    site.Landscape = flag("landscape");
    site.Left2Margin = real("left2_Marg");
    // Field names must match the table exactly, including this shorter ending; the neighbouring
    // names end in Marg.
    site.Right2Margin = real("right2_Mar");
    site.Top2Margin = real("top2_Marg");
    site.Bottom2Margin = real("bot2_Marg");
    site.FontName = text("FontName");
    site.PointSize = whole("PointSize");
    site.NoPg1Head = flag("NoPg1Head");
    site.NoPg2Head = flag("NoPg2Head");
    site.OrphanCtrl = text("OrphanCtrl");
    site.MinLines = whole("MinLines");
    site.TabSize = real("tabsize");
    site.FitToPage = flag("FITTOPAGE");
    site.MinFont = whole("MINFONT");
    site.IncMarker = text("IncMarker");
    site.IncBold = flag("INCBOLD");
    site.Convert = flag("CONVERT");
    site.Bitmap1 = text("BITMAP1");
    site.Bitmap2 = text("BITMAP2");
    return site;
}

std::optional<TSiteSettings> TTableSiteRecords::Site()
{
    // The order of the tests matters: the lookup may run only on a table that exists and is
    // active.
    if (!FSites || !FSites->Active() || !FSites->FindSite(FSiteCode))
        return std::nullopt;
    return ReadSite(*FSites);
}

std::optional<TOrderRecord> TTableSiteRecords::Order()
{
    // With no row to stand on, empty or past the end, there is no current order to read.
    if (!FOrders || !FOrders->Active() || FOrders->IsEmpty() || FOrders->Eof())
        return std::nullopt;
    // The values fill TOrderRecord by position, so they must follow the order of its fields. The
    // same holds for TExamRecord in FindExam().
    return TOrderRecord{FOrders->vStr(QStringLiteral("ORDERNO")).trimmed(),
        MemoLines(*FOrders, QStringLiteral("ORDERS")), FOrders->vStr(QStringLiteral("VMRJOB")).trimmed()};
}

bool TTableSiteRecords::ExamsOpen()
{
    return FExams && FExams->Active();
}

std::optional<TExamRecord> TTableSiteRecords::FindExam(const QString& orderNo)
{
    if (!ExamsOpen() || !FExams->FindKey({orderNo}))
        return std::nullopt;
    return TExamRecord{FExams->vStr(QStringLiteral("ORDERNO")).trimmed(),
        FExams->vStr(QStringLiteral("EXAMDESC")).trimmed(),
        static_cast<int>(FExams->vInt(QStringLiteral("EXAMCOUNT"))),
        MemoLines(*FExams, QStringLiteral("EXAMS"))};
}

} // namespace vmr::reports
