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
    return EnsureSectionHeaderFooter(0, kind);
}

void TReportDocument::RemoveHeaderFooter(THeaderFooterKind kind)
{
    RemoveSectionHeaderFooter(0, kind);
}

bool TReportDocument::HasHeaderOrFooter() const
{
    return !AllHeadersAndFooters().empty();
}

std::vector<QTextDocument*> TReportDocument::AllHeadersAndFooters() const
{
    std::vector<QTextDocument*> texts;
    for (const auto& text : FHeaderFooter)
        if (text)
            texts.push_back(text.get());
    for (const auto& [section, set] : FSectionHeaderFooter)
        for (const auto& text : set)
            if (text)
                texts.push_back(text.get());
    return texts;
}

QTextDocument* TReportDocument::SectionHeaderFooter(int section, THeaderFooterKind kind) const
{
    if (section <= 0)
        return HeaderFooter(kind);
    const auto found = FSectionHeaderFooter.find(section);
    return found == FSectionHeaderFooter.end() ? nullptr : found->second[static_cast<size_t>(kind)].get();
}

QTextDocument& TReportDocument::EnsureSectionHeaderFooter(int section, THeaderFooterKind kind)
{
    auto& text = (section <= 0 ? FHeaderFooter : FSectionHeaderFooter[section])[static_cast<size_t>(kind)];
    if (!text)
        text = NewText(FBody->defaultFont());
    return *text;
}

void TReportDocument::RemoveSectionHeaderFooter(int section, THeaderFooterKind kind)
{
    if (section <= 0) {
        FHeaderFooter[static_cast<size_t>(kind)].reset();
        return;
    }
    const auto found = FSectionHeaderFooter.find(section);
    if (found == FSectionHeaderFooter.end())
        return;
    found->second[static_cast<size_t>(kind)].reset();
    for (const auto& text : found->second)
        if (text)
            return;
    FSectionHeaderFooter.erase(found);
}

QTextDocument* TReportDocument::LinkedHeaderFooter(int section, THeaderFooterKind kind) const
{
    for (auto it = FSectionHeaderFooter.upper_bound(section); it != FSectionHeaderFooter.begin();) {
        --it;
        if (const auto& text = it->second[static_cast<size_t>(kind)])
            return text.get();
    }
    return HeaderFooter(kind);
}

QTextDocument* TReportDocument::HeaderFooterForPage(int section, int page, bool titlePage,
    THeaderFooterKind first, THeaderFooterKind even, THeaderFooterKind other) const
{
    if (titlePage)
        return LinkedHeaderFooter(section, first);
    // Facing pages without an even header keep the ordinary one rather than lose it.
    if (FFacingPages && page % 2 == 0)
        if (QTextDocument* text = LinkedHeaderFooter(section, even))
            return text;
    return LinkedHeaderFooter(section, other);
}

QTextDocument* TReportDocument::HeaderForPage(int page) const
{
    return SectionHeaderForPage(0, page, page == 1 && FTitlePage);
}

QTextDocument* TReportDocument::FooterForPage(int page) const
{
    return SectionFooterForPage(0, page, page == 1 && FTitlePage);
}

QTextDocument* TReportDocument::SectionHeaderForPage(int section, int page, bool titlePage) const
{
    return HeaderFooterForPage(section, page, titlePage, THeaderFooterKind::FirstHeader,
        THeaderFooterKind::EvenHeader, THeaderFooterKind::Header);
}

QTextDocument* TReportDocument::SectionFooterForPage(int section, int page, bool titlePage) const
{
    return HeaderFooterForPage(section, page, titlePage, THeaderFooterKind::FirstFooter,
        THeaderFooterKind::EvenFooter, THeaderFooterKind::Footer);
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
    FSectionHeaderFooter.clear();
    FNotes.clear();
    FootnoteNumbering = TNoteNumbering();
    EndnoteNumbering = TNoteNumbering();
    FTitlePage = false;
    FFacingPages = false;
    FSuppressSpaceAfterBreaks = false;
    Header = TPageHeader();
    PrintParameter = TPrintParameter();
    RTFVariables.Clear();
}

void TReportDocument::SetDefaultFont(const QFont& font)
{
    FBody->setDefaultFont(font);
    for (QTextDocument* text : AllHeadersAndFooters())
        text->setDefaultFont(font);
    for (auto& note : FNotes)
        note.Text->setDefaultFont(font);
}

} // namespace vmr::reports
