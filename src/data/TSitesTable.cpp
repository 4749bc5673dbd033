/*
 * Describes the SITES table to its base class: the table name, one index on the upper-cased SITE,
 * and the columns. FindSite puts its argument into the same upper-case form as that index, so the
 * two must change together.
 */
#include "TSitesTable.h"

namespace vmr::data {

TSitesTable::TSitesTable() : TOrnAdsTable(QStringLiteral("SITES"))
{
    TableName = QStringLiteral("SITES");
    FRequiredIndexes = {{FPrimaryIndex, QStringLiteral("UPPER(SITE)"), QString(), true, false}};
}

void TSitesTable::DefineFields()
{
    // Starting from an empty list keeps a second call from adding every column twice.
    FFieldDefs.clear();
    AddField(QStringLiteral("SITE"), QStringLiteral("C"), 10, 0);
    // These thirteen columns share one type and size. No name is longer than ten characters, so
    // right2_Mar lacks the final g of left2_Marg; code reading it must use that spelling.
    for (const char* name : {"left_marg", "right_marg", "top_marg", "bot_marg", "head_marg", "foot_marg",
             "pagewidth", "pageheight", "left2_Marg", "right2_Mar", "top2_Marg", "bot2_Marg", "tabsize"})
        AddField(QLatin1String(name), QStringLiteral("N"), 6, 3);
    AddField(QStringLiteral("landscape"), QStringLiteral("L"), 1, 0);
    AddField(QStringLiteral("FontName"), QStringLiteral("C"), 40, 0);
    AddField(QStringLiteral("PointSize"), QStringLiteral("I"), 4, 0);
    AddField(QStringLiteral("NoPg1Head"), QStringLiteral("L"), 1, 0);
    AddField(QStringLiteral("NoPg2Head"), QStringLiteral("L"), 1, 0);
    AddField(QStringLiteral("OrphanCtrl"), QStringLiteral("C"), 10, 0);
    AddField(QStringLiteral("MinLines"), QStringLiteral("I"), 4, 0);
    AddField(QStringLiteral("IncMarker"), QStringLiteral("C"), 40, 0);
    AddField(QStringLiteral("FITTOPAGE"), QStringLiteral("L"), 1, 0);
    AddField(QStringLiteral("MINFONT"), QStringLiteral("N"), 2, 0);
    AddField(QStringLiteral("INCBOLD"), QStringLiteral("L"), 1, 0);
    AddField(QStringLiteral("CONVERT"), QStringLiteral("L"), 1, 0);
    AddField(QStringLiteral("BITMAP1"), QStringLiteral("C"), 60, 0);
    AddField(QStringLiteral("BITMAP2"), QStringLiteral("C"), 60, 0);
}

bool TSitesTable::FindSite(const QString& site)
{
    // " main " is looked up as "MAIN".
    return FindKey({site.trimmed().toUpper()});
}

} // namespace vmr::data
