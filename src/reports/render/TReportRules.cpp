/*
 * Turns report settings into document state and saves the document in the chosen format. Variables
 * and inch values end up in the document's header, print parameters and default font, while the
 * second-page margins stay here and reach the paginator through a callback in the layout options.
 * Saving goes one of three ways: PDF through paginator and page renderer, a registered writer
 * class, or the RTF and HTML writer. On the last way picture links are changed in the live
 * document for the length of the save and then put back.
 */
#include "TReportRules.h"

#include "TPageRenderer.h"
#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/TextUtils.h"
#include "reports/model/DocumentProperties.h"
#include "reports/plaintext/TReportWriters.h"
#include "reports/rtf/DocumentFiles.h"

#include <QTextBlock>
#include <QTextCursor>
#include <cmath>
#include <vector>

namespace vmr::reports {

namespace {

// A static inside a function is built on first use, so the address is ready even when other static
// initialisation asks for it. It is shared by the whole process.
QString& WebAddress()
{
    static QString address = QStringLiteral("https://www.velmora.com/");
    return address;
}

// One picture character and the link it had before the save. Position stays right only while no
// text is inserted or removed, and Text is not owned.
struct TLinkChange {
    QTextDocument* Text;
    int Position;
    QString Link;
};

// Gives every linked picture of the texts the link it is saved with; returns the old links.
std::vector<TLinkChange> RewriteLinks(const std::vector<QTextDocument*>& texts, const TReportRules& rules)
{
    std::vector<TLinkChange> old;
    for (QTextDocument* text : texts) {
        // Changes are collected first and applied afterwards, because changing a format can split
        // or join the fragments being walked. Formats don't move characters, so the positions
        // hold.
        std::vector<TLinkChange> found;
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QString link = fragment.charFormat().stringProperty(Prop::ImageLinkFile);
                // Neighbouring pictures with equal formats share one fragment; each picture is one
                // character, so each gets an entry of its own.
                if (fragment.charFormat().isImageFormat() && !link.isEmpty())
                    for (int i = 0; i < fragment.length(); ++i)
                        found.push_back({text, fragment.position() + i, link});
            }
        QTextCursor cursor(text);
        for (const TLinkChange& change : found) {
            const QString saved = rules.SavedImageLink(change.Link);
            // Links that stay the same are neither touched nor recorded, so RestoreLinks handles
            // just the changed ones.
            if (saved == change.Link)
                continue;
            cursor.setPosition(change.Position);
            cursor.setPosition(change.Position + 1, QTextCursor::KeepAnchor);
            // The format holds this one property, so merging it leaves the picture's size and
            // other properties alone.
            QTextCharFormat format;
            format.setProperty(Prop::ImageLinkFile, saved);
            cursor.mergeCharFormat(format);
            old.push_back(change);
        }
    }
    return old;
}

void RestoreLinks(const std::vector<TLinkChange>& old)
{
    for (const TLinkChange& change : old) {
        QTextCursor cursor(change.Text);
        cursor.setPosition(change.Position);
        cursor.setPosition(change.Position + 1, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setProperty(Prop::ImageLinkFile, change.Link);
        cursor.mergeCharFormat(format);
    }
}

} // namespace

int TReportRules::InchesToTwips(double inches)
{
    const double twips = std::round(inches * 1440.0);
    // Written as a negated comparison so that NaN ends here too, and not in the cast to int, which
    // is undefined for values out of range. 8.5 inches give 12240 twips.
    if (!(twips > -2e9))
        return -2000000000;
    return twips > 2e9 ? 2000000000 : static_cast<int>(twips);
}

QString TReportRules::ProductWebAddress()
{
    return WebAddress();
}

void TReportRules::SetProductWebAddress(const QString& address)
{
    WebAddress() = address;
}

void TReportRules::ApplyReportVariables(TReportDocument& document)
{
    const TRTFVariables& variables = document.RTFVariables;
    // With neither variable set to "1", an earlier choice is reset to all pages.
    TPrintHeaderFooter where = TPrintHeaderFooter::wprOnAllPages;
    if (variables.Value(QStringLiteral("NoPg1Head")) == QLatin1String("1"))
        where = TPrintHeaderFooter::wprNotOnFirstPage;
    if (variables.Value(QStringLiteral("NoPg2Head")) == QLatin1String("1"))
        where = TPrintHeaderFooter::wprOnlyOnFirstPage;
    document.PrintParameter.PrintHeaderFooter = where;

    // A missing FONT or SIZE keeps the default from before, whereas a missing ORPHANCONTROL sets
    // the orphan lines back to 0.
    const QString font = variables.Value(QStringLiteral("FONT"));
    if (!font.isEmpty())
        DefaultFontName = font;
    if (variables.Contains(QStringLiteral("SIZE")))
        DefaultFontSize = common::StrToFloatSafe(variables.Value(QStringLiteral("SIZE")));
    // The document changes only once both a name and a size are known; a name alone is just
    // remembered in DefaultFontName.
    if (!DefaultFontName.isEmpty() && DefaultFontSize != 0)
        SetDefaultFont(document, DefaultFontName, DefaultFontSize);
    FOrphanLines = variables.Contains(QStringLiteral("ORPHANCONTROL"))
        ? common::StrToIntSafe(variables.Value(QStringLiteral("ORPHANCONTROL")))
        : 0;
}

void TReportRules::SetDefaultFont(TReportDocument& document, const QString& name, double size) const
{
    QFont font = document.DefaultFont();
    const QString family = name.isEmpty() ? DefaultFontName : name;
    const double points = size == 0 ? DefaultFontSize : size;
    if (!family.isEmpty())
        font.setFamily(family);
    // A negative size, or 0 with no default to replace it, keeps the document's present size.
    if (points > 0)
        font.setPointSizeF(points);
    document.SetDefaultFont(font);
}

void TReportRules::SetPageLayout(TReportDocument& document, bool landscape, double left, double right,
    double top, double bottom, double header, double footer, double width, double height) const
{
    TPageHeader& page = document.Header;
    // A size of 0 (or a nonsensical negative one) is the product's default paper.
    if (width <= 0)
        width = 8.5;
    if (height <= 0)
        height = 11.5;
    // 288 twips are 0.2 inch. This comes before the arguments are looked at, so a header or footer
    // of 0 keeps a margin set earlier and gets 288 only where there was none.
    if (page.MarginFooter == 0)
        page.MarginFooter = 288;
    if (page.MarginHeader == 0)
        page.MarginHeader = 288;
    if (footer > 0)
        page.MarginFooter = InchesToTwips(footer);
    if (header > 0)
        page.MarginHeader = InchesToTwips(header);
    page.Landscape = landscape;
    page.PageHeight = InchesToTwips(height);
    page.PageWidth = InchesToTwips(width);
    page.LeftMargin = InchesToTwips(left);
    page.RightMargin = InchesToTwips(right);
    page.TopMargin = InchesToTwips(top);
    page.BottomMargin = InchesToTwips(bottom);
    document.SetModified(true);
}

void TReportRules::SetSecondPageMargins(
    const TReportDocument& document, double left, double right, double top, double bottom)
{
    // The first page's margins are copied now, so call this after SetPageLayout; a later change of
    // the header is not followed.
    const TPageHeader& page = document.Header;
    FSecondPageMargins.Left = left > 0 ? InchesToTwips(left) : page.LeftMargin;
    FSecondPageMargins.Right = right > 0 ? InchesToTwips(right) : page.RightMargin;
    FSecondPageMargins.Top = top > 0 ? InchesToTwips(top) : page.TopMargin;
    FSecondPageMargins.Bottom = bottom > 0 ? InchesToTwips(bottom) : page.BottomMargin;
    // Left and right don't count here: if only they differ, the flag stays false and MeasurePage
    // leaves all pages alone.
    FUseSecondPageMargins
        = FSecondPageMargins.Top != page.TopMargin || FSecondPageMargins.Bottom != page.BottomMargin;
}

void TReportRules::MeasurePage(const TReportDocument& document, int page, TPageMargins& margins)
{
    // A repeated call for the same page leaves margins as the caller passed them.
    if (!FUseSecondPageMargins || page == FLastMeasuredPage)
        return;
    FLastMeasuredPage = page;
    if (page == 1) {
        const TPageHeader& header = document.Header;
        margins = {header.LeftMargin, header.RightMargin, header.TopMargin, header.BottomMargin};
    } else {
        margins = FSecondPageMargins;
    }
}

TLayoutOptions TReportRules::LayoutOptions(const TReportDocument& document)
{
    TLayoutOptions options;
    options.LeaveOutHidden = true;
    // The callback keeps this object and the document by reference, so both must outlive the
    // options and whatever lays out with them. It also updates FLastMeasuredPage, which is why
    // this method is not const.
    options.PageMeasure
        = [this, &document](int page, TPageMargins& margins) { MeasurePage(document, page, margins); };
    return options;
}

QString TReportRules::SavedImageLink(const QString& link) const
{
    if (ImagesPath.isEmpty() || link.isEmpty())
        return link;
    const QString name = common::FileNameOnly(link);
    // "NONE" in any case stands for no folder at all, so the bare file name is saved.
    const QString folder
        = ImagesPath.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0 ? QString() : ImagesPath;
    if (folder.isEmpty())
        return name;
    // The folder's own style picks the separator: one containing a forward slash gets AddSlash,
    // any other, even a single plain name, gets AddBackslash.
    if (!folder.contains(QLatin1Char('/')))
        return common::AddBackslash(folder) + name;
    return common::AddSlash(folder) + name;
}

void TReportRules::SaveAs(TReportDocument& document, const QString& fileName, int kind, const QString& format)
{
    // PDF is decided by kind alone, whatever format says.
    if (kind == 4) {
        SavePdf(document, fileName);
        return;
    }
    QString chosen = format;
    // A format that is given wins over kind; the kind only supplies a name when format is empty.
    if (chosen.isEmpty()) {
        switch (kind) {
        case 0:
            chosen = QStringLiteral("RTF");
            break;
        case 1:
            chosen = QStringLiteral("HTML");
            break;
        case 2:
            chosen = QStringLiteral("TWPVmrWriter");
            break;
        case 3:
            chosen = QStringLiteral("TWPVmrWriterSR");
            break;
        default:
            throw common::EVmrError(QStringLiteral("Unknown output kind %1 for %2").arg(kind).arg(fileName));
        }
    }
    // Only the part before the first dash names a writer class. These writers get the document
    // with its links unchanged.
    if (const auto writer = TReportWriters::Create(chosen.section(QLatin1Char('-'), 0, 0))) {
        writer->WriteFile(document, fileName);
        return;
    }
    // A name that is neither a writer class nor starts with "HTM" is saved as RTF.
    // "HTML-ALWAYSEMBED" gives HTML.
    const TDocumentFormat target = chosen.startsWith(QLatin1String("HTM"), Qt::CaseInsensitive)
        ? TDocumentFormat::HTML
        : TDocumentFormat::RTF;
    const TWriteObjectMode mode = chosen.contains(QLatin1String("-ALWAYSEMBED"), Qt::CaseInsensitive)
        ? TWriteObjectMode::wobRTF
        : TWriteObjectMode::wobRTFNoBinary;

    std::vector<QTextDocument*> texts{&document.Body()};
    for (QTextDocument* text : document.AllHeadersAndFooters())
        texts.push_back(text);
    // Rewriting links edits the document, which can mark it as changed. The flag goes back to its
    // earlier value, so saving here doesn't clear it either.
    const bool modified = document.Modified();
    const std::vector<TLinkChange> old = RewriteLinks(texts, *this);
    try {
        // The links must be restored whether the save succeeds or throws, or the open document
        // would keep the saved paths.
        SaveDocumentFile(fileName, document, target, mode);
    } catch (...) {
        RestoreLinks(old);
        document.SetModified(modified);
        throw;
    }
    RestoreLinks(old);
    document.SetModified(modified);
}

void TReportRules::SavePdf(TReportDocument& document, const QString& fileName)
{
    const TPaginator pages(document, LayoutOptions(document));
    // The renderer holds only a reference to pages, which therefore has to be declared first and
    // live longer.
    TPageRenderer renderer(pages);
    renderer.SetWatermark(ShowWatermark, WatermarkFile);
    renderer.WritePdf(fileName,
        {QStringLiteral("Velmora ") + ProductWebAddress(), QStringLiteral("Velmora"),
            document.PrintParameter.PrintTitle});
}

} // namespace vmr::reports
