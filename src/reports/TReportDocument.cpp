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

QTextDocument* TReportDocument::HeaderFooterForPage(
    int page, THeaderFooterKind first, THeaderFooterKind even, THeaderFooterKind other) const
{
    if (page == 1 && FTitlePage)
        return HeaderFooter(first);
    // Facing pages without an even header keep the ordinary one rather than lose it.
    if (FFacingPages && page % 2 == 0 && HeaderFooter(even))
        return HeaderFooter(even);
    return HeaderFooter(other);
}

QTextDocument* TReportDocument::HeaderForPage(int page) const
{
    return HeaderFooterForPage(
        page, THeaderFooterKind::FirstHeader, THeaderFooterKind::EvenHeader, THeaderFooterKind::Header);
}

QTextDocument* TReportDocument::FooterForPage(int page) const
{
    return HeaderFooterForPage(
        page, THeaderFooterKind::FirstFooter, THeaderFooterKind::EvenFooter, THeaderFooterKind::Footer);
}

int TReportDocument::AddNote(TNoteKind kind)
{
    FNotes.push_back({NewText(FBody->defaultFont()), kind});
    return NoteCount() - 1;
}

QTextDocument& TReportDocument::Note(int index) const
{
    return *FNotes.at(static_cast<size_t>(index)).Text;
}

TNoteKind TReportDocument::NoteKind(int index) const
{
    return FNotes.at(static_cast<size_t>(index)).Kind;
}

void TReportDocument::SetNoteKind(int index, TNoteKind kind)
{
    FNotes.at(static_cast<size_t>(index)).Kind = kind;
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
    FNotes.clear();
    FootnoteNumbering = TNoteNumbering();
    EndnoteNumbering = TNoteNumbering();
    FTitlePage = false;
    FFacingPages = false;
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
    for (auto& note : FNotes)
        note.Text->setDefaultFont(font);
}

} // namespace vmr::reports
