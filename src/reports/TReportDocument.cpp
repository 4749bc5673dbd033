#include "TReportDocument.h"

#include <QFont>

namespace vmr::reports {

namespace {

QFont InitialFont()
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(12);
    return font;
}

} // namespace

std::unique_ptr<QTextDocument> TReportDocument::NewText(const QFont& font)
{
    auto text = std::make_unique<QTextDocument>();
    // Page margins come from the page header; the text itself has none.
    text->setDocumentMargin(0);
    text->setDefaultFont(font);
    text->setModified(false);
    return text;
}

TReportDocument::TReportDocument() : FBody(NewText(InitialFont()))
{
}

TReportDocument::~TReportDocument() = default;

QTextDocument* TReportDocument::HeaderFooter(THeaderFooterKind kind) const
{
    return FHeaderFooter[static_cast<size_t>(kind)].get();
}

QTextDocument& TReportDocument::EnsureHeaderFooter(THeaderFooterKind kind)
{
    auto& text = FHeaderFooter[static_cast<size_t>(kind)];
    if (!text)
        text = NewText(FBody->defaultFont());
    return *text;
}

void TReportDocument::RemoveHeaderFooter(THeaderFooterKind kind)
{
    FHeaderFooter[static_cast<size_t>(kind)].reset();
}

bool TReportDocument::HasHeaderOrFooter() const
{
    for (const auto& text : FHeaderFooter)
        if (text)
            return true;
    return false;
}

QTextDocument* TReportDocument::HeaderForPage(int page) const
{
    if (page == 1 && FTitlePage)
        return HeaderFooter(THeaderFooterKind::FirstHeader);
    return HeaderFooter(THeaderFooterKind::Header);
}

QTextDocument* TReportDocument::FooterForPage(int page) const
{
    if (page == 1 && FTitlePage)
        return HeaderFooter(THeaderFooterKind::FirstFooter);
    return HeaderFooter(THeaderFooterKind::Footer);
}

bool TReportDocument::Modified() const
{
    return FModified || FBody->isModified();
}

void TReportDocument::SetModified(bool modified)
{
    FModified = modified;
    FBody->setModified(modified);
}

void TReportDocument::Clear()
{
    FBody = NewText(InitialFont());
    for (auto& text : FHeaderFooter)
        text.reset();
    FTitlePage = false;
    Header = TPageHeader();
    PrintParameter = TPrintParameter();
    RTFVariables.Clear();
}

void TReportDocument::SetDefaultFont(const QFont& font)
{
    FBody->setDefaultFont(font);
    for (auto& text : FHeaderFooter)
        if (text)
            text->setDefaultFont(font);
}

} // namespace vmr::reports
