#pragma once

#include "TPageHeader.h"
#include "TPrintParameter.h"
#include "TRTFVariables.h"

#include <QTextDocument>
#include <array>
#include <memory>

namespace vmr::reports {

enum class THeaderFooterKind { Header, Footer, FirstHeader, FirstFooter };

// One report: the body text, the header and footer texts, the page set-up, the print
// parameters and the document variables. How text attributes Qt has no name for are kept
// in the QTextDocuments is described in DocumentProperties.h.
class TReportDocument {
public:
    TReportDocument();
    ~TReportDocument();
    TReportDocument(const TReportDocument&) = delete;
    TReportDocument& operator=(const TReportDocument&) = delete;

    QTextDocument& Body() { return *FBody; }
    const QTextDocument& Body() const { return *FBody; }

    // The header or footer text of that kind, nullptr when the report has none.
    QTextDocument* HeaderFooter(THeaderFooterKind kind) const;
    // The text of that kind, created empty (with the body's default font) when absent.
    QTextDocument& EnsureHeaderFooter(THeaderFooterKind kind);
    void RemoveHeaderFooter(THeaderFooterKind kind);
    bool HasHeaderOrFooter() const;

    // RTF's title-page rule (\titlepg): page 1 takes the first-page header and footer, and
    // has none when those are absent; the other pages take the ordinary ones.
    bool TitlePage() const { return FTitlePage; }
    void SetTitlePage(bool on) { FTitlePage = on; }
    QTextDocument* HeaderForPage(int page) const;
    QTextDocument* FooterForPage(int page) const;

    TPageHeader Header;
    TPrintParameter PrintParameter;
    TRTFVariables RTFVariables;

    // Set by every change of the body text and by SetModified.
    bool Modified() const;
    void SetModified(bool modified);

    // Empties the texts, drops headers, footers and variables, and resets the page set-up
    // and print parameters to their defaults.
    void Clear();

    // The font text takes where it sets none; header and footer texts share it.
    QFont DefaultFont() const { return FBody->defaultFont(); }
    void SetDefaultFont(const QFont& font);

private:
    static std::unique_ptr<QTextDocument> NewText(const QFont& font);

    std::unique_ptr<QTextDocument> FBody;
    std::array<std::unique_ptr<QTextDocument>, 4> FHeaderFooter;
    bool FTitlePage = false;
    bool FModified = false;
};

} // namespace vmr::reports
