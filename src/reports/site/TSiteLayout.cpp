/*
 * Applies a site's settings to a report document: layout, fonts, incomplete markers, pictures and
 * exam lines. Methods fetch the site record through Site() and work on that copy, and changes go
 * to FDocument either directly or through FRules. Inserting a marker and finding one both start
 * from IncMarkerText(), so the two agree on the text. The search keeps its state between calls in
 * FTimedSearch and in the caller's findStarted flag. The dictation player is optional; with it,
 * timed markers can record a position and return to it.
 */
#include "reports/site/TSiteLayout.h"

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/StartupSettings.h"
#include "common/TextUtils.h"
#include "reports/layout/TPaginator.h"
#include "reports/model/PictureFiles.h"
#include "server/TDictationPlayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTime>
#include <cmath>

namespace vmr::reports {

namespace {

const QString kIncomplete = QStringLiteral("<Incomplete>");
const QString kTimedPrefix = QStringLiteral("<INC ");
// "<INC hh:mm:ss>"
constexpr int kTimedMarkerLength = 14;

QString SameFolder(const QString& folder)
{
    // The canonical path resolves links but is empty for a missing folder, which would make any
    // two missing folders look equal, so those compare by cleaned absolute path.
    const QFileInfo info(folder);
    return info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

TSiteLayout::TSiteLayout(TReportDocument& document, TReportRules& rules) : FDocument(document), FRules(rules)
{
}

std::optional<TSiteSettings> TSiteLayout::Site() const
{
    return FRecords ? FRecords->Site() : std::nullopt;
}

bool TSiteLayout::ApplyPageLayout(bool withFont)
{
    const auto site = Site();
    if (!site)
        return false;
    // The margins and sizes are a row of plain doubles, so the compiler will not notice two
    // swapped arguments; keep the order in step with SetPageLayout.
    FRules.SetPageLayout(FDocument, site->Landscape, site->LeftMargin, site->RightMargin, site->TopMargin,
        site->BottomMargin, site->HeaderMargin, site->FooterMargin, site->PageWidth, site->PageHeight);
    FRules.SetSecondPageMargins(
        FDocument, site->Left2Margin, site->Right2Margin, site->Top2Margin, site->Bottom2Margin);
    if (withFont)
        FRules.SetDefaultFont(FDocument, site->FontName, site->PointSize);
    FDocument.SetModified(true);
    return true;
}

void TSiteLayout::ApplyHeaderFlags()
{
    TPrintHeaderFooter& flag = FDocument.PrintParameter.PrintHeaderFooter;
    // Set before the site is read, so that a missing record gives headers on all pages and not the
    // previous setting.
    flag = TPrintHeaderFooter::wprOnAllPages;
    const auto site = Site();
    if (!site)
        return;
    if (site->NoPg1Head)
        flag = TPrintHeaderFooter::wprNotOnFirstPage;
    // Tested last, so it wins when both flags are set: headers then appear on the first page only.
    if (site->NoPg2Head)
        flag = TPrintHeaderFooter::wprOnlyOnFirstPage;
}

void TSiteLayout::ApplyDefaultTabStop()
{
    int tab = 360;
    // The site's value is in inches and a twip is 1/1440 inch, so 0.5 gives 720. Zero or a
    // negative size keeps the 360 twips, a quarter inch.
    if (const auto site = Site(); site && site->TabSize > 0)
        tab = static_cast<int>(std::lround(site->TabSize * 1440));
    FDocument.Header.DefaultTabstop = tab;
    FDocument.SetModified(true);
}

int TSiteLayout::ApplyPrintLayout(int reserved)
{
    ApplyPageLayout(true);
    ApplyHeaderFlags();
    const auto site = Site();
    if (!site)
        return 0;
    int orphanLines = 0;
    // Orphan control needs both a reserved value of 0 and the setting AUTOMATIC in any case;
    // otherwise the result stays 0.
    if (reserved == 0
        && site->OrphanCtrl.trimmed().compare(QLatin1String("AUTOMATIC"), Qt::CaseInsensitive) == 0)
        orphanLines = site->MinLines;
    if (site->Landscape)
        FDocument.Header.Landscape = true;
    return orphanLines;
}

int TSiteLayout::PageCount() const
{
    // A new paginator is built for each call, so the count reflects the body as it is now.
    // FitToPage depends on this after each size change, and pays for a full layout each time.
    return TPaginator(FDocument, FRules.LayoutOptions(FDocument)).PageCount();
}

void TSiteLayout::FitToPage()
{
    const auto site = Site();
    if (!site)
        return;
    if (!site->FitToPage)
        throw common::EVmrError(QStringLiteral("This site does not allow Fit-to-Page"));
    const int pages = PageCount();
    if (pages <= 1)
        throw common::EVmrError(QStringLiteral("Report already fits on one page!"));
    // The loop below lowers the size before it tests the limit, so it must not start at or below
    // the minimum.
    if (site->MinFont >= site->PointSize)
        throw common::EVmrError(QStringLiteral("Report already using minimum font size"));
    QTextCursor all(&FDocument.Body());
    all.select(QTextCursor::Document);
    auto setSize = [&all](int size) {
        QTextCharFormat format;
        format.setFontPointSize(size);
        all.mergeCharFormat(format);
    };
    int size = site->PointSize;
    int count = pages;
    // Stops at the first size that saves a page. With size 12, minimum 9 and 3 pages it tries 11,
    // 10 and 9, and ends early once the count is 2.
    do {
        --size;
        setSize(size);
        count = PageCount();
    } while (count >= pages && size > site->MinFont);
    // No page was saved even at the minimum, so the site's size goes back on the body.
    // DefaultFontSize is set in both branches to match the size the body ends up with.
    if (count >= pages) {
        FRules.DefaultFontSize = site->PointSize;
        setSize(site->PointSize);
    } else {
        FRules.DefaultFontSize = size;
    }
}

QString TSiteLayout::IncMarkerText() const
{
    const auto site = Site();
    if (!site)
        return {};
    const QString marker = site->IncMarker.trimmed();
    if (marker.isEmpty())
        return kIncomplete;
    if (marker.compare(QLatin1String("(underscores)"), Qt::CaseInsensitive) == 0)
        return common::RepeatChar(QLatin1Char('_'), 8);
    return marker;
}

bool TSiteLayout::IsTimedMarker(const QString& text)
{
    // The letters are a literal pattern in the site setting, not a time; NewIncMarkerText() puts
    // the real time in its place.
    return text.compare(QLatin1String("<INC HH:MM:SS>"), Qt::CaseInsensitive) == 0;
}

QTextCursor TSiteLayout::FindNextIncMarker(const QTextCursor& from, bool& findStarted, bool positionPlayer)
{
    FIncMarker = IncMarkerText();
    QString search = FIncMarker;
    // A search has two passes, plain markers first and timed ones second, and FTimedSearch tells
    // which pass this call continues. A site with the timed pattern still gets a plain pass for
    // "<Incomplete>", which NewIncMarkerText() inserts when it has no usable position.
    if (FTimedSearch)
        search = kTimedPrefix;
    else if (IsTimedMarker(FIncMarker))
        search = kIncomplete;
    QTextDocument& body = FDocument.Body();
    // Continuing from the selection's end keeps the search from finding the marker it has just
    // selected.
    const int start = findStarted && !from.isNull() ? from.selectionEnd() : 0;
    QTextCursor found = search.isEmpty() ? QTextCursor() : body.find(search, start);
    findStarted = !found.isNull();
    // The plain pass is used up, so the timed pass starts within the same call, from the top of
    // the body. This also happens when the search text is empty.
    if (found.isNull() && !FTimedSearch) {
        FTimedSearch = true;
        search = kTimedPrefix;
        found = body.find(search, 0);
        findStarted = !found.isNull();
    }
    if (found.isNull()) {
        // Only a timed pass can get here, so this switches back to the plain pass for the next
        // call.
        FTimedSearch = !FTimedSearch;
        return found;
    }
    // For a timed marker only the prefix was matched, so the selection is widened to all 14
    // characters, up to the closing bracket. The end is capped at the last valid cursor position
    // in case the marker is cut off at the end of the body.
    const int length = search == kTimedPrefix ? kTimedMarkerLength : static_cast<int>(search.size());
    const int begin = found.selectionStart();
    found.setPosition(begin);
    found.setPosition(std::min(begin + length, body.characterCount() - 1), QTextCursor::KeepAnchor);
    if (search == kTimedPrefix && positionPlayer && FPlayer) {
        // The time follows the five characters of the prefix: "<INC 00:01:05>" gives 00:01:05, or
        // 65000 ms. Text that is not a valid time leaves the player where it is.
        const QTime time = QTime::fromString(found.selectedText().mid(5, 8), QStringLiteral("HH:mm:ss"));
        if (time.isValid())
            FPlayer->SetPositionMs(time.msecsSinceStartOfDay());
    }
    return found;
}

QString TSiteLayout::NewIncMarkerText() const
{
    const QString text = IncMarkerText();
    if (!IsTimedMarker(text) || !FPlayer)
        return text;
    const auto order = FRecords ? FRecords->Order() : std::nullopt;
    const auto position = FPlayer->PositionMs();
    // Without the player's position a time would send the typist to the wrong place.
    if (FPlayer->CurrentJob() != (order ? order->VmrJob : QString()) || !position)
        return kIncomplete;
    // QTime covers a single day, so the position wraps at 24 hours. 3725000 ms becomes "<INC
    // 01:02:05>".
    return kTimedPrefix
        + QTime::fromMSecsSinceStartOfDay(static_cast<int>(*position % 86400000))
              .toString(QStringLiteral("HH:mm:ss"))
        + QLatin1Char('>');
}

QTextCharFormat TSiteLayout::InsertIncMarker(QTextCursor& cursor, const QTextCharFormat& typing) const
{
    const QString text = NewIncMarkerText();
    const auto site = Site();
    // Text that is already bold needs no change, and without a site record the marker is bold by
    // default.
    const bool bold = typing.fontWeight() < QFont::Bold && (!site || site->IncBold);
    QTextCharFormat marker = typing;
    if (bold)
        marker.setFontWeight(QFont::Bold);
    // One edit block makes the three insertions a single undo step. The blanks take the typing
    // format, so the marker's bold does not spread to them.
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral(" "), typing);
    cursor.insertText(text, marker);
    cursor.insertText(QStringLiteral(" "), typing);
    cursor.endEditBlock();
    FDocument.SetModified(true);
    return typing;
}

QString TSiteLayout::SitePictureFolder() const
{
    const auto site = Site();
    if (!site || site->Site.trimmed().isEmpty())
        return {};
    const QString sites = common::AddBackslash(common::gSitesPath);
    const QString code = site->Site.trimmed();
    const QStringList entries = QDir(sites).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The folder's own spelling is returned, which matters where file names are case-sensitive:
    // code "abc" finds "Abc". The upper-cased path further down may not exist yet;
    // TakeSitePicture() creates it.
    for (const QString& entry : entries)
        if (entry.compare(code, Qt::CaseInsensitive) == 0)
            return sites + entry + QLatin1Char('/');
    return sites + code.toUpper() + QLatin1Char('/');
}

QString TSiteLayout::TakeSitePicture(const QString& chosen) const
{
    const QString name = common::FileNameOnly(chosen).trimmed();
    const QString cr = QStringLiteral("\r");
    if (name.contains(QLatin1Char(' ')))
        throw common::EVmrError(QStringLiteral("Graphic file:  ") + name + cr + cr
            + QStringLiteral("File name contains blanks.") + cr + cr
            + QStringLiteral("Rename the file without any blank characters before inserting."));
    const QString folder = SitePictureFolder();
    if (folder.isEmpty())
        throw common::EVmrError(QStringLiteral("No site is set up for site pictures"));
    const QString target = folder + name;
    // A picture chosen from the site folder itself must not be copied onto itself. Ignoring case
    // treats two spellings of one folder as the same.
    if (SameFolder(common::DirectoryOf(chosen)).compare(SameFolder(folder), Qt::CaseInsensitive) != 0) {
        common::EnsureDirectoryEx(folder);
        if (!common::CopyFileChecked(chosen, target))
            throw common::EVmrError(
                QStringLiteral("Cannot copy ") + chosen + QStringLiteral(" to ") + folder);
    }
    return target;
}

bool TSiteLayout::InsertSitePicture(QTextCursor& cursor, int which) const
{
    const auto site = Site();
    if (!site)
        return false;
    const QString name = (which == 1 ? site->Bitmap1 : site->Bitmap2).trimmed();
    if (name.isEmpty())
        return false;
    InsertPictureFile(cursor, SitePictureFolder() + name, false);
    FDocument.SetModified(true);
    return true;
}

QString TSiteLayout::InsertFileOptions()
{
    return QStringLiteral("AUTO")
        + QStringLiteral("-IgnorePageSize,-IgnorePageMargins,-IgnoreDefaultTabStop,-IgnoreColorTable,")
        + QStringLiteral("-IgnoreFonts,") + QStringLiteral("-IgnoreFontSize,");
}

bool TSiteLayout::ApplySiteFontToAll()
{
    const auto site = Site();
    if (!site)
        return false;
    QTextCursor all(&FDocument.Body());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    if (!site->FontName.trimmed().isEmpty())
        format.setFontFamilies({site->FontName.trimmed()});
    if (site->PointSize > 0)
        format.setFontPointSize(site->PointSize);
    // Merging changes only the properties set above, so bold, italics and the like survive, and an
    // empty font name or a size of 0 leaves that property alone.
    all.mergeCharFormat(format);
    FDocument.SetModified(true);
    return true;
}

QString TSiteLayout::ExamLines(const QString& orderNo) const
{
    // Uses FRecords without a test; OrderAndExamLines() has already checked it.
    const auto exam = FRecords->FindExam(orderNo);
    if (!exam)
        return {};
    const QString order = exam->OrderNo.trimmed();
    // Up to one exam, the record's own description is the line. With more, each entry of Exams
    // gives a line from one of its fields separated by ^.
    if (exam->ExamCount <= 1)
        return order + QLatin1Char(' ') + exam->ExamDesc.trimmed() + QLatin1Char('\r');
    QString lines;
    for (const QString& line : exam->Exams)
        lines += order + QLatin1Char(' ') + common::FieldOf(line, 1, QLatin1Char('^')) + QLatin1Char('\r');
    return lines;
}

QString TSiteLayout::OrderAndExamLines() const
{
    if (!FRecords || !FRecords->ExamsOpen())
        return {};
    const auto order = FRecords->Order();
    if (!order)
        return {};
    QString lines = ExamLines(order->OrderNo.trimmed());
    // Blank entries are skipped, and a listed order without an exam record adds nothing.
    for (const QString& listed : order->Orders)
        if (!listed.trimmed().isEmpty())
            lines += ExamLines(listed.trimmed());
    return lines;
}

QString TSiteLayout::WordSplittingCharacters(const QString& folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("delimiters.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("/-");
    QString first = QString::fromLocal8Bit(file.readLine());
    // Only the line end is removed, since a blank in the line may itself be a delimiter. An empty
    // first line gives an empty result, not the "/-" default.
    while (first.endsWith(QLatin1Char('\n')) || first.endsWith(QLatin1Char('\r')))
        first.chop(1);
    return first;
}

} // namespace vmr::reports
